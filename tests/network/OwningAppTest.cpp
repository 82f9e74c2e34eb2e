/*
 * Tests which app a process is counted under. owningApp starts at the process itself and climbs
 * from parent to parent until it meets a regular desktop app; if it meets none, the process stands
 * for itself with an id starting "proc:". The fixture supplies the process tree and the table of
 * apps by process number, so each test builds a chain and then decides which links are apps.
 */
#include "network/NetworkMonitor.h"
#include "support/FakeAppLookup.h"
#include "support/FakeProcessSource.h"

#include <gtest/gtest.h>

using namespace tavimo;
using OwningApp = NetworkMonitor::OwningApp;

namespace {

DesktopApp regularApp(std::optional<QString> id, std::optional<QString> name, bool regular = true) {
    return {regular, std::move(id), std::move(name)};
}

struct OwningAppTest : ::testing::Test {
    test::FakeProcessSource processes;
    test::FakeAppLookup desktop;

    // A chain of processes: each one's parent is the one before; the first one's is `root`.
    void chain(std::initializer_list<std::int32_t> pids, std::int32_t root) {
        // With pids {500, 501} and root 1, process 500 gets parent 1 and 501 gets parent 500, so
        // the list runs from the oldest ancestor to the youngest.
        std::int32_t parent = root;
        for (const std::int32_t pid : pids) {
            processes.add(pid, "/usr/bin/p", 0, parent);
            parent = pid;
        }
    }
    OwningApp owning(std::int32_t pid, const char* name = "helper") {
        return NetworkMonitor::owningApp(pid, name, processes, desktop);
    }
};

} // namespace

TEST_F(OwningAppTest, AChildBelongsToItsAppParent) {
    chain({500, 501}, 1);
    desktop.apps[500] = regularApp("org.mozilla.firefox", "Firefox");
    EXPECT_EQ(owning(501, "Isolated Web Co"), (OwningApp{"org.mozilla.firefox", "Firefox", 500}));
    // The app's own process is tested before its parents and gives the same answer as its child.
    EXPECT_EQ(owning(500, "firefox"), (OwningApp{"org.mozilla.firefox", "Firefox", 500}));
}

TEST_F(OwningAppTest, TheAppMayBeTheFifthAncestorButNotTheSixth) {
    chain({10, 11, 12, 13, 14, 15, 16}, 1);
    desktop.apps[11] = regularApp("org.gnome.Terminal", "Terminal");
    EXPECT_EQ(owning(16), (OwningApp{"org.gnome.Terminal", "Terminal", 11}));  // 15, 14, 13, 12, 11
    desktop.apps.clear();
    // From 16, process 10 is the sixth step up and lies beyond the limit, so 16 falls back to its
    // own name and number.
    desktop.apps[10] = regularApp("org.gnome.Terminal", "Terminal");
    EXPECT_EQ(owning(16), (OwningApp{"proc:helper", "helper", 16}));
}

TEST_F(OwningAppTest, TheWalkStopsAtInitAndAtMissingParents) {
    chain({20}, 1);
    desktop.apps[1] = regularApp("init.app", "Init");  // never looked at
    EXPECT_EQ(owning(20, "daemon"), (OwningApp{"proc:daemon", "daemon", 20}));
    chain({31, 32}, 1);
    // The entry for 31 stays but has no details, so the climb from 32 ends there.
    processes.entries.at(31).info.reset();  // ended: its parent cannot be read
    EXPECT_EQ(owning(32, "orphan"), (OwningApp{"proc:orphan", "orphan", 32}));
    // Process 0 was never added to the source and still gets a usable answer.
    EXPECT_EQ(owning(0, "kernel"), (OwningApp{"proc:kernel", "kernel", 0}));
}

TEST_F(OwningAppTest, NameFallbacksAndAppsThatAreNotRegular) {
    chain({40, 41}, 1);
    desktop.apps[41] = regularApp("tray.agent", "Agent", false);  // an accessory: keep walking
    // A missing id is replaced by the app's name, and a missing name by that of the process. With
    // both missing the id is plain "agent", without "proc:", because an app was found; the number
    // is the app's 40 in all three cases.
    desktop.apps[40] = regularApp(std::nullopt, "Editor");
    EXPECT_EQ(owning(41, "agent"), (OwningApp{"Editor", "Editor", 40}));
    desktop.apps[40] = regularApp("org.example.Editor", std::nullopt);
    EXPECT_EQ(owning(41, "agent"), (OwningApp{"org.example.Editor", "agent", 40}));
    desktop.apps[40] = regularApp(std::nullopt, std::nullopt);
    EXPECT_EQ(owning(41, "agent"), (OwningApp{"agent", "agent", 40}));
}
