#include "game/world/image_element.h"

#include <gtest/gtest.h>

#include "game/world/tests/image_element_fixture.h"

namespace {

// The editor's copy: records marked never hidden show a hidden element, and events 17 and 21 set the
// frame from the argument as it stands.
TEST_F(ImageElementTest, EditorShowsNeverHiddenRecords) {
    ImageElement e;
    e.SetHidden(1, 0);
    e.animationId = kAnimNeverHidden;
    EXPECT_EQ(e.LookUpImage(), kTestPack);
    EXPECT_EQ(e.flags & kImageHidden, 0);
    EXPECT_EQ(e.flags & kImageNeverHidden, kImageNeverHidden);
}

TEST_F(ImageElementTest, EditorEventsSetTheFrame) {
    ImageElement e;
    EXPECT_EQ(e.HandleEvent(kEventImageFrameEditor, 6), 0);
    EXPECT_EQ(e.imageFrame, 6);
    EXPECT_EQ(e.HandleEvent(kEventImageFrameRandom, 5u << 16 | 2u), 0);
    EXPECT_EQ(e.imageFrame, 2) << "the low half, no draw";
}

} // namespace
