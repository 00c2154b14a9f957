/*
 * Drives the world sync decoder with hand-made records and checks what reaches the level, the
 * items and the character hooks. Apply picks the add, remove or state entry by message type and
 * returns how many records were read, which is separate from whether they changed anything.
 * Volumes, skins, items and gold are checked in a real World, while character calls end in hooks
 * that write to gLog. What is applied also depends on the net mode: in these tests 3 is the
 * simulating side and 2 the display side.
 */
#include "game/session/world_sync_decoder.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/tests/volume_data.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

constexpr CellPoint kCell{100, 100, 100};
// The same cell as kCell in the type the record writers take. The two must stay equal, or the
// records no longer find what PlaceVolume and PlaceItem put down.
constexpr fixtures::CellSpec kSpec{100, 100, 100};
constexpr std::uint8_t kItemKind = 2;

// The character part's calls, recorded.
struct CharacterLog {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> created; // id, kind
    std::vector<std::uint16_t> removed;
    std::vector<std::uint16_t> states;
    // What the applyState hook returns: 1 for a plain update, 2 for one that upset the display
    // order.
    int stateAnswer = 1;
    int resorts = 0;
};
// Global because the hooks are lambdas that capture nothing.
CharacterLog gLog;

class WorldSyncDecoderTest : public WorldResourceTest {
protected:
    // Table tests call TearDown and SetUp again for each case, so everything a case could leave
    // behind, the log included, is made new here.
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        ResetItemHooks();
        gLog = CharacterLog{};
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        world_->level = world_->ownedLevel =
            CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
        ASSERT_NE(world_->level, nullptr);
        // The create hook has to return some object, so all characters share this one. It never
        // enters the World's lists.
        static GameObject dummy;
        SyncedCharacterHooks hooks;
        hooks.create = [](World&, const CellPoint&, std::uint16_t, std::uint16_t kind, std::uint16_t id) {
            // The hook receives the kind before the id, but the log stores the id first.
            gLog.created.emplace_back(id, kind);
            return &dummy;
        };
        hooks.added = [](World&, GameObject&, const SyncRecord&) {};
        hooks.remove = [](World&, std::uint16_t id) {
            gLog.removed.push_back(id);
            return 1;
        };
        hooks.applyState = [](World&, const SyncRecord& r) {
            // The hook is given the whole record and not an id, so the id is read from its byte
            // 18, which holds it for players and monks alike.
            gLog.states.push_back(r.bytes[18]);
            return gLog.stateAnswer;
        };
        hooks.resortDisplayList = [](World&) { ++gLog.resorts; };
        SetSyncedCharacterHooks(hooks);
    }
    // Puts the mode back to single, so a case that rebuilds the fixture must set its own mode
    // after this and not before.
    void TearDown() override {
        SetSyncedCharacterHooks({});
        DestroyWorldSyncDecoder();
        DeleteWorld(world_);
        NetSetMode(kNetModeSingle);
        ResetItemHooks();
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

public:
    // Public, like the helpers below, because the table's lambdas reach them through a reference
    // to this class, which a derived test may not do with protected members. Any type other than
    // 600 and 601 counts as a state, and an empty payload goes in as a null pointer with length 0.
    static int Apply(std::uint32_t type, const NetBytes& bytes) {
        WorldSyncDecoder* d = GetWorldSyncDecoder();
        const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();
        const auto n = std::uint32_t(bytes.size());
        return type == 600 ? d->ApplyAdd(p, n) : type == 601 ? d->ApplyRemove(p, n) : d->ApplyState(p, n);
    }
    Volume* VolumeAt(const CellPoint& cell = kCell) const { return FindVolumeAt(*world_->level, cell); }
    // The position is set before the map takes the volume, so that VolumeAt finds it at kCell.
    Volume* PlaceVolume() const {
        Volume* v = CreateVolume(0, 1, 0);
        VolumeSetPosition(*v, kCell);
        EXPECT_EQ(VolumeMapAddVolume(*world_->level, v), 1);
        return v;
    }
    // Kind, argument 1 and tag 9 match both ItemRecord and ItemAt; change one and the other two
    // must follow. The result is null if the World refuses the item.
    Item* PlaceItem() const {
        Item* item = CreateItem(kItemKind, 1);
        ItemSetArgument(*item, 1);
        ItemSetTag(*item, 9);
        ItemPlace(*item, kCell, 0, 0);
        return WorldAddItem(*world_, item) != 0 ? item : nullptr;
    }
    Item* ItemAt() const { return ItemListFind(*world_->items, kCell, kItemKind, 1, 9); }

    static NetBytes VolumeRecord(std::uint8_t kind = 4) {
        return fixtures::VolumeSyncBytes({0, kSpec, kind, 0x40, 0, 2, 30, 6});
    }
    // Slot 1 and the closing 3 are the pair the tests pass to VolumeFindSkin; frame and flags are
    // what a state changes.
    static NetBytes SkinRecord(std::uint8_t slot = 1, std::uint8_t frame = 7) {
        return fixtures::SkinSyncBytes({0, kSpec, 0, slot, frame, 0x20, 3});
    }
    static NetBytes ItemRecord(std::uint8_t frame = 5, std::uint8_t kind = kItemKind) {
        return fixtures::ItemSyncBytes({0, kSpec, kind, 1, 9, 0, 0, frame, 0x44, 0, 0});
    }

    World* world_ = nullptr;
};

