/*
 * Checks the functions that turn trace jobs and server details into the texts of the route
 * controls: places, times, paths, headlines and button labels. They take everything they need as
 * arguments, including the locale and the current time, so no scene or running trace is needed.
 * Tables of cases share one small map of router addresses, and the larger texts, such as a route's
 * line, are built from the places and times tested before them.
 */
#include "network/ServerInfo.h"
#include "ui/network/RouteTracing.h"
#include "support/TestText.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace tavimo;
using namespace tavimo::route_tracing;
using Hop = TraceRoute::Hop;
using Job = TraceRoute::Job;

namespace {

// A null argument leaves its field unset, which is not the same as an empty text: without an
// organisation `operatorText` returns nothing at all.
ServerInfo info(const char* city, const char* country, const char* org) {
    ServerInfo i;
    if (city) i.city = q(city);
    if (country) i.countryCode = q(country);
    if (org) i.org = q(org);
    return i;
}

// A null address stands for a probe that got no answer. The time may also be missing for a router
// that did answer.
Hop hop(int n, const char* ip, std::optional<double> ms = std::nullopt) {
    return Hop{n, ip ? std::optional<QString>(q(ip)) : std::nullopt, ms};
}

const std::map<QString, ServerInfo> places{
    {q("80.81.192.1"), info("Frankfurt", "DE", "AS6695 DE-CIX Management GmbH")},
    {q("80.81.192.2"), info("Frankfurt", "DE", nullptr)},
    {q("80.81.192.3"), info(nullptr, "DE", "AS3320")},
    {q("195.66.224.1"), info("London", "GB", "Foo AS1 x")},
    {q("62.0.0.9"), info(nullptr, nullptr, nullptr)},
};

} // namespace

// The prefix goes only if it is "AS", digits and a space with a name after it. "ASUSTeK" and "AS
// Foo" have no digits there, and a bare number is kept because it is all there is.
TEST(RouteTracing, OperatorTextDropsOnlyALeadingSystemNumber) {
    EXPECT_EQ(info(nullptr, nullptr, "AS15169 Google LLC").operatorText(), q("Google LLC"));
    EXPECT_EQ(info(nullptr, nullptr, "AS15169").operatorText(), q("AS15169"));
    EXPECT_EQ(info(nullptr, nullptr, "Foo AS1 x").operatorText(), q("Foo AS1 x"));
    EXPECT_EQ(info(nullptr, nullptr, "ASUSTeK Computer Inc.").operatorText(), q("ASUSTeK Computer Inc."));
    EXPECT_EQ(info(nullptr, nullptr, "AS Foo").operatorText(), q("AS Foo"));
    EXPECT_EQ(info(nullptr, nullptr, "AS15169 ").operatorText(), q("AS15169 ")) << "no empty operator";
    EXPECT_EQ(info(nullptr, nullptr, nullptr).operatorText(), std::nullopt);
}

TEST(RouteTracing, PlaceOfARouter) {
    // Fixed, so that the country code DE reads "Germany" whatever the locale of the machine
    // running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        Hop hop;
        const char* place;
    } cases[] = {
        {hop(1, nullptr), "No answer"},
        {hop(2, "192.168.1.1"), "Your network / your provider"},
        {hop(3, "100.64.0.1"), "Your network / your provider"},
        {hop(4, "80.81.192.1"), "Frankfurt · DE-CIX Management GmbH"},
        {hop(5, "80.81.192.2"), "Frankfurt"},
        {hop(6, "80.81.192.3"), "Germany · AS3320"},
        {hop(7, "195.66.224.1"), "London · Foo AS1 x"},
        {hop(8, "62.0.0.9"), ""},
        {hop(9, "8.8.8.8"), "Looking up…"},
    };
    for (const auto& c : cases) EXPECT_EQ(hopPlace(c.hop, places, english), q(c.place)) << c.hop.n;
}

// 12.5 gives 13, where rounding half to even would give 12, and 0.5 gives 1 instead of 0.
TEST(RouteTracing, MillisecondsRoundHalfAwayFromZero) {
    EXPECT_EQ(msText(12.5), q("13 ms"));
    EXPECT_EQ(msText(12.4), q("12 ms"));
    EXPECT_EQ(msText(0.5), q("1 ms"));
    EXPECT_EQ(msText(std::nullopt), q("–"));
    EXPECT_EQ(msText(std::numeric_limits<double>::quiet_NaN()), q("–")) << "odd tool output shows no time";
}

TEST(RouteTracing, RouterLineOfAnUnansweredProbe) {
    EXPECT_EQ(hopLine(hop(2, nullptr), places), (HopLine{2, q("No answer"), q("*"), q("–")}));
    EXPECT_EQ(hopLine(hop(4, "80.81.192.2", 9.5), places), (HopLine{4, q("Frankfurt"), q("80.81.192.2"), q("10 ms")}));
}

