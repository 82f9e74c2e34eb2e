/*
 * Checks how blocklist text becomes domains and how a rule book downloads, stores and removes
 * lists. The parser tests call the parsing functions directly, on text already decoded and on raw
 * bytes. The other tests store a list, make a book over that store, start a download against a
 * local fake server and wait until nothing is downloading. They then compare the stored entry, the
 * domain file on disk, the message and the applied set, since a download touches them together.
 * The server's answer must be set before the download starts, and results are read after the wait.
 */
#include "RuleBookTestAccess.h"
#include "network/BlocklistText.h"
#include "support/FakeOllamaServer.h"
#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tavimo;

namespace {

// Gives a marker text when the file can't be opened, so a missing file and an empty one fail a
// comparison differently.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(BlocklistParse, TakesTheDomainsOfHostsFilesAndPlainLists) {
    struct Case {
        const char* text;
        QStringList domains;
    };
    // Three labels of 63, one of 61 and three dots make 253 characters, the longest name the
    // parser is expected to take.
    const QString longest = QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' +
                            QString(61, u'd');
    const Case cases[] = {
        {"0.0.0.0 ads.example.com tracker.example.com", {"ads.example.com", "tracker.example.com"}},
        {"127.0.0.1\tads.example.com \t tracker.example.com  ", {"ads.example.com", "tracker.example.com"}},
        {":: ads.example.com", {"ads.example.com"}},
        {"127.0.0.1 localhost\n::1 ip6-localhost\n0.0.0.0 0.0.0.0\n127.0.0.1 localhost.localdomain\n"
         "255.255.255.255 broadcasthost\nff02::1 ip6-allnodes",
         {}},
        {"ads.example.com # comment", {"ads.example.com"}},
        {"0.0.0.0 ads.example.com#glued comment", {"ads.example.com"}},
        {"# 0.0.0.0 commented.example.com\n   \n\t", {}},
        {"example.com extra words", {"example.com"}},
        {"Ads.Example.COM", {"ads.example.com"}},
        {"ads.example.com\n0.0.0.0 ADS.example.com\nads.example.com", {"ads.example.com"}},
        {"a.b\na.bc\n-bad.example.com\n.bad.example.com\nads example", {"a.bc"}},
        {"0.0.0.0 _dmarc.example.com under_score.example", {"_dmarc.example.com", "under_score.example"}},
        {"0.0.0.0 bad/slash.example.com bad:colon.example.com bad*.example.com", {}},
        // Its first token has letters, so this is no address line: only fe80::1 counts, and it is dropped.
        {"fe80::1 host.example.com", {}},
        {"a.example.com\r\nb.example.com\rc.example.com\n\r\nd.example.com",
         {"a.example.com", "b.example.com", "c.example.com", "d.example.com"}},
        {"0.0.0.0 BÜCHER.example", {"bücher.example"}},
        {"<html><head><title>Not found</title></head>\n<body>Nothing here.</body></html>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBlocklist(QString::fromUtf8(c.text)), c.domains);
    }
    EXPECT_EQ(parseBlocklist(QStringLiteral("0.0.0.0 ") + longest), QStringList{longest});
    // One more letter makes the first label 64 long and the whole name 254, and the name is
    // dropped rather than cut.
    EXPECT_EQ(parseBlocklist(QStringLiteral("0.0.0.0 e") + longest), QStringList());
}

TEST(BlocklistParse, KeepsTheFirstOfEachNameInALongList) {
    // Short names, many to the byte, so the repeat test's table grows twice on the way.
    QByteArray text;
    QStringList expected;
    QSet<QString> seen;
    // Builds the input and the expected result side by side: the text gets the name as written,
    // the expectation its lower-case form the first time it turns up.
    auto line = [&](const QByteArray& name) {
        text += name + "\n";
        const QString lower = QString::fromLatin1(name.toLower());
        if (!seen.contains(lower)) expected << lower;
        seen.insert(lower);
    };
    // 7919 shares no factor with 20000, so i * 7919 % 20000 hits each number from 0 to 19999 once,
    // in scattered order. The upper-case names repeat 0 to 6666, sometimes ahead of the plain one:
    // i = 3 writes h3757.io and then H1.IO, so h1.io takes its place there and the later plain
    // line is the repeat.
    for (int i = 0; i < 20000; ++i) {
        line("h" + QByteArray::number(i * 7919 % 20000) + ".io");
        if (i % 3 == 0) line("H" + QByteArray::number(i / 3) + ".IO");
    }
    // The upper-case lines add no number outside the range, so a different size would mean the
    // test data itself is wrong.
    ASSERT_EQ(expected.size(), 20000);
    EXPECT_EQ(parseBlocklist(QString::fromLatin1(text)), expected);
    const BlocklistDomains body = parseBlocklistBody(text);
    EXPECT_EQ(body.count, 20000);
    // The lines are joined by "\n" with none after the last, the same form the download tests
    // expect in the list file.
    EXPECT_EQ(body.lines, expected.join(u'\n').toLatin1());
}

TEST(BlocklistParse, ADownloadIsReadAsUtf8ElseAsLatin1AndGivesTheFileText) {
    // A lone E9 byte before a dot is not valid UTF-8, so the whole body is read as Latin-1, and
    // the é still comes out as the UTF-8 bytes C3 A9. A leading byte order mark must not stick to
    // the address. Its literal is split because a hex escape would otherwise swallow the "0" that
    // follows.
    const std::pair<QByteArray, BlocklistDomains> cases[] = {
        {"0.0.0.0 caf\xc3\xa9.example b.example\r\nb.example", {"caf\xc3\xa9.example\nb.example", 2}},
        {"0.0.0.0 caf\xe9.example b.example\r\nb.example", {"caf\xc3\xa9.example\nb.example", 2}},
        {"\xef\xbb\xbf" "0.0.0.0 a.example", {"a.example", 1}},
        {"<html>nothing</html>", {"", 0}},
        {"", {"", 0}},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        const BlocklistDomains domains = parseBlocklistBody(body);
        EXPECT_EQ(domains.lines, expected.lines);
        EXPECT_EQ(domains.count, expected.count);
    }
}

namespace {

// GoogleTest builds this afresh for each test, so stored lists, files and server answers don't
// carry over between tests, though they do between rounds of a loop inside one.
struct ListsTest : test::RuleBookFixture {
    test::FakeOllamaServer server;
    // The name in this text has to match the one storeList gives its list.
    static constexpr const char* failure = "Couldn't download My list. Check the internet connection and try again.";

