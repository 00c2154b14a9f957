/*
 * Checks the preview cells of the editor's palette and the reader that turns an image-info record
 * into a palette skin record. Some cells are built straight from an object, others come from a
 * layout that OpenCellScreen writes in memory and pushes as a screen. The tests follow an object
 * into its cell, where it stops being placed in the level, and check who keeps it when it is set
 * again, replaced or borrowed. Volume cells also carry a chosen slot and an optional mirror, a
 * level volume that receives copies of their skin edits.
 */
#include "editor/palette_cells.h"

#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/volume_skin.h"
#include "tools/fixtures/xui_object_panel.h"

namespace {

using namespace edtest;

constexpr std::uint16_t kCellScreen = 622;
constexpr std::uint16_t kLayoutVolumeCell = 620;
constexpr std::uint16_t kLayoutTileCell = 624;
constexpr std::uint16_t kLayoutPictureCell = 625;
constexpr std::uint16_t kLayoutItemCell = 626;
constexpr std::uint32_t kMarkerPack = 5900;

// Logs the notifications its children send it.
class ParentSpy : public Widget {
public:
    ParentSpy() : Widget(1) {}
    // Each event becomes one line of text, so a test can compare the whole sequence at once: code
    // 1536 sent by widget 600 reads "1536 from 600". An event with no widget is logged with id 0.
    std::uint16_t HandleEvent(const UiEvent& event) override {
        seen.push_back(std::to_string(event.code) + " from " +
                       std::to_string(event.widget != nullptr ? event.widget->GetId() : 0));
        return 1;
    }
    std::vector<std::string> seen;
};

// Only slot 0 gets a skin, the other two bases being 0. The caller hands the volume to a cell that
// owns it or deletes it with DeleteVolumeRef.
Volume* PlainVolume(std::uint32_t base) {
    return NewVolume(1, 0, {base, 0, 0}, {kSkinVisible, 0, 0});
}

// Record id and picture id follow from the group, so group 12 gives 5312 and a skin built from the
// wrong record shows up in its base animation.
PaletteSkinRecord Record(std::uint16_t group, std::uint8_t slot, std::uint8_t key, std::uint32_t flags) {
    PaletteSkinRecord r;
    r.recordId = 5300 + group;
    r.pictureId = r.recordId;
    r.slot = slot;
    r.key = key;
    r.skinFlags = flags;
    r.group = group;
    return r;
}

class PaletteCellsTest : public EditorTest {
protected:
    // Screen 622 holds a volume cell with a slot marker, a Monk cell and a picture cell, as a page's layout
    // holds its previews.
    void OpenCellScreen() {
        fixtures::XuiWriter w;
        w.Screen(kScreenTypeEditor, {.id = kCellScreen, .w = 640, .h = 480}).EndRun().EndProperties();
        fixtures::XuiPaletteCell(w, fixtures::kXuiVolumeCellCode,
                                 {.id = kLayoutVolumeCell, .x = 100, .y = 100, .w = 60, .h = 74}, kMarkerPack);
        fixtures::XuiPaletteCell(w, fixtures::kXuiTileCellCode,
                                 {.id = kLayoutTileCell, .x = 200, .y = 100, .w = 40, .h = 54});
        fixtures::XuiPaletteCell(w, fixtures::kXuiPictureCellCode,
                                 {.id = kLayoutPictureCell, .x = 300, .y = 100, .w = 40, .h = 54});
        fixtures::XuiPaletteCell(w, fixtures::kXuiItemCellCode,
                                 {.id = kLayoutItemCell, .x = 400, .y = 100, .w = 40, .h = 54});
        w.EndRun();
        AddLayout(kCellScreen, w);
        OpenEditorUi();
        screen_ = manager_->PushScreen(kCellScreen);
        ASSERT_NE(screen_, nullptr);
    }
    // Gives null both when the id is absent and when the widget has another class, so a null check
    // also covers the cell type.
    template <class T> T* Find(std::uint16_t id) { return dynamic_cast<T*>(screen_->FindWidget(id)); }

