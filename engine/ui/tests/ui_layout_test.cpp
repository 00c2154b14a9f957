/*
 * Checks the low-level side of reading a layout: the field readers, the creation hook and the
 * nesting limit. All three report trouble through the stream's failed flag, which stays with the
 * stream and stops further building. The hook, the depth and the too-deep mark are global, so each
 * test puts them back.
 */
#include "engine/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(UiLayoutReaders, TakeTheByteOrderFromTheCallerAndNeverReadPastTheBlock) {
    const std::uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0x07};
    ByteStream s;
    ByteStreamOpenMemory(s, bytes, sizeof bytes);
    s.swap = 1; // the stream's own flag is not what a layout reader goes by
    EXPECT_EQ(UiReadU16(s, 0), 0x1234);
    // The bytes FE FF read high byte first give 0xFEFF, which is -257 as a signed value.
    EXPECT_EQ(UiReadI16(s, 1), std::int16_t(0xFEFF));
    EXPECT_EQ(UiReadU8(s), 0x07);
    EXPECT_FALSE(ByteStreamFailed(s));
    EXPECT_EQ(UiReadU8(s), 0);
    EXPECT_TRUE(ByteStreamFailed(s));

    const std::uint8_t odd[] = {0x34};
    ByteStreamOpenMemory(s, odd, sizeof odd);
    EXPECT_EQ(UiReadU16(s, 0), 0) << "half a field is no field";
    EXPECT_TRUE(ByteStreamFailed(s));
}

TEST(UiLayoutReaders, WithoutAFactoryOrAfterAFailureNothingIsBuilt) {
    const std::uint8_t bytes[] = {20, 0};
    ByteStream s;
    ByteStreamOpenMemory(s, bytes, sizeof bytes);
    const UiCreateHook previous = SetUiCreateHook(nullptr);
    EXPECT_EQ(UiCreateFromRecord(s, 0), nullptr);
    SetUiCreateHook([](ByteStream&, std::uint16_t) -> UiObject* {
        ADD_FAILURE() << "asked after a failure";
        return nullptr;
    });
    s.failed = 1;
    EXPECT_EQ(UiCreateFromRecord(s, 0), nullptr);
    SetUiCreateHook(previous);
}

TEST(UiLayoutLevels, ALevelPastTheCapFailsTheStreamAndMarksTheLayout) {
    ByteStream s;
    UiLayoutClearTooDeep();
    {
        // A level counts for as long as its object lives, so they are kept together here; leaving
        // the block brings the depth back to 0.
        std::vector<std::unique_ptr<UiLayoutLevel>> levels;
        for (int i = 0; i < kUiLayoutMaxDepth; ++i) {
            levels.push_back(std::make_unique<UiLayoutLevel>(s));
            EXPECT_TRUE(levels.back()->Ok());
        }
        EXPECT_FALSE(ByteStreamFailed(s));
        UiLayoutLevel tooDeep(s);
        EXPECT_FALSE(tooDeep.Ok());
        EXPECT_TRUE(ByteStreamFailed(s));
        EXPECT_TRUE(UiLayoutTooDeep());
    }
    EXPECT_EQ(UiLayoutDepth(), 0);
    UiLayoutClearTooDeep();
}

} // namespace
