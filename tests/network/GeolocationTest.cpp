/*
 * Tests how the monitor asks a geolocation service where servers and this machine are, and how it
 * keeps the answers. The fixture points the service address in the defaults at a local fake
 * server, whose certificate the recording client trusts. A test sets the answers, calls
 * lookUpServerInfo and waits until infoPending is empty; only then does it compare the stored
 * places, the requests the server counted and those the client recorded. The last two tests need
 * no server: one feeds bodies straight to the parser, the other formats places as text.
 */
#include "ServerIndexText.h"
#include "network/NetworkMonitor.h"
#include "platform/Defaults.h"
#include "platform/ServerAnswers.h"
#include "support/FakeClock.h"
#include "support/FakeUpdateServer.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// The name under which this machine's own lookup stands among the pending addresses.
const QString home = QStringLiteral("home");

// The monitor's HTTP client, trusting the fake server's certificate and keeping
// every request it was given.
class RecordingClient final : public QNetworkAccessManager {
public:
    explicit RecordingClient(QSslCertificate trusted) : trusted_(std::move(trusted)) {}
    std::vector<QNetworkRequest> requests;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override {
        // Kept as it came in, before the certificate is added, so that a test sees the settings
        // the monitor chose.
        requests.push_back(request);
        // The request arrives as const, so the extra certificate goes into a copy. It is added to
        // the authorities already configured and doesn't replace them.
        QNetworkRequest trusting = request;
        QSslConfiguration tls = trusting.sslConfiguration();
        tls.addCaCertificate(trusted_);
        trusting.setSslConfiguration(tls);
        return QNetworkAccessManager::createRequest(op, trusting, body);
    }

private:
    QSslCertificate trusted_;
};

struct GeolocationTest : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeClock clock;
    test::FakeUpdateServer server;
    // Made on the answer client's own thread, where it records; read here only once
    // the answers it carried have come back.
    RecordingClient* client = nullptr;
    // The certificate is copied into the function when the fixture is built, so server has to be
    // declared above this member. The function also sets client, which therefore stays null until
    // the client is made.
    AnswerClient answers{[this, trusted = server.certificate()] { return client = new RecordingClient(trusted); }};

    GeolocationTest() { useService(server.base().chopped(1)); }
    void useService(const QString& base) { defaults.setString(QLatin1String(NetworkMonitor::geolocationServiceKey), base); }

    std::unique_ptr<NetworkMonitor> monitor() {
        NetworkMonitor::Lookups lookups;
        // The monitor borrows the fixture's answer client. Tests hold the monitor in a local
        // variable, so it is gone before the fixture's members are.
        lookups.answers = &answers;
        lookups.queues = test::immediateQueues();
        return std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups));
    }
    // Addresses become pending within the lookup call itself, so this can't be true too early,
    // before the requests have been noted.
    static bool settled(const NetworkMonitor& m) { return m.infoPending().empty(); }
};

QStringList publicAddresses(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list.append(QStringLiteral("8.8.%1.%2").arg(i / 200).arg(i % 200));
    return list;
}

// A missing value and an empty text are different here: the first is a field the answer didn't
// have, the second one it had without content.
ServerInfo place(std::optional<QString> city, std::optional<QString> region, std::optional<QString> country) {
    ServerInfo info;
    info.city = std::move(city);
    info.region = std::move(region);
    info.countryCode = std::move(country);
    return info;
}

} // namespace

