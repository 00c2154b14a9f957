/*
 * Tests the rules behind the volume page without an editor screen: which skins an erase press
 * takes, how slots cross between signed and unsigned, which filter a sub-page sets, which pages
 * share a kept volume, and which items show a volume's passes. Erasing runs through a callback
 * that notes each request and then really removes the skin, so the order of the requests and the
 * outcome can be checked separately. The tests own the volumes they create, as well as those taken
 * out of the stores, and delete them by hand.
 */
#include "editor/volume_skin_edit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/ui_items.h"
#include "engine/ui/widget.h"
#include "game/world/volume.h"

namespace {

using SlotKey = std::pair<int, int>;

// A volume holding skins of the given slots and keys.
Volume* VolumeWith(const std::vector<SlotKey>& skins) {
    Volume* volume = CreateVolume(0, 1, 0);
    for (const auto& [slot, key] : skins) {
        // Path skins are marked by both key and flag, so the flag is set along with the key.
        const std::uint32_t flags = key == kSkinKeyPath ? kSkinPath : 0;
        VolumeAddSkin(*volume, CreateSkin(static_cast<std::int8_t>(slot), 5000u + std::uint32_t(slot * 100 + key),
                                          static_cast<std::uint8_t>(key), flags));
    }
    return volume;
}

// Gives a set, so the order in which skins were added and their record ids play no part in a
// comparison.
std::set<SlotKey> SkinsOf(const Volume& volume) {
    std::set<SlotKey> out;
    for (int s = 0; s < kVolumeSlots; ++s) {
        for (const VolumeSkin* skin : volume.skins[std::size_t(s)]) {
            out.insert({s, skin->key});
        }
    }
    return out;
}

// The state behind the remover. It doesn't own the volume, and its log also keeps requests for
// skins that weren't there.
struct Removal {
    Volume* volume;
    std::vector<std::string> asked;
};

// The lambda captures nothing and finds its state through the context pointer, so the Removal must
// outlive the remover made from it.
SkinRemover RemoverOf(Removal& removal) {
    return {[](void* context, int slot, std::uint8_t key) {
                auto* r = static_cast<Removal*>(context);
                r->asked.push_back(std::to_string(slot) + ":" + std::to_string(key));
                // The result must go back to the eraser, which asks for a path skin only if
                // nothing was removed before it.
                return VolumeRemoveSkin(*r->volume, slot, key);
            },
            &removal};
}

// Presses twice on the same volume, because one press may leave the path skin behind. For slot 2
// with keys 8 and 12, the first press takes 8 and the second 12, while the key-8 skin of slot 1
// stays throughout.
TEST(VolumePageEraseTest, EachSlotTakesItsSkinsInOrderAndThePathSkinOnlyWhenNothingElseWent) {
    struct Case {
        std::uint8_t slot;
        std::vector<SlotKey> before;
        std::set<SlotKey> afterFirst;
        std::set<SlotKey> afterSecond;
    };
    const std::vector<Case> cases = {
        // Slot 1: the key-8 skin first, the path skin with the next press.
        {1, {{1, 8}, {1, 12}, {0, 0}}, {{1, 12}, {0, 0}}, {{0, 0}}},
        {2, {{2, 8}, {2, 12}, {1, 8}}, {{2, 12}, {1, 8}}, {{1, 8}}},
        // Slot 0: every slot's key-10 skin at once, then slot 0's path skin.
        {0, {{0, 10}, {2, 10}, {0, 12}, {1, 12}}, {{0, 12}, {1, 12}}, {{1, 12}}},
        // All slots: all but the keys that are neither base, 8, 10 nor path.
        {kAllSlots, {{0, 0}, {1, 0}, {2, 0}, {0, 10}, {1, 10}, {1, 8}, {2, 12}, {0, 12}, {1, 5}}, {{1, 5}}, {{1, 5}}},
        // No volume (-2) and slots that do not exist take nothing.
        {SlotToPage(-2), {{1, 8}}, {{1, 8}}, {{1, 8}}},
        {3, {{0, 10}}, {{0, 10}}, {{0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        Removal removal{VolumeWith(c.before), {}};
        VolumePageErase(c.slot, RemoverOf(removal));
        EXPECT_EQ(SkinsOf(*removal.volume), c.afterFirst);
        VolumePageErase(c.slot, RemoverOf(removal));
        EXPECT_EQ(SkinsOf(*removal.volume), c.afterSecond);
        delete removal.volume;
    }
}

TEST(VolumePageEraseTest, AllSlotsAsksInTheFixedOrderAndSlot0TriesEverySlotsKey10First) {
    // An empty volume makes each removal fail, so the log shows the full list of requests and that
    // a failure doesn't end it.
    Removal all{VolumeWith({}), {}};
    VolumePageErase(kAllSlots, RemoverOf(all));
    EXPECT_EQ(all.asked, (std::vector<std::string>{"0:0", "1:0", "2:0", "0:10", "1:10", "2:10", "1:8", "2:8", "1:12",
                                                   "2:12", "0:12"}));
    Removal zero{VolumeWith({{1, 10}, {0, 12}}), {}};
    VolumePageErase(0, RemoverOf(zero));
    // The key-10 skin of slot 1 went, so slot 0's path skin isn't asked for. Slot 2 is still tried
    // after that hit, since the key-10 skins go together.
    EXPECT_EQ(zero.asked, (std::vector<std::string>{"0:10", "1:10", "2:10"}));
    delete all.volume;
    delete zero.volume;
}

TEST(VolumePageSlotTest, TheCellsSignedSlotsCrossToThePagesUnsignedOnesAndBack) {
    // The same eight bits read both ways: -1 is 255, the page's value for all slots, and -2 is
    // 254, its value for no volume.
    const std::pair<std::int8_t, std::uint8_t> table[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 255}, {-2, 254}};
    for (const auto& [cell, page] : table) {
        EXPECT_EQ(SlotToPage(cell), page);
        EXPECT_EQ(SlotToCell(page), cell);
    }
}

TEST(VolumePageFilterTest, TheFlagTestFollowsTheSubPageAndTheOverlayKeyTestsNoFlag) {
    struct Case {
        std::uint16_t withFlag;
        std::uint8_t key;
        std::uint32_t mask;
        std::uint16_t invert;
    };
    const Case cases[] = {
        {0, 0, kSkinFlag4, 1},           // 531: base skins without flag 0x4
        {1, 0, kSkinFlag4, 0},           // 540: base skins with it
        {0, kAnySkinKey, 0, 1},          // 541: overlay skins, no flag test
        {1, kAnySkinKey, kSkinFlag4, 0}, // the flag wins over the key
    };
    for (const Case& c : cases) {
        const SkinFilter filter = VolumePageSkinFilter(c.withFlag, c.key);
        EXPECT_EQ(filter.mask, c.mask) << c.withFlag << " " << int(c.key);
        // A mask of 0 tests no flag, which makes the invert value meaningless, so it is compared
        // only for the other rows.
        if (filter.mask != 0) {
            EXPECT_EQ(filter.invert, c.invert) << c.withFlag << " " << int(c.key);
        }
    }
}

TEST(VolumePageStoresTest, PagesShareTheirStoresAsTheTableSaysAnd540KeepsNone) {
    VolumePageStores stores;
    Volume* base = VolumeWith({{0, 0}});
    Volume* kind4 = VolumeWith({{1, 8}});
    // Parking copies the volume, so the test still owns the base volume and may park it again
    // below.
    stores.Park(kPageBaseSkins, base);
    stores.Park(kPageKind4Volumes, kind4);
    stores.Park(kPageFlaggedSkins, base);
    // Parking null is allowed and leaves the store empty.
    stores.Park(kPageKind5Volumes, nullptr);
    EXPECT_FALSE(stores.Holds(kPageFlaggedSkins));
    EXPECT_FALSE(stores.Holds(kPageKind5Volumes));
    // 541 shares 531's store; what is parked is a copy.
    ASSERT_TRUE(stores.Holds(kPageOverlaySkins));
    Volume* back = stores.Take(kPageOverlaySkins);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, base);
    EXPECT_EQ(SkinsOf(*back), SkinsOf(*base));
    // Both pages look into the same store, so taking the volume out for 541 leaves nothing for
    // 531, and a take from an empty store gives null.
    EXPECT_FALSE(stores.Holds(kPageBaseSkins));
    EXPECT_EQ(stores.Take(kPageBaseSkins), nullptr);
    // A second park replaces the first.
    stores.Park(kPageKind4Volumes, base);
    Volume* second = stores.Take(kPageKind4Volumes);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SkinsOf(*second), SkinsOf(*base));
    // Take hands its volume over to the caller. These two are copies of the base volume, so
    // deleting them beside it frees nothing twice.
    delete back;
    delete second;
    delete base;
    delete kind4;
}

TEST(VolumePassViewTest, ClosedSidesShowTheirItemsAndANonPlainVolumeItsMark) {
    Widget view(544);
    for (std::uint16_t id = 0; id < 8; ++id) {
        if (id == 3) {
            continue; // a missing item is left out
        }
        view.AddItem(new BoxItem(id, Point16{}, Point16{4, 4}, 10, 31, 0, 0), 0xFFF);
        // Item 0 starts hidden and the others shown, so items 0, 4, 6 and 7 must each change for
        // the first check to hold.
        view.FindItem(id)->Show(id == 0 ? 0 : 1);
    }
    Volume* volume = CreateVolume(0, 1, 0);
    volume->passMask = kDirPlusX | kDirUp;
    volume->volumeFlags = kVolumePlainBlock;
    ShowVolumePasses(view, volume);
    std::vector<std::uint16_t> shown;
    for (std::uint16_t id = 0; id < 8; ++id) {
        // The lookup gives null for item 3, which was never added, so it has to be tested before
        // the item is read.
        if (const UiItem* item = view.FindItem(id); item != nullptr && item->IsShown() != 0) {
            shown.push_back(id);
        }
    }
    // Open toward +x and up: seen from -x (item 4) and from below (item 6) the volume lets through.
    EXPECT_EQ(shown, (std::vector<std::uint16_t>{0, 1, 2, 5}));
    // The pass mask stays the same. Clearing the plain flag alone must bring back item 7, which
    // the first call hid.
    volume->volumeFlags = 0;
    ShowVolumePasses(view, volume);
    EXPECT_NE(view.FindItem(7)->IsShown(), 0);
    // Without a volume nothing changes.
    view.FindItem(1)->Show(0);
    // Item 1 was just hidden against what the volume would show, so a refresh without a volume
    // would be noticed.
    ShowVolumePasses(view, nullptr);
    EXPECT_EQ(view.FindItem(1)->IsShown(), 0);
    delete volume;
}

} // namespace
