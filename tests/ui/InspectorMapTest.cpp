/*
 * Builds the Network Inspector's map data from hand-made servers, places and traces and compares
 * it with exact expected values. A fixture owns the source data and lends it to the map functions,
 * so a test first fills the fixture, then asks it for inputs, then sets selections on those. The
 * earlier tests take the map functions a few at a time; the last one sends raw answers of the
 * location service through parsing, the whole view and the projection. Ages count back from one
 * fixed moment instead of the real clock.
 */
#include "ui/network/InspectorMap.h"

#include "network/GeolocationAnswer.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavimo;
namespace map = inspector_map;

namespace {

const QDateTime kMapNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Latitude and longitude are separate optionals, so a test can also build a place with only half a
// position.
ServerInfo place(std::optional<double> lat, std::optional<double> lon, std::optional<QString> city = std::nullopt,
                 std::optional<QString> country = std::nullopt) {
    ServerInfo i;
    i.latitude = lat;
    i.longitude = lon;
    i.city = std::move(city);
    i.countryCode = std::move(country);
    return i;
}

// The age counts back from the same moment that inputs() passes as now, so useAgo(ip, 100) is
// exactly 100 seconds old.
ServerUse useAgo(const char* ip, int secondsAgo) {
    ServerUse u;
    u.ip = QString::fromLatin1(ip);
    u.lastSeen = kMapNow.addSecs(-secondsAgo);
    return u;
}

// Owns everything the inputs point to, so it must outlive them.
struct Fixture {
    std::vector<ServerUse> uses;
    std::map<QString, ServerInfo> info;
    std::map<QString, QString> domains;
    std::map<QString, TraceRoute::Job> jobs;

    map::Inputs inputs() {
        map::Inputs in;
        in.inspectedAppID = QStringLiteral("org.mozilla.firefox");
        in.hasInspectedApp = true;
        // These are addresses of the vector's own elements: adding to uses after this call could
        // move them and leave the inputs dangling.
        for (const ServerUse& u : uses) in.servers.push_back(&u);
        in.serverInfo = &info;
        // An address without an entry falls under "IP Addresses", which the domain filter test
        // relies on for 3.3.3.3.
        in.domainOf = [this](const QString& ip) {
            const auto it = domains.find(ip);
            return it == domains.end() ? QStringLiteral("IP Addresses") : it->second;
        };
        in.now = kMapNow;
        in.traceJobs = &jobs;
        // A fixed locale keeps country names such as "Germany" the same on every machine.
        in.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        return in;
    }
};

} // namespace

TEST(InspectorMap, LevelsAtTheirBoundaries) {
    // The ages sit on both sides of each step: level 2 lasts through 7 seconds, level 1 runs from
    // 8 to 599, and level 0 starts at 600.
    const struct {
        int seconds;
        int level;
    } cases[] = {{0, 2}, {7, 2}, {8, 1}, {599, 1}, {600, 0}, {86400, 0}};
    for (const auto& c : cases) EXPECT_EQ(map::level(kMapNow.addSecs(-c.seconds), kMapNow), c.level) << c.seconds << " s";
}

TEST(InspectorMap, PlaceLabelsAndHome) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const ServerInfo city = place(1, 2, QStringLiteral("Frankfurt am Main"), QStringLiteral("DE"));
    const ServerInfo country = place(1, 2, std::nullopt, QStringLiteral("DE"));
    // The city is present but empty, which must count as no city, so the label falls through to
    // the country.
    const ServerInfo emptyCity = place(1, 2, QString(), QStringLiteral("DE"));
    const ServerInfo none = place(1, 2);
    EXPECT_EQ(map::placeLabel("1.2.3.4", &city, en), QStringLiteral("Frankfurt am Main"));
    EXPECT_EQ(map::placeLabel("1.2.3.4", &country, en), QStringLiteral("Germany"));
    EXPECT_EQ(map::placeLabel("1.2.3.4", &emptyCity, en), QStringLiteral("Germany"));
    EXPECT_EQ(map::placeLabel("1.2.3.4", &none, en), QStringLiteral("1.2.3.4"));

    EXPECT_EQ(map::home(place(52.5, 13.4)), (GeoCoordinate{52.5, 13.4}));
    // Half a position gives no home point, just like no answer at all.
    EXPECT_FALSE(map::home(place(52.5, std::nullopt)));
    EXPECT_FALSE(map::home(std::nullopt));
}

