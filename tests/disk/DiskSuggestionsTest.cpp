/*
 * Checks which cleanup suggestions DiskAdvisor derives from a scanned tree, mostly by placing
 * files just inside and just outside each limit. A test adds files with sizes and, where age
 * matters, last-use dates; run() then passes the tree, the fake clock, the dates and a removal
 * check to the advisor. Suggestions are picked out by title, and their files, totals and wording
 * compared. Within a test the tree may grow or be replaced between runs, while the recorded dates
 * stay.
 */
#include "disk/DiskAdvisor.h"
#include "disk/DiskMapScanner.h"
#include "disk/MapTree.h"
#include "support/FakeBundleInfo.h"
#include "support/FakeClock.h"
#include "support/FakeFileUseDates.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

constexpr qint64 kSuggestionDay = 86'400;

struct Suggestions : ::testing::Test {
    test::MapTree tree;
    test::FakeClock clock;
    test::FakeFileUseDates dates;
    test::FakeBundleInfo bundles;
    const QString home = QStringLiteral("/home/al");

    // A file last opened `days` ago.
    MapNode::Ptr usedFile(const QString& path, std::int64_t size, double days) {
        // Dates are kept by path, apart from the tree, so a file added with tree.file() alone has
        // none.
        dates.opened(path, clock.now().addSecs(qint64(-days * kSuggestionDay)));
        return tree.file(path, size);
    }
    // The context is built anew on each call, so changes to the tree or dates since the last run
    // count. Removal is judged by DiskMapScanner's own rule, with no scan targets given.
    QList<DiskAdvisor::Suggestion> run() {
        DiskAdvisor::Context context{home, clock.now(), &dates,
                                     [this](const QString& path) {
                                         return DiskMapScanner::canRemove(path, home, {}, bundles);
                                     },
                                     QString()};
        return DiskAdvisor::suggestions(tree.root, context);
    }
    QStringList titles() {
        QStringList out;
        for (const auto& s : run()) out << s.title;
        return out;
    }
    // Returns a copy, so the list may be a temporary such as the result of run(). An absent title
    // gives nullopt, which tests also use to show that a rule did not fire.
    static std::optional<DiskAdvisor::Suggestion> titled(const QList<DiskAdvisor::Suggestion>& list,
                                                         const QString& title) {
        for (const auto& s : list)
            if (s.title == title) return s;
        return std::nullopt;
    }
};

// Keeps the order of the nodes, so comparisons check the sorting as well as the selection.
QStringList names(const QList<MapNode::Ptr>& nodes) {
    QStringList out;
    for (const auto& n : nodes) out << n->name;
    return out;
}

} // namespace

