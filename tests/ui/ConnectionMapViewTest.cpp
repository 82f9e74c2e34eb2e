/*
 * Loads the connection map's QML with a ConnectionMapView as its property and checks what reaches
 * the screen: pin badges, texts, pixels, camera and warnings. worldView() returns a fresh view
 * that the tests change as they need, and load() returns the map item once a frame has settled. A
 * view given at load time is already fitted by then, while a fit caused by setView() sets a target
 * that the camera animates to.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "support/WaitUntil.h"
#include "ui/network/ConnectionMapItem.h"
#include "ui/network/ConnectionMapView.h"

#include <QImage>
#include <QQuickItemGrabResult>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavimo;
using View = ConnectionMapView;

namespace {

View::Server labelledServer(const char* id, double lat, double lon, const char* label, int level, bool selected = false) {
    return {QString::fromLatin1(id), lat, lon, QString::fromUtf8(label), level, selected};
}

// An app in Berlin talking to servers around the world at all three levels, one selected.
View worldView() {
    View v;
    v.home = GeoCoordinate{52.52, 13.40};
    v.servers = {labelledServer("a", 37.77, -122.42, "San Francisco", 2), labelledServer("b", 50.11, 8.68, "Frankfurt", 1),
                 labelledServer("c", 35.68, 139.69, "Tokyo", 0), labelledServer("d", 40.71, -74.01, "New York", 1, true),
                 labelledServer("e", -33.87, 151.21, "Sydney", 0)};
    v.fitKey = QStringLiteral("app|||5|");
    return v;
}

View::Stop stop(int n, double lat, double lon, const char* label) { return {n, lat, lon, QString::fromUtf8(label)}; }

// Returns nullptr if the QML does not load or the object found is not a ConnectionMapItem, so
// callers assert on the result before using it.
ConnectionMapItem* load(test::ViewHarness& h, const View& view) {
    QQuickItem* root = h.load(QStringLiteral("network/ConnectionMapView.qml"), {{"view", QVariant::fromValue(view)}},
                              QSize(760, 520));
    if (!root) return nullptr;
    test::settleFrame(h);
    return qobject_cast<ConnectionMapItem*>(h.findObject(QStringLiteral("connectionMap")));
}

// The pin badges on screen, in drawing order.
QList<QQuickItem*> badges(QQuickItem* root) {
    QList<QQuickItem*> out;
    // QML gives component types class names that begin with the component's name and end in a
    // generated suffix, so the name is compared by its start. Only direct children of the root are
    // searched.
    for (QQuickItem* child : root->childItems())
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("PinBadge"))) out << child;
    return out;
}

} // namespace

// Home, five servers at the three levels with one selected, fitted; light and dark.
TEST(ConnectionMapViews, ServersAtEveryLevelFittedWithHomeOnTop) {
    for (bool dark : {false, true}) {
        // Set before the harness exists, so the view loads in this appearance.
        test::ViewHarness::setDark(dark);
        test::ViewHarness h;
        ConnectionMapItem* map = load(h, worldView());
        ASSERT_NE(map, nullptr) << h.warnings().join('\n').toStdString();
        EXPECT_EQ(map->coordinator().fittedKey(), QStringLiteral("app|||5|"));
        EXPECT_EQ(map->camera(), MapCamera::fitting(*worldView().fitRect(), map->size()));

        const QList<QQuickItem*> pins = badges(h.root());
        // Five servers and home; asserted because pins.back() needs a non-empty list.
        ASSERT_EQ(pins.size(), 6);
        QQuickItem* home = pins.back();
        EXPECT_TRUE(home->property("isHome").toBool()) << "home is drawn last, on top";
        // The home disc's centre sits on Berlin.
        const QPointF berlin = map->camera().toView(View::project({52.52, 13.40}));
        EXPECT_NEAR(home->x() + home->width() / 2, berlin.x(), 0.5);
        // 22 is half the home marker's height of 44. Vertically it is the marker's middle that
        // sits on the place, as with the other pins.
        EXPECT_NEAR(home->y() + 22, berlin.y(), 0.5);
        // Every pin is inside the view after the fit.
        for (QQuickItem* pin : pins) {
            EXPECT_GE(pin->x(), 0);
            EXPECT_LE(pin->x() + pin->width(), map->width());
        }
        EXPECT_TRUE(h.findText(QStringLiteral("New York")));
        EXPECT_FALSE(h.findText(QStringLiteral("This Mac"))) << "home shows no title";

        // Sea and land differ: mid-Atlantic against central Africa.
        const QImage shot = test::ViewHarness::grab(*h.root()->window());
        const QPointF sea = map->camera().toView(View::project({30, -40}));
        const QPointF land = map->camera().toView(View::project({10, 20}));
        const QRectF bounds(0, 0, map->width(), map->height());
        // Both places have to be on screen, since pixelColor() outside the image gives no usable
        // colour.
        ASSERT_TRUE(bounds.contains(sea) && bounds.contains(land));
        EXPECT_NE(shot.pixelColor(sea.toPoint()), shot.pixelColor(land.toPoint()));
        h.screenshot(dark ? QStringLiteral("ConnectionMap-servers-dark") : QStringLiteral("ConnectionMap-servers-light"));
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// One traced route: numbered, labelled stops; several: plain dots; no home: servers
// without arcs.
TEST(ConnectionMapViews, RoutesAndNoHome) {
    for (bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            test::ViewHarness h;
            View v = worldView();
            v.routes = {{stop(3, 52.37, 4.90, "Amsterdam"), stop(5, 51.51, -0.13, "London"),
                         stop(8, 40.71, -74.01, "New York")}};
            v.fitKey += QStringLiteral("|3");
            ConnectionMapItem* map = load(h, v);
            ASSERT_NE(map, nullptr) << h.warnings().join('\n').toStdString();
            // Five servers, three stops and home: the route's stops are added to the server pins
            // and do not replace them.
            ASSERT_EQ(badges(h.root()).size(), 9);
            EXPECT_TRUE(h.findText(QStringLiteral("London")));
            // The text is the stop's own number 8, although it is the third stop in the list.
            EXPECT_TRUE(h.findText(QStringLiteral("8")));
            h.screenshot(QStringLiteral("ConnectionMap-route") + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
        {
            test::ViewHarness h;
            View v = worldView();
            v.routes = {{stop(3, 52.37, 4.90, "Amsterdam"), stop(6, 40.71, -74.01, "New York")},
                        {stop(2, 48.86, 2.35, "Paris"), stop(7, 35.68, 139.69, "Tokyo")},
                        {stop(4, 1.35, 103.82, "Singapore"), stop(9, -33.87, 151.21, "Sydney")}};
            ConnectionMapItem* map = load(h, v);
            ASSERT_NE(map, nullptr) << h.warnings().join('\n').toStdString();
            EXPECT_FALSE(h.findText(QStringLiteral("Paris"))) << "several routes: no stop labels";
            int dots = 0;
            // The comparison adds 0 or 1. A total of 6 also requires the five server pins and home
            // to report something other than 0, which marks a plain dot.
            for (QQuickItem* b : badges(h.root())) dots += b->property("hop").toInt() == 0;
            EXPECT_EQ(dots, 6);
            h.screenshot(QStringLiteral("ConnectionMap-routes") + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
        {
            test::ViewHarness h;
            View v = worldView();
            v.home.reset();
            ConnectionMapItem* map = load(h, v);
            ASSERT_NE(map, nullptr) << h.warnings().join('\n').toStdString();
            // Arcs start at home, so without it only the five server pins remain.
            EXPECT_TRUE(map->drawing().lines.empty());
            EXPECT_EQ(badges(h.root()).size(), 5);
            h.screenshot(QStringLiteral("ConnectionMap-nohome") + suffix);
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        }
    }
}

// Nothing to show: the start region and the fit key kept; the first server with the
// same key fits. A label change alone keeps the old tag; a selection redraws it.
TEST(ConnectionMapViews, FitWaitsForSomethingAndLabelsWaitForTheKey) {
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    View v;
    // There is a key but nothing to fit, so the key must stay unused for the first server.
    v.fitKey = QStringLiteral("k");
    ConnectionMapItem* map = load(h, v);
    ASSERT_NE(map, nullptr) << h.warnings().join('\n').toStdString();
    EXPECT_EQ(map->camera(), MapCamera::startRegion(map->size()));
    EXPECT_EQ(map->coordinator().fittedKey(), QString());

    v.servers = {labelledServer("a", 37.77, -122.42, "San Francisco", 2)};
    map->setView(v);
    // setView() updates the fitted key and the target at once; only the camera takes time, hence
    // the wait below.
    EXPECT_EQ(map->coordinator().fittedKey(), QStringLiteral("k"));
    EXPECT_EQ(map->target(), MapCamera::fitting(*v.fitRect(), map->size()));
    EXPECT_TRUE(test::waitUntil([&] { return map->camera() == map->target(); })) << "the fit animates to its end";

    v.servers[0].label = QStringLiteral("Oakland");
    // The label is not part of the draw key, so this update brings no redraw and the old tag
    // stays.
    map->setView(v);
    test::settleFrame(h);
    EXPECT_TRUE(h.findText(QStringLiteral("San Francisco")));
    // The selection is in the draw key, and the redraw it causes also brings the new label.
    v.servers[0].selected = true;
    map->setView(v);
    test::settleFrame(h);
    EXPECT_TRUE(h.findText(QStringLiteral("Oakland")));
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}
