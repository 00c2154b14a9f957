/*
 * Drives the level editor's click, key, mode, marker and placing functions against a small world
 * and checks the level that results. The editor reaches the panel, the Monk paths and the save
 * command through hooks, and the fixture points these at two namespace-scope records that a test
 * fills in beforehand and reads afterwards. A typical test adds objects through the world helpers,
 * sets the current tool and category, sends presses, then looks at the cells, the markers and the
 * recorded hook calls. The two records are reset before each fixture test, so nothing carries over
 * from one to the next. Two table-driven checks of how keys pick an action need no world at all.
 */
#include "editor/level_edit.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor_document.h"
#include "editor/object_group.h"
#include "editor/palette_cells.h"
#include "editor/tests/edit_world.h"
#include "engine/ui/widget.h"
#include "game/world/character_list.h"
#include "game/world/level.h"
#include "game/world/point_set.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

// What the panel and pages hold in a test.
struct Panel {
    // The tool and category pick what a press does and which kind of object it places; tests
    // change them between presses, as a user does on the panel.
    std::uint16_t tool = 0;
    std::uint16_t category = 0;
    // Owned by the fixture once a test sets it: TearDown deletes volume, item, character and
    // pathPiece, and hands brush to DeleteObjectGroup. A test must therefore set only objects that
    // nothing else deletes.
    Volume* volume = nullptr;
    Item* item = nullptr;
    Character* character = nullptr;
    // Borrowed, unlike its neighbours: it points at a Monk on the level, so TearDown leaves it
    // alone.
    Character* editedMonk = nullptr;
    Item* pathPiece = nullptr;
    ObjectGroup* brush = nullptr;
    // Log of the (button, category) pairs passed to selectPage, in call order, so a test can check
    // the pages opened and also that none was.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pages;
    int saves = 0;
    // What the save hook returns: 1 lets the work that asked for the save go on, 0 stops it.
    int saveAnswer = 1;
    // Borrowed: the volume last passed to setVolumeMirror, or one set by a test. It is never
    // deleted here.
    Volume* mirror = nullptr;
};
// Lives at namespace scope because the hook lambdas capture nothing and so cannot reach members of
// the fixture.
Panel gPanel;

// The Monk's waypoints and path as a test keeps them.
struct Monks {
    // One flat list for all Monks, told apart by pointer. A Monk's waypoint order is the order of
    // its entries here, which waypointAt depends on.
    std::vector<std::pair<Character*, CellPoint>> waypoints;
    std::vector<std::pair<Character*, CellPoint>> path;
    // A log of calls, not the current state: it grows with each show and hide until a test clears
    // it.
    std::vector<std::pair<Character*, int>> shown; // frame, or -1 for hidden
};
Monks gMonks;

// Base for the tests that need a level: it connects the hooks to gPanel and gMonks, owns the
// LevelEdit under test, and offers short helpers for pressing, marking and counting.
class LevelEditTest : public EditWorldTest {
protected:
    // The world comes first and the LevelEdit last, so the editor state is created with its hooks
    // already connected.
    void SetUp() override {
        EditWorldTest::SetUp();
        // Also drops the pointers left from the previous test. TearDown deletes those objects
        // without nulling the pointers, so without this reset the next TearDown would delete them
        // twice.
        gPanel = Panel{};
        gMonks = Monks{};
        LevelEditPanelHooks hooks;
        hooks.tool = [] { return gPanel.tool; };
        hooks.category = [] { return gPanel.category; };
        hooks.currentVolume = [] { return gPanel.volume; };
        hooks.currentItem = [] { return gPanel.item; };
        hooks.currentCharacter = [] { return gPanel.character; };
        hooks.editedMonk = [] { return gPanel.editedMonk; };
        hooks.pathPiece = [] { return gPanel.pathPiece; };
        hooks.brushGroup = [] { return gPanel.brush; };
        hooks.selectPage = [](std::uint16_t button, std::uint16_t category) {
            gPanel.pages.emplace_back(button, category);
        };
        hooks.setVolumeMirror = [](Volume* volume) { gPanel.mirror = volume; };
        SetLevelEditPanelHooks(hooks);
        // Assigned straight on what GetEditorFileHooks returns, so there is no separate set call
        // as there is for the panel hooks. The check on ask runs at each save, whichever test
        // triggers it.
        GetEditorFileHooks().saveLevel = [](std::uint16_t ask) {
            EXPECT_EQ(ask, 1) << "a large selection saves under a new name";
            ++gPanel.saves;
            return static_cast<std::uint16_t>(gPanel.saveAnswer);
        };
        MonkEditHooks monks;
        monks.hasWaypoints = [](Character& monk) {
            for (const auto& [owner, cell] : gMonks.waypoints) {
                if (owner == &monk) {
                    return true;
                }
            }
            return false;
        };
        monks.isWaypoint = [](Character& monk, const CellPoint& cell) {
            for (const auto& entry : gMonks.waypoints) {
                if (entry.first == &monk && entry.second == cell) {
                    return true;
                }
            }
            return false;
        };
        monks.addWaypoint = [](Character& monk, const CellPoint& cell) {
            gMonks.waypoints.emplace_back(&monk, cell);
            return true;
        };
        monks.removeWaypoint = [](Character& monk, const CellPoint& cell) {
            // std::erase removes every equal entry and returns how many went, so the result is
            // false when the cell was not a waypoint of this Monk. Both halves of the pair must
            // match, so another Monk's waypoint in the same cell stays.
            return std::erase(gMonks.waypoints, std::pair<Character*, CellPoint>{&monk, cell}) > 0;
        };
        monks.waypointCount = [](Character& monk) {
            return static_cast<int>(std::count_if(gMonks.waypoints.begin(), gMonks.waypoints.end(),
                                                  [&](auto& e) { return e.first == &monk; }));
        };
        // Finds the index-th entry that belongs to this Monk. The decrement sits behind the owner
        // test, so entries of other Monks do not use up the index: with owners A, B, A and index 1
        // for A, the first A lowers it to 0, B is skipped and the second A is returned. An index
        // past the end gives kUnsetCell.
        monks.waypointAt = [](Character& monk, int index) {
            for (const auto& [owner, cell] : gMonks.waypoints) {
                if (owner == &monk && index-- == 0) {
                    return cell;
                }
            }
            return kUnsetCell;
        };
        monks.addPathCell = [](Character& monk, const CellPoint& cell) {
            gMonks.path.emplace_back(&monk, cell);
            return true;
        };
        monks.removePathCell = [](Character& monk, const CellPoint& cell) {
            return std::erase(gMonks.path, std::pair<Character*, CellPoint>{&monk, cell}) > 0;
        };
        // The frame is an unsigned 16-bit number stored as an int, so the -1 logged by hidePath
        // can never be mistaken for a frame.
        monks.showPath = [](Character& monk, std::uint16_t frame) { gMonks.shown.emplace_back(&monk, frame); };
        monks.hidePath = [](Character& monk) { gMonks.shown.emplace_back(&monk, -1); };
        SetMonkEditHooks(monks);
        // Tests count the message boxes shown, so boxes from an earlier test must not be in the
        // list.
        platform::testing::ClearShownBoxes();
        edit = std::make_unique<LevelEdit>();
    }
    // Runs in the reverse order of SetUp: the LevelEdit goes first, while its hooks and the world
    // still exist, and the world goes last. Objects a test never set are null, and deleting null
    // does nothing.
    void TearDown() override {
        edit.reset();
        delete gPanel.volume;
        delete gPanel.item;
        delete gPanel.character;
        delete gPanel.pathPiece;
        DeleteObjectGroup(gPanel.brush);
        ResetLevelEditPanelHooks();
        EditorDocumentReset();
        ResetLevelHooks();
        EditWorldTest::TearDown();
    }

