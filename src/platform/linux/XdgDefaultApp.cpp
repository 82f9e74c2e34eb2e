#include "platform/DefaultApp.h"

#include "platform/ProcessControl.h"

#include <QUrl>

namespace tavimo {

void openWithDefaultApp(const QUrl& url) {
    ProcessControl::system().startDetached(QStringLiteral("xdg-open"),
                                           {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

} // namespace tavimo