TEST_F(Suggestions, BigFilesNotOpenedForSixMonths) {
    // Exactly 1 GB, and one day past the 180-day cutoff, so it qualifies. The next file is far
    // older but one byte too small.
    usedFile("/home/al/Movies/a.mov", 1'000'000'000, 181);
    usedFile("/home/al/Movies/b.mov", 999'999'999, 400);
    usedFile("/home/al/Movies/c.mov", 2'000'000'000, 180);  // not earlier than the cutoff
    // Old and large enough, but files under Library, .local/share and the Ollama store are left
    // out of this rule.
    usedFile("/home/al/Library/Mail/store.mbox", 2'000'000'000, 400);
    usedFile("/home/al/.local/share/app/data.db", 2'000'000'000, 400);
    usedFile("/home/al/.ollama/models/blobs/sha256-1", 3'000'000'000, 400);
    // Its folder merely begins like .ollama/models, so the exclusion must compare whole folder
    // names; this file stays in the result.
    usedFile("/home/al/.ollama/models2/blob", 3'000'000'000, 400);
    usedFile("/home/al/big.iso", 3'000'000'000, 400);  // a top-level item of home may not be removed
    // The largest file here, yet it is not suggested: without a date it cannot be shown to be old.
    tree.file("/home/al/Movies/undated.mov", 5'000'000'000);
    // The latest date counts: an old opening but a recent change.
    usedFile("/home/al/Movies/edited.mov", 4'000'000'000, 400);
    dates.byPath["/home/al/Movies/edited.mov"].modified = clock.now().addSecs(-kSuggestionDay);

    const auto list = run();
    const auto big = titled(list, "Big files not opened in 6+ months");
    ASSERT_TRUE(big);
    EXPECT_EQ(names(big->nodes), (QStringList{"blob", "a.mov"}));
    EXPECT_EQ(big->detail, "2 files, biggest: blob");
    // 3 GB for blob plus 1 GB for a.mov.
    EXPECT_EQ(big->bytes, 4'000'000'000);
    EXPECT_EQ(big->icon, "clock.arrow.circlepath");
    EXPECT_EQ(big->reveal, std::nullopt);
}

TEST_F(Suggestions, AtMostFifteenBigFiles) {
    // Sizes run from 1 to 20 GB and all are old enough, so only the cap can remove any. The ll
    // suffix matters, as 3 billion already exceeds a 32-bit int.
    for (int i = 1; i <= 20; ++i)
        usedFile(QStringLiteral("/home/al/Archive/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), i * 1'000'000'000ll, 200);
    const auto big = titled(run(), "Big files not opened in 6+ months");
    ASSERT_TRUE(big);
    ASSERT_EQ(big->nodes.size(), 15);
    EXPECT_EQ(big->nodes.front()->name, "f20.bin");
    EXPECT_EQ(big->nodes.back()->name, "f06.bin");
    // The fifteen largest are 20 down to 6 GB: 26 * 15 / 2 = 195 GB.
    EXPECT_EQ(big->bytes, (6 + 20) * 15 / 2 * 1'000'000'000ll);
    EXPECT_EQ(big->detail, "15 files, biggest: f20.bin");

    test::MapTree one;
    // Starts over with an empty tree. With a single file the detail is just its name, without a
    // count.
    tree = one;
    usedFile("/home/al/Archive/only.bin", 1'500'000'000, 200);
    EXPECT_EQ(titled(run(), "Big files not opened in 6+ months")->detail, "only.bin");
}

TEST_F(Suggestions, OldDownloads) {
    // Exactly 100 MB and 91 days old, so it passes both limits for a single item; the next two
    // miss one each, by a byte and by a day short of 90.
    usedFile("/home/al/Downloads/old.dmg", 100'000'000, 91);
    usedFile("/home/al/Downloads/small.zip", 99'999'999, 200);
    usedFile("/home/al/Downloads/recent.zip", 900'000'000, 89);
    tree.file("/home/al/Downloads/undated.zip", 900'000'000);  // counts as opened now
    // A folder directly in Downloads is one item, with the size of its contents: 450 MB.
    usedFile("/home/al/Downloads/Project/part.bin", 450'000'000, 120);
    dates.byPath["/home/al/Downloads/Project"].modified = clock.now().addSecs(-100 * kSuggestionDay);

    const auto old = titled(run(), "Old downloads");
    ASSERT_TRUE(old);
    // The smaller old.dmg comes first, so this list is not ordered by size as the big files are.
    EXPECT_EQ(names(old->nodes), (QStringList{"old.dmg", "Project"}));
    EXPECT_EQ(old->detail, "2 items not opened in 3+ months");
    EXPECT_EQ(old->bytes, 550'000'000);
    EXPECT_EQ(old->reveal, "/home/al/Downloads");
    EXPECT_EQ(old->icon, "arrow.down.circle");

    // The folder's own change date makes it recent, even though the file inside was last opened
    // 120 days ago.
    dates.byPath["/home/al/Downloads/Project"].modified = clock.now();
    const auto list = run();
    EXPECT_FALSE(titled(list, "Old downloads")) << "100 MB alone is below the final 500 MB";
    test::MapTree fresh;
    tree = fresh;
    usedFile("/home/al/Downloads/old.iso", 700'000'000, 100);
    EXPECT_EQ(titled(run(), "Old downloads")->detail, "1 item not opened in 3+ months");
}

TEST_F(Suggestions, ModelsNotUsedForAMonth) {
    // Hugging Face: one level down; the last use is that of the three largest files.
    usedFile("/home/al/.cache/huggingface/hub/models--a/blobs/w1", 300'000'000, 40);
    // The three weights add up to exactly 500 MB, the least a model needs.
    usedFile("/home/al/.cache/huggingface/hub/models--a/blobs/w2", 150'000'000, 40);
    usedFile("/home/al/.cache/huggingface/hub/models--a/blobs/w3", 50'000'000, 40);
    // Opened today, but it is only the fourth largest file, so it does not make the model recent.
    // Its 10 bytes still count towards the size.
    usedFile("/home/al/.cache/huggingface/hub/models--a/refs/main", 10, 0);
    // One byte below the minimum, and the next model was used 29 days ago, a day too recently.
    usedFile("/home/al/.cache/huggingface/hub/models--b/w", 499'999'999, 90);
    usedFile("/home/al/.cache/huggingface/hub/models--c/w", 800'000'000, 29);
    const auto only = titled(run(), "AI models not used in 30+ days");
    ASSERT_TRUE(only);
    EXPECT_EQ(only->detail, "1 in Hugging Face");
    EXPECT_EQ(names(only->nodes), QStringList{"models--a"});
    EXPECT_EQ(only->icon, "brain");

    // LM Studio: two levels down, in both of its folders; each name once, sorted.
    usedFile("/home/al/.lmstudio/models/pub/model-x.gguf", 4'000'000'000, 31);
    // A model may be a folder, as here, or a single file like the one above; either is taken at
    // the second level, below the publisher.
    usedFile("/home/al/.cache/lm-studio/models/pub/model-y/y.gguf", 600'000'000, 60);
    tree.file("/home/al/.cache/lm-studio/models/pub/model-z/z.gguf", 900'000'000);  // no date anywhere
    const auto all = titled(run(), "AI models not used in 30+ days");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->detail, "3 in Hugging Face and LM Studio");
    // Largest first, across both apps: 4 GB, 600 MB, then 500 MB. The undated model-z is missing
    // because nothing shows when it was last used.
    EXPECT_EQ(names(all->nodes), (QStringList{"model-x.gguf", "model-y", "models--a"}));
    EXPECT_EQ(all->bytes, 4'000'000'000 + 600'000'000 + 500'000'010);
}

TEST_F(Suggestions, OllamaStoreAndLibraryFolders) {
    // The first two are one byte short of their limits, 5 GB and 3 GB; the other two are large
    // enough. These rules look at size alone, so no dates are set.
    tree.file("/home/al/.ollama/models/blobs/a", 4'999'999'999);
    tree.file("/home/al/Library/Caches/x", 2'999'999'999);
    tree.file("/home/al/Library/Developer/x", 5'000'000'000);
    tree.file("/home/al/Library/Application Support/MobileSync/Backup/x", 2'000'000'000);
    EXPECT_EQ(titles(), (QStringList{"Developer files – clean below", "iPhone backups – clean below"}));

    // One more byte in each folder reaches the limit exactly, which is enough.
    tree.file("/home/al/.ollama/models/blobs/b", 1);
    tree.file("/home/al/Library/Caches/y", 1);
    const auto list = run();
    const auto ollama = titled(list, "Ollama models");
    ASSERT_TRUE(ollama);
    EXPECT_EQ(ollama->bytes, 5'000'000'000);
    EXPECT_EQ(ollama->detail, "Remove unused ones with: ollama rm <name>");
    EXPECT_EQ(ollama->reveal, "/home/al/.ollama/models");
    // No files are offered for removal; the suggestion gives a command and a folder to reveal
    // instead.
    EXPECT_TRUE(ollama->nodes.isEmpty());
    const auto caches = titled(list, "App caches – clean below");
    ASSERT_TRUE(caches);
    EXPECT_EQ(caches->detail, "~/Library/Caches");
    EXPECT_EQ(caches->icon, "shippingbox");
    EXPECT_EQ(caches->bytes, 3'000'000'000);
}

TEST_F(Suggestions, FinalFilterAndTopSixWithStableTies) {
    EXPECT_TRUE(run().isEmpty()) << "an empty tree";
    // Seven suggestions at or above 500 MB: big files, downloads, models, Ollama and three Library folders.
    usedFile("/home/al/Movies/a.mov", 5'000'000'000, 200);
    usedFile("/home/al/Downloads/old.zip", 500'000'000, 100);
    // Only 60 days old, so it counts as an unused model but not as a big unopened file, which
    // keeps the two suggestions separate.
    usedFile("/home/al/.cache/huggingface/hub/m/w", 5'000'000'000, 60);
    tree.file("/home/al/.ollama/models/x", 6'000'000'000);
    tree.file("/home/al/Library/Caches/x", 3'000'000'000);
    tree.file("/home/al/Library/Developer/x", 5'000'000'000);
    tree.file("/home/al/Library/Application Support/MobileSync/Backup/x", 2'000'000'000);
    // In GB the order is 6, then 5 three times, then 3 and 2. The sort must be stable for the
    // three equal ones to keep their places.
    EXPECT_EQ(titles(), (QStringList{"Ollama models", "Big files not opened in 6+ months", "AI models not used in 30+ days",
                                   "Developer files – clean below", "App caches – clean below",
                                   "iPhone backups – clean below"}))
        << "equal sizes keep the rules' order; the 500 MB downloads are the seventh";

    test::MapTree small;
    tree = small;
    usedFile("/home/al/Downloads/old.zip", 500'000'000, 100);
    ASSERT_EQ(run().size(), 1) << "exactly 500 MB stays";
}

TEST_F(Suggestions, AnotherVolumeOnlyGetsBigFiles) {
    // The root is a volume outside home, so the rules for folders in home find nothing, even
    // though this tree has a Downloads folder with a large old file.
    tree.root = MapNode::make("Backup", QStringLiteral("/media/al/Backup"), true, 0, 0);
    const MapNode::Ptr downloads = MapNode::make("Downloads", QStringLiteral("/media/al/Backup/Downloads"), true, 0, 0);
    tree.root->setChildren({downloads});
    const auto file = MapNode::make("old.zip", QStringLiteral("/media/al/Backup/Downloads/old.zip"), false,
                                    3'000'000'000, 1);
    downloads->setChildren({file});
    dates.opened(*file->url, clock.now().addSecs(-400 * kSuggestionDay));
    // The context is built by hand because run() passes no targets; here the removal check is told
    // about the external volume.
    const QList<ScanTarget> targets{{"/media/al/Backup", "Backup", "/media/al/Backup", "externaldrive", 0, 0,
                                     ScanTarget::Kind::external}};
    DiskAdvisor::Context context{home, clock.now(), &dates,
                                 [&](const QString& path) { return DiskMapScanner::canRemove(path, home, targets, bundles); },
                                 QString()};
    const auto list = DiskAdvisor::suggestions(tree.root, context);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].title, "Big files not opened in 6+ months");
}