    // Sends one press through the editor's click entry and returns the action carried out, or 0
    // when the press was ignored. Pass first as false for the repeats that come while the button
    // is held.
    std::uint16_t Press(const CellPoint& cell, PressKeys keys = {}, bool first = true) {
        return LevelEditClick(*edit, *world, cell, keys, first, LevelPixel{});
    }
    // Adds markers directly, without a click, so the current tool and mode play no part in which
    // cells end up marked.
    void Mark(std::initializer_list<CellPoint> cells) {
        for (const CellPoint& cell : cells) {
            CellMarkerSetAdd(edit->marks, cell, 0);
        }
    }
    // Counts items of one kind over the whole list, whatever their cell. A null list counts as
    // empty.
    int Count(const ItemList* list, std::uint16_t kind) {
        int n = 0;
        for (int i = 0; list != nullptr && i < list->count; ++i) {
            n += list->Get(i)->kind == kind ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<LevelEdit> edit;
};

// Tabulates the action for a tool, an edit mode and the two keys. The rows with both keys show
// that the mode decides first whether Control counts: in mode 0 the pair gives 3, while in mode 8
// Control drops out and Shift alone gives 8.
TEST(PressActionTest, ToolModeShiftAndControlChooseTheAction) {
    struct Case {
        std::uint16_t tool, mode;
        bool shift, control;
        std::uint16_t action;
    };
    const Case cases[] = {
        {1, 0, false, false, 1},
        {4, 3, false, false, 4},
        {6, 0, false, false, 6},
        {5, 1, false, false, 5},
        // Control turns any tool into "choose", but only in modes 0, 3, 5, 6 and 9.
        {1, 0, false, true, 2},
        {4, 3, false, true, 2},
        {1, 5, false, true, 2},
        {1, 6, false, true, 2},
        {1, 9, false, true, 2},
        {1, 1, false, true, 1},
        {4, 2, false, true, 4},
        {5, 4, false, true, 5},
        {1, 7, false, true, 1},
        {4, 8, false, true, 4},
        // Shift erases with Control, else picks the plane; Control that does not count leaves the pick.
        {1, 0, true, true, 3},
        {1, 0, true, false, 8},
        {4, 8, true, true, 8},
        {2, 9, true, true, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PressAction(c.tool, c.mode, PressKeys{c.shift, c.control}), c.action)
            << "tool " << c.tool << " mode " << c.mode << " shift " << c.shift << " control " << c.control;
    }
    // Of the actions 1 to 8, just 1 and 3 go on while the button is held; the rest act once for
    // each press.
    for (std::uint16_t action = 1; action <= 8; ++action) {
        EXPECT_EQ(ActionRepeats(action), action == 1 || action == 3) << action;
    }
}

// The word that carries key flags on a plain press carries the timer id on a repeat. 410 is 0x19A,
// whose last digit holds bit 0x8 but not 0x4, so reading the id as flags would report Control held
// and Shift up on every repeat.
TEST(PressActionTest, ARepeatTakesItsKeysFromLParamNotFromTheTimerId) {
    EXPECT_FALSE(PressKeysOf(kUiRepeatTimer, 0).control) << "410 has bit 0x8 set";
    EXPECT_FALSE(PressKeysOf(kUiRepeatTimer, 0).shift);
    EXPECT_TRUE(PressKeysOf(kUiRepeatTimer, kUiRepeatControl).control);
    EXPECT_TRUE(PressKeysOf(kUiRepeatTimer, kUiRepeatShift).shift);
    EXPECT_TRUE(PressKeysOf(8, 0).control);
    EXPECT_TRUE(PressKeysOf(4, 0).shift);
    EXPECT_FALSE(PressKeysOf(1, kUiRepeatControl).control) << "a plain press ignores lParam";
}

// Each row fills one cell, places one object into it and checks what is left. A solid volume
// (flags 0) does not share its cell with items or characters, a passable one (0x2) does, and a
// hidden cell refuses the object altogether.
TEST_F(LevelEditTest, PlacingRulesKeepOrClearTheCellsContents) {
    constexpr CellPoint at{30, 30, 30};
    // kGold places a plain item (kind 3); "gold" is a kind-1 item already there.
    enum What { kVolume, kGold, kPathMarker, kMonk };
    struct Case {
        const char* name;
        What place;
        std::uint32_t placedFlags;            // a placed volume's flags
        // Optional because 0 is a real value here: it means a solid volume, while nullopt means no
        // volume in the cell.
        std::optional<std::uint32_t> volume;  // a volume there, with these flags
        bool gold, marker, character, hidden; // what else is there
        // What is expected afterwards. goldAfter speaks of the item that was there before, not of
        // the kind-3 item being placed.
        bool placed, volumeAfter, goldAfter, characterAfter;
    };
    const Case cases[] = {
        {"solid volume clears item and character", kVolume, 0, std::nullopt, true, true, true, false, true, true, false,
         false},
        {"passable volume keeps them", kVolume, 0x2, std::nullopt, true, true, true, false, true, true, true, true},
        {"volume replaces a volume", kVolume, 0, 0x2, false, false, false, false, true, true, false, false},
        {"item erases a solid volume", kGold, 0, 0u, false, false, false, false, true, false, false, false},
        {"item keeps a passable volume", kGold, 0, 0x2u, false, false, false, false, true, true, false, false},
        {"item replaces an item", kGold, 0, std::nullopt, true, true, false, false, true, false, false, false},
        {"path marker never in a solid volume", kPathMarker, 0, 0u, false, false, false, false, false, true, false,
         false},
        {"path marker beside an item", kPathMarker, 0, 0x2u, true, false, false, false, true, true, true, false},
        {"character replaces one and erases a solid volume", kMonk, 0, 0u, false, false, true, false, true, false,
         false, true},
        {"character keeps a passable volume", kMonk, 0, 0x2u, true, false, false, false, true, true, true, true},
        {"nothing goes onto a hidden cell", kGold, 0, 0u, false, false, true, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old LevelEdit goes before the level it worked on is replaced, and each row starts
        // from a new one without marks or hidden objects.
        edit.reset();
        ASSERT_EQ(WorldNewLevel(*world), 1);
        edit = std::make_unique<LevelEdit>();
        if (c.volume) {
            AddVolume(at, *c.volume);
        }
        if (c.gold) {
            AddItem(at, kItemKindGold);
        }
        if (c.marker) {
            AddItem(at, kItemKindMarker);
        }
        if (c.character) {
            AddCharacter(at, kCharacterMonk, 4);
        }
        // Comes after the other objects are in place, because H hides what the marked cells hold
        // at that moment. The marks are then dropped; the cell stays hidden without them.
        if (c.hidden) {
            Mark({at});
            LevelEditChar(*edit, *world, 'H');
            CellMarkerSetClear(edit->marks);
        }
        bool placed = false;
        switch (c.place) {
        case kVolume: {
            Volume* volume = CreateVolume(0, 1, 0);
            volume->volumeFlags = c.placedFlags;
            placed = LevelEditPlaceVolume(*edit, *world, *volume, at, true) != nullptr;
            // The level must hold its own copy: the cell has a volume, but not the source object.
            // That is why the source can be deleted right after.
            EXPECT_EQ(placed, VolumeAt(at) != nullptr && VolumeAt(at) != volume);
            delete volume;
            break;
        }
        case kGold:
        case kPathMarker: {
            // Kind 3 rather than gold, so that the counts below can tell the new item from the one
            // already in the cell.
            Item* item = CreateItem(c.place == kGold ? 3 : kItemKindPathMark, kItemNoArgument);
            placed = LevelEditPlaceItem(*edit, *world, *item, at, true) != nullptr;
            delete item;
            break;
        }
        case kMonk: {
            Character* monk = NewCharacter();
            monk->kind = kCharacterMonk;
            placed = LevelEditPlaceCharacter(*edit, *world, *monk, at, true) != nullptr;
            delete monk;
            break;
        }
        }
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(VolumeAt(at) != nullptr, c.volumeAfter);
        EXPECT_EQ(Count(world->items, kItemKindGold) > 0, c.goldAfter);
        EXPECT_EQ(CharacterAt(at) != nullptr, c.characterAfter);
        // A character is present whether the old one stayed or was replaced, so characterAfter
        // cannot tell the two apart. The old one was added with id 4, and a different id proves
        // the replacement.
        if (c.place == kMonk && c.character) {
            EXPECT_NE(CharacterAt(at)->id, 4) << "the old character was replaced";
        }
        EXPECT_EQ(Count(world->items, kItemKindMarker), c.marker ? 1 : 0) << "markers always stay";
        // Exactly one, so a placement that also left a duplicate behind would show up here.
        if (c.place == kGold && c.placed) {
            EXPECT_EQ(Count(world->items, 3), 1);
        }
        if (c.placed) {
            EXPECT_EQ(world->level->made, 0) << "every change marks the level changed";
        }
    }
}

// A palette cell holds a pointer to the volume it mirrors, so erasing that volume must clear the
// pointer or the cell would refer to a deleted object. The second cell proves that mirrors of
// other volumes are left alone.
TEST_F(LevelEditTest, AnErasedVolumeIsNoLongerMirroredByAPaletteCell) {
    Volume* erased = AddVolume({20, 20, 20});
    Volume* kept = AddVolume({21, 20, 20});
    auto* first = new VolumeCell(nullptr);
    auto* second = new VolumeCell(nullptr);
    first->SetMirror(erased);
    second->SetMirror(kept);
    // A cell without a volume changes nothing.
    EXPECT_EQ(LevelEditEraseVolume(*edit, *world, {22, 20, 20}), 0);
    EXPECT_EQ(first->GetMirror(), erased);
    ASSERT_EQ(LevelEditEraseVolume(*edit, *world, {20, 20, 20}), 1);
    EXPECT_EQ(first->GetMirror(), nullptr);
    EXPECT_EQ(second->GetMirror(), kept);
    // The cells are given up through Release, the counterpart of creating them with new, and not
    // with delete.
    first->Release();
    second->Release();
}

// Ids 0, 1 and 2 exist and 0 is erased, leaving two Monks with ids 1 and 2. The new one must get
// 3, one above the highest in use; the freed 0 is not handed out again.
TEST_F(LevelEditTest, ACharacterCopiedAfterAnEraseGetsAnUnusedId) {
    AddCharacter({20, 20, 20}, kCharacterMonk, 0);
    AddCharacter({21, 20, 20}, kCharacterMonk, 1);
    AddCharacter({22, 20, 20}, kCharacterMonk, 2);
    ASSERT_EQ(LevelEditEraseCharacter(*edit, *world, {20, 20, 20}), 1);
    Character* source = NewCharacter();
    source->kind = kCharacterMonk;
    Character* placed = LevelEditPlaceCharacter(*edit, *world, *source, {30, 20, 20}, true);
    delete source;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->id, 3) << "the count (2) would repeat the id of the Monk at x 22";
}

TEST_F(LevelEditTest, PlacingAndErasingRepeatWhileChoosingAndMarkingTakeTheFirstPressOnly) {
    gPanel.item = CreateItem(kItemKindGold, kItemNoArgument);
    gPanel.category = kPaletteItem;
    gPanel.tool = kActionPlace;
    EXPECT_EQ(Press({20, 20, 20}), kActionPlace);
    EXPECT_EQ(Press({21, 20, 20}, {}, false), kActionPlace) << "a repeat paints where the cursor is now";
    EXPECT_EQ(Count(world->items, kItemKindGold), 2);

    // The erase arrives as a repeat, without a first press before it, and still works on the cell
    // it is given.
    gPanel.tool = kActionErase;
    EXPECT_EQ(Press({21, 20, 20}, {}, false), kActionErase);
    EXPECT_EQ(Count(world->items, kItemKindGold), 1);

    gPanel.tool = kActionMark;
    EXPECT_EQ(Press({25, 20, 20}), kActionMark);
    // The result 0 says that the repeat was ignored. If marking repeated, holding the button would
    // toggle the same marker on and off.
    EXPECT_EQ(Press({26, 20, 20}, {}, false), 0);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 1);
    EXPECT_EQ(Press({25, 20, 20}), kActionMark) << "a second press toggles the marker off";
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);