TEST_F(GeolocationTest, AsksThePathsOfTheServiceForJsonAndStoresTheAnswers) {
    server.answer(QStringLiteral("/json"), R"({"ip":"198.51.100.4","city":"Berlin","region":"Berlin","country":"DE","loc":"52.52,13.40"})");
    server.answer(QStringLiteral("/8.8.8.8/json"),
                  R"({"ip":"8.8.8.8","hostname":"dns.google","org":"AS15169 Google LLC","city":"Mountain View",)"
                  R"("region":"California","country":"US","loc":"37.4056,-122.0775","anycast":true})");
    auto m = monitor();
    m->lookUpServerInfo({QStringLiteral("8.8.8.8")});
    // This machine is added to the lookup although the caller named only one address.
    EXPECT_EQ(m->infoPending(), (std::set<QString>{home, QStringLiteral("8.8.8.8")}));
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));

    for (const char* path : {"/json", "/8.8.8.8/json"}) {
        const QByteArray head = server.lastRequestTo(QLatin1String(path));
        EXPECT_TRUE(head.startsWith("GET " + QByteArray(path) + " HTTP/1.1\r\n")) << head.toStdString();
        // Header names may come in either case, so the whole head is lowered before the search.
        EXPECT_TRUE(head.toLower().contains("\r\naccept: application/json")) << head.toStdString();
    }
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->requests.size(), 2u);
    // The timeout of 8000 ms never goes over the wire, so it can be read only from the recorded
    // requests.
    for (const QNetworkRequest& request : client->requests) EXPECT_EQ(request.transferTimeout(), 8000);

    ServerInfo mine = place(QStringLiteral("Berlin"), QStringLiteral("Berlin"), QStringLiteral("DE"));
    // The service sends both coordinates as one text, "52.52,13.40", with the latitude first.
    mine.latitude = 52.52;
    mine.longitude = 13.40;
    EXPECT_EQ(m->homeInfo(), mine);
    ServerInfo google = place(QStringLiteral("Mountain View"), QStringLiteral("California"), QStringLiteral("US"));
    google.hostname = QStringLiteral("dns.google");
    google.org = QStringLiteral("AS15169 Google LLC");
    google.latitude = 37.4056;
    google.longitude = -122.0775;
    EXPECT_EQ(m->serverInfo().at(QStringLiteral("8.8.8.8")), google);
}

TEST_F(GeolocationTest, AnAnswerGivesAListedAddressItsDomainAndCountryInTheIndex) {
    server.answer(QStringLiteral("/json"), "{}");
    server.answer(QStringLiteral("/8.8.8.8/json"), R"({"hostname":"dns.google","country":"US"})");
    auto m = monitor();
    const QString address = QStringLiteral("8.8.8.8");
    NetworkMonitor::History history;
    // The index lists addresses from the history, so the address has to be there before its answer
    // can show up in it.
    history[QStringLiteral("app")][address] = ServerUse{address, QStringLiteral("UDP"), {53}, clock.now(), clock.now()};
    m->setHistory(history);
    const QString seen = QString::number(clock.now().toMSecsSinceEpoch());
    // The two dashes hold the places of the domain and the country until an answer fills them.
    EXPECT_EQ(test::keptIndex(*m), QStringList{QStringLiteral("app 8.8.8.8 ") + seen + QStringLiteral(" - -")});
    m->lookUpServerInfo({address});
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(test::keptIndex(*m), QStringList{QStringLiteral("app 8.8.8.8 ") + seen + QStringLiteral(" dns.google US")});
}

// Three states are told apart. No value means this machine is still unknown and is asked about at
// the next lookup; a pending request holds back a second one; an empty object is an answer with no
// fields, which is stored and ends the asking.
TEST_F(GeolocationTest, ThisMachineIsAskedWhileUnknownAgainAfterAnUnreadableAnswerNeverAfterAnEmptyOne) {
    server.answer(QStringLiteral("/json"), "<html>busy</html>", 503);
    auto m = monitor();
    m->lookUpServerInfo({});
    m->lookUpServerInfo({});  // one request under way is enough
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(server.countTo(QStringLiteral("/json")), 1);
    EXPECT_EQ(m->homeInfo(), std::nullopt);

    server.answer(QStringLiteral("/json"), "{}");
    m->lookUpServerInfo({});
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(server.countTo(QStringLiteral("/json")), 2);
    // An empty place, not a missing one: "{}" could be read, it just said nothing.
    EXPECT_EQ(m->homeInfo(), ServerInfo{});

    m->lookUpServerInfo({QStringLiteral("8.8.4.4")});
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    // Still two: the lookup for another address no longer takes this machine along.
    EXPECT_EQ(server.countTo(QStringLiteral("/json")), 2);
}

