/*
 * Checks volumes, the cells of the world that own up to three slots of skins, through reading,
 * writing, flag derivation, commands, copying and drawing. The fixture registers a small table of
 * skin records, and the tests build volumes either from record bytes or by adding skins made from
 * that table. Much of a volume's state is derived from its skins and their records, so many cases
 * add skins first and then set or derive the flags. Skins handed to a volume belong to it and go
 * when it does. The drawing tests need no resources: they use skins that log their draw calls, and
 * hooks that stand for the player and the masks.
 */
#include "game/world/volume.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/image_info.h"
#include "game/world/tests/volume_data.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/volume_record.h"

namespace {

using namespace volume_data;

// Table-6 records: 1000 a plain passable overlay source, 1001 see-through and drawn after, 1002 with flags 0x4
// and 0x2000, 1003 a path skin's, 1004 a picture that is missing, 5001 the default skin.
class VolumeTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        // The pass masks 0x3F, 0x0F and 0x30 are chosen so that combining them gives distinct
        // results: 0x0F and 0x30 share no bit and leave 0.
        std::vector<fixtures::RdtRecord> records = {
            SkinRecord(1000, kPicture, 0x10 | 0x40 | 0x100 | 0x400, 0x3F, 1, 4, 2),
            SkinRecord(1001, kPicture, 0x8 | 0x200, 0x0F),
            SkinRecord(1002, kPicture, 0x4 | 0x40 | 0x2000 | 0x1000, 0x30),
            SkinRecord(1003, kPicture, 0x20 | 0x40, 0x3F),
            SkinRecord(1004, kNoPicture, 0x40, 0x3F),
        };
        // Read during set-up, so a derived fixture has to change it before calling this method.
        if (withDefault_) {
            records.push_back(SkinRecord(kDefaultSkinAnimation, kPicture, 0x10, 0x3F));
        }
        OpenResources({fixtures::MakeResource("Rdt", kTable, fixtures::WriteRdt(6, records)),
                       fixtures::MakeResource("XPK", kPicture, OnePixelPack())});
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(kTable), 1);
    }
    void TearDown() override {
        // Hooks are global and would otherwise stay installed for the next test.
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    // Creates a skin and fills it from its table record, so the base should have one. The caller
    // owns the result until VolumeAddSkin takes it over. The default flags 0x80 give an emitter
    // skin.
    static VolumeSkin* Skin(int slot, std::uint32_t base, std::uint8_t key = 0, std::uint32_t flags = 0x80) {
        VolumeSkin* skin = CreateSkin(static_cast<std::int8_t>(slot), base, key, flags);
        VolumeSkinInitFromTable(*skin);
        return skin;
    }
    // Returns the keys in stored order, so a comparison checks the sorting as well as the
    // contents.
    static std::vector<std::uint8_t> Keys(const Volume& v, int slot) {
        std::vector<std::uint8_t> out;
        for (const VolumeSkin* s : v.skins[static_cast<std::size_t>(slot)]) {
            out.push_back(s->key);
        }
        return out;
    }

    bool withDefault_ = true;
};

// Slot 0 gets keys 0 and 8, slot 1 stays empty and slot 2 gets key 0. The gap makes sure that an
// empty slot in the middle survives reading and writing.
fixtures::VolumeRecordSpec ThreeSkins() {
    fixtures::VolumeRecordSpec spec;
    spec.typeId = 111;
    spec.kind = 4;
    spec.flags = 0x40; // open: kept through the flag derivation
    spec.cell = {3, -2, 7};
    spec.overlay = 5;
    spec.extraWord = 9;
    fixtures::SkinRecordSpec a;
    a.baseAnimation = 1000;
    fixtures::SkinRecordSpec b = a;
    b.key = 8;
    b.baseAnimation = 1001;
    fixtures::SkinRecordSpec c = a;
    c.slot = 2;
    c.baseAnimation = 1002;
    spec.slots[0] = {a, b};
    spec.slots[2] = {c};
    return spec;
}

