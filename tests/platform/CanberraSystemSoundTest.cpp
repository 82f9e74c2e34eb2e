/*
 * Plays sounds through a fake process control and reads from its record which player command each
 * name started, so no sound is heard.
 */
#include "platform/linux/CanberraSystemSound.h"

#include "support/FakeProcessControl.h"

#include <gtest/gtest.h>

using namespace tavimo;

TEST(CanberraSystemSound, PlaysTheThemesMatchWithoutWaitingAndSkipsUnknownNames) {
    test::FakeProcessControl control;
    CanberraSystemSound sound(control);
    sound.play(QStringLiteral("Glass"));
    sound.play(QStringLiteral("Basso"));
    sound.play(QStringLiteral("Tink"));
    sound.play(QStringLiteral("Sosumi"));
    // Four names give three starts, in call order: the name without a match starts nothing.
    ASSERT_EQ(control.started.size(), 3u);
    EXPECT_EQ(control.started[0].first, "canberra-gtk-play");
    EXPECT_EQ(control.started[0].second, (QStringList{"-i", "message-new-instant"}));
    EXPECT_EQ(control.started[1].second, (QStringList{"-i", "dialog-error"}));
    EXPECT_EQ(control.started[2].second, (QStringList{"-i", "bell"}));

    // A missing player is no failure of the caller's.
    control.failStart = true;
    // The fake records the attempt even when the start fails, hence a fourth entry.
    sound.play(QStringLiteral("Glass"));
    EXPECT_EQ(control.started.size(), 4u);
}
