/*
 * Pins down how DiskMapScanner turns a path into a kind index: a listed extension decides first,
 * then the Ollama models folder, and 7 is the fallback. The indexes are positions in kindNames(),
 * so 2 is "Photos" and 4 is "AI models".
 */
#include "disk/DiskMapScanner.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(FileKinds, KindOfAPath) {
    // Case is ignored, and the last extension counts, so model.Q4.gguf goes by gguf. A name that
    // is only a dot and an extension, a trailing dot, or a further letter after mp4 all give 7.
    // modelsX shows that the Ollama folder must match as a whole name.
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        {"/Users/al/Pictures/Photo.JPG", 2},
        {"/Users/al/models/model.Q4.gguf", 4},
        {"/home/al/.ollama/models/blobs/sha256-1a2b", 4},
        // A listed extension wins over the Ollama folder.
        {"/home/al/.ollama/models/export.zip", 5},
        {"/home/al/.ollama/models/manifests/registry/latest.json", 4},
        {"/home/al/.ollama/modelsX/blob", 7},
        {"/home/al/ollama/models/blob", 7},
        {"/Users/al/Documents/Notes.pages", 6},
        {"/Users/al/readme", 7},
        {"/Applications/Safari.app", 3},
        {"/Users/al/Movies/trip.MOV", 0},
        {"/Users/al/Music/song.Opus", 1},
        {"/Users/al/Downloads/setup.tar.gz", 5},
        {"/Users/al/.mp4", 7},
        {"/Users/al/trailing.", 7},
        {"/Users/al/clip.mp4ß", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskMapScanner::kindIndex(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(FileKinds, TableHas105DistinctExtensionsAndEightNames) {
    const QHash<QString, int>& table = DiskMapScanner::kindByExtension();
    EXPECT_EQ(table.size(), 105);
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_EQ(it.key(), it.key().toLower());
        EXPECT_GE(it.value(), 0);
        EXPECT_LE(it.value(), 6) << "nothing is listed as Other";
    }
    const QStringList names(DiskMapScanner::kindNames().begin(), DiskMapScanner::kindNames().end());
    EXPECT_EQ(names, (QStringList{"Video", "Music & audio", "Photos", "Apps", "AI models", "Archives & installers",
                                  "Documents", "Other"}));
}
