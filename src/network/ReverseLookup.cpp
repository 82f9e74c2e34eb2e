#include "network/ReverseLookup.h"

#include "platform/CommandRunner.h"

#include <QRunnable>
#include <QThreadPool>
#include <netdb.h>
#include <sys/socket.h>

namespace tavimo {

std::optional<QString> reverseLookup(const QString& address) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;  // never look a name up in this step
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    char name[1025];
    const int status = ::getnameinfo(found->ai_addr, found->ai_addrlen, name, sizeof name, nullptr, 0, NI_NAMEREQD);
    ::freeaddrinfo(found);
    if (status != 0) return std::nullopt;
    return stringFromData(QByteArray(name));
}

void onNameLookupPool(std::function<void()> work) {
    // Never destroyed: a lookup still waiting on a name server must not hold up quitting.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    pool->start(std::move(work));
}

} // namespace tavimo
