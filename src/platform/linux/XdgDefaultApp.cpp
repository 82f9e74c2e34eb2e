#include "platform/DefaultApp.h"

#include "platform/ProcessControl.h"

#include <QUrl>

namespace tavimo {

void openWithDefaultApp(const QUrl& url) {
    // A local file goes as its URL too: a tool's arguments are passed as UTF-8 text,
    // which a file name that is not UTF-8 would not survive.
    ProcessControl::system().startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace tavimo
