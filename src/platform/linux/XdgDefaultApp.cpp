#include "platform/DefaultApp.h"

#include "platform/Dispatch.h"
#include "platform/ProcessControl.h"
#include "platform/linux/ToolSpawn.h"

#include <QUrl>

#include <sys/wait.h>

namespace tavimo {

void openWithDefaultApp(const QUrl& url) {
    // A local file goes as its URL too: a tool's arguments are passed as UTF-8 text,
    // which a file name that is not UTF-8 would not survive.
    ProcessControl::system().startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

void openWithDefaultApp(const QUrl& url, std::function<void()> failed) {
    if (!failed) failed = [] {};
    // xdg-open ends with a status other than 0 when it found nothing to open the item
    // with or the opening failed.
    const auto ended = [failed](int status) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) dispatch::onMain(nullptr, failed);
    };
    if (!startDetachedTool(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, ended))
        dispatch::onMain(nullptr, failed);
}

} // namespace tavimo
