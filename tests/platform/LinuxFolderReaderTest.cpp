/*
 * Checks that on Linux a folder counts as a package by its name's extension, while a file with
 * such an extension stays a file.
 */
#include "platform/FolderReader.h"
#include "support/TempDir.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(LinuxFolderReader, FoldersOfAPackageTypeArePackages) {
    test::TempDir d;
    d.write("top/Tool.app/Contents/bin", "b");
    d.write("top/Trip.PhotosLibrary/db", "d");
    d.write("top/plain/x", "x");
    d.write("top/notes.app", "a file named like a package");
    using Type = FolderReader::Entry::Type;
    QHash<QString, Type> types;
    ASSERT_TRUE(FolderReader::system().list(d.file("top"), [&](const FolderReader::Entry& e) {
        // Kept by name, so the checks do not depend on the order in which the folder is listed.
        types.insert(e.name, e.type);
        return true;
    }));
    EXPECT_EQ(types.value("Tool.app"), Type::package);
    EXPECT_EQ(types.value("Trip.PhotosLibrary"), Type::package);
    EXPECT_EQ(types.value("plain"), Type::folder);
    EXPECT_EQ(types.value("notes.app"), Type::file);
}
