#include "support/AppModelFixture.h"
#include "ui/StageTabsPresenter.h"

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
        QQuickWindow view;
        emit model->changed();
        emit model->changed();
        EXPECT_EQ(changes.count(), 1) << "a hidden view shows nothing";
        view.show();
        EXPECT_EQ(changes.count(), 2) << "one catch-up as the view is shown, before its first frame";
        emit model->changed();
        EXPECT_EQ(changes.count(), 3);
        view.hide();
        emit model->changed();
        EXPECT_EQ(changes.count(), 3);
    }
    emit model->changed();
    EXPECT_EQ(changes.count(), 4);
}