    // The item at x 20 from the very first press is still there, so the repeat has something to
    // choose and is ignored only because it is a repeat.
    gPanel.tool = kActionChoose;
    EXPECT_EQ(Press({20, 20, 20}, {}, false), 0);
    EXPECT_TRUE(gPanel.pages.empty());
    EXPECT_EQ(Press({20, 20, 20}), kActionChoose);
    EXPECT_EQ(gPanel.pages, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kPageItem, kPaletteItem}}));
}

// The third argument of AddVolume is the kind. Kinds 4 and 5 lead to pages of their own, kind 9
// shares the page of kind 5, and kind 1 opens the general volume page; the palette category is the
// same for all four. The log keeps call order, so the expected list follows x from 20 to 24.
TEST_F(LevelEditTest, ChoosingAVolumeOpensThePageOfItsKind) {
    AddVolume({20, 20, 20}, 0, 1);
    AddVolume({21, 20, 20}, 0, 4);
    AddVolume({22, 20, 20}, 0, 5);
    AddVolume({23, 20, 20}, 0, 9);
    AddCharacter({24, 20, 20}, kCharacterMonk, 1);
    gPanel.tool = kActionChoose;
    for (std::int16_t x = 20; x <= 24; ++x) {
        Press({x, 20, 20});
    }
    EXPECT_EQ(gPanel.pages,
              (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{kPageVolume, kPaletteVolume},
                                                                    {kPageVolumeKind4, kPaletteVolume},
                                                                    {kPageVolumeKind5, kPaletteVolume},
                                                                    {kPageVolumeKind5, kPaletteVolume},
                                                                    {kPageCharacter, kPaletteCharacter}}));
}