// Which records each side applies: the simulating side made its volumes, skins and items itself.
TEST_F(WorldSyncDecoderTest, MatrixOfMessagesKindsAndSides) {
    struct Case {
        const char* what;
        std::uint32_t type;
        void (*prepare)(WorldSyncDecoderTest&);
        NetBytes record;
        // Says whether the record took effect. For a removal that means the thing is gone, so on
        // the simulating side, where removals do not apply, it must still be there.
        bool (*applied)(WorldSyncDecoderTest&);
        bool onSimulating;
        bool onDisplay;
    };
    auto none = [](WorldSyncDecoderTest&) {};
    auto volume = [](WorldSyncDecoderTest& t) { t.PlaceVolume(); };
    // A skin hangs on a volume, so the volume is placed first. Slot 1 and 3 are those of
    // SkinRecord.
    auto skin = [](WorldSyncDecoderTest& t) { VolumeAddSkin(*t.PlaceVolume(), CreateSkin(1, 0, 3, 0)); };
    auto item = [](WorldSyncDecoderTest& t) { ASSERT_NE(t.PlaceItem(), nullptr); };
    const std::vector<Case> cases = {
        {"600 volume", 600, none, VolumeRecord(), [](WorldSyncDecoderTest& t) { return t.VolumeAt() != nullptr; },
         false, true},
        {"600 skin", 600, volume, SkinRecord(),
         [](WorldSyncDecoderTest& t) { return VolumeFindSkin(*t.VolumeAt(), 1, 3) != nullptr; }, false, true},
        {"600 item", 600, none, ItemRecord(), [](WorldSyncDecoderTest& t) { return t.ItemAt() != nullptr; }, false,
         true},
        {"601 volume", 601, volume, VolumeRecord(), [](WorldSyncDecoderTest& t) { return t.VolumeAt() == nullptr; },
         false, true},
        {"601 item", 601, item, ItemRecord(), [](WorldSyncDecoderTest& t) { return t.ItemAt() == nullptr; }, false,
         true},
        {"602 volume", 602, volume, VolumeRecord(4),
         [](WorldSyncDecoderTest& t) {
             const Volume* v = t.VolumeAt();
             return v->kind == 4 && v->volumeFlags == 0x40 && v->overlay == 6 && v->tintIndex == 2;
         },
         true, true},
        {"602 skin", 602, skin, SkinRecord(),
         [](WorldSyncDecoderTest& t) {
             const VolumeSkin* s = VolumeFindSkin(*t.VolumeAt(), 1, 3);
             return s->imageFrame == 7 && s->flags == 0x20;
         },
         true, true},
        {"602 item", 602, item, ItemRecord(5),
         [](WorldSyncDecoderTest& t) { return t.ItemAt()->imageFrame == 5 && t.ItemAt()->flags == 0x44; }, false, true},
        {"602 gold", 602, none, fixtures::GoldSyncBytes(0, 30, 12),
         [](WorldSyncDecoderTest& t) {
             return t.world_->level->totalGold == 30 && t.world_->level->remainingGold == 12;
         },
         true, true},
    };
    for (const Case& c : cases) {
        for (const bool simulating : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (simulating ? " simulating" : " display"));
            TearDown();
            SetUp();
            // Set after the rebuild, which has put the mode back to single, and before prepare
            // runs.
            NetSetMode(simulating ? 3 : 2);
            c.prepare(*this);
            // The count is 1 on both sides: a record the side does not apply is still read past,
            // so the records behind it keep their place.
            EXPECT_EQ(Apply(c.type, c.record), 1);
            // Volume, skin and gold states apply on both sides, but an item's state only on the
            // display side.
            EXPECT_EQ(c.applied(*this), simulating ? c.onSimulating : c.onDisplay);
        }
    }
}

