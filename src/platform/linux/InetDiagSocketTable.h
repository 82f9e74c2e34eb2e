#pragma once

#include "platform/linux/SocketTable.h"

namespace tavimo {

// The socket table through the kernel's socket diagnostics (netlink sock_diag, what
// `ss` uses), with TCP's byte counts from tcp_info. Sockets in TIME_WAIT and half-open
// requests are left out: no process holds them.
class InetDiagSocketTable final : public SocketTable {
public:
    InetDiagSocketTable();
    bool read(std::vector<InetSocket>& sockets) override;

private:
    std::vector<char> buffer_;
};

} // namespace tavimo