TEST_F(VolumeTest, EveryVersionAndByteOrderReadsToTheSameVolume) {
    const fixtures::VolumeRecordSpec spec = ThreeSkins();
    // Written back, a record carries the flags derived from the skins and their table records.
    Volume* first = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, 23), 23);
    ASSERT_NE(first, nullptr);
    // These bytes are the reference for the cases below. Reading them and writing them again must
    // change nothing, which shows that deriving the flags a second time gives the same result.
    const std::vector<std::uint8_t> v23 = WriteVolumeBytes(*first, 23);
    DeleteVolumeRef(first);
    Volume* again = ReadVolumeBytes(v23, 23);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WriteVolumeBytes(*again, 23), v23);
    DeleteVolumeRef(again);
    struct Case {
        int version;
        bool bigEndian;
    };
    for (const Case& c :
         std::vector<Case>{{10, false}, {16, false}, {22, false}, {23, false}, {23, true}, {16, true}}) {
        Volume* v = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, c.version, c.bigEndian),
                                    static_cast<std::uint8_t>(c.version), c.bigEndian);
        ASSERT_NE(v, nullptr) << c.version;
        EXPECT_EQ(v->TypeId(), kTypeVolume111);
        EXPECT_EQ(v->cell, (CellPoint{3, -2, 7}));
        // The overlay is stored from version 17 on; older records leave it at 0.
        EXPECT_EQ(v->overlay, c.version >= 17 ? 5 : 0) << c.version;
        EXPECT_EQ(v->GetExtraWord(), 9);
        EXPECT_EQ(Keys(*v, 0), (std::vector<std::uint8_t>{0, 8}));
        EXPECT_EQ(Keys(*v, 2), (std::vector<std::uint8_t>{0}));
        EXPECT_EQ(VolumeGetSkin(*v, 2, 0)->TypeId(), kTypeEmitterSkin);
        // The expected cell is the volume's own, since a skin in a volume stands where the volume
        // does.
        EXPECT_EQ(VolumeGetSkin(*v, 2, 0)->cell, v->cell);
        EXPECT_EQ(v->volumeFlags & 0x40, 0x40u);
        if (c.version >= 17) {
            EXPECT_EQ(WriteVolumeBytes(*v, 23), v23) << c.version << " " << c.bigEndian;
        } else {
            // Versions 10 and 16 could not carry the overlay, so it is put back by hand. After
            // that the volume must match the reference in full.
            v->overlay = 5;
            EXPECT_EQ(WriteVolumeBytes(*v, 23), v23) << c.version << " " << c.bigEndian;
        }
        DeleteVolumeRef(v);
    }
}

TEST_F(VolumeTest, WideFlagsNeedVersion23) {
    fixtures::VolumeRecordSpec spec = ThreeSkins();
    // The value has one bit above the low 16. Version 23 keeps 0x10000, while version 22 stores
    // just the low half, 0x8040.
    spec.flags = 0x00018040u;
    Volume* wide = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, 23), 23);
    Volume* narrow = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, 22), 22);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(wide->volumeFlags & 0x00010000u, 0x00010000u);
    EXPECT_EQ(narrow->volumeFlags & 0xFFFF0000u, 0u);
    // Once the high half is gone, a further trip through version 22 loses nothing more.
    const std::vector<std::uint8_t> written = WriteVolumeBytes(*narrow, 22);
    Volume* back = ReadVolumeBytes(written, 22);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->volumeFlags, narrow->volumeFlags);
    EXPECT_EQ(WriteVolumeBytes(*back, 22), written);
    DeleteVolumeRef(back);
    DeleteVolumeRef(wide);
    DeleteVolumeRef(narrow);
}

TEST_F(VolumeTest, ASkinWithoutATableRecordIsDropped) {
    fixtures::VolumeRecordSpec spec = ThreeSkins();
    spec.slots[1] = {spec.slots[0][0]};
    spec.slots[1][0].slot = 1;
    // The table has no record for 4242. That costs the volume this one skin but does not fail the
    // read.
    spec.slots[1][0].baseAnimation = 4242;
    Volume* v = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, 23), 23);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(VolumeSkinCount(*v, 1), 0);
    EXPECT_EQ(VolumeSkinCount(*v, 0), 2);
    DeleteVolumeRef(v);
}

TEST_F(VolumeTest, BadSkinsEndTheReadCleanly) {
    struct Case {
        const char* what;
        std::uint16_t typeId;
        std::uint8_t slot;
        std::size_t cut; // bytes dropped from the end
    };
    // Valid slots are 0 to 2. The damage is done to the last skin, so the two skins of slot 0 have
    // already been read and must be freed when the read gives up.
    for (const Case& c : std::vector<Case>{{"slot 3", 142, 3, 0},
                                           {"slot 255", 142, 255, 0},
                                           {"unknown type", 139, 0, 0},
                                           {"short skin", 142, 0, 5}}) {
        fixtures::VolumeRecordSpec spec = ThreeSkins();
        spec.slots[2][0].typeId = c.typeId;
        spec.slots[2][0].slot = c.slot;
        std::vector<std::uint8_t> bytes = fixtures::VolumeRecordBytes(spec, 23);
        bytes.resize(bytes.size() - c.cut);
        Volume* v = ReadVolumeBytes(bytes, 23); // ASan reports the skins read before if they leak
        EXPECT_EQ(v, nullptr) << c.what;
        DeleteVolumeRef(v);
    }
}