TEST_F(WorldSyncDecoderTest, CharacterRecordsApplyOnEverySide) {
    for (const std::uint16_t mode : {std::uint16_t(3), std::uint16_t(2)}) {
        SCOPED_TRACE(mode);
        NetSetMode(mode);
        // The World is kept between the two modes, so the log is emptied by hand.
        gLog = CharacterLog{};
        fixtures::CharacterSyncSpec player;
        player.id = 4;
        player.kindOrStatus = 2;
        fixtures::CharacterSyncSpec monk;
        monk.monk = true;
        monk.id = 6;
        // The same bytes serve for adding, updating and removing: the message type decides what
        // happens, not the record.
        const NetBytes both =
            fixtures::JoinRecords({fixtures::CharacterSyncBytes(player), fixtures::CharacterSyncBytes(monk)});
        EXPECT_EQ(Apply(600, both), 2);
        // The player's kind comes from its record, while the monk arrives as kind 3 without one
        // being set.
        EXPECT_EQ(gLog.created, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{4, 2}, {6, 3}}));
        EXPECT_EQ(Apply(602, both), 2);
        EXPECT_EQ(gLog.states, (std::vector<std::uint16_t>{4, 6}));
        EXPECT_EQ(gLog.resorts, 0);
        gLog.stateAnswer = 2; // one moved out of the display order: one re-sort after the payload
        EXPECT_EQ(Apply(602, both), 2);
        // Both records answered 2, yet the list is sorted once for the payload and not once for
        // each record.
        EXPECT_EQ(gLog.resorts, 1);
        EXPECT_EQ(Apply(601, both), 2);
        EXPECT_EQ(gLog.removed, (std::vector<std::uint16_t>{4, 6}));
    }
}

TEST_F(WorldSyncDecoderTest, ASkinAddWithoutTheSkinMakesItAndWithoutAVolumeDoesNothing) {
    NetSetMode(2);
    // With no volume at the cell the record is read and dropped; it does not make the volume it
    // lacks.
    EXPECT_EQ(Apply(600, SkinRecord(2, 9)), 1);
    EXPECT_EQ(VolumeAt(), nullptr);
    Volume* v = PlaceVolume();
    EXPECT_EQ(Apply(600, SkinRecord(2, 9)), 1);
    VolumeSkin* s = VolumeFindSkin(*v, 2, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->imageFrame, 9);
    // A second add updates the skin there instead of doubling it.
    EXPECT_EQ(Apply(600, SkinRecord(2, 4)), 1);
    EXPECT_EQ(VolumeSkinCount(*v, 2), 1);
    EXPECT_EQ(VolumeFindSkin(*v, 2, 3)->imageFrame, 4);
}

