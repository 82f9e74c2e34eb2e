/*
 * Answers SocketTable reads from a list the test fills in `sockets`, replacing the caller's vector
 * each time and counting every call, failed ones too. The static builders make entries for that
 * list.
 */
#pragma once

#include "platform/linux/SocketTable.h"

#include <vector>

namespace tavimo::test {

// A socket table the test writes by hand.
class FakeSocketTable final : public SocketTable {
public:
    std::vector<InetSocket> sockets;
    bool fails = false;
    int reads = 0;

    bool read(std::vector<InetSocket>& into) override {
        ++reads;
        // A failed read also empties the caller's vector, so nothing from an earlier read stays in
        // it.
        into = fails ? std::vector<InetSocket>{} : sockets;
        return !fails;
    }

    // A socket with a peer given as text ("" for none: listening or unconnected).
    static InetSocket tcp(std::uint32_t inode, const char* peer, std::uint16_t port, std::uint64_t received,
                          std::uint64_t acked, std::uint8_t state = 1, std::uint32_t uid = 1000) {
        InetSocket s;
        s.inode = inode;
        // The text must parse as an address, because the result is dereferenced unchecked.
        if (*peer) s.peer = *InetSocket::Peer::fromText(QString::fromLatin1(peer));
        s.peerPort = port;
        s.state = state;
        s.uid = uid;
        s.bytesReceived = received;
        s.bytesAcked = acked;
        return s;
    }
    static InetSocket udp(std::uint32_t inode, const char* peer, std::uint16_t port, std::uint32_t uid = 1000) {
        // With peer "" the state is 7, otherwise 1; both byte counts stay 0.
        InetSocket s = tcp(inode, peer, port, 0, 0, *peer ? 1 : 7, uid);
        s.protocol = InetSocket::Protocol::udp;
        return s;
    }
};

} // namespace tavimo::test