TEST_F(LevelEditTest, ABoxOfAThousandCellsFillsAtOnceALargerOneAsksFirst) {
    int ended = 0;
    // The editor hands this pointer back to boxModeEnded, which is how the callback reaches the
    // local counter without a capture.
    edit->changedContext = &ended;
    edit->boxModeEnded = [](void* context) { ++*static_cast<int*>(context); };
    edit->boxMode = 1;
    LevelEditBoxMark(*edit, {20, 20, 20});
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 1) << "the first corner";
    // Both corners belong to the box: 20 to 29 is 10 cells on each axis, and 10 * 10 * 10 = 1000
    // is exactly the largest size that fills without a question.
    LevelEditBoxMark(*edit, {29, 29, 29});
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 1000);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    // A box that fills at once does not report the end of box mode; the larger boxes below do,
    // whatever the answer.
    EXPECT_EQ(ended, 0);

    struct Case {
        int answer;
        int saveAnswer;
        int saves;
        bool filled;
    };
    // Cancel neither saves nor fills. No fills without saving. Yes saves first and fills only if
    // the save succeeds, so the last row counts one save and still leaves the box unfilled.
    for (const Case& c : {Case{platform::IDCANCEL, 1, 0, false}, Case{platform::IDNO, 1, 0, true},
                          Case{platform::IDYES, 1, 1, true}, Case{platform::IDYES, 0, 1, false}}) {
        SCOPED_TRACE(c.answer);
        CellMarkerSetClear(edit->marks);
        platform::testing::ClearShownBoxes();
        gPanel.saves = 0;
        gPanel.saveAnswer = c.saveAnswer;
        ended = 0;
        // Must be set again for each row, because the prompt turns box mode off.
        edit->boxMode = 1;
        LevelEditBoxMark(*edit, {40, 40, 40});
        // The answer has to be queued before the second corner is given, since the box opens
        // inside that call.
        platform::testing::AnswerNextBox(c.answer);
        // 40 to 50 is 11 cells and 40 to 49 is 10, so the box has 11 * 10 * 10 = 1100 cells, 100
        // over the limit, which the message must state.
        LevelEditBoxMark(*edit, {50, 49, 49});
        ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
        const std::string& text = platform::testing::ShownBoxes()[0].text;
        EXPECT_NE(text.find("You have selected 1100 which is 100 more"), std::string::npos) << text;
        EXPECT_EQ(edit->boxMode, 0);
        EXPECT_EQ(ended, 1) << "the axis locks go back to the z plane";
        EXPECT_EQ(gPanel.saves, c.saves);
        // A box that is not filled leaves one marker, the first corner.
        EXPECT_EQ(CellMarkerSetCount(edit->marks), c.filled ? 1100 : 1);
    }
}