TEST_F(WorldSyncDecoderTest, HostilePayloadsApplyNothing) {
    NetSetMode(2);
    fixtures::CharacterSyncSpec badKind;
    badKind.kindOrStatus = 5;
    const fixtures::CellSpec far{30000, -30000, 30000};
    NetBytes truncated = VolumeRecord();
    // One byte short is enough to keep the record from being read at all.
    truncated.pop_back();
    NetBytes unknown = VolumeRecord();
    // Overwrites the byte that carries the record's kind with one the decoder does not know.
    unknown[1] = 9;
    struct Case {
        const char* what;
        NetBytes bytes;
        // Tells two sorts of bad input apart. A record whose kind or length is wrong stops the
        // walk and is not counted; a well-formed record with an unusable value is counted, changes
        // nothing and lets the walk go on.
        int walked;
    };
    const std::vector<Case> cases = {
        {"no bytes", {}, 0},
        {"one byte", {0}, 0},
        {"unknown kind", unknown, 0},
        {"truncated record", truncated, 0},
        {"kind 0", NetBytes(20, 0), 0},
        {"unknown kind after a good record", fixtures::JoinRecords({ItemRecord(), unknown}), 1},
        {"cell off the grid", fixtures::VolumeSyncBytes({0, far, 1, 0, 0, 0, 0, 0}), 1},
        {"item off the grid", fixtures::ItemSyncBytes({0, far, kItemKind, 1, 9, 0, 0, 0, 0, 0, 0}), 1},
        {"item kind past 20", ItemRecord(0, 21), 1},
        {"character kind 5", fixtures::CharacterSyncBytes(badKind), 1},
        {"skin slot 3", SkinRecord(3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        NetSetMode(2);
        if (std::string(c.what) == "skin slot 3") {
            // Without a volume the skin would be dropped for that reason, and the case would say
            // nothing about the slot.
            PlaceVolume();
        }
        // Counted after the volume is placed, so the slot case compares 1 with 1.
        const std::uint32_t before = VolumeMapCountVolumes(*world_->level);
        EXPECT_EQ(Apply(600, c.bytes), c.walked);
        EXPECT_EQ(VolumeMapCountVolumes(*world_->level), before);
        // Only "unknown kind after a good record" meets both conditions, as plain "unknown kind"
        // walks 0. Its good item stays: a bad record ends the walk but does not undo what came
        // before it.
        EXPECT_EQ(world_->items->count, c.walked == 1 && std::string(c.what).starts_with("unknown") ? 1 : 0);
        EXPECT_TRUE(gLog.created.empty());
        // Of these cases only the slot one has a volume at kCell, and none of its three slots may
        // have gained a skin.
        if (VolumeAt() != nullptr) {
            EXPECT_EQ(
                VolumeSkinCount(*VolumeAt(), 0) + VolumeSkinCount(*VolumeAt(), 1) + VolumeSkinCount(*VolumeAt(), 2), 0);
        }
    }
}

// A movable item is found at any cell, so its state can move it; the argument travels as a signed byte, so
// an item without one (0xFFFF) is found again.
TEST_F(WorldSyncDecoderTest, AMovableItemMovesAndItsArgumentTravelsAsASignedByte) {
    NetSetMode(2);
    const fixtures::CellSpec moved{101, 100, 100};
    // The byte 0xFF is -1 when read as signed, and widened to 16 bits it becomes 0xFFFF, the value
    // for no argument.
    NetBytes add = fixtures::ItemSyncBytes({0, kSpec, 3, 0xFF, 4, 0, kItemMovable, 0, 0, 0, 0});
    ASSERT_EQ(Apply(600, add), 1);
    ASSERT_EQ(world_->items->count, 1);
    EXPECT_EQ(world_->items->Get(0)->argument, kItemNoArgument);
    // The record names the new cell, not the one the item stands on, so it finds the item only
    // because that is movable.
    EXPECT_EQ(Apply(602, fixtures::ItemSyncBytes({0, moved, 3, 0xFF, 4, 0, kItemMovable, 6, 0, 0, 0})), 1);
    EXPECT_EQ(world_->items->Get(0)->cell, (CellPoint{101, 100, 100}));
    EXPECT_EQ(world_->items->Get(0)->imageFrame, 6);
    // A fixed item is found at its own cell only.
    NetBytes fixed = fixtures::ItemSyncBytes({0, kSpec, 3, 1, 5, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(Apply(600, fixed), 1);
    // The cell differs, so this state matches no item. It still counts as read, and the fixed item
    // stays at kCell.
    EXPECT_EQ(Apply(602, fixtures::ItemSyncBytes({0, moved, 3, 1, 5, 0, 0, 6, 0, 0, 0})), 1);
    EXPECT_NE(ItemListFind(*world_->items, kCell, 3, 1, 5), nullptr);
    // The cell 7,7,7 is nowhere near the movable item, yet the removal finds it by its other
    // values; of the two items the fixed one is left.
    EXPECT_EQ(Apply(601, fixtures::ItemSyncBytes({0, {7, 7, 7}, 3, 0xFF, 4, 0, kItemMovable, 0, 0, 0, 0})), 1);
    EXPECT_EQ(world_->items->count, 1);
}

TEST_F(WorldSyncDecoderTest, NoWorldNoLevelWalksButChangesNothing) {
    NetSetMode(2);
    // Only the level in use is cleared. ownedLevel keeps the pointer, and the last line restores
    // it before TearDown deletes the World.
    world_->level = nullptr;
    // Both records are read to the end although there is no level to put them in.
    EXPECT_EQ(Apply(600, fixtures::JoinRecords({VolumeRecord(), ItemRecord()})), 2);
    EXPECT_EQ(world_->items->count, 0);
    world_->level = world_->ownedLevel;
}

} // namespace

// A skin record names the animation; the skin shows the picture that animation's table-6 record names.
TEST_F(WorldSyncDecoderTest, ASkinRecordShowsThePictureItsAnimationLooksUp) {
    // The frames are all the same single pixel, so the number of frames is what tells one picture
    // from another.
    auto pack = [](std::size_t frames) {
        fixtures::XpkPack p;
        p.colours = {0x7FFF};
        const fixtures::XpkPixel pixel{fixtures::XpkPixel::kOpaque, 0, 0};
        p.frames.assign(frames, fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{pixel}}));
        return fixtures::WriteXpk(p);
    };
    // Animation 1000 leads to picture 7000 with one frame, and 1001 to 7001 with two.
    OpenResources({
        fixtures::MakeResource("Rdt", volume_data::kTable,
                               fixtures::WriteRdt(6, {volume_data::SkinRecord(1000, 7000, 0, 0x3F),
                                                      volume_data::SkinRecord(1001, 7001, 0, 0x3F)})),
        fixtures::MakeResource("XPK", 7000, pack(1)),
        fixtures::MakeResource("XPK", 7001, pack(2)),
    });
    // The registry is made after the resources are open and before the table is added, since
    // adding the table reads it from them.
    ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(volume_data::kTable), 1);
    NetSetMode(2);
    Volume* v = PlaceVolume();
    struct Step {
        std::uint32_t type;
        std::uint16_t animation;
        std::uint16_t frames; // of the picture the skin shows
    };
    // All three steps act on one skin: the add makes it, the first state turns it to the other
    // picture, and the second turns it back, so a picture kept from an earlier step would show as
    // a wrong frame count.
    for (const Step& s : std::vector<Step>{{600, 1000, 1}, {602, 1001, 2}, {602, 1000, 1}}) {
        SCOPED_TRACE(testing::Message() << s.type << " " << s.animation);
        EXPECT_EQ(Apply(s.type, fixtures::SkinSyncBytes({0, kSpec, s.animation, 1, 0, 0, 3})), 1);
        VolumeSkin* skin = VolumeFindSkin(*v, 1, 3);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->animationId, s.animation);
        // Checked first, because the frame count below can only be asked of a picture that was
        // found.
        ASSERT_NE(skin->spritePack, 0);
        EXPECT_EQ(SpritePackFrameCount(skin->spritePack), s.frames);
    }
}