TEST_F(VolumeTest, AStoredPlainSkinComesBackAsAnEmitterSkinAndIsWrittenAs142) {
    fixtures::VolumeRecordSpec spec = ThreeSkins();
    spec.slots[0][0].typeId = 140;
    Volume* v = ReadVolumeBytes(fixtures::VolumeRecordBytes(spec, 23), 23);
    ASSERT_NE(v, nullptr);
    VolumeSkin* skin = VolumeFindSkin(*v, 0, 0);
    ASSERT_NE(dynamic_cast<EmitterSkin*>(skin), nullptr);
    const std::vector<std::uint8_t> written = WriteVolumeBytes(*v, 23);
    ASSERT_GT(written.size(), 20u);
    // The two bytes are put together low byte first. The shift binds tighter than the or, so no
    // brackets are needed.
    EXPECT_EQ(written[18] | written[19] << 8, kTypeEmitterSkin); // the first skin's type id
    DeleteVolumeRef(v);
}

TEST_F(VolumeTest, KindsBuildTheirClasses) {
    struct Case {
        std::uint16_t kind;
        std::uint16_t byKind; // 0: none
        std::uint16_t created;
    };
    // Kinds 2 and 11 have no class of their own: CreateVolumeByKind returns null for them, whereas
    // CreateVolume falls back to the plain class 110. The kind itself is kept either way.
    for (const Case& c : std::vector<Case>{
             {1, 110, 110}, {9, 110, 110}, {4, 111, 111}, {5, 112, 112}, {10, 114, 114}, {2, 0, 110}, {11, 0, 110}}) {
        Volume* a = CreateVolumeByKind(c.kind);
        Volume* b = CreateVolume(3, c.kind, 0x7);
        EXPECT_EQ(a == nullptr ? 0 : a->TypeId(), c.byKind) << c.kind;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->TypeId(), c.created) << c.kind;
        EXPECT_EQ(b->kind, c.kind);
        DeleteVolumeRef(a);
        DeleteVolumeRef(b);
    }
    // The first argument becomes the extra word. Flags are passed as 0, so the 0x14 found below
    // comes from the kind.
    Volume* hub = CreateVolume(6, 5, 0);
    EXPECT_EQ(hub->GetExtraWord(), 6);
    EXPECT_EQ(hub->volumeFlags, 0x14u);
    EXPECT_EQ(hub->IsKind5(), 1);
    DeleteVolumeRef(hub);
    // The lists give one base and one set of skin flags per slot. A base of 0 leaves its slot
    // empty, and 0x4000 makes the skin in slot 2 a variant skin.
    Volume* made = NewVolume(9, 0x2, {1000, 0, 1002}, {0x80, 0x80, 0x4000});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeId(), kTypeVolume);
    EXPECT_EQ(made->GetExtraWord(), 0);
    EXPECT_EQ(VolumeSkinCount(*made, 0), 1);
    EXPECT_EQ(VolumeSkinCount(*made, 1), 0);
    EXPECT_EQ(VolumeGetSkin(*made, 2, 0)->TypeId(), kTypeVariantSkin);
    DeleteVolumeRef(made);
}

