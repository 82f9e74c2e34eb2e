/*
 * Checks a preview that runs an external tool as a child process and keeps at most one current.
 * The callback given to the constructor turns a path into a tool and its arguments, show() starts
 * it, and running() gives the current process or null. The second argument of show() is called
 * when a preview fails. The tests wait on the processes themselves, with sleep and sh standing in
 * for real previewers.
 */
#include "platform/ToolPreview.h"
#include "platform/macos/QuickLook.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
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
    preview.show("/home/al/a.mov", {});
    QProcess* first = preview.running();
    // Without a first process that is surely running, the second show() would have nothing to end.
    ASSERT_TRUE(first && first->waitForStarted(5000));
    // The preview owns the process and may delete it; QPointer turns null then, where a plain
    // pointer would dangle.
    const QPointer<QProcess> watched(first);
    preview.show("/home/al/b.mov", {});
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->waitForFinished(5000)) << "the first preview was asked to end";
    // Qt reports CrashExit for a process ended by a signal, and a sleep of 30 seconds cannot end
    // well within the 5 allowed.
    EXPECT_EQ(watched->exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(preview.running());
    EXPECT_NE(preview.running(), first);
    EXPECT_EQ(started, (QStringList{"/home/al/a.mov", "/home/al/b.mov"}));

    ToolPreview missing([](const QString&) { return ToolLine{QStringLiteral("/no/such/previewer"), {}}; });
    missing.show("/home/al/a.mov", {});
    // The failed start may already have cleared running() inside show(); if not, waiting lets the
    // process report it.
    if (QProcess* p = missing.running()) {
        EXPECT_FALSE(p->waitForStarted(5000));
    }
    EXPECT_EQ(missing.running(), nullptr) << "a tool that cannot start shows nothing";
}

TEST(ToolPreview, QuickLookLine) {
    EXPECT_EQ(quicklook::quickLookLine("/Users/al/My Movie.mov"),
              (ToolLine{"/usr/bin/qlmanage", {"-p", "/Users/al/My Movie.mov"}}));
}

// A preview that showed nothing is reported once: a tool that cannot start, or one that
// ends by itself with a failure; not one that ends well, nor one the next preview ended.
TEST(ToolPreview, ReportsAPreviewThatShowedNothing) {
    const struct {
        const char* what;
        ToolLine line;
        int failures;
    } cases[] = {
        {"no such tool", {QStringLiteral("/no/such/previewer"), {}}, 1},
        {"a tool that fails", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}}, 1},
        {"a tool that shows it", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}}, 0},
    };
    for (const auto& c : cases) {
        int failures = 0;
        ToolPreview preview([&](const QString&) { return c.line; });
        preview.show("/home/al/a.mov", [&] { ++failures; });
        if (QProcess* p = preview.running()) p->waitForFinished(5000);
        // Runs callbacks that are still queued, so that a late or doubled report is counted too.
        QCoreApplication::processEvents();
        EXPECT_EQ(failures, c.failures) << c.what;
    }

    int failures = 0;
    ToolPreview preview([](const QString& path) {
        return path.endsWith("a.mov") ? ToolLine{QStringLiteral("sleep"), {QStringLiteral("30")}}
                                      : ToolLine{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}};
    });
    // Both calls raise the same counter, so a report from either preview would show.
    preview.show("/home/al/a.mov", [&] { ++failures; });
    QProcess* first = preview.running();
    ASSERT_TRUE(first && first->waitForStarted(5000));
    const QPointer<QProcess> watched(first);
    preview.show("/home/al/b.mov", [&] { ++failures; });
    if (watched) watched->waitForFinished(5000);
    if (QProcess* p = preview.running()) p->waitForFinished(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0) << "a preview ended by the next one is no failure";
}
