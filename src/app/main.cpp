#include "ui/AppShell.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TavimoPlugin)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavimo+"));
    QApplication::setQuitOnLastWindowClosed(false);

    tavimo::AppShell shell;
    shell.start();
    return QApplication::exec();
}
