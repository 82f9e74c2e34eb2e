/*
 * Checks the autostart entry that makes a desktop session start the program at login. Registering
 * writes a desktop file, status() reads that file back, and unregistering removes it, so the file
 * is the only state and an edit by the user counts at the next status(). The two calls that change
 * it return nullopt on success and a message on failure. readExec undoes the quoting of the Exec
 * line independently of the code under test, so that odd install paths can be compared after a
 * full round trip.
 */
#include "platform/linux/XdgAutostartItem.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavimo;

TEST(XdgAutostartItem, RegistersAndRemovesItsEntry) {
    test::TempDir dir;
    // The test does not make config/autostart itself; registering has to succeed all the same.
    XdgAutostartItem item(dir.file(QStringLiteral("config/autostart")), QStringLiteral("/opt/Tavimo+/bin/Tavimo"));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The newline in front ties the match to the start of a line, so a key such as TryExec would
    // not satisfy it.
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"/opt/Tavimo+/bin/Tavimo\"\n"));
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);  // already gone
}

TEST(XdgAutostartItem, AnEntryTheUserTurnedOffCountsAsOff) {
    test::TempDir dir;
    XdgAutostartItem item(dir.path(), QStringLiteral("/usr/bin/tavimo"));
    dir.write(QStringLiteral("tavimo.desktop"), "[Desktop Entry]\nExec=tavimo\nHidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // The first two entries have spaces around the equals sign, which must not hide the key from
    // the reader.
    const struct {
        const char* entry;
        LoginItem::Status status;
    } cases[] = {
        {"[Desktop Entry]\nExec=tavimo\nHidden = true\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nExec=tavimo\nX-GNOME-Autostart-enabled = false\n", LoginItem::Status::notRegistered},
        {"[Desktop Entry]\nExec=tavimo\nHidden=false\n", LoginItem::Status::enabled},
        // Another group's keys are not the entry's.
        {"[Desktop Entry]\nExec=tavimo\n[Desktop Action quit]\nHidden=true\n", LoginItem::Status::enabled},
    };
    for (const auto& c : cases) {
        dir.write(QStringLiteral("tavimo.desktop"), c.entry);
        EXPECT_EQ(item.status(), c.status) << c.entry;
    }
}

namespace {

// Reads an Exec line back the way a desktop-entry reader does: first the escapes of
// a string value (\s \n \t \r \\), then the words with their double quotes (inside
// them a backslash takes the next character literally), then %% as one %.
QStringList readExec(const QByteArray& file) {
    // If there were several Exec lines the last would win, and groups are not told apart.
    QString value;
    for (const QByteArray& line : file.split('\n'))
        if (line.startsWith("Exec=")) value = QString::fromUtf8(line.mid(5));
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's') unescaped += u' ';
        else if (next == u'n') unescaped += u'\n';
        else if (next == u't') unescaped += u'\t';
        else if (next == u'r') unescaped += u'\r';
        else if (next == u'\\') unescaped += u'\\';
        else return {QStringLiteral("invalid escape \\") + next};
    }
    // The quoting is undone on the unescaped text, not on the raw line: four backslashes in the
    // file are two here and one in the word.
    QStringList words;
    QString word;
    bool quoted = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) word += unescaped[++i];
        else if (c == u'"') quoted = !quoted;
        else if (!quoted && c == u' ') {
            // Two spaces in a row give an empty word, so stray spacing also makes the comparison
            // fail.
            words << word;
            word.clear();
        } else word += c;
    }
    words << word;
    // Done after the split, since percent signs play no part in quoting.
    for (QString& w : words) w.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return words;
}

} // namespace

// Whatever the install path holds, the session starts exactly that program and the
// entry keeps its other lines.
TEST(XdgAutostartItem, ExecStartsExactlyTheProgramWhateverItsPath) {
    // Each path holds something one layer treats specially: a space, shell characters and quotes,
    // backslashes, percent codes, and a line break that would otherwise add a Hidden key and turn
    // the entry off.
    const QString paths[] = {
        QStringLiteral("/home/a b/Tavimo"),
        QStringLiteral("/x/$(rm -rf ~)`id`\"q\"/Tavimo"),
        QStringLiteral("/x/back\\slash\\\\two/Tavimo"),
        QStringLiteral("/x/100%/%f/Tavimo"),
        QStringLiteral("/x/line\nHidden=true\n/tab\there/Tavimo"),
    };
    for (const QString& path : paths) {
        test::TempDir dir;
        XdgAutostartItem item(dir.path(), path);
        ASSERT_EQ(item.registerItem(), std::nullopt);
        QFile entry(item.entryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // Comparing the whole list demands a single word: a path split at a space would fail even
        // with its text intact.
        EXPECT_EQ(readExec(text), QStringList{path}) << path.toStdString();
        EXPECT_EQ(text.count('\n'), 6) << path.toStdString();  // no line added by the path
        EXPECT_EQ(item.status(), LoginItem::Status::enabled) << path.toStdString();
    }
    EXPECT_EQ(XdgAutostartItem::execValue(QStringLiteral("/a\\b$")), QStringLiteral("\"/a\\\\\\\\b\\\\$\""));
}

TEST(XdgAutostartItem, AFolderThatCannotBeMadeIsTheReason) {
    test::TempDir dir;
    dir.write(QStringLiteral("file"), "x");
    // The parent is a regular file, so no folder can be made below it, whatever rights the test
    // runs with.
    XdgAutostartItem item(dir.file(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/tavimo"));
    const std::optional<QString> error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}
