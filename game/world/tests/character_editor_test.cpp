/*
 * Checks that CharacterPlace starts the given animation directly, leaving nothing queued, and
 * gives the first free id.
 */
#include <vector>

#include <gtest/gtest.h>

#include "game/world/character.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"

namespace {

class QueueWatch : public TestCharacter {
public:
    // Notes the call and then forwards it, so the character still behaves as usual while an
    // unexpected queueing shows up in the list.
    void QueueAnimation(std::uint32_t animation, std::uint16_t label) override {
        queued.push_back(animation);
        TestCharacter::QueueAnimation(animation, label);
    }
    std::vector<std::uint32_t> queued;
};

using CharacterEditorTest = WorldResourceTest;

TEST_F(CharacterEditorTest, PlacingInTheEditorStartsTheAnimationAtOnce) {
    QueueWatch c;
    // Restarts the numbering, so that kCharacterNoId yields id 0 here whatever ran before.
    ResetCharacterIds();
    CharacterPlace(c, {2, 3, 4}, 1001, kCharacterNoId);
    EXPECT_TRUE(c.queued.empty());
    EXPECT_EQ(c.animationId, 1001u);
    EXPECT_EQ(c.queuedAnimation, 0u);
    EXPECT_EQ(c.position, (CellPoint{2, 3, 4}));
    EXPECT_EQ(c.id, 0);
}

} // namespace