TEST_F(VolumeTest, DeriveVolumeFlagsFromTheSkins) {
    struct SkinAt {
        int slot;
        std::uint32_t base;
        std::uint8_t key;
    };
    struct Case {
        // Each case checks just the bits named in set and clear; a bit in neither may have either
        // value.
        const char* what;
        std::vector<SkinAt> skins;
        std::uint32_t set;
        std::uint32_t clear;
        std::uint8_t pass;
    };
    // The pass mask starts as 0x3F and is narrowed by each skin's record. With 1000 and 1001 it is
    // 0x3F & 0x0F = 0x0F; with 1001 and 1002 it is 0x0F & 0x30 = 0.
    const std::vector<Case> cases = {
        {"no skins", {}, 0x10 | 0x2, 0x1 | 0x4 | 0x400, 0x3F},
        {"a plain source", {{0, 1000, 0}}, 0x1 | 0x2 | 0x100 | 0x400, 0x10 | 0x200 | 0x4000, 0x3F},
        {"a key-8 skin", {{0, 1000, 0}, {0, 1001, 8}}, 0x400, 0x1 | 0x2 | 0x10, 0x0F},
        {"no slot-0 base", {{1, 1001, 0}, {2, 1002, 0}}, 0x10 | 0x200 | 0x4 | 0x2000, 0x1 | 0x100 | 0x1000, 0x00},
        {"a receiver", {{0, 1002, 0}}, 0x1000 | 0x4 | 0x2, 0x1 | 0x10, 0x30},
        {"a path skin", {{0, 1000, 0}, {0, 1003, 12}}, 0x4000 | 0x2, 0x1, 0x3F},
    };
    for (const Case& c : cases) {
        Volume v;
        for (const SkinAt& s : c.skins) {
            // Record 1003 needs flag 0x20, which makes CreateSkin build a path skin; the others
            // become emitter skins.
            const std::uint32_t flags = s.base == 1003 ? 0x20 : 0x80;
            VolumeAddSkin(v, Skin(s.slot, s.base, s.key, flags));
        }
        DeriveVolumeFlags(v);
        EXPECT_EQ(v.volumeFlags & c.set, c.set) << c.what;
        EXPECT_EQ(v.volumeFlags & c.clear, 0u) << c.what;
        EXPECT_EQ(v.passMask, c.pass) << c.what;
    }
    Volume source;
    VolumeAddSkin(source, Skin(0, 1000));
    DeriveVolumeFlags(source);
    // The three overlay values are the last arguments of record 1000 in the fixture.
    EXPECT_EQ(source.overlayLow, 1);
    EXPECT_EQ(source.overlayHigh, 4);
    EXPECT_EQ(source.overlayValue, 2);
    // A skin without a record passes nowhere.
    VolumeAddSkin(source, CreateSkin(1, 4242, 0, 0x80));
    DeriveVolumeFlags(source);
    EXPECT_EQ(source.passMask, 0);
}

TEST_F(VolumeTest, SkinsKeepKeyOrderAndAHeldKeyIsReplaced) {
    Volume v;
    VolumeAddSkin(v, Skin(0, 1000, 0));
    VolumeAddSkin(v, Skin(0, 1001, 8));
    // Added last but sorted between 0 and 8, so the order follows the key and not the time of
    // adding.
    VolumeAddSkin(v, Skin(0, 1002, 5));
    EXPECT_EQ(Keys(v, 0), (std::vector<std::uint8_t>{0, 5, 8}));
    VolumeAddSkin(v, Skin(0, 1003, 5, 0x80)); // the old key-5 skin is deleted (ASan)
    EXPECT_EQ(Keys(v, 0), (std::vector<std::uint8_t>{0, 5, 8}));
    EXPECT_EQ(VolumeFindSkin(v, 0, 5)->baseAnimation, 1003u);
    EXPECT_EQ(VolumeSkinIndex(v, 0, 7), -1);
    EXPECT_EQ(VolumeRemoveSkin(v, 0, 5), 1);
    // Removing a key that is no longer there reports 0 and changes nothing.
    EXPECT_EQ(VolumeRemoveSkin(v, 0, 5), 0);
    EXPECT_EQ(Keys(v, 0), (std::vector<std::uint8_t>{0, 8}));
    EXPECT_TRUE(VolumeHasKey8Toward(v, 0));
    EXPECT_FALSE(VolumeHasKey8Toward(v, 2));
    // VolumeGetSkin takes a position, not a key, unlike VolumeFindSkin. Two skins are left, so
    // position 2 is past the end, and slot 3 does not exist; both give null.
    EXPECT_EQ(VolumeGetSkin(v, 0, 2), nullptr);
    EXPECT_EQ(VolumeGetSkin(v, 3, 0), nullptr);
}

// Written by a hook without captures, hence global. Each case clears it first.
std::vector<std::string> gBombs;

