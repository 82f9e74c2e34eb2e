/*
 * Swaps in a Qt message handler that records warnings and drops other messages, then restores the
 * earlier handler on destruction.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tavimo::test {

// The warnings printed while it lives.
struct WarningCatcher {
    WarningCatcher() {
        caught().clear();
        previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) caught() << text;
    }
    // Static because Qt's handler is a plain function pointer without an object; a nested catcher
    // therefore empties the outer one's list.
    static QStringList& caught() {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous;
};

} // namespace tavimo::test