    // One stored list served at "/hosts", downloaded before with `count` domains.
    void storeList(std::int64_t count, bool enabled = true) {
        Blocklist list;
        list.id = QStringLiteral("custom-0A1B2C3D");
        list.name = QStringLiteral("My list");
        list.url = server.base().toString() + QStringLiteral("/hosts");
        list.detail = QStringLiteral("Added by you");
        list.enabled = enabled;
        list.count = count;
        // A date in the past lets a test tell a finished download, which sets the current time,
        // from an untouched entry. A count of 0 leaves the date unset, as for a list never
        // downloaded.
        if (count > 0) list.updated = clock.now().addDays(-1);
        store(RuleBook::listsKey, QJsonDocument(QJsonArray{list.json()}).toJson());
    }
    // True means only that no download is left running. A failed one ends the wait as well, so
    // callers check the count or the message afterwards.
    bool downloaded(const RuleBook& book) { return test::waitUntil([&] { return book.downloading().empty(); }); }
};

} // namespace

TEST_F(ListsTest, ADownloadKeepsTheDomainsAndPutsTheNewContentUpForApply) {
    storeList(1);
    test::TempDir::writeTo(dir.file(QStringLiteral("Blocklists/custom-0A1B2C3D.txt")), "old.example.com");
    server.answer(QStringLiteral("/hosts"), 200, "# hosts\r\n0.0.0.0 a.example.com b.example.com\r\n0.0.0.0 a.example.com\r\n");
    auto book = makeBook();
    ASSERT_EQ(book->appliedLists(), (std::set<QString>{"custom-0A1B2C3D"}));
    ASSERT_FALSE(book->hasPendingChanges());
    // Moves the time on after the book is made, so the date checked below has to be taken during
    // the download.
    clock.advance(10);

    book->downloadList(QStringLiteral("custom-0A1B2C3D"));
    // The id is listed as soon as the call returns, while the transfer itself finishes later
    // during the wait.
    EXPECT_EQ(book->downloading(), (std::set<QString>{"custom-0A1B2C3D"}));
    ASSERT_TRUE(downloaded(*book));

    EXPECT_EQ(book->blocklists()[0].count, 2);
    EXPECT_EQ(book->blocklists()[0].updated, clock.now());
    EXPECT_EQ(fileBytes(book->listFileURL(QStringLiteral("custom-0A1B2C3D"))), "a.example.com\nb.example.com");
    // The applied content was the old file, so new content takes the list out of the applied set.
    // That alone makes a pending change, although the list was enabled all along.
    EXPECT_TRUE(book->appliedLists().empty());
    EXPECT_TRUE(book->hasPendingChanges());
    EXPECT_FALSE(book->message());
    // A second book reads the store again, which shows that the new count and date were saved and
    // not just held in memory.
    EXPECT_EQ(makeBook()->blocklists(), book->blocklists());
}

TEST_F(ListsTest, ALatin1ListIsReadAsLatin1AndStoredAsUtf8) {
    storeList(0);
    server.answer(QStringLiteral("/hosts"), 200, "0.0.0.0 caf\xe9.example\n");
    auto book = makeBook();
    book->downloadList(QStringLiteral("custom-0A1B2C3D"));
    ASSERT_TRUE(downloaded(*book));
    EXPECT_EQ(book->blocklists()[0].count, 1);
    EXPECT_EQ(fileBytes(book->listFileURL(QStringLiteral("custom-0A1B2C3D"))), "caf\xc3\xa9.example");
}

TEST_F(ListsTest, AFailedDownloadSaysSoAndChangesNothingElse) {
    // A small cap stands in for the real one, which a test would spend seconds sending.
    constexpr std::int64_t cap = 64 * 1024;
    const QByteArray line = "0.0.0.0 a.example.com\n";
    // A line has 22 bytes and 65536 / 22 is 2978, so 2979 lines make 65538 bytes, two past the
    // cap. Each line is a valid entry, so the size is the only reason to refuse the body.
    test::FakeOllamaServer::Answer pastTheCap{200, line.repeated(cap / line.size() + 1)};
    // Sent without a length, so only the bytes that arrive tell.
    test::FakeOllamaServer::Answer streamedPastTheCap{200, {}};
    // Each chunk holds 46 lines, 1012 bytes. 64 chunks would come to 64768 and stay under the cap;
    // the 65th brings it to 65780.
    for (int i = 0; i <= 64; ++i) streamedPastTheCap.chunks << line.repeated(1024 / line.size());
    const std::pair<const char*, test::FakeOllamaServer::Answer> answers[] = {
        {"404", {404, "0.0.0.0 a.example.com"}},
        {"empty body", {200, ""}},
        {"an HTML page", {200, "<!DOCTYPE html>\n<html><body><h1>Welcome</h1></body></html>"}},
        {"a body past the cap", pastTheCap},
        {"a streamed body past the cap", streamedPastTheCap},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // The entry and its file are written again each round, so one answer's outcome can't hide
        // or cause the next one's.
        storeList(3);
        const QString file = test::TempDir::writeTo(dir.file(QStringLiteral("Blocklists/custom-0A1B2C3D.txt")),
                                                    "a.example.com\nb.example.com\nc.example.com");
        server.answer(QStringLiteral("/hosts"), answer);
        auto book = makeBook(cap);
        // A copy taken before the download, so the comparison below covers the count and the date
        // too.
        const std::vector<Blocklist> before = book->blocklists();

        book->downloadList(QStringLiteral("custom-0A1B2C3D"));
        ASSERT_TRUE(downloaded(*book));
        EXPECT_EQ(book->messageText(), failure);
        EXPECT_EQ(book->blocklists(), before);
        EXPECT_EQ(book->appliedLists(), (std::set<QString>{"custom-0A1B2C3D"}));
        EXPECT_FALSE(book->hasPendingChanges());
        // The earlier domains stay on disk, so a failed update leaves the list usable with its
        // last good content.
        EXPECT_EQ(fileBytes(file), "a.example.com\nb.example.com\nc.example.com");
    }
}

TEST_F(ListsTest, ExactlyTheCapIsStillAList) {
    storeList(0);
    constexpr std::int64_t cap = 64 * 1024;
    QByteArray body = "0.0.0.0 a.example.com\n";
    // One long comment without a line end fills the 22-byte entry up to exactly 65536 bytes, so
    // the cap itself is still allowed.
    body += QByteArray(cap - body.size(), '#');
    server.answer(QStringLiteral("/hosts"), 200, body);
    auto book = makeBook(cap);
    book->downloadList(QStringLiteral("custom-0A1B2C3D"));
    ASSERT_TRUE(downloaded(*book));
    EXPECT_EQ(book->blocklists()[0].count, 1);
}

TEST_F(ListsTest, ASecondDownloadOfTheSameListIsRefused) {
    storeList(0);
    server.answer(QStringLiteral("/hosts"), test::FakeOllamaServer::Answer{200, "a.example.com", 50});
    auto book = makeBook();
    book->downloadList(QStringLiteral("custom-0A1B2C3D"));
    // Comes before any wait, while the first download is still under way; the server must see a
    // single request.
    book->downloadList(QStringLiteral("custom-0A1B2C3D"));
    ASSERT_TRUE(downloaded(*book));
    EXPECT_EQ(server.countTo(QStringLiteral("/hosts")), 1);
    EXPECT_EQ(book->blocklists()[0].count, 1);

    // A list whose address is no URL is not downloaded at all.
    store(RuleBook::listsKey, R"([{"id":"bad","name":"Bad","url":"http://exa mple.com/","detail":"","enabled":true,"count":0}])");
    auto other = makeBook();
    other->downloadList(QStringLiteral("bad"));
    // Checked without waiting, since the download must not even begin.
    EXPECT_TRUE(other->downloading().empty());
    EXPECT_TRUE(held().isEmpty());
}

TEST_F(ListsTest, TurningACatalogListOnCopiesItAndStartsItsFirstDownloadOnce) {
    auto book = makeBook();
    // An id that is neither stored nor in the catalog adds nothing.
    book->setListEnabled(QStringLiteral("nosuchlist"), true);
    EXPECT_TRUE(book->blocklists().empty());

    book->setListEnabled(QStringLiteral("social"), true);
    book->setListEnabled(QStringLiteral("social"), true);
    ASSERT_EQ(book->blocklists().size(), 1u);
    // The test relies on "social" being the fourth catalog entry. Only the enabled flag may differ
    // from the catalog, because the check runs before the download has ended.
    Blocklist expected = Blocklist::catalog()[3];
    expected.enabled = true;
    EXPECT_EQ(book->blocklists()[0], expected);
    EXPECT_EQ(makeBook()->blocklists(), book->blocklists());

    // The catalog's address is never reached here: the download fails like any other.
    ASSERT_TRUE(downloaded(*book));
    // A single held address shows that the second call to turn the list on started no second
    // download.
    EXPECT_EQ(held(), QStringList{expected.url});
    EXPECT_EQ(book->messageText(), "Couldn't download Social media. Check the internet connection and try again.");
    EXPECT_TRUE(book->messageFailed());
}

TEST_F(ListsTest, TurningADownloadedListOnStartsNoDownload) {
    // The stored count and date mark the list as downloaded before, even though no file is written
    // here; turning it on is a change to apply but no reason to fetch.
    storeList(5, false);
    auto book = makeBook();
    book->setListEnabled(QStringLiteral("custom-0A1B2C3D"), true);
    EXPECT_TRUE(book->downloading().empty());
    EXPECT_TRUE(book->hasPendingChanges());
    EXPECT_EQ(server.countTo(QStringLiteral("/hosts")), 0);
}

TEST_F(ListsTest, CustomListsNeedAWebAddressWithAHost) {
    auto book = makeBook();
    // These fail for another scheme, an empty host, a missing scheme or no address at all, and a
    // refused address must leave no entry behind.
    for (const char* refused : {"ftp://lists.example.org/hosts", "https:///hosts", "https://", "lists.example.org/hosts",
                                "not a url", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(book->addCustomList(QString::fromLatin1(refused), QStringLiteral("x")));
    }
    EXPECT_TRUE(book->blocklists().empty());

    server.answer(QStringLiteral("/hosts.txt"), 200, "a.example.com\n");
    const QString address = server.base().toString() + QStringLiteral("/hosts.txt");
    // Spaces and line ends around the address are cut off. A name of only white space counts as
    // none and the host is used instead, whereas " Mine " is kept with its spaces.
    ASSERT_TRUE(book->addCustomList(QStringLiteral("  ") + address + QStringLiteral(" \n"), QStringLiteral(" \t ")));
    ASSERT_TRUE(book->addCustomList(QStringLiteral("https://lists.example.org/x"), QStringLiteral(" Mine ")));
    ASSERT_EQ(book->blocklists().size(), 2u);
    const Blocklist& added = book->blocklists()[0];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^custom-[0-9A-F]{8}$")).match(added.id).hasMatch());
    EXPECT_EQ(added.name, "127.0.0.1");
    EXPECT_EQ(added.url, address);
    EXPECT_EQ(added.detail, "Added by you");
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(book->blocklists()[1].name, " Mine ");
    // The list's file is named after its id, so two lists with the same id would share one file.
    EXPECT_NE(book->blocklists()[1].id, added.id);

    ASSERT_TRUE(downloaded(*book));
    EXPECT_EQ(held(), QStringList{"https://lists.example.org/x"});
    EXPECT_EQ(book->blocklists()[0].count, 1);
    // The request to the second address was held back, so that list stays without domains while
    // the first one gets its own.
    EXPECT_EQ(book->blocklists()[1].count, 0);
}

TEST_F(ListsTest, ListFilesAreReadInIdOrderAndRemovedWithTheirList) {
    storeList(2);
    auto book = makeBook();
    for (const auto& [id, content] : {std::pair{"b", "b.example.com\nshared.example.com"},
                                      std::pair{"a", "a.example.com\nshared.example.com"},
                                      std::pair{"c", "c.example.com"},
                                      std::pair{"custom-0A1B2C3D", "mine.example.com"}})
        test::TempDir::writeTo(book->listFileURL(QString::fromLatin1(id)), content);
    QFile::remove(book->listFileURL(QStringLiteral("c")));  // deleted by hand
    // The result follows id order, not the order asked for, and ids without a file are skipped. A
    // domain found in two lists appears twice, as repeats are not merged across files.
    EXPECT_EQ(book->readListDomains({"c", "b", "a", "missing"}),
              (QStringList{"a.example.com", "shared.example.com", "b.example.com", "shared.example.com"}));

    // The file name keeps letters, numbers and "-" only.
    EXPECT_EQ(book->listFileURL(QStringLiteral("../up/Überall_1")), dir.file(QStringLiteral("Blocklists/upÜberall1.txt")));

    book->removeList(QStringLiteral("custom-0A1B2C3D"));
    EXPECT_TRUE(book->blocklists().empty());
    EXPECT_FALSE(QFile::exists(book->listFileURL(QStringLiteral("custom-0A1B2C3D"))));
    // Its domains stay in force until the next apply.
    EXPECT_EQ(book->appliedLists(), (std::set<QString>{"custom-0A1B2C3D"}));
    EXPECT_TRUE(book->hasPendingChanges());
}