TEST_F(VolumeTest, CommandsFollowTheOpenAndHeldFlags) {
    struct Case {
        std::uint32_t start;
        std::uint32_t command;
        std::uint32_t after;
        const char* bombs;
    };
    // Pass mask 0: nothing below passes, so bombs on the cell above hear of it.
    const std::vector<Case> cases = {
        {0x0, kCommandOpen, 0x40, "1"},         {0x40, kCommandOpen, 0x40, ""},
        {0x8000, kCommandOpen, 0x8000, ""},     {0x0, kCommandClose, 0x0, ""},
        {0x40, kCommandClose, 0x0, "2"},        {0x8040, kCommandClose, 0x0, "2"},
        {0x0, kCommandHoldOpen, 0x8000, "1"},   {0x40, kCommandHoldOpen, 0x8040, ""},
        {0x8000, kCommandHoldOpen, 0x8000, ""},
    };
    WorldHooks hooks;
    hooks.notifyBombs = [](const CellPoint&, std::uint16_t mode) { gBombs.push_back(std::to_string(mode)); };
    SetWorldHooks(hooks);
    for (const Case& c : cases) {
        gBombs.clear();
        Volume v;
        VolumeAddSkin(v, Skin(0, 1000));
        v.passMask = 0;
        // Set after the skin is added, so that the case starts from exactly these bits and the
        // mask above.
        v.volumeFlags = c.start;
        EXPECT_EQ(v.HandleEvent(kEventCommand, c.command), 0);
        EXPECT_EQ(v.volumeFlags, c.after) << c.start << " " << c.command;
        EXPECT_EQ(gBombs.empty() ? std::string() : gBombs[0], c.bombs) << c.start << " " << c.command;
        // When the open bit changes, the skin's own open flag has to follow it.
        if (((c.start ^ c.after) & 0x40) != 0) {
            EXPECT_EQ((VolumeGetSkin(v, 0, 0)->skinFlags & kSkinOpen) != 0, (c.after & 0x40) != 0);
        }
    }
}

TEST_F(VolumeTest, TouchesAndSignalsOfPathSkins) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t command;
        std::uint16_t result;
        std::uint32_t queued;
    };
    // A result of 0 means the touch was accepted. Command 1 needs bit 0x1 and queues 103, or 105
    // if the volume is already open. Command 2 needs 0x40 or 0x8000 and queues 104. Command 3 is
    // refused.
    for (const Case& c : std::vector<Case>{{0x1, 1, 0, 103},
                                           {0x41, 1, 0, 105},
                                           {0x0, 1, 1, 0},
                                           {0x40, 2, 0, 104},
                                           {0x8000, 2, 0, 104},
                                           {0x1, 2, 1, 0},
                                           {0x1, 3, 1, 0}}) {
        Volume v;
        v.volumeFlags = c.flags;
        EXPECT_EQ(v.Touch(c.command), c.result) << c.flags << " " << c.command;
        EXPECT_EQ(v.queuedAnimation, c.queued) << c.flags << " " << c.command;
        Volume111 other;
        other.volumeFlags = c.flags;
        // This class accepts each of the touches but queues no animation for them.
        EXPECT_EQ(other.Touch(c.command), 0);
        EXPECT_EQ(other.queuedAnimation, 0u);
    }
    Volume v;
    VolumeAddSkin(v, Skin(0, 1000));
    v.Signal(1);
    EXPECT_EQ(v.volumeFlags & kVolumeHeldOpen, 0u);
    // Signal 2 holds the volume open and makes its skins vanish: translucency goes to 100 and the
    // hidden flag is set. Signal 1 above leaves the held flag clear.
    v.Signal(2);
    EXPECT_EQ(v.volumeFlags & kVolumeHeldOpen, kVolumeHeldOpen);
    EXPECT_EQ(VolumeGetSkin(v, 0, 0)->translucency, 100);
    EXPECT_NE(VolumeGetSkin(v, 0, 0)->flags & kImageHidden, 0);
}

TEST_F(VolumeTest, TranslucencyRemembersWhetherTheVolumeWasSeeThrough) {
    struct Case {
        std::uint32_t start;
        std::uint32_t whileTranslucent;
        std::uint32_t after;
    };
    // Bit 0x10 is see-through, and 0x20 remembers that it was set beforehand. Starting from 0 the
    // volume gets 0x10 and loses it again at translucency 0; starting from 0x10 it gets 0x30 and
    // falls back to 0x10.
    for (const Case& c : std::vector<Case>{{0x0, 0x10, 0x0}, {0x10, 0x30, 0x10}}) {
        Volume v;
        VolumeAddSkin(v, Skin(0, 1000));
        v.volumeFlags = c.start;
        VolumeSetTranslucency(v, 40, 0);
        EXPECT_EQ(v.volumeFlags & 0x30, c.whileTranslucent);
        EXPECT_EQ(VolumeGetSkin(v, 0, 0)->translucency, 40);
        VolumeSetTranslucency(v, 60, 1); // mode 1 leaves the skins to the state record
        EXPECT_EQ(VolumeGetSkin(v, 0, 0)->translucency, 40);
        EXPECT_EQ(v.translucency, 60);
        VolumeSetTranslucency(v, 0, 0);
        EXPECT_EQ(v.volumeFlags & 0x30, c.after);
        EXPECT_EQ(VolumeGetSkin(v, 0, 0)->translucency, 0);
    }
}

