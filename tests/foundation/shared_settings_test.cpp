/*
 * Checks that setting the shared values replaces all three at once and hands back the previous
 * ones. The values outlive the test, so it keeps what it found in before and restores that at the
 * end.
 */
#include "foundation/shared_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedSettings, EachSetTakesEffectAndReturnsWhatItReplaced) {
    const SharedSettings before = shared_settings_set({20, 3, true});
    EXPECT_EQ(view_distance_setting.load(), 20);
    EXPECT_EQ(gui_scale_setting.load(), 3);
    EXPECT_TRUE(smooth_light_setting.load());
    const SharedSettings first = shared_settings_set({2, 1, false});
    EXPECT_EQ(first.view_distance, 20);
    EXPECT_EQ(first.gui_scale, 3);
    EXPECT_TRUE(first.smooth_light);
    EXPECT_EQ(shared_settings_now().view_distance, 2);
    // This call both restores the starting values and returns the 2 set above.
    EXPECT_EQ(shared_settings_set(before).view_distance, 2);
    EXPECT_EQ(shared_settings_now().view_distance, before.view_distance);
    EXPECT_EQ(shared_settings_now().gui_scale, before.gui_scale);
    EXPECT_EQ(shared_settings_now().smooth_light, before.smooth_light);
}

}  // namespace