// 10 to 200 is 191 cells on two axes and one on the third, so 191 * 191 = 36481 markers, more than
// the 32767 a set can hold. The first box is the usual question about size, answered with No to go
// on without saving; the second one is the refusal.
TEST_F(LevelEditTest, ABoxNoMarkerSetCanHoldIsRefusedAfterThePrompt) {
    LevelEditBoxMark(*edit, {10, 10, 10});
    platform::testing::AnswerNextBox(platform::IDNO);
    LevelEditBoxMark(*edit, {200, 200, 10});
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 2u);
    EXPECT_NE(platform::testing::ShownBoxes()[1].text.find("32767"), std::string::npos);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 1) << "nothing half filled";
}

// Tries three ways to change a hidden cell: the erase tool, the place tool and erasing the marks.
// Each must leave the same volume object in place, which is why the checks compare pointers.
TEST_F(LevelEditTest, HiddenCellsCanBeNeitherOverwrittenNorErasedUntilHIsPressedAgain) {
    Volume* volume = AddVolume({20, 20, 20});
    AddItem({21, 20, 20}, kItemKindGold);
    Mark({{20, 20, 20}, {21, 20, 20}});
    EXPECT_EQ(LevelEditChar(*edit, *world, 'h'), 1);
    EXPECT_EQ(volume->translucency, 100);
    CellMarkerSetClear(edit->marks);

    gPanel.tool = kActionErase;
    Press({20, 20, 20});
    Press({21, 20, 20});
    EXPECT_EQ(VolumeAt({20, 20, 20}), volume);
    EXPECT_NE(ItemAt({21, 20, 20}), nullptr);
    gPanel.tool = kActionPlace;
    gPanel.category = kPaletteVolume;
    gPanel.volume = CreateVolume(0, 1, 0);
    Press({20, 20, 20});
    EXPECT_EQ(VolumeAt({20, 20, 20}), volume);
    Mark({{20, 20, 20}, {21, 20, 20}});
    LevelEditEraseMarks(*edit, *world);
    EXPECT_EQ(VolumeAt({20, 20, 20}), volume);

    // Both cells are still marked here, yet the key shows the hidden objects instead of hiding the
    // marked ones: while anything is hidden, H means show.
    EXPECT_EQ(LevelEditChar(*edit, *world, 'H'), 1);
    EXPECT_EQ(volume->translucency, 0);
    EXPECT_TRUE(ObjectGroupIsEmpty(*edit->hidden));
    // The same press with the same tool and volume that was refused above; now that nothing is
    // hidden it replaces the volume.
    Press({20, 20, 20});
    EXPECT_NE(VolumeAt({20, 20, 20}), volume);
}