TEST_F(VolumeTest, SkinsThatAllFailLeaveExactlyTheDefaultSkin) {
    Volume v;
    // Record 1004 exists but names a picture that is missing, so the skin is only found to be
    // unusable when its animation is set.
    VolumeAddSkin(v, Skin(0, 1004));
    VolumeAddSkin(v, Skin(1, 1004, 8));
    for (auto& slot : v.skins) {
        for (VolumeSkin* s : slot) {
            s->SetAnimation(s->baseAnimation, 0, kAnimForward, 1);
        }
    }
    // Both failing skins are removed, and a single default skin takes their place in slot 0. Its
    // sprite pack is non-zero, so its picture has really been loaded.
    EXPECT_EQ(v.ReplaceSkins(0), 1);
    ASSERT_EQ(VolumeSkinCount(v, 0), 1);
    EXPECT_EQ(VolumeSkinCount(v, 1), 0);
    EXPECT_EQ(VolumeGetSkin(v, 0, 0)->baseAnimation, kDefaultSkinAnimation);
    EXPECT_EQ(VolumeGetSkin(v, 0, 0)->animationId, kDefaultSkinAnimation);
    EXPECT_NE(VolumeGetSkin(v, 0, 0)->spritePack, 0u);
}

class VolumeWithoutDefaultTest : public VolumeTest {
protected:
    void SetUp() override {
        // Must come before the base set-up, which decides there whether to add the default record.
        withDefault_ = false;
        VolumeTest::SetUp();
    }
};

TEST_F(VolumeWithoutDefaultTest, WithoutTheDefaultRecordTheVolumeIsLeftWithoutSkins) {
    Volume v;
    VolumeAddSkin(v, Skin(0, 1004));
    v.ReplaceSkins(0);
    EXPECT_EQ(VolumeSkinCount(v, 0), 0);
}

TEST_F(VolumeTest, TheHubWordNamesItsTargetAndTheLookOfItsVariantSkin) {
    Volume* hub = CreateVolume(1, 5, 0);
    // The variant flag matters here: the hub passes its look on to a variant skin in slot 0.
    VolumeAddSkin(*hub, Skin(0, 1000, 0, kSkinVariant));
    auto* variant = dynamic_cast<VariantSkin*>(VolumeFindSkin(*hub, 0, 0));
    ASSERT_NE(variant, nullptr);
    // Target and look are both the word minus 2, so 9 gives 7. Words 0 and 1 name no target: the
    // target is then -1, while the look stays 0.
    for (const auto& [word, target, look] :
         std::vector<std::tuple<int, int, int>>{{0, -1, 0}, {1, -1, 0}, {2, 0, 0}, {9, 7, 7}}) {
        VolumeSetExtraWord(*hub, static_cast<std::uint16_t>(word));
        EXPECT_EQ(VolumeHubTarget(*hub), target) << word;
        EXPECT_EQ(VariantSkinVariant(*variant), look) << word;
    }
    variant->animationId = 12345;
    VolumeReveal(*hub);
    EXPECT_EQ(variant->queuedAnimation, 12015u);
    // Cleared between the calls so that the next check sees a newly queued number or none. The
    // last call, from 12313, must leave it at 0.
    variant->queuedAnimation = 0;
    variant->animationId = 12340;
    VolumeReveal(*hub);
    EXPECT_EQ(variant->queuedAnimation, 12011u);
    variant->queuedAnimation = 0;
    variant->animationId = 12313;
    VolumeReveal(*hub);
    EXPECT_EQ(variant->queuedAnimation, 0u);
    // The look is the word minus 2; the variant skin (whose picture 7003 is missing) gives way to the default.
    variant->animationId = 1000;
    // Here the argument is the look, and the word is set to match: 3 gives 5, while 8 comes out as
    // look 0 and word 2. After the second call the slot holds the default skin, so the variant
    // pointer must not be used any more.
    hub->ReplaceSkins(8);
    EXPECT_EQ(hub->GetExtraWord(), 2);
    hub->ReplaceSkins(3);
    EXPECT_EQ(hub->GetExtraWord(), 5);
    EXPECT_EQ(VolumeGetSkin(*hub, 0, 0)->baseAnimation, kDefaultSkinAnimation);
    DeleteVolumeRef(hub);
}