TEST(InspectorMap, ServersMergedByPlaceSkippedWithoutCoordinates) {
    Fixture f;
    f.uses = {useAgo("1.1.1.1", 100), useAgo("1.1.1.2", 3), useAgo("2.2.2.2", 700), useAgo("3.3.3.3", 1), useAgo("4.4.4.4", 1),
              useAgo("1.1.1.3", 1000), useAgo("5.5.5.5", 2)};
    f.info["1.1.1.1"] = place(50.111, 8.681, QStringLiteral("Frankfurt"));
    f.info["1.1.1.2"] = place(50.112, 8.684, QStringLiteral("Offenbach"));  // same "50.11,8.68"
    f.info["2.2.2.2"] = place(35.68, 139.69, std::nullopt, QStringLiteral("JP"));
    f.info["3.3.3.3"] = place(std::nullopt, 10.0);  // no latitude
    // 4.4.4.4 has no answer yet
    f.info["1.1.1.3"] = place(50.109, 8.679, QStringLiteral("Frankfurt Süd"));  // older, same dot
    f.info["5.5.5.5"] = place(-33.87, 151.21);
    auto in = f.inputs();
    auto s = map::servers(in);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], (ConnectionMapView::Server{"50.11,8.68", 50.112, 8.684, "Frankfurt", 2, false}))
        << "first label kept, the fresher server's level and coordinates";
    // Seen 700 seconds ago, so level 0; without a city the label is the country's name in the
    // fixture's locale.
    EXPECT_EQ(s[1], (ConnectionMapView::Server{"35.68,139.69", 35.68, 139.69, "Japan", 0, false}));
    EXPECT_EQ(s[2].label, QStringLiteral("5.5.5.5"));

    // Selecting the older server of the shared place: its coordinates, level kept at 2.
    in.selectedServer = QStringLiteral("1.1.1.3");
    s = map::servers(in);
    EXPECT_EQ(s[0], (ConnectionMapView::Server{"50.11,8.68", 50.109, 8.679, "Frankfurt", 2, true}));
    // A lower, unselected server after a selected entry leaves it alone.
    in.selectedServer = QStringLiteral("1.1.1.2");
    s = map::servers(in);
    EXPECT_EQ(s[0], (ConnectionMapView::Server{"50.11,8.68", 50.112, 8.684, "Frankfurt", 2, true}));

    // The servers are still in the inputs, yet without an inspected app none may be drawn.
    in.hasInspectedApp = false;
    EXPECT_TRUE(map::servers(in).empty());
}

TEST(InspectorMap, DomainFilterLiftedByAServerSelection) {
    Fixture f;
    f.uses = {useAgo("1.1.1.1", 1), useAgo("2.2.2.2", 1), useAgo("3.3.3.3", 1)};
    f.info["1.1.1.1"] = place(10, 10);
    f.info["2.2.2.2"] = place(20, 20);
    f.info["3.3.3.3"] = place(30, 30);
    f.domains["1.1.1.1"] = QStringLiteral("example.com");
    f.domains["2.2.2.2"] = QStringLiteral("example.com");
    auto in = f.inputs();
    in.selectedDomain = QStringLiteral("example.com");
    EXPECT_EQ(map::servers(in).size(), 2u);
    in.selectedDomain = QStringLiteral("IP Addresses");
    EXPECT_EQ(map::servers(in).size(), 1u);
    in.selectedServer = QStringLiteral("1.1.1.1");
    const auto all = map::servers(in);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].selected);
}