TEST_F(LevelEditTest, FillAndEraseMarksChangeTheLevelAndEraseEveryItemOfACell) {
    Mark({{20, 20, 20}, {21, 20, 20}, {22, 20, 20}});
    gPanel.category = kPaletteVolume;
    LevelEditFillMarks(*edit, *world);
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), 0u) << "no current volume: nothing to fill with";
    // Passable, so under the placing rules it can share its cell with the items and the character
    // added further down.
    gPanel.volume = CreateVolume(0, 1, 0x2);
    gPanel.volume->volumeFlags = 0x2;
    // Set to 1 beforehand so that the 0 checked afterwards can only come from the fill.
    world->level->made = 1;
    LevelEditFillMarks(*edit, *world);
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), 3u);
    EXPECT_EQ(world->level->made, 0);

    // Three items in one cell: an erase that stopped after the first would leave ItemAt with
    // something to find.
    AddItem({20, 20, 20}, kItemKindGold);
    AddItem({20, 20, 20}, 3);
    AddItem({20, 20, 20}, 5);
    AddCharacter({21, 20, 20}, kCharacterMonk, 1);
    world->level->made = 1;
    LevelEditEraseMarks(*edit, *world);
    EXPECT_EQ(world->level->made, 0) << "a close after erasing must ask to save";
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), 0u);
    EXPECT_EQ(ItemAt({20, 20, 20}), nullptr);
    EXPECT_EQ(CharacterAt({21, 20, 20}), nullptr);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 3) << "the marks themselves stay";
}

TEST_F(LevelEditTest, PasteWorksOnlyInTheCopyThemeAtTheCursorsOffsetAndInsideTheGrid) {
    AddVolume({20, 20, 20});
    AddItem({21, 20, 20}, kItemKindGold);
    Mark({{20, 20, 20}, {21, 20, 20}});
    LevelEditCopyMarks(*edit, *world);
    EXPECT_EQ(LevelEditCanPaste(*edit, *world), 1);
    // The new mode comes first and the mode being left second. The second one matters, since
    // leaving a mode has effects of its own, such as clearing the marks.
    LevelEditSetMode(*edit, *world, kEditModePaste, kEditModeSelect);
    EXPECT_EQ(CellMarkerSetCount(edit->pastePreview), 2);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0) << "leaving select mode clears the marks";

    // The preview follows the cursor; the offset is from where the objects were copied, so the copies land
    // on the preview's markers.
    CellMarkerSetMoveTo(edit->pastePreview, {30, 25, 20});
    gPanel.tool = kActionMark;
    CellPoint first;
    CellMarkerSetGetCurrentCell(edit->pastePreview, first);
    ASSERT_EQ(first, (CellPoint{30, 25, 20}));
    // The offset from the copied cells is (10, 5, 0): the volume goes from x 20, y 20 to x 30, y
    // 25, and the item from x 21 to x 31. In paste mode it is the mark tool that sets the copies
    // down.
    Press(first);
    EXPECT_NE(VolumeAt({30, 25, 20}), nullptr);
    EXPECT_NE(ItemAt({31, 25, 20}), nullptr);
    EXPECT_NE(VolumeAt({20, 20, 20}), nullptr) << "the copied objects stay";

    // Outside the grid nothing lands and nothing wraps.
    const std::uint32_t volumes = VolumeMapCountVolumes(*world->level);
    // z becomes 220, beyond the grid. The volume count must not move, which would also reveal a
    // copy that landed in some other cell.
    Press({first.x, first.y, static_cast<std::int16_t>(first.z + 200)});
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), volumes);

    // Another theme: no paste.
    VolumeMapSetTheme(*world->level, static_cast<std::uint16_t>(edit->copyTheme + 1));
    EXPECT_EQ(LevelEditCanPaste(*edit, *world), 0);
    // A spot away from the first paste, so a volume landing there would raise the count instead of
    // replacing an earlier one.
    Press({first.x, static_cast<std::int16_t>(first.y + 30), 20});
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), volumes);

    LevelEditSetMode(*edit, *world, kEditModeSelect, kEditModePaste);
    EXPECT_EQ(CellMarkerSetCount(edit->pastePreview), 0);
}

// The hook accepts the ids 11000 to 11002 and nothing else. After 11002 the next id, 11003, is
// refused, and that refusal sends the cycle back to 11000; the fourth press shows that it goes on
// from there.
TEST_F(LevelEditTest, BCyclesTheBackgroundAndWrapsToTheFirst) {
    LevelHooks hooks;
    hooks.backdropEnabled = [] { return true; };
    hooks.buildBackdrop = [](std::uint32_t id) { return id >= 11000 && id <= 11002; };
    SetLevelHooks(hooks);
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 4; ++i) {
        world->level->made = 1;
        EXPECT_EQ(LevelEditChar(*edit, *world, i % 2 == 0 ? 'B' : 'b'), 1);
        EXPECT_EQ(world->level->made, 0);
        seen.push_back(VolumeMapGetBackground(*world->level));
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{11001, 11002, 11000, 11001}));
    // A key without a meaning returns 0, which tells it apart from the keys that were handled.
    EXPECT_EQ(LevelEditChar(*edit, *world, 'q'), 0);
}