TEST_F(VolumeTest, ACopyHasItsOwnSkinsAndNoOverlay) {
    Volume* v = CreateVolume(1, 4, 0);
    VolumeAddSkin(*v, Skin(0, 1000));
    // The cast is valid because kSkinPath makes CreateSkin build a path skin.
    PathSkin* path = static_cast<PathSkin*>(Skin(0, 1003, 12, kSkinPath));
    PathSkinAddPoint(*path, {1, 1, 1});
    VolumeAddSkin(*v, path);
    VolumeSetPosition(*v, {2, 2, 2});
    v->overlay = 3;
    v->extraWord = 4;
    Volume* copy = v->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->TypeId(), kTypeVolume111);
    EXPECT_EQ(copy->overlay, 0);
    EXPECT_EQ(copy->GetExtraWord(), 4);
    EXPECT_NE(VolumeGetSkin(*copy, 0, 0), VolumeGetSkin(*v, 0, 0));
    // Moving the copy shifts its cell, its skins and the cells of its path together: {1, 1, 1}
    // becomes {2, 1, 0}. The original path keeps {1, 1, 1}, so the copy has a path of its own.
    copy->MoveBy(1, 0, -1);
    EXPECT_EQ(copy->cell, (CellPoint{3, 2, 1}));
    EXPECT_EQ(VolumeGetSkin(*copy, 0, 1)->cell, copy->cell);
    // The path skin has key 12 and is still found when 255 is passed.
    EXPECT_EQ(*PathSkinGetPoints(*VolumeFindPathSkin(*copy, 255))->At(0), (CellPoint{2, 1, 0}));
    EXPECT_EQ(*PathSkinGetPoints(*path)->At(0), (CellPoint{1, 1, 1}));
    DeleteVolumeRef(v);
    DeleteVolumeRef(copy);
}

TEST_F(VolumeTest, SoundTriggersAndStateRecordsCarryTheVolume) {
    Volume* v = CreateVolume(7, 4, 0);
    VolumeSetPosition(*v, {1, 2, 3});
    v->volumeFlags = 0x12345678;
    v->tintIndex = 2;
    v->translucency = 50;
    v->overlay = 4;
    ChangeRecordList* list = CreateChangeRecordList(1, 4, 4);
    // The record's value holds 16 bits, so 0x10007 is stored as 7.
    v->QueueChange(list, 0x10007, 3);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->Get(0)->objectClass, kChangeOwnerVolume);
    EXPECT_EQ(list->Get(0)->value, 7);
    EXPECT_EQ(list->Get(0)->cell, v->cell);
    DeleteChangeRecordList(list);
    SyncRecord r;
    v->FillNetState(2, &r);
    const std::vector<std::uint8_t> bytes(r.bytes.begin(), r.bytes.begin() + 19);
    // Words are little-endian. After the two leading bytes come the cell, the kind 4, all 32 bits
    // of the flags, the extra word 7, and then tint, translucency and overlay as one byte each.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 3, 1, 0, 2, 0, 3, 0, 4, 0, 0x78, 0x56, 0x34, 0x12, 7, 0, 2, 50, 4}));
    DeleteVolumeRef(v);
}

} // namespace

