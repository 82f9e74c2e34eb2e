/*
 * Checks when a presenter passes on the changed signals of its model and when it holds them back.
 * Each test builds a model from the fixture, attaches presenters, counts their changed signals
 * with a spy, then emits by hand while windows are shown or hidden. The counts are running totals,
 * so each expectation rests on the emits before it.
 */
#include "boost/SmartGuard.h"
#include "support/AppModelFixture.h"
#include "ui/BoostTabPresenter.h"
#include "ui/StageTabsPresenter.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavimo;

TEST(HubPresenter, HoldsBackHubChangesWhileNoViewIsShownAndCatchesUpOnceWhenOneIs) {
    test::AppModelFixture f;
    auto model = f.make();
    StageTabsPresenter p;
    p.setModel(model.get());
    QSignalSpy changes(&p, &HubPresenter::changed);
    emit model->changed();
    EXPECT_EQ(changes.count(), 1) << "no view window at all: every change is followed";
    {
        // Merely creating the window, without showing it, is enough to make p hold back, although
        // p has no parent tying it to that window.
        QQuickWindow view;
        emit model->changed();
        emit model->changed();
        EXPECT_EQ(changes.count(), 1) << "a hidden view shows nothing";
        // The two held changes collapse into one signal, so the count goes from 1 to 2 and not to
        // 3.
        view.show();
        EXPECT_EQ(changes.count(), 2) << "one catch-up as the view is shown, before its first frame";
        emit model->changed();
        EXPECT_EQ(changes.count(), 3);
        view.hide();
        emit model->changed();
        EXPECT_EQ(changes.count(), 3);
    }
    // The window is destroyed by now. The change held since hide() and this one add a single
    // signal between them, 3 to 4.
    emit model->changed();
    EXPECT_EQ(changes.count(), 4);
}

TEST(HubPresenter, AViewInAHiddenWindowHoldsBackWhileAnotherWindowIsShown) {
    test::AppModelFixture f;
    auto model = f.make();
    QQuickWindow panel;   // closed
    QQuickWindow widget;  // on screen
    widget.show();
    // One declared in the panel's window, one in an item of it (as QML parents them).
    StageTabsPresenter inWindow(&panel);
    QQuickItem item(panel.contentItem());
    // The parent here is an item, so the window has to be found through the item.
    StageTabsPresenter inItem(&item);
    StageTabsPresenter outside;
    for (StageTabsPresenter* p : {&inWindow, &inItem, &outside}) p->setModel(model.get());
    QSignalSpy windowChanges(&inWindow, &HubPresenter::changed);
    QSignalSpy itemChanges(&inItem, &HubPresenter::changed);
    QSignalSpy outsideChanges(&outside, &HubPresenter::changed);

    emit model->changed();
    emit model->changed();
    EXPECT_EQ(windowChanges.count(), 0) << "the panel is closed: its views show nothing";
    EXPECT_EQ(itemChanges.count(), 0);
    EXPECT_EQ(outsideChanges.count(), 2) << "outside any view: some window is on screen";

    QQuickWindow other;
    other.show();
    EXPECT_EQ(windowChanges.count(), 0) << "another window shown: the panel's views stay behind";
    panel.show();
    EXPECT_EQ(windowChanges.count(), 1) << "one catch-up as the panel is shown";
    EXPECT_EQ(itemChanges.count(), 1);
    emit model->changed();
    EXPECT_EQ(windowChanges.count(), 2);
    // Showing two more windows added nothing here, since this presenter had no change waiting: 2
    // becomes 3 by the last emit alone.
    EXPECT_EQ(outsideChanges.count(), 3);
}

TEST(HubPresenter, TheGuardsChangesAreHeldBackWithTheHubsWhileTheBoostTabIsClosed) {
    test::AppModelFixture f;
    auto model = f.make();
    QQuickWindow panel;
    BoostTabPresenter tab(&panel);
    tab.setModel(model.get());
    QSignalSpy changes(&tab, &HubPresenter::changed);
    // One change from each source, both held, must give one catch-up and not one per source.
    emit model->smartGuard().changed();
    emit model->changed();
    EXPECT_EQ(changes.count(), 0) << "a closed tab re-reads no gauges";
    panel.show();
    EXPECT_EQ(changes.count(), 1) << "one catch-up as the panel is shown";
    emit model->smartGuard().changed();
    EXPECT_EQ(changes.count(), 2) << "followed while shown";
}
