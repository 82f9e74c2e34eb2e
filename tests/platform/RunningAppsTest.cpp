#include "platform/linux/LinuxRunningApps.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(LinuxRunningApps, AppFromWindowProperties) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> pid;
        QList<QByteArray> types;
        QByteArray wmClass;
        std::optional<RunningApp> expected;
    };
    const QByteArray firefox("Navigator\0firefox\0", 18);
    const std::vector<Case> cases = {
        {"normal window", 4321, {"_NET_WM_WINDOW_TYPE_NORMAL"}, firefox, RunningApp{4321, true, QStringLiteral("firefox")}},
        {"no declared type", 12, {}, firefox, RunningApp{12, true, QStringLiteral("firefox")}},
        {"a dock or panel", 13, {"other"}, firefox, RunningApp{13, false, QStringLiteral("firefox")}},
        {"a dialog alone", 14, {"_NET_WM_WINDOW_TYPE_DIALOG"}, {}, RunningApp{14, false, std::nullopt}},
        {"class without its class part", 15, {}, QByteArray("term\0", 5), RunningApp{15, true, std::nullopt}},
        {"no process id", std::nullopt, {}, firefox, std::nullopt},
        {"process id 0", 0, {}, firefox, std::nullopt},
        {"process id out of range", 0x80000000u, {}, firefox, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto app = LinuxRunningApps::appFromWindow(c.pid, c.types, c.wmClass);
        ASSERT_EQ(app.has_value(), c.expected.has_value()) << c.what;
        if (!app) continue;
        EXPECT_EQ(app->pid, c.expected->pid) << c.what;
        EXPECT_EQ(app->regular, c.expected->regular) << c.what;
        EXPECT_EQ(app->bundleIdentifier, c.expected->bundleIdentifier) << c.what;
    }
}
