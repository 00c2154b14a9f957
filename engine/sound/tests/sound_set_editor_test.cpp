/*
 * Checks that set cache, set lookup, positional list and record loading answer zero or null, and
 * that destroying an absent list works.
 */
#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_set.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundEditorTest, TheEditorHasNoSetsAndNoPositionalSounds) {
    EXPECT_EQ(CreateSoundSetCache(kSoundSetCacheCapacity, kSoundSetCacheGrowth), 0);
    EXPECT_EQ(GetSoundSet(5), nullptr);
    EXPECT_EQ(CreatePositionalSoundList(), 0);
    EXPECT_EQ(ApplySoundRecordBytes({}, 0), 0);
    DestroyPositionalSounds();
}

} // namespace