TEST(InspectorMap, RoutesOfLocatedHopsAndTheFitKey) {
    Fixture f;
    f.info["10.0.0.9"] = place(std::nullopt, std::nullopt);
    f.info["80.1.1.1"] = place(52.37, 4.9, QStringLiteral("Amsterdam"));
    f.info["90.1.1.1"] = place(51.51, -0.13, std::nullopt, QStringLiteral("GB"));
    TraceRoute::Job job;
    // Only hops 3 and 6 can be drawn: hop 1 has an answer without coordinates, hop 2 has no
    // address and hop 4 has no answer. The stops keep their hop numbers, so the gaps remain
    // visible in the numbering.
    job.hops = {{1, QStringLiteral("10.0.0.9"), 1.0}, {2, std::nullopt, std::nullopt}, {3, QStringLiteral("80.1.1.1"), 9.0},
                {4, QStringLiteral("70.0.0.1"), 12.0}, {6, QStringLiteral("90.1.1.1"), 20.0}};
    f.jobs["93.184.216.34"] = job;
    f.jobs["1.2.3.4"] = TraceRoute::Job{};  // started, nothing yet
    auto in = f.inputs();
    // The trace order decides the number and order of routes: an address with an empty job or no
    // job still gets its own empty route.
    in.traceOrder = {QStringLiteral("93.184.216.34"), QStringLiteral("1.2.3.4"), QStringLiteral("5.6.7.8")};
    const auto r = map::routes(in);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], (std::vector<ConnectionMapView::Stop>{{3, 52.37, 4.9, "Amsterdam"}, {6, 51.51, -0.13, "United Kingdom"}}));
    EXPECT_TRUE(r[1].empty());
    EXPECT_TRUE(r[2].empty()) << "no job";

    in.selectedDomain = QStringLiteral("example.com");
    // The fields are app, domain, selected server (empty here), the server count passed in, the
    // trace order and the number of stops, 2 + 0 + 0 = 2. A change in one of them gives a
    // different key.
    EXPECT_EQ(map::fitKey(in, 4, r), QStringLiteral("org.mozilla.firefox|example.com||4|93.184.216.34,1.2.3.4,5.6.7.8|2"));
    map::Inputs none;
    EXPECT_EQ(map::fitKey(none, 0, {}), QStringLiteral("|||0||0"));
}

TEST(InspectorMap, CaptionAndService) {
    EXPECT_EQ(map::caption(false, "ipinfo.io"), QStringLiteral("Pick an app on the left."));
    EXPECT_EQ(map::caption(true, "ipinfo.io"), QStringLiteral("Server locations come from ipinfo.io and are approximate."));
    EXPECT_EQ(map::serviceName(QStringLiteral("https://ipinfo.io")), QStringLiteral("ipinfo.io"));
    // The scheme and the port are both dropped, leaving the bare host.
    EXPECT_EQ(map::serviceName(QStringLiteral("http://127.0.0.1:8080")), QStringLiteral("127.0.0.1"));
}

// The service's answer is outside data: only finite coordinates on the globe make a
// place, so the map never projects a point at infinity or NaN.
TEST(InspectorMap, AnswersOffTheGlobeGiveNoPoint) {
    // The limits themselves are valid, so 90,-180 gives a point while 90.0001 does not. 1e400 is
    // too large for a double, whereas 1e308 is finite and fails only the range.
    const struct {
        const char* loc;
        std::optional<GeoCoordinate> place;
    } cases[] = {
        {"52.52,13.40", GeoCoordinate{52.52, 13.40}},
        {"90,-180", GeoCoordinate{90, -180}},
        {"-90,180", GeoCoordinate{-90, 180}},
        {"nan,inf", std::nullopt},
        {"NaN,13.4", std::nullopt},
        {"52.5,-inf", std::nullopt},
        {"inf,inf", std::nullopt},
        {"1e400,0", std::nullopt},
        {"90.0001,0", std::nullopt},
        {"0,180.5", std::nullopt},
        {"-91,0", std::nullopt},
        {"1e308,1e308", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loc);
        // The raw literal ends inside the open "loc" string; the last piece closes both the string
        // and the object.
        const QByteArray answer = QByteArray(R"({"city":"Berlin","loc":")") + c.loc + "\"}";
        const std::optional<ServerInfo> info = readGeolocationAnswer(answer);
        // Bad coordinates must not make the whole answer unreadable.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->city, QStringLiteral("Berlin"));  // the rest of the answer stays
        EXPECT_EQ(map::home(info), c.place);

        Fixture f;
        f.uses = {useAgo("8.8.8.8", 1)};
        f.info["8.8.8.8"] = *info;
        // The same answer serves as the server's place and as the view's second argument, so both
        // ways in get the bad coordinates.
        const ConnectionMapView view = map::view(f.inputs(), info);
        ASSERT_EQ(view.servers.size(), c.place ? 1u : 0u);
        for (const ConnectionMapView::Server& s : view.servers) {
            const QPointF point = ConnectionMapView::project({s.latitude, s.longitude});
            EXPECT_TRUE(std::isfinite(point.x()) && std::isfinite(point.y()));
        }
    }
}