namespace {

std::vector<std::string> gDrawn;
// The hook passes 0 or 1, so 0xFFFF means that it has not been called.
std::uint16_t gBeforeFlag = 0xFFFF;
const std::uint8_t kMaskBytes[4] = {1, 1, 1, 1};

// Records its slot, key and the masks it was given instead of drawing. It asks GetDrawParams for
// the flags, so the test sees what a real draw would use.
class LoggingSkin : public VolumeSkin {
public:
    void Draw(const Rect16*) override {
        SpriteDrawOptions options;
        const SpriteDrawFlags f = GetDrawParams(&options);
        gDrawn.push_back(std::to_string(slot) + "/" + std::to_string(key) + ((f & kSpriteShadeMask) ? " overlay" : "") +
                         ((f & kSpriteHideMask) ? " player" : ""));
    }
};

LoggingSkin* DrawSkin(int slot, std::uint8_t key, std::uint32_t flags) {
    auto* skin = new LoggingSkin();
    skin->slot = static_cast<std::int8_t>(slot);
    skin->key = key;
    VolumeSkinSetFlags(*skin, flags);
    return skin;
}

TEST(DrawVolumeTest, SkinsDrawInSlotAndKeyOrderWithTheMasksTheyMayTake) {
    // Projection state is shared, and the screen box that the volume is clipped by depends on it.
    ProjectionReset();
    struct Case {
        std::uint8_t overlay;
        bool playerMask;
        std::uint32_t volumeFlags;
        std::vector<std::string> drawn;
        std::uint16_t before;
    };
    // The skin in slot 1, which has kSkinPlain, takes the player mask but not the overlay. Volume
    // flag 0x100 keeps the player mask off all skins, and 0x200 turns the flag given to
    // drawObjectsBefore from 1 into 0.
    const std::vector<Case> cases = {
        {0, false, 0, {"0/0", "0/9", "1/0"}, 1},
        {2, false, 0, {"0/0 overlay", "0/9 overlay", "1/0"}, 1},
        {3, false, 0x200, {"0/0", "0/9", "1/0"}, 0}, // no mask for overlay 3: not drawn
        {0, true, 0, {"0/0 player", "0/9 player", "1/0 player"}, 1},
        {0, true, 0x100, {"0/0", "0/9", "1/0"}, 1},
    };
    for (const Case& c : cases) {
        WorldHooks hooks;
        hooks.drawObjectsBefore = [](const CellPoint&, const Rect16&, std::uint16_t flag) { gBeforeFlag = flag; };
        hooks.overlayMask = [](std::uint8_t overlay, std::uint16_t& w, std::uint16_t& h, const std::uint8_t*& bytes) {
            if (overlay != 2) {
                return false;
            }
            // Two by two matches the four bytes of kMaskBytes; a larger size would read past the
            // array.
            w = h = 2;
            bytes = kMaskBytes;
            return true;
        };
        if (c.playerMask) {
            hooks.playerMask = [](Rect16& r, const std::uint8_t*& bytes) {
                r = MakeRect16(-1000, -1000, 1000, 1000);
                bytes = kMaskBytes;
                return true;
            };
            hooks.localPlayer = [](CellPoint& cell, std::uint16_t& flags) {
                // The volume stands at {1, 2, 0}, with a greater y and a smaller x than the
                // player, so it counts as in front.
                cell = {5, 0, 0};
                flags = 0;
                return true;
            };
        }
        SetWorldHooks(hooks);
        gDrawn.clear();
        gBeforeFlag = 0xFFFF;
        Volume v;
        // Added out of order on purpose, so that the drawing order has to come from slot and key.
        VolumeAddSkin(v, DrawSkin(1, 0, kSkinVisible | kSkinPlain));
        VolumeAddSkin(v, DrawSkin(0, 9, kSkinVisible));
        VolumeAddSkin(v, DrawSkin(0, 4, 0)); // hidden
        VolumeAddSkin(v, DrawSkin(0, 0, kSkinVisible));
        VolumeSetPosition(v, {1, 2, 0});
        v.overlay = c.overlay;
        v.volumeFlags = c.volumeFlags;
        DrawVolume(v, MakeRect16(-1000, -1000, 1000, 1000));
        EXPECT_EQ(gDrawn, c.drawn) << int(c.overlay) << " " << c.playerMask;
        EXPECT_EQ(gBeforeFlag, c.before);
        gDrawn.clear();
        // The rectangle misses the volume's screen box, so no skin is drawn at all.
        DrawVolume(v, MakeRect16(900, 900, 1000, 1000)); // the box is elsewhere
        EXPECT_TRUE(gDrawn.empty());
    }
    // These tests have no fixture to clear the hooks for them.
    ResetWorldHooks();
}

TEST(DrawVolumeTest, ThePlayerMaskCoversVolumesInFrontOfThePlayer) {
    WorldHooks hooks;
    hooks.localPlayer = [](CellPoint& cell, std::uint16_t& flags) {
        cell = {5, 5, 0};
        flags = 0x80;
        return true;
    };
    SetWorldHooks(hooks);
    struct Case {
        CellPoint cell;
        std::uint16_t in;
    };
    // One more in y or one less in x puts a volume in front of the player at {5, 5, 0}. The
    // opposite neighbours and the player's own cell are not covered.
    for (const Case& c :
         std::vector<Case>{{{5, 6, 0}, 1}, {{4, 5, 3}, 1}, {{5, 4, 0}, 0}, {{6, 5, 0}, 0}, {{5, 5, 0}, 0}}) {
        Volume v;
        v.cell = c.cell;
        EXPECT_EQ(VolumeInPlayerMask(v), c.in) << c.cell.x << "," << c.cell.y;
    }
    ResetWorldHooks();
    Volume v;
    EXPECT_EQ(VolumeInPlayerMask(v), 0); // no World, no player
}

} // namespace
