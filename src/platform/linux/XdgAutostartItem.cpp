#include "platform/linux/XdgAutostartItem.h"

#include "platform/linux/DesktopEntryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavimo {

XdgAutostartItem::XdgAutostartItem(QString folder, QString executable)
    : folder_(std::move(folder)), executable_(std::move(executable)) {}

QString XdgAutostartItem::entryPath() const { return folder_ + QStringLiteral("/tavimo.desktop"); }

QString XdgAutostartItem::execValue(const QString& executable) {
    // Inside double quotes the Exec rules reserve ", `, $ and \ and want them escaped
    // with a backslash; a literal % is written %%.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    const QString argument = u'"' + quoted + u'"';
    // The whole value is then a string value of the file, whose own escapes a reader
    // undoes first: every backslash doubled, line breaks and tabs written out, so a
    // path can neither end the line nor lose its escapes.
    QString value;
    for (const QChar c : argument) {
        if (c == u'\\') value += QStringLiteral("\\\\");
        else if (c == u'\n') value += QStringLiteral("\\n");
        else if (c == u'\r') value += QStringLiteral("\\r");
        else if (c == u'\t') value += QStringLiteral("\\t");
        else value += c;
    }
    return value;
}

LoginItem::Status XdgAutostartItem::status() const {
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) return Status::notRegistered;
    // A session skips the entry when it says Hidden=true or, in GNOME,
    // X-GNOME-Autostart-enabled=false.
    const QHash<QString, QString> keys = desktopEntryKeys(file.readAll());
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return Status::notRegistered;
    return Status::enabled;
}

std::optional<QString> XdgAutostartItem::registerItem() {
    if (!QDir().mkpath(folder_)) return QStringLiteral("The folder %1 can't be created.").arg(folder_);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tavimo+\nExec=") +
                          execValue(executable_) + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<QString> XdgAutostartItem::unregisterItem() {
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return std::nullopt;
    return file.errorString();
}

LoginItem& LoginItem::system() {
    static XdgAutostartItem item(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
        QCoreApplication::applicationFilePath());
    return item;
}

} // namespace tavimo