TEST_F(GeolocationTest, FortyPublicAddressesPerCallAndPrivateOnesNever) {
    server.answer(QStringLiteral("/json"), "{}");
    const QStringList fifty = publicAddresses(50);
    const QStringList privateOnes{"10.1.2.3", "192.168.0.9", "172.20.0.1", "100.64.1.1", "127.0.0.1",
                                  "169.254.3.3", "fe80::1", "fd12::7"};
    auto m = monitor();
    // The list has 63 entries: 50 public addresses, 8 private ones and 5 repeated. The limit of 40
    // is reached within the public ones, and this machine comes on top without counting towards
    // it.
    m->lookUpServerInfo(fifty + privateOnes + fifty.mid(0, 5));
    EXPECT_EQ(m->infoPending().size(), 41u);  // 40 addresses and this machine
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(server.requestCount(), 41);
    EXPECT_EQ(m->serverInfo().size(), 40u);
    for (const QString& address : privateOnes) {
        EXPECT_EQ(server.countTo(u'/' + address + QStringLiteral("/json")), 0) << address.toStdString();
        EXPECT_FALSE(m->serverInfo().count(address));
    }

    // Of the fifty, 40 already have entries and are passed over, which leaves ten. This machine
    // answered "{}" the first time, so it isn't added again and the count is 10, not 11.
    m->lookUpServerInfo(fifty + privateOnes);
    EXPECT_EQ(m->infoPending().size(), 10u);
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(m->serverInfo().size(), 50u);
    // Over both calls each address was asked about exactly once.
    for (const QString& address : fifty) EXPECT_EQ(server.countTo(u'/' + address + QStringLiteral("/json")), 1);
    // Answers that were no JSON object leave empty entries.
    EXPECT_EQ(m->serverInfo().at(fifty[0]), ServerInfo{});
}

// Covers text that isn't JSON, JSON that isn't an object, an empty body and a cut connection. All
// four end in the same empty entry, and it is the entry's presence that stops the next lookup,
// whatever it holds.
TEST_F(GeolocationTest, AFailedAnswerLeavesAnEmptyEntryThatBlocksARetry) {
    server.answer(QStringLiteral("/json"), "{}");
    server.answer(QStringLiteral("/203.0.113.1/json"), "not json at all");
    server.answer(QStringLiteral("/203.0.113.2/json"), R"(["a list"])");
    server.answer(QStringLiteral("/203.0.113.3/json"), "");
    // No answer at all: the connection is cut (the client may try it again itself).
    server.drop(QStringLiteral("/203.0.113.4/json"));
    const QStringList failing{"203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4"};
    auto m = monitor();
    m->lookUpServerInfo(failing);
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    // at() throws for a missing key, so this also proves that an entry was made.
    for (const QString& address : failing) EXPECT_EQ(m->serverInfo().at(address), ServerInfo{}) << address.toStdString();
    EXPECT_EQ(m->homeInfo(), ServerInfo{});
    // Read from the server and not written as a fixed number, because the client may have repeated
    // the dropped request by itself.
    const int asked = server.requestCount();

    m->lookUpServerInfo(failing);
    // A request is pending from the moment it is sent, so none went out.
    EXPECT_TRUE(settled(*m)) << "nothing is asked again";
    EXPECT_EQ(server.requestCount(), asked);
    // The dropped address is left out here, since its count isn't fixed.
    for (const QString& address : failing.mid(0, 3)) EXPECT_EQ(server.countTo(u'/' + address + QStringLiteral("/json")), 1);
}

