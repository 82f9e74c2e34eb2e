#include "platform/ToolPreview.h"
#include "platform/macos/QuickLook.h"
#include "support/QtPrinters.h"

#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(ToolPreview, EndsThePreviousPreview) {
    QStringList started;
    ToolPreview preview([&](const QString& path) {
        started << path;
        return ToolLine{QStringLiteral("sleep"), {QStringLiteral("30")}};
    });
    preview.show("/home/al/a.mov");
    QProcess* first = preview.running();
    ASSERT_TRUE(first && first->waitForStarted(5000));
    const QPointer<QProcess> watched(first);
    preview.show("/home/al/b.mov");
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->waitForFinished(5000)) << "the first preview was asked to end";
    EXPECT_EQ(watched->exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(preview.running());
    EXPECT_NE(preview.running(), first);
    EXPECT_EQ(started, (QStringList{"/home/al/a.mov", "/home/al/b.mov"}));

    ToolPreview missing([](const QString&) { return ToolLine{QStringLiteral("/no/such/previewer"), {}}; });
    missing.show("/home/al/a.mov");
    if (QProcess* p = missing.running()) {
        EXPECT_FALSE(p->waitForStarted(5000));
    }
    EXPECT_EQ(missing.running(), nullptr) << "a tool that cannot start shows nothing";
}

TEST(ToolPreview, QuickLookLine) {
    EXPECT_EQ(quicklook::quickLookLine("/Users/al/My Movie.mov"),
              (ToolLine{"/usr/bin/qlmanage", {"-p", "/Users/al/My Movie.mov"}}));
}