    UiScreen* screen_ = nullptr;
};

TEST_F(PaletteCellsTest, APressOnAVolumeCellChoosesTheSlotUnderItAndTellsTheParent) {
    struct Case {
        std::int16_t x, y; // relative to the cell
        std::int8_t slot;
    };
    // The volume's box runs from x 10 to 50 and y 10 to 64 inside the cell. Rows 10 to 29 pick
    // slot 0; below them x up to 30 picks slot 1 and x from 31 picks slot 2. The points sit on
    // both sides of these edges, so {30, 64} and {31, 30} give different slots although their x
    // values are one pixel apart.
    const Case cases[] = {
        {10, 10, 0}, {50, 29, 0},  {30, 20, 0},               // the upper band, whatever the x
        {10, 30, 1}, {30, 64, 1},                             // lower band, left half
        {31, 30, 2}, {50, 64, 2},                             // lower band, right half
        {9, 20, -1}, {51, 40, -1}, {20, 9, -1}, {20, 65, -1}, // outside the volume's box: all slots
    };
    auto* parent = new ParentSpy;
    auto* cell = new VolumeCell(PlainVolume(5100));
    cell->SetOriginXY(100, 200);
    parent->AddChild(cell);
    for (const Case& c : cases) {
        // Starting from no slot means that a result of -1 was set by the press and not left over
        // from the case before.
        cell->SetSlot(kCellSlotNone);
        parent->seen.clear();
        // Presses carry screen coordinates while the cases are relative, so the cell's origin is
        // added: {31, 30} is sent as 131, 230.
        const UiEvent press(kUiClicked, cell, Point16{std::int16_t(100 + c.x), std::int16_t(200 + c.y)}, 0, 0);
        cell->Click(press);
        EXPECT_EQ(cell->GetSlot(), c.slot) << c.x << "," << c.y;
        EXPECT_EQ(parent->seen, std::vector<std::string>{"1536 from 600"}) << c.x << "," << c.y;
    }
    parent->Release();
}

TEST_F(PaletteCellsTest, ALayoutVolumeCellHasItsOwnEmptyVolumeAndItsMarkerFollowsTheSlot) {
    OpenCellScreen();
    auto* cell = Find<VolumeCell>(kLayoutVolumeCell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetOwnSize(), (Point16{60, 74}));
    EXPECT_EQ(cell->GetSelectAction(), kUiActOnDown);
    Volume* own = cell->GetVolume();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, 1);
    EXPECT_EQ(own->volumeFlags, 1u);
    EXPECT_EQ(own->placed, 0);
    EXPECT_EQ(cell->GetSlot(), 0);
    ImageItem* marker = cell->GetSlotMarker();
    ASSERT_NE(marker, nullptr);

    // Without a volume there is no slot to show, so the marker hides; the next volume brings the
    // choice of all slots. The marker's frame is the slot plus one: all slots, -1, shows frame 0
    // and slot 2 shows frame 3.
    cell->SetVolume(nullptr);
    EXPECT_EQ(cell->GetSlot(), kCellSlotNone);
    EXPECT_EQ(marker->IsVisible(), 0);
    cell->SetVolume(PlainVolume(5100));
    EXPECT_EQ(cell->GetSlot(), kCellSlotAll);
    EXPECT_EQ(marker->IsVisible(), 1);
    EXPECT_EQ(marker->GetFrame(), 0);
    cell->SetSlot(2);
    EXPECT_EQ(marker->GetFrame(), 3);
}

