#include "platform/DefaultApp.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tavimo;

// Where nothing could open the item, the caller hears of it: no opener on the search
// path, or an opener that found no app for it (xdg-open ends with 3 then) or failed.
TEST(DefaultApp, AnOpenerThatOpenedNothingIsReported) {
    test::TempDir dir;
    const QByteArray searchPath = qgetenv("PATH");
    const struct {
        const char* what;
        QByteArray opener;  // empty: none on the path
    } cases[] = {
        {"no opener", {}},
        {"no app for the item", "#!/bin/sh\nexit 3\n"},
        {"the app failed", "#!/bin/sh\nexit 4\n"},
    };
    int round = 0;
    for (const auto& c : cases) {
        const QString bin = dir.file(QStringLiteral("bin%1").arg(round++));
        dir.write(QFileInfo(bin).fileName() + QStringLiteral("/.keep"), {});
        if (!c.opener.isEmpty()) {
            const QString opener = dir.write(QFileInfo(bin).fileName() + QStringLiteral("/xdg-open"), c.opener);
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin));
        int failures = 0;
        openWithDefaultApp(QUrl::fromLocalFile(dir.path()), [&] { ++failures; });
        qputenv("PATH", searchPath);
        EXPECT_TRUE(test::waitUntil([&] { return failures > 0; })) << c.what;
        EXPECT_EQ(failures, 1) << c.what;
    }
}
