/*
 * Checks two path rules on made-up paths: which ones may go to the Trash, and how a path is
 * shortened for display. Both functions are given the home folder as an argument, and both must
 * compare whole folder names rather than leading text.
 */
#include "disk/DiskCleaner.h"
#include "disk/DisplayPath.h"

#include <gtest/gtest.h>

using namespace tavimo;

// Dots are resolved before judging: "Caches/../Keychains" is refused as Keychains, while
// "Caches/./x/.." is just Library/Caches, two levels down, and passes. Names match whole and by
// case, so "Mailbox", ".sshx" and "library/mail" are not protected. Protection can also cover part
// of a folder: in Tavimo's own, the signing key is refused but a before_update copy is allowed.
TEST(TrashGuardTest, OnlyWhatLiesTwoLevelsBelowHomeAndOutsideProtectedFolders) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"/home/al", false},
        {"/home/al/", false},
        {"/home/al/Downloads", false},
        {"/home/al/Library", false},
        {"/home/al/notes.txt", false},
        {"/Applications/Example.app", false},
        {"/home/al/Library/Caches/com.example.app", true},
        {"/home/al/Library/Preferences/com.example.plist", false},
        {"/home/al/Library/Mail/V10", false},
        {"/home/al/Library/Mail", false},
        {"/home/al/Library/Mailbox/x", true},
        {"/home/al/library/mail/V10", true},
        {"/home/al/Library/Caches/../Keychains/login.keychain-db", false},
        {"/home/al/Library/Caches/./x/..", true},
        {"/home/al/Downloads/../../bo/Library/Caches/x", false},
        {"/home/al/Library/Application Support/Tavimo/update_signing_key", false},
        {"/home/al/Library/Application Support/Tavimo/before_update_1", true},
        {"/home/al/Library/Containers/com.apple.Safari/Data/Library/Safari/History.db", false},
        {"/home/al/Library/Containers/com.apple.Safari/Data/Library/Caches/x", true},
        // The Linux desktop's own places for the same things.
        {"/home/al/.local/share/keyrings", false},
        {"/home/al/.local/share/keyrings/login.keyring", false},
        {"/home/al/.gnupg/pubring.kbx", false},
        {"/home/al/.ssh/id_ed25519", false},
        {"/home/al/.mozilla/firefox/abc.default", false},
        {"/home/al/.thunderbird/profile", false},
        {"/home/al/.local/share/Tavimo/update_signing_key", false},
        {"/home/al/.local/share/Tavimo/before_update_2", true},
        {"/home/al/.sshx/k", true},
        {"/home/al/.local/share/keyrings-old/x", true},
        {"/home/al/.cache/pip", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskCleaner::isSafeToTrash(QString::fromUtf8(c.path), "/home/al"), c.safe) << c.path;

    EXPECT_FALSE(DiskCleaner::isSafeToTrash("/home/anna/Library/Caches/x", "/home/an"))
        << "another user whose home path begins with this one";
    // A trailing slash on the home folder makes no difference.
    EXPECT_TRUE(DiskCleaner::isSafeToTrash("/home/an/Library/Caches/x", "/home/an/"));
}

// Only the first match at the very start becomes "~", so a second "/home/al" further in stays, and
// "/home/alice" is left whole. An empty path stays empty.
TEST(TrashGuardTest, DisplayPathShortensOnlyALeadingHomeFolder) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/al", "~"},
        {"/home/al/Movies", "~/Movies"},
        {"/home/al/Backup/home/al/Movies", "~/Backup/home/al/Movies"},
        {"/home/alice/Movies", "/home/alice/Movies"},
        {"/srv/home/al/x", "/srv/home/al/x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayPath(QString::fromUtf8(c.path), "/home/al").toStdString(), c.shown) << c.path;
}