TEST_F(PaletteCellsTest, ACellFromAVolumeTakesItsSizeAndItsVolumeIsNoLongerPlaced) {
    Volume* volume = PlainVolume(5100);
    // Giving the volume a position in the level first makes the zero placed flags below the work
    // of the VolumeCell constructor, for the volume and for its skin alike.
    VolumeSetPosition(*volume, CellPoint{3, 4, 5});
    auto* cell = new VolumeCell(volume);
    EXPECT_EQ(cell->GetOwnSize(), kVolumeCellSize);
    EXPECT_EQ(cell->GetVolume(), volume);
    EXPECT_EQ(volume->placed, 0);
    EXPECT_EQ(VolumeGetSkin(*volume, 0, 0)->placed, 0);
    EXPECT_EQ(cell->GetSlotMarker(), nullptr);
    // Set again, the held volume stays whole.
    cell->SetVolume(volume);
    EXPECT_EQ(cell->GetVolume(), volume);
    EXPECT_EQ(VolumeSkinCount(*volume, 0), 1);
    cell->Release();
}

TEST_F(PaletteCellsTest, SkinEditsReachTheMirrorAsCopiesAndTheCallerKeepsTheSkin) {
    auto* cell = new VolumeCell(PlainVolume(5100));
    Volume* mirror = PlainVolume(5100);
    // The mirror needs its position before the edit, because the skin copied into it takes its
    // cell, 7, 8, 9, from there.
    VolumeSetPosition(*mirror, CellPoint{7, 8, 9});
    cell->SetMirror(mirror);
    VolumeSkin* skin = CreateSkin(1, 5110, kSkinKey8, kSkinVisible);
    ASSERT_NE(skin, nullptr);

    // One copy goes into the cell's volume and another into the mirror, so three separate skins
    // exist afterwards and the test still has to delete its own.
    EXPECT_EQ(cell->AddSkin(*skin), 1);
    VolumeSkin* own = VolumeFindSkin(*cell->GetVolume(), 1, kSkinKey8);
    VolumeSkin* mirrored = VolumeFindSkin(*mirror, 1, kSkinKey8);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_NE(own, skin);
    EXPECT_NE(mirrored, own);
    // The level's copy stands in the level at the mirror's cell; the palette's stays a screen picture.
    EXPECT_EQ(mirrored->placed, 1);
    EXPECT_EQ(mirrored->cell, (CellPoint{7, 8, 9}));
    EXPECT_EQ(own->placed, 0);

    EXPECT_EQ(cell->RemoveSkin(1, kSkinKey8), 1);
    EXPECT_EQ(VolumeFindSkin(*cell->GetVolume(), 1, kSkinKey8), nullptr);
    EXPECT_EQ(VolumeFindSkin(*mirror, 1, kSkinKey8), nullptr);
    // Removal goes by slot and key and has already cleared both volumes, so a second call finds
    // nothing and answers 0.
    EXPECT_EQ(cell->RemoveSkin(1, kSkinKey8), 0);

    // A new volume forgets the mirror; an empty cell takes no skin.
    cell->ReplaceVolume(nullptr, 1);
    EXPECT_EQ(cell->GetMirror(), nullptr);
    EXPECT_EQ(cell->AddSkin(*skin), 0);
    EXPECT_EQ(VolumeFindSkin(*mirror, 1, kSkinKey8), nullptr);

    DeleteSkinRef(skin);
    DeleteVolumeRef(mirror);
    cell->Release();
}

TEST_F(PaletteCellsTest, AVolumeLeavingTheLevelLeavesOnlyTheCellsThatMirrorIt) {
    auto* first = new VolumeCell(PlainVolume(5100));
    auto* second = new VolumeCell(PlainVolume(5100));
    Volume* a = PlainVolume(5100);
    Volume* b = PlainVolume(5100);
    first->SetMirror(a);
    second->SetMirror(b);
    VolumeCellsForgetMirror(a);
    EXPECT_EQ(first->GetMirror(), nullptr);
    EXPECT_EQ(second->GetMirror(), b);
    // Null matches whatever volume a cell mirrors, so the link to b, which the call for a left
    // alone, is cleared as well.
    VolumeCellsForgetMirror(nullptr);
    EXPECT_EQ(second->GetMirror(), nullptr);
    DeleteVolumeRef(a);
    DeleteVolumeRef(b);
    first->Release();
    second->Release();
}