TEST_F(LevelEditTest, KeysSetBoxModeAndTheBackquoteLeavesTheSelectionModes) {
    EXPECT_EQ(LevelEditChar(*edit, *world, 'w'), 1);
    EXPECT_EQ(edit->boxMode, 1);
    // Box mode lasts as long as the key is held: the character turns it on and the key-up turns it
    // off. Key-up receives a key code, so it is the capital letter even though a small w was
    // typed.
    EXPECT_EQ(LevelEditKeyUp(*edit, *world, 'W'), 1);
    EXPECT_EQ(edit->boxMode, 0);

    LevelEditSetMode(*edit, *world, kEditModeSelect, kEditModeNormal);
    Mark({{20, 20, 20}});
    // 0xC0 is the Windows key code of the backquote on a US keyboard. In select mode it clears the
    // marks and stays in the mode, and it returns 0 although it acted.
    EXPECT_EQ(LevelEditKeyUp(*edit, *world, 0xC0), 0);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);
    EXPECT_EQ(edit->mode, kEditModeSelect);

    // What the key leads to depends on the mode: paste falls back to select, while brush goes to
    // normal and drops its marks.
    LevelEditSetMode(*edit, *world, kEditModePaste, kEditModeSelect);
    LevelEditKeyUp(*edit, *world, 0xC0);
    EXPECT_EQ(edit->mode, kEditModeSelect);

    LevelEditSetMode(*edit, *world, kEditModeBrush, kEditModeSelect);
    Mark({{20, 20, 20}});
    LevelEditKeyUp(*edit, *world, 0xC0);
    EXPECT_EQ(edit->mode, kEditModeNormal);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);
}

// Thirteen Monks have a path, one more than the 12 frames, so the numbers run from 0 to 11 and the
// thirteenth starts again at 0.
TEST_F(LevelEditTest, AllPathsModeNumbersThePathsAndLeavingItHidesThem) {
    std::vector<Character*> monks;
    for (std::int16_t i = 0; i < 13; ++i) {
        monks.push_back(
            AddCharacter({static_cast<std::int16_t>(20 + i), 20, 20}, kCharacterMonk, static_cast<std::uint16_t>(i)));
        gMonks.waypoints.emplace_back(monks.back(), CellPoint{static_cast<std::int16_t>(20 + i), 21, 20});
    }
    AddCharacter({40, 20, 20}, kCharacterMonk, 20); // no waypoints: no path to show
    LevelEditSetMode(*edit, *world, kEditModeMonkPaths, kEditModeNormal);
    ASSERT_EQ(gMonks.shown.size(), 13u);
    std::vector<int> frames;
    for (const auto& [monk, frame] : gMonks.shown) {
        frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 13);
    // Cleared so that the next count covers just the calls made on leaving the mode.
    gMonks.shown.clear();
    LevelEditSetMode(*edit, *world, kEditModeNormal, kEditModeMonkPaths);
    // 14 and not 13: on leaving, the Monk without waypoints is included too.
    EXPECT_EQ(gMonks.shown.size(), 14u);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);
}

TEST_F(LevelEditTest, MonkModesEditTheEditedMonksWaypointsAndPath) {
    Character* monk = AddCharacter({20, 20, 20}, kCharacterMonk, 1);
    gPanel.editedMonk = monk;
    // A waypoint can go only where a kind-2 item lies, so this one makes x 22 a valid cell while x
    // 23 stays invalid.
    AddItem({22, 20, 20}, 2);
    LevelEditSetMode(*edit, *world, kEditModeWaypoints, kEditModeNormal);
    EXPECT_EQ(edit->currentMonk, monk) << "the page's level Monk, not a preview copy";
    Mark({{20, 20, 20}});
    gPanel.tool = kActionInspect;
    Press({22, 20, 20});
    ASSERT_EQ(gMonks.waypoints.size(), 1u);
    EXPECT_EQ(gMonks.waypoints[0].second, (CellPoint{22, 20, 20}));
    EXPECT_TRUE(CellMarkerSetHas(edit->marks, {22, 20, 20}));
    Press({23, 20, 20}); // no kind-2 item there: no waypoint
    EXPECT_EQ(gMonks.waypoints.size(), 1u);
    // A second press on a waypoint takes it away again.
    Press({22, 20, 20});
    EXPECT_TRUE(gMonks.waypoints.empty());

    LevelEditSetMode(*edit, *world, kEditModePathDraw, kEditModeWaypoints);
    EXPECT_EQ(gMonks.shown.back(), (std::pair<Character*, int>{monk, 0}));
    gPanel.pathPiece = CreateItem(kItemKindPathMark, kItemNoArgument);
    // One press has two effects that must stay in step: the cell joins the Monk's path and a copy
    // of the path piece appears in the level. The erase mode below has to undo both.
    Press({25, 20, 20});
    EXPECT_EQ(gMonks.path.size(), 1u);
    EXPECT_EQ(Count(world->items, kItemKindPathMark), 1);
    LevelEditSetMode(*edit, *world, kEditModePathErase, kEditModePathDraw);
    Press({25, 20, 20});
    EXPECT_TRUE(gMonks.path.empty());
    EXPECT_EQ(Count(world->items, kItemKindPathMark), 0);

    // Erasing the Monk forgets it, so nothing points at a deleted character.
    LevelEditSetMode(*edit, *world, kEditModePathDraw, kEditModePathErase);
    ASSERT_EQ(LevelEditEraseCharacter(*edit, *world, {20, 20, 20}), 1);
    EXPECT_EQ(edit->currentMonk, nullptr);
    // Leaves a path mode with no current Monk, which must work now that the Monk is gone.
    LevelEditSetMode(*edit, *world, kEditModeNormal, kEditModePathDraw);
}