// A place is a few hundred bytes; an answer is read up to 256 KiB, and a longer one is
// cut off and stored as an answer that could not be read.
TEST_F(GeolocationTest, AnAnswerPastItsCapIsCutOffAndReadsAsUnreadable) {
    const QByteArray berlin = R"({"city":"Berlin","country":"DE"})";
    // Spaces after a JSON value are allowed, so the padded body stays valid at either length. Only
    // the cap can therefore make a difference between 262144 bytes, which are read, and 262145,
    // which are not.
    const auto padded = [&](qint64 size) { return berlin + QByteArray(size - berlin.size(), ' '); };
    server.answer(QStringLiteral("/json"), padded(256 * 1024 + 1));
    server.answer(QStringLiteral("/8.8.8.8/json"), padded(256 * 1024));
    server.answer(QStringLiteral("/8.8.4.4/json"), padded(256 * 1024 + 1));
    auto m = monitor();
    m->lookUpServerInfo({QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4")});
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(m->serverInfo().at(QStringLiteral("8.8.8.8")), place(QStringLiteral("Berlin"), std::nullopt, QStringLiteral("DE")));
    EXPECT_EQ(m->serverInfo().at(QStringLiteral("8.8.4.4")), ServerInfo{});
    // The same overlong body is treated differently by target: a server gets an empty entry and
    // isn't asked about again, while this machine stays without a value.
    EXPECT_EQ(m->homeInfo(), std::nullopt) << "this machine is asked again later";
}

TEST_F(GeolocationTest, AnUnreachableServiceLeavesEmptyEntriesAndThisMachineUnknown) {
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Once the socket is closed nobody listens there,
    // so connections to it fail.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    useService(QStringLiteral("https://127.0.0.1:%1").arg(port));
    auto m = monitor();
    m->lookUpServerInfo({QStringLiteral("8.8.8.8")});
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    EXPECT_EQ(m->homeInfo(), std::nullopt);
    EXPECT_EQ(m->serverInfo().at(QStringLiteral("8.8.8.8")), ServerInfo{});
}

TEST_F(GeolocationTest, AnAddressThatFormsNoRequestIsStoredEmptyWithoutAsking) {
    server.answer(QStringLiteral("/json"), "{}");
    auto m = monitor();
    // Put into the path unchanged, these would alter the request: a space, a query, a fragment and
    // a step up to the parent folder.
    const QStringList odd{"8.8.8.8 x", "8.8.8.8?token=1", "8.8.8.8#top", "../admin"};
    m->lookUpServerInfo(odd);
    ASSERT_TRUE(test::waitUntil([&] { return settled(*m); }));
    // The one request is for this machine; the four odd texts got their empty entries without
    // reaching the server.
    EXPECT_EQ(server.requestCount(), 1);
    for (const QString& address : odd) EXPECT_EQ(m->serverInfo().at(address), ServerInfo{}) << address.toStdString();

    // With a base that forms no usable address, even this machine's lookup sends nothing. It is
    // settled at once, with no wait, and stays unknown.
    useService(QStringLiteral("no scheme here::"));
    auto other = monitor();
    other->lookUpServerInfo({});
    EXPECT_TRUE(settled(*other));
    EXPECT_EQ(other->homeInfo(), std::nullopt);
}

TEST(ServerInfoParse, ReadsTextFieldsAndTwoCoordinates) {
    test::TempDir dir;
    Defaults defaults(dir.file(QStringLiteral("defaults.ini")));
    test::FakeClock clock;
    NetworkMonitor::Lookups lookups;
    lookups.queues = test::immediateQueues();
    NetworkMonitor m(defaults, clock, std::move(lookups));
    const auto parse = [&](std::optional<QByteArray> body) {
        // The outer optional tells whether the callback ran, the inner one whether the body could
        // be read. Both have to be kept apart, as "no place" is an expected result in several
        // cases.
        std::optional<std::optional<ServerInfo>> got;
        // The callback writes to a local variable by reference, so it must run before parse
        // returns; the immediate queues are there for that.
        m.parseServerInfo(body, [&](std::optional<ServerInfo> info) { got = std::move(info); });
        EXPECT_TRUE(got.has_value());
        return got.value_or(std::nullopt);
    };
    const auto coordinates = [](std::optional<double> lat, std::optional<double> lon) {
        ServerInfo info;
        info.latitude = lat;
        info.longitude = lon;
        return info;
    };

    struct Case {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<ServerInfo> expected;
    };
    ServerInfo texts;
    texts.hostname = QStringLiteral("h.example");
    texts.org = QStringLiteral("AS1 Org");
    // Set but empty. Qt treats a null string and an empty one as equal, so this matches the "" in
    // the answer, while a field left unset would not.
    texts.city = QString();
    texts.region = QStringLiteral("Bavaria");
    texts.countryCode = QStringLiteral("DE");
    // The loc cases show the rule: the text is cut at commas, pieces that are no numbers are
    // dropped, and exactly two numbers must remain. So "37.4,x,-122.1" counts, while "1,2,3" and
    // "37.4" give no coordinates at all. A field of the wrong type is left unset without spoiling
    // the rest, but a body that isn't an object gives no place.
    const std::vector<Case> cases{
        {"two numbers", R"({"loc":"37.4,-122.1"})", coordinates(37.4, -122.1)},
        {"one number", R"({"loc":"37.4"})", ServerInfo{}},
        {"three numbers", R"({"loc":"1,2,3"})", ServerInfo{}},
        {"pieces that are no numbers", R"({"loc":"a,b"})", ServerInfo{}},
        {"a piece that is no number among two", R"({"loc":"37.4,x,-122.1"})", coordinates(37.4, -122.1)},
        {"empty pieces", R"({"loc":",37.4,,-122.1,"})", coordinates(37.4, -122.1)},
        {"loc not a text", R"({"loc":[37.4,-122.1]})", ServerInfo{}},
        {"texts, an empty one kept", R"({"hostname":"h.example","org":"AS1 Org","city":"","region":"Bavaria","country":"DE"})", texts},
        {"values of other types", R"({"hostname":5,"org":null,"city":true,"region":{},"country":["DE"]})", ServerInfo{}},
        {"an array", "[1,2]", std::nullopt},
        {"a bare text", R"("Berlin")", std::nullopt},
        {"not JSON", "<html></html>", std::nullopt},
        {"an empty body", "", std::nullopt},
        {"no body", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.body), c.expected) << c.name;
}

TEST(ServerInfoLocation, JoinsCityRegionAndTheLocaleNameOfTheCountry) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        ServerInfo info;
        QLocale locale;
        std::optional<QString> text;
    };
    // Empty and missing parts are skipped without leaving a comma behind. The country code becomes
    // a name in the given language, an unknown code such as XX is shown as it is, and with nothing
    // to show there is no text at all.
    const std::vector<Case> cases{
        {place(QStringLiteral("Berlin"), QString(), QStringLiteral("DE")), english, QStringLiteral("Berlin, Germany")},
        {place(QStringLiteral("Berlin"), QString(), QStringLiteral("DE")), german, QStringLiteral("Berlin, Deutschland")},
        {place(QStringLiteral("Austin"), QStringLiteral("Texas"), QStringLiteral("US")), english,
         QStringLiteral("Austin, Texas, United States")},
        {place({}, {}, QStringLiteral("XX")), english, QStringLiteral("XX")},
        {place({}, QStringLiteral("Nowhere"), QString()), english, QStringLiteral("Nowhere")},
        {place(QString(), QString(), {}), english, std::nullopt},
        {ServerInfo{}, english, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.info.locationText(c.locale), c.text);
}