TEST_F(PaletteCellsTest, AVolumeNotOwnedOutlivesTheCell) {
    Volume* level = PlainVolume(5100);
    auto* cell = new VolumeCell(PlainVolume(5100));
    // The second argument tells whether the cell owns the volume. With 0 it is only borrowed, so
    // releasing the cell leaves it whole and the test must delete it.
    cell->ReplaceVolume(level, 0);
    EXPECT_EQ(cell->GetVolume(), level);
    cell->Release();
    // Still whole: its skins can be asked for.
    EXPECT_NE(VolumeGetSkin(*level, 0, 0), nullptr);
    DeleteVolumeRef(level);
}

TEST_F(PaletteCellsTest, MakeVolumeReplacesTheCellsVolumeWithANewPaletteVolume) {
    auto* cell = new VolumeCell(PlainVolume(5120));
    cell->SetSlot(2);
    // A base of 0 makes no skin: {5100, 5110, 0} fills slots 0 and 1 with one skin each and leaves
    // slot 2 empty. Slot 2 still stays chosen, since the choice does not depend on a skin being
    // there.
    cell->MakeVolume(9, 0x10, {5100, 5110, 0}, {kSkinVisible, kSkinVisible, 0});
    Volume* volume = cell->GetVolume();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->kind, 9);
    EXPECT_EQ(volume->volumeFlags, 0x10u);
    EXPECT_EQ(volume->placed, 0);
    EXPECT_EQ(VolumeSkinCount(*volume, 0), 1);
    EXPECT_EQ(VolumeSkinCount(*volume, 1), 1);
    EXPECT_EQ(VolumeSkinCount(*volume, 2), 0);
    // The chosen slot stays with the new volume.
    EXPECT_EQ(cell->GetSlot(), 2);
    cell->Release();
}

TEST_F(PaletteCellsTest, ASkinCellBuildsTheSkinClassOfItsPaletteGroup) {
    struct Case {
        std::uint16_t group;
        std::uint16_t typeId;
    };
    // The group alone picks the class, as slot, key and flags are the same in every case. Groups
    // 11, 12 and 14 give path skins and 9 a variant skin, while 3 and 20 give the plain volume
    // skin.
    const Case cases[] = {{12, kTypePathSkin},   {11, kTypePathSkin},  {14, kTypePathSkin},
                          {9, kTypeVariantSkin}, {3, kTypeVolumeSkin}, {20, kTypeVolumeSkin}};
    for (const Case& c : cases) {
        auto* cell = new SkinCell(Record(c.group, 2, 10, 0x20010));
        VolumeSkin* skin = cell->GetObject();
        ASSERT_NE(skin, nullptr) << c.group;
        EXPECT_EQ(skin->TypeId(), c.typeId) << c.group;
        if (auto* path = dynamic_cast<PathSkin*>(skin); path != nullptr) {
            EXPECT_EQ(path->kind, c.group);
        }
        EXPECT_EQ(skin->slot, 2);
        EXPECT_EQ(skin->key, 10);
        EXPECT_EQ(skin->baseAnimation, 5300u + c.group);
        // The tile flags: the record's skin flags with the visible bit.
        EXPECT_EQ(skin->skinFlags, 0x20011u);
        EXPECT_EQ(skin->placed, 0);
        EXPECT_EQ(cell->GetId(), kSkinCellId);
        EXPECT_EQ(cell->GetOwnSize(), kSkinCellSize);
        cell->Release();
    }
}

TEST_F(PaletteCellsTest, SettingTheHeldObjectAgainKeepsItAndANewOneReplacesIt) {
    Item* item = CreateItem(kItemKindGold, kItemNoArgument);
    auto* cell = new ItemCell(item);
    // Setting the same pointer must not free the item as a replaced one, or the cell would be left
    // holding a deleted object.
    cell->SetObject(item);
    ASSERT_EQ(cell->GetObject(), item);
    // Still whole after being set again.
    EXPECT_EQ(ItemGetKind(*cell->GetObject()), kItemKindGold);
    Item* other = CreateItem(kItemKindBomb, 3);
    cell->SetObject(other);
    EXPECT_EQ(cell->GetObject(), other);
    EXPECT_EQ(other->placed, 0);
    cell->Release();
}