TEST_F(LevelEditTest, InspectingAVolumeMarksItAndItsPathAndMirrorsItOnTheVolumePage) {
    Volume* volume = AddVolume({20, 20, 20});
    // The cast is unchecked, so the arguments must be ones for which CreateSkin makes a PathSkin;
    // path is written through the result just below.
    auto* skin = static_cast<PathSkin*>(CreateSkin(0, 1000, 12, 0x20));
    ASSERT_NE(skin, nullptr);
    skin->path = PointSetCreate(4, 4);
    // The points are handed to the set and the skin to the volume; the test deletes none of them.
    skin->path->Insert(new CellPoint{21, 20, 20});
    skin->path->Insert(new CellPoint{22, 20, 20});
    VolumeAddSkin(*volume, skin);
    LevelEditSetMode(*edit, *world, kEditModeInspect, kEditModeNormal);
    Mark({{30, 30, 30}});
    gPanel.tool = kActionInspect;
    Press({20, 20, 20});
    EXPECT_EQ(gPanel.mirror, volume);
    // The volume's own cell plus its two path points. The marker at x 30 set beforehand is gone,
    // so an inspection replaces the marks instead of adding to them.
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 3);
    EXPECT_FALSE(CellMarkerSetHas(edit->marks, {30, 30, 30}));
    EXPECT_TRUE(CellMarkerSetHas(edit->marks, {22, 20, 20}));
    LevelEditSetMode(*edit, *world, kEditModeNormal, kEditModeInspect);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);
}

TEST_F(LevelEditTest, VolumePathPointsAreMarkedWhereThePageAcceptsThemAndNeverUnmarkTheVolume) {
    Volume* edited = AddVolume({20, 20, 20});
    gPanel.mirror = edited;
    // Starts from the hooks already installed and changes two of them, so the fixture's other
    // hooks stay connected.
    LevelEditPanelHooks hooks = GetLevelEditPanelHooks();
    hooks.acceptsPathPoint = [](const CellPoint& cell) { return cell.x == 21; };
    hooks.volumeMirror = [] { return gPanel.mirror; };
    SetLevelEditPanelHooks(hooks);
    LevelEditSetMode(*edit, *world, kEditModeVolumePath, kEditModeNormal);
    Mark({{20, 20, 20}, {22, 20, 20}});
    gPanel.tool = kActionInspect;
    // Three presses, three outcomes: x 21 is accepted and gets a marker, x 22 is not accepted and
    // loses the one it had, and x 20 is not accepted either but keeps its marker because the
    // edited volume is there.
    Press({21, 20, 20});
    Press({22, 20, 20});
    Press({20, 20, 20});
    EXPECT_TRUE(CellMarkerSetHas(edit->marks, {21, 20, 20}));
    EXPECT_FALSE(CellMarkerSetHas(edit->marks, {22, 20, 20}));
    EXPECT_TRUE(CellMarkerSetHas(edit->marks, {20, 20, 20})) << "the edited volume's own cell stays marked";
}

// Copies, hides and enters paste mode before detaching, so that the detach has all three to deal
// with. Hidden objects are shown and paste mode ends, while the clipboard still has its contents
// once a theme is attached again.
TEST_F(LevelEditTest, DetachingTheThemeShowsTheHiddenObjectsAndLeavesPasteMode) {
    Volume* volume = AddVolume({20, 20, 20});
    Mark({{20, 20, 20}});
    LevelEditCopyMarks(*edit, *world);
    LevelEditChar(*edit, *world, 'H');
    LevelEditSetMode(*edit, *world, kEditModePaste, kEditModeNormal);
    LevelEditDetachTheme(*edit, *world);
    EXPECT_EQ(edit->mode, kEditModeSelect);
    EXPECT_EQ(volume->translucency, 0);
    EXPECT_TRUE(ObjectGroupIsEmpty(*edit->hidden));
    LevelEditAttachTheme(*edit, *world);
    EXPECT_FALSE(ObjectGroupIsEmpty(*edit->clipboard));
}

TEST_F(LevelEditTest, AStampedBrushLandsAtTheCursorThroughThePlacingRules) {
    gPanel.brush = NewObjectGroup(0);
    Item* gold = CreateItem(kItemKindGold, kItemNoArgument);
    gold->SetCell({50, 50, 50});
    // The group takes over the item and the volume, and TearDown frees them together with the
    // group.
    gPanel.brush->items->Insert(gold);
    Volume* block = CreateVolume(0, 1, 0);
    // One cell away from the gold. The solid volume would clear an item in its own cell, so both
    // can land only if the stamp keeps their distance.
    VolumeSetPosition(*block, {51, 50, 50});
    gPanel.brush->volumes->Insert(block);
    LevelEditSetMode(*edit, *world, kEditModeBrush, kEditModeNormal);
    LevelEditStartBrush(*edit);
    EXPECT_EQ(CellMarkerSetCount(edit->brushPreview), 2);
    gPanel.tool = kActionPlace;
    gPanel.category = kPaletteBrush;
    CellPoint first;
    CellMarkerSetGetCurrentCell(edit->brushPreview, first);
    // Stamps 20 cells to the left of where the preview starts, so the objects must follow the
    // pressed cell and not the places stored in the brush.
    Press({static_cast<std::int16_t>(first.x - 20), first.y, first.z});
    EXPECT_EQ(Count(world->items, kItemKindGold), 1);
    EXPECT_EQ(VolumeMapCountVolumes(*world->level), 1u);
    LevelEditSetMode(*edit, *world, kEditModeNormal, kEditModeBrush);
    EXPECT_TRUE(ObjectGroupIsEmpty(*edit->brush));
    EXPECT_EQ(CellMarkerSetCount(edit->brushPreview), 0);
}

} // namespace