TEST(RouteTracing, RouteLines) {
    // Hops 2 and 3 are different routers in one city and merge. The silent hop 4 adds nothing, and
    // Frankfurt returns after London because only neighbours merge. All 7 hops are counted, but
    // the time is hop 6's, the last one that has any.
    const Job collapsing{q("one.example"),
                         {hop(1, "192.168.1.1", 0.4), hop(2, "80.81.192.1", 9), hop(3, "80.81.192.2", 9.6),
                          hop(4, nullptr), hop(5, "195.66.224.1", 20.5), hop(6, "80.81.192.1", 30), hop(7, nullptr)},
                         false};
    // The second hop has no time, so the latest is still the 3 ms of the first.
    const Job unplaced{q("two"), {hop(1, "8.8.8.8", 3), hop(2, "62.0.0.9")}, true};
    Job unplacedDone = unplaced;
    unplacedDone.running = false;
    const Job failed{q("three"), {}, false};
    const Job justStarted{q("four"), {}, true};
    const struct {
        const char* name;
        const Job* job;
        RouteLine line;
    } cases[] = {
        {"cities with repeats in a row collapsed", &collapsing,
         {q("7"), q("one.example"), q("You → Frankfurt → London → Frankfurt"), q("30 ms")}},
        {"no city while running", &unplaced, {q("2"), q("two"), q("Tracing…"), q("3 ms")}},
        {"no city once done", &unplacedDone, {q("2"), q("two"), q("No places found on the way"), q("3 ms")}},
        {"failed launch", &failed, {q("…"), q("three"), q("No places found on the way"), q("–")}},
        {"no router yet", &justStarted, {q("…"), q("four"), q("Tracing…"), q("–")}},
        {"no job", nullptr, {q("…"), q("9.9.9.9"), q("No places found on the way"), q("–")}},
    };
    // The address passed in becomes the title only where there is no job; otherwise the job's own
    // label is used.
    for (const auto& c : cases) EXPECT_EQ(routeLine(q("9.9.9.9"), c.job, places), c.line) << c.name;

    const Job sameCity{q("x"), {hop(1, "80.81.192.1"), hop(2, "80.81.192.2")}, false};
    EXPECT_EQ(routePath(&sameCity, places), q("You → Frankfurt"));
}

TEST(RouteTracing, Headlines) {
    // A fixed start in UTC; the headline depends only on the difference between the two times.
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    EXPECT_EQ(headline(true, started, started.addMSecs(4999), 3, q(" stop"), q(" stops")), q("Tracing… 4 s")) << "truncated";
    EXPECT_EQ(headline(true, started, started.addSecs(61), 3, q(" route"), q(" routes")), q("Tracing… 61 s"));
    // The difference is -1.5 seconds, and the headline shows 0 instead of a negative time.
    EXPECT_EQ(headline(true, started, started.addMSecs(-1500), 3, q(" stop"), q(" stops")), q("Tracing… 0 s"))
        << "a clock set back";
    EXPECT_EQ(headline(false, started, started.addSecs(9), 12, q(" stop"), q(" stops")), q("12 stops"));
    EXPECT_EQ(headline(false, started, started.addSecs(9), 0, q(" stop"), q(" stops")), q("0 stops"));
    EXPECT_EQ(headline(false, started, started.addSecs(9), 8, q(" route"), q(" routes")), q("8 routes"));
    EXPECT_EQ(headline(false, started, started.addSecs(9), 1, q(" stop"), q(" stops")), q("1 stop"));
    EXPECT_EQ(headline(false, started, started.addSecs(9), 1, q(" route"), q(" routes")), q("1 route"));
}

// The single label compares the address traced alone with the button's own: another address, or
// none, always reads as a new start.
TEST(RouteTracing, ControlLabelsAndOffer) {
    const QString a = q("1.1.1.1");
    EXPECT_EQ(traceRouteLabel(std::nullopt, false, a), q("Trace route"));
    EXPECT_EQ(traceRouteLabel(q("8.8.8.8"), true, a), q("Trace route"));
    EXPECT_EQ(traceRouteLabel(a, true, a), q("Stop tracing"));
    EXPECT_EQ(traceRouteLabel(a, false, a), q("Hide route"));

    EXPECT_EQ(traceAllLabel(0, false, 12), q("Trace all 8"));
    // The arguments are traces, whether any runs, and public servers. One running trace is not yet
    // several, so the label still offers a start, with the smaller of 8 and the server count.
    EXPECT_EQ(traceAllLabel(1, true, 2), q("Trace all 2"));
    EXPECT_EQ(traceAllLabel(2, true, 1), q("Stop tracing"));
    EXPECT_EQ(traceAllLabel(8, false, 12), q("Hide routes"));

    EXPECT_FALSE(offersTraceAll(1, 0));
    // One server and one trace do not add up to two; one of the counts has to reach two by itself.
    EXPECT_FALSE(offersTraceAll(1, 1));
    EXPECT_TRUE(offersTraceAll(2, 0));
    EXPECT_TRUE(offersTraceAll(0, 2));
}