TEST_F(PaletteCellsTest, AHiddenCellDrawsNothingAndLeavesItsObjectWhereItWas) {
    auto* parent = new ParentSpy;
    parent->SetSizeMode(kUiSizeOwn);
    parent->SetSize(Point16{640, 480});
    Item* item = CreateItem(kItemKindGold, kItemNoArgument);
    auto* cell = new ItemCell(item);
    cell->SetOriginXY(120, 80);
    parent->AddChild(cell);
    const Rect16 all{0, 0, 640, 480};
    cell->Show(0);
    // These negative values are marks that drawing at 120, 80 would overwrite. They are written
    // after the cell is hidden, so a change could come only from Draw or Invalidate.
    item->x = -5;
    item->y = -6;
    cell->GetObjectItem()->Draw(all);
    cell->GetObjectItem()->Invalidate();
    EXPECT_EQ(item->x, -5);
    EXPECT_EQ(item->y, -6);
    cell->Show(1);
    cell->GetObjectItem()->Draw(all);
    EXPECT_EQ(item->x, 120);
    EXPECT_EQ(item->y, 80);
    parent->Release();
}

TEST_F(PaletteCellsTest, LayoutCellsStartEmptyAndTakeTheirObjectLater) {
    OpenCellScreen();
    auto* tile = Find<TileCell>(kLayoutTileCell);
    auto* picture = Find<PictureCell>(kLayoutPictureCell);
    auto* item = Find<ItemCell>(kLayoutItemCell);
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetObject(), nullptr);
    EXPECT_EQ(tile->GetObject(), nullptr);
    EXPECT_EQ(tile->GetSelectAction(), kUiActOnDown);
    // A picture cell has its image from the start, with pack 0 and frame 0, whereas the tile and
    // item cells hold null until they are given an object.
    ASSERT_NE(picture->GetImage(), nullptr);
    EXPECT_EQ(picture->GetImage()->GetPackId(), 0u);
    EXPECT_EQ(picture->GetImage()->GetFrame(), 0);

    GameObject* made = CreateCharacter(3);
    auto* monk = dynamic_cast<Character*>(made);
    ASSERT_NE(monk, nullptr);
    tile->SetObject(monk);
    EXPECT_EQ(tile->GetObject(), monk);
    EXPECT_EQ(monk->placed, 0);
    ASSERT_NE(tile->GetObjectItem(), nullptr);
    EXPECT_EQ(tile->GetObjectItem()->GetId(), kTileObjectItemId);
}

TEST_F(PaletteCellsTest, APaletteRecordNeedsFourExtraValues) {
    ImageInfoRecord record;
    record.animationId = 5200;
    record.pictureId = 5201;
    // The array has room for four values but the count says 3, so it is the count that makes the
    // reader refuse the record.
    record.extraCount = 3;
    record.extras = std::make_unique<std::uint16_t[]>(4);
    // The first value packs two bytes, key 0x0C (12) above slot 0x01. The next two are the low and
    // high halves of the skin flags: 0x0001 shifted left by 16 and joined with 0x0020 gives
    // 0x10020. The last is the group.
    record.extras[0] = 0x0C01;
    record.extras[1] = 0x0020;
    record.extras[2] = 0x0001;
    record.extras[3] = 12;
    PaletteSkinRecord out;
    EXPECT_FALSE(ReadPaletteSkinRecord(&record, out));
    EXPECT_FALSE(ReadPaletteSkinRecord(nullptr, out));
    record.extraCount = 4;
    ASSERT_TRUE(ReadPaletteSkinRecord(&record, out));
    EXPECT_EQ(out.recordId, 5200u);
    EXPECT_EQ(out.pictureId, 5201u);
    EXPECT_EQ(out.slot, 1);
    EXPECT_EQ(out.key, 12);
    EXPECT_EQ(out.skinFlags, 0x10020u);
    EXPECT_EQ(out.group, 12);
}

} // namespace
