#include "editor/object_panel.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"
#include "engine/display/blend_table.h"
#include "engine/display/canvas.h"
#include "engine/display/primitives.h"
#include "engine/display/screen.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/level.h"
#include "game/world/volume_map.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/xpk_writer.h"
#include "tools/fixtures/xui_object_panel.h"

namespace {

using namespace edtest;

constexpr std::uint16_t kPageCode = 250;
constexpr std::uint16_t kSkinTable = 600;
constexpr std::uint16_t kEarlierTable = 590; // registered before the skin table
constexpr std::uint32_t kNoPicture = 0;

std::vector<std::string>& PageLog() {
    static std::vector<std::string> log;
    return log;
}
Widget*& CurrentPage() {
    static Widget* page = nullptr;
    return page;
}

// Stands for the control panel's current page: logs what reaches it.
class PageSpy : public Widget {
public:
    explicit PageSpy(std::uint16_t id) : Widget(id) {}
    PageSpy(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {}
    std::uint16_t HandleEvent(const UiEvent& event) override {
        PageLog().push_back(std::to_string(GetId()) + ": " + std::to_string(event.code) + " from " +
                            std::to_string(event.widget != nullptr ? event.widget->GetId() : 0));
        return 7;
    }
};

// One skin record of the table: slot and key in value 0, the skin flags in values 1 and 2, the palette
// group in value 3.
struct Skin {
    std::uint32_t id;
    std::uint8_t slot;
    std::uint8_t key;
    std::uint32_t flags;
    std::uint16_t group;
    bool picture = true;
    bool shortRecord = false; // three extra values only
};

// Each group's role is in the comment: what the modes make of it.
const Skin kSkins[] = {
    {5001, 0, 0, 0x0010, 0},             // mode 5: a base skin without flag 0x4
    {5002, 0, 0, 0x0014, 1},             // mode 5: a base skin with flag 0x4
    {5003, 1, 8, 0x0008, 2},             // mode 5: a key-8 skin
    {5004, 0, 0, 0x8010, 0},             // hidden from mode 5 by flag 0x8000
    {5005, 0, 12, 0x0020, 12},           // mode 5: a path skin
    {5006, 0, 0, 0x0010, 3, false},      // mode 5 would take it, but its picture is missing
    {5007, 0, 0, 0x0010, 0, true, true}, // too short for the palette
    {5010, 0, 0, 0x0010, 4},             // mode 3: kind 4, word 1
    {5011, 0, 0, 0x0010, 24},            // mode 3: kind 4, word 4
    {5012, 0, 0, 0x0010, 20},            // mode 3: a plain volume
    {5013, 0, 0, 0x0010, 5, false},      // mode 3 skips it: no picture
    {5014, 1, 0, 0x0010, 6},             // mode 3 skips it: not slot 0
    {5020, 0, 0, 0x4000, 9},             // mode 4: the hub (kind 5)
    {5021, 0, 0, 0x0010, 10, false},     // mode 4 skips it: no picture
    {5022, 0, 0, 0x0010, 22, false},     // mode 4: kind 9, its picture not asked for
    {5023, 0, 0, 0x0010, 82},            // mode 4: a plain volume
    {5024, 0, 0, 0x0010, 7},             // no mode lists group 7
};

// A pack of one 8 x 6 frame.
std::vector<std::uint8_t> SmallPack() {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = {0x7FFF};
    const std::vector<std::vector<P>> rows(6, std::vector<P>(8, P{P::kOpaque, 0, 0}));
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    return fixtures::WriteXpk(pack);
}

class ObjectPanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PageLog().clear();
        CurrentPage() = nullptr;
        GetObjectPanelHooks().currentPage = [] { return CurrentPage(); };
        RegisterEditorWidget(kPageCode, MakeEditorWidget<PageSpy>);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    }
    void TearDown() override {
        GetObjectPanelHooks() = {};
        // The tables hold their resources until the registry goes.
        DeleteImageInfoRegistry();
        RegisterEditorWidget(kPageCode, nullptr);
        EditorTest::TearDown();
    }

    // The skin table (and before it, when asked, a table of another kind), the skins' pictures, and the
    // editor screen with its object panel.
    void Open(bool otherTableFirst = false) {
        std::vector<fixtures::RdtRecord> records;
        for (const Skin& s : kSkins) {
            std::vector<std::uint16_t> extras = {std::uint16_t(s.slot | s.key << 8), std::uint16_t(s.flags & 0xFFFF),
                                                 std::uint16_t(s.flags >> 16), s.group};
            if (s.shortRecord) {
                extras.pop_back();
            }
            records.push_back({s.id, s.picture ? s.id : kNoPicture, 0, 0, 6, extras});
            if (s.picture) {
                layouts_.push_back(fixtures::MakeResource("XPK", std::uint16_t(s.id), SmallPack()));
            }
        }
        layouts_.push_back(fixtures::MakeResource("Rdt", kSkinTable, fixtures::WriteRdt(6, records)));
        layouts_.push_back(fixtures::MakeResource("Rdt", kEarlierTable, fixtures::WriteRdt(0, {{1, 1, 0, 0, 4, {}}})));
        OpenEditorUi({.controlPanelCode = kPageCode});
        if (otherTableFirst) {
            ASSERT_EQ(ImageInfoRegistryAddFile(kEarlierTable), 1);
        }
        ASSERT_EQ(ImageInfoRegistryAddFile(kSkinTable), 1);
        EditorScreen* screen = PushEditorScreen();
        ASSERT_NE(screen, nullptr);
        CurrentPage() = screen->GetControlPanel();
        panel_ = GetObjectPanel();
        ASSERT_NE(panel_, nullptr);
    }
    void SetTheme(std::uint16_t theme) { VolumeMapSetTheme(*world_->level, theme); }
    std::vector<Widget*> Entries() const {
        std::vector<Widget*> out;
        for (int i = 0; i < panel_->EntryCount(); ++i) {
            out.push_back(panel_->GetEntry(i, 0));
        }
        return out;
    }
    // The base animations of the skin cells, in list order.
    std::vector<std::uint32_t> SkinIds() const {
        std::vector<std::uint32_t> ids;
        for (Widget* entry : Entries()) {
            auto* cell = dynamic_cast<SkinCell*>(entry);
            ids.push_back(cell != nullptr && cell->GetObject() != nullptr ? cell->GetObject()->baseAnimation : 0);
        }
        return ids;
    }
    std::vector<std::string> Volumes() const {
        std::vector<std::string> out;
        for (Widget* entry : Entries()) {
            auto* cell = dynamic_cast<VolumeCell*>(entry);
            const Volume* v = cell != nullptr ? cell->GetVolume() : nullptr;
            if (v == nullptr) {
                out.push_back("none");
                continue;
            }
            const VolumeSkin* skin = VolumeGetSkin(*v, 0, 0);
            out.push_back(std::to_string(v->TypeId()) + "/" + std::to_string(v->kind) + "/" +
                          std::to_string(v->GetExtraWord()) + "/" + std::to_string(skin ? skin->baseAnimation : 0));
        }
        return out;
    }

    ObjectPanel* panel_ = nullptr;
};

TEST_F(ObjectPanelTest, EachDisplayModeListsItsCells) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t theme;
        int cells;
    };
    const Case cases[] = {
        {kPanelMonks, 0, 4},
        {kPanelItems, 0, 24}, // twelve kinds and twelve bombs for the thirteenth
        {kPanelKind4Volumes, 0, 3},
        {kPanelKind5Volumes, 0, 3},
        {kPanelKind5Volumes, kHubTheme, 7}, // five hubs from the one record
        {kPanelBackgrounds, 0, 0},          // no thumbnails in this data
        {kPanelPathPieces, 0, 14},
        {kPanelThemes, 0, 6},
        {kPanelBrushPieces, 0, 39},
        {kPanelBrushPieces, 1, 30},
        {kPanelBrushPieces, 2, 6},
        {kPanelBrushPieces, 3, 0},
        {kPanelBrushPieces, 4, 16},
        {kPanelBrushPieces, 5, 0},
        {kPanelBrushPieces, 6, 13},
        {kPanelBrushPieces, 7, 0},
        {kPanelBrushPieces, 8, 0},
        {kPanelBrushPieces, 9, 0},
        {kPanelBrushPieces, 12, 0},
        {6, 0, 0},
        {11, 0, 0},
    };
    Open();
    for (const Case& c : cases) {
        SetTheme(c.theme);
        panel_->SetDisplayMode(c.mode);
        EXPECT_EQ(panel_->GetDisplayMode(), c.mode);
        EXPECT_EQ(panel_->EntryCount(), c.cells) << "mode " << c.mode << " theme " << c.theme;
    }
}

TEST_F(ObjectPanelTest, VolumeModesBuildTheKindAndWordOfEachGroup) {
    Open();
    panel_->SetDisplayMode(kPanelKind4Volumes);
    EXPECT_EQ(Volumes(), (std::vector<std::string>{"111/4/1/5010", "111/4/4/5011", "110/1/0/5012"}));
    SetTheme(2);
    panel_->SetDisplayMode(kPanelKind5Volumes);
    EXPECT_EQ(Volumes(), (std::vector<std::string>{"112/5/4/5020", "110/9/0/5022", "110/1/0/5023"}));
    SetTheme(kHubTheme);
    panel_->SetDisplayMode(0);
    EXPECT_EQ(Volumes(), (std::vector<std::string>{"112/5/2/5020", "112/5/3/5020", "112/5/4/5020", "112/5/6/5020",
                                                   "112/5/8/5020", "110/9/0/5022", "110/1/0/5023"}));
    for (Widget* entry : Entries()) {
        const Volume* volume = dynamic_cast<VolumeCell*>(entry)->GetVolume();
        EXPECT_EQ(volume->placed, 0);
        // The tile flags carry the visible bit.
        EXPECT_EQ(VolumeGetSkin(*volume, 0, 0)->skinFlags & kSkinVisible, kSkinVisible);
    }
}

TEST_F(ObjectPanelTest, TheSkinFilterChoosesByKeyAndFlag) {
    struct Case {
        std::uint16_t key;
        std::uint32_t mask;
        std::uint16_t invert;
        std::vector<std::uint32_t> skins;
    };
    const Case cases[] = {
        {0, 0, 0, {5001, 5002}}, // key 0, every flag
        {0, 0x4, 1, {5001}},     // without flag 0x4
        {0, 0x4, 0, {5002}},     // with flag 0x4
        {kSkinFilterAnyKey, 0, 0, {5003, 5005}},
        {8, 0, 0, {5003}},
        {12, 0x20, 0, {5005}},
        {12, 0x20, 1, {}},
        {10, 0, 0, {}},
    };
    Open();
    for (const Case& c : cases) {
        panel_->SetSkinFilter(c.key, c.mask, c.invert);
        EXPECT_EQ(panel_->GetDisplayMode(), kPanelSkins);
        EXPECT_EQ(SkinIds(), c.skins) << "key " << c.key << " mask " << c.mask << " invert " << c.invert;
    }
}

TEST_F(ObjectPanelTest, ASkinTableThatIsNotTheFirstListsNothing) {
    Open(true);
    for (const std::uint32_t mode : {kPanelKind4Volumes, kPanelKind5Volumes, kPanelSkins}) {
        panel_->SetDisplayMode(mode);
        EXPECT_EQ(panel_->EntryCount(), 0) << mode;
    }
}

TEST_F(ObjectPanelTest, ARebuildReplacesTheCellsAndTheOldOnesGoWithTheirObjects) {
    Open();
    panel_->SetDisplayMode(kPanelItems);
    Widget* old = panel_->GetEntry(0, 0);
    ASSERT_NE(old, nullptr);
    old->Retain();
    panel_->SetDisplayMode(0);
    EXPECT_EQ(panel_->EntryCount(), 24);
    // The list let the old cell go: the test's reference is the last, and releasing it deletes the cell
    // with its item (the leak check of the sanitizer build sees anything left).
    EXPECT_EQ(old->RefCount(), 1);
    EXPECT_NE(panel_->GetEntry(0, 0), old);
    old->Release();
    std::set<const Item*> items;
    for (Widget* entry : Entries()) {
        items.insert(dynamic_cast<ItemCell*>(entry)->GetObject());
    }
    EXPECT_EQ(items.size(), 24u);
    EXPECT_EQ(items.count(nullptr), 0u);
}

TEST_F(ObjectPanelTest, TheItemAndPathPieceCellsHoldTheirKindsInOrder) {
    Open();
    panel_->SetDisplayMode(kPanelItems);
    std::vector<std::string> items;
    for (Widget* entry : Entries()) {
        const Item* item = dynamic_cast<ItemCell*>(entry)->GetObject();
        std::string text = std::to_string(item->kind);
        if (const auto* bomb = dynamic_cast<const Bomb*>(item); bomb != nullptr) {
            text += "/" + std::to_string(bomb->grade) + "/" + std::to_string(BombPattern(*bomb));
        }
        items.push_back(text);
    }
    const std::vector<std::string> expected = {"1",      "2",      "3",      "8",      "9",      "10",
                                               "11",     "12",     "15/1/1", "15/1/2", "15/1/3", "15/1/4",
                                               "15/1/5", "15/1/6", "15/5/1", "15/5/2", "15/5/3", "15/5/4",
                                               "15/5/5", "15/5/6", "18",     "19",     "17",     "14"};
    EXPECT_EQ(items, expected);

    panel_->SetDisplayMode(kPanelPathPieces);
    std::vector<int> directions;
    for (Widget* entry : Entries()) {
        auto* cell = dynamic_cast<ItemCell*>(entry);
        directions.push_back(dynamic_cast<PathMarkItem*>(cell->GetObject())->directions);
        EXPECT_NE(cell->FindItem(2), nullptr); // the frame drawn while selected
    }
    EXPECT_EQ(directions, (std::vector<int>{1, 2, 4, 8, 16, 32, 9, 6, 48, 10, 12, 3, 5, 0}));
}

TEST_F(ObjectPanelTest, ThemeAndBrushCellsCarryTheIdsThePagesLookFor) {
    Open();
    panel_->SetDisplayMode(kPanelThemes);
    std::vector<int> ids;
    for (Widget* entry : Entries()) {
        ids.push_back(entry->GetId());
        EXPECT_EQ(entry->GetOwnSize(), kThemeCellSize);
        EXPECT_EQ(entry->GetSelectAction(), kUiActOnDown);
    }
    EXPECT_EQ(ids, (std::vector<int>{736, 731, 732, 733, 735, 737}));
    SetTheme(6);
    panel_->SetDisplayMode(kPanelBrushPieces);
    Widget* last = panel_->GetEntry(12, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetId(), 1112);
    auto* image = dynamic_cast<ImageItem*>(last->FindItem(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPackId(), 673u);
    EXPECT_EQ(image->GetFrame(), 12);
}

TEST_F(ObjectPanelTest, APressOnACellGoesToTheCurrentPageOnly) {
    Open();
    panel_->SetDisplayMode(kPanelItems);
    panel_->SelectEntry(2, 0, 0);
    EXPECT_EQ(PageLog(), std::vector<std::string>{"500: 1537 from 606"});
    EXPECT_EQ(panel_->GetEntry(2, 0)->IsSelected(), 1);

    // Without a current page the press goes nowhere.
    PageLog().clear();
    CurrentPage() = nullptr;
    panel_->SelectEntry(3, 0, 0);
    EXPECT_TRUE(PageLog().empty());
}

TEST_F(ObjectPanelTest, OnlyAChosenCellSkipsThePanelsParent) {
    // A panel of its own, no screen, under a parent that logs.
    auto* page = new PageSpy(kPageCode);
    CurrentPage() = page;
    auto* parent = new PageSpy(1);
    auto* panel = new ObjectPanel(fixtures::kXuiObjectPanelId);
    auto* flow = new FlowPane(kUiChildContent, Point16{}, Point16{112, 400});
    panel->AddChild(flow);
    panel->SetContent(flow);
    parent->AddChild(panel);
    EXPECT_EQ(GetObjectPanel(), panel);
    panel->SetDisplayMode(kPanelItems);

    panel->SelectEntry(0, 0, 0);
    Widget* cell = panel->GetEntry(0, 0);
    const UiEvent up(platform::WM_LBUTTONUP, cell, Point16{}, 0, 0);
    cell->Click(up);
    // The selection went to the page (which answered for the panel); the click took the list's way up.
    EXPECT_EQ(PageLog(), (std::vector<std::string>{"250: 1537 from 606", "1: 1536 from 606"}));
    EXPECT_EQ(panel->HandleEvent(UiEvent(cell, kUiSelected)), 7);

    parent->Release();
    EXPECT_EQ(GetObjectPanel(), nullptr);
    page->Release();
}

// A page that passes what it hears on to its parent, as the real pages do.
class PassingPage : public PageSpy {
public:
    using PageSpy::PageSpy;
    std::uint16_t HandleEvent(const UiEvent& event) override {
        PageSpy::HandleEvent(event);
        return Widget::HandleEvent(event);
    }
};

// A layout may put the panel inside the page that asked for its list (or make the panel that page): the
// chosen cell then goes up the parents once instead of round and round between page and panel.
TEST_F(ObjectPanelTest, APageHoldingThePanelHearsAChosenCellOnce) {
    auto* top = new PageSpy(1);
    auto* page = new PassingPage(kPageCode);
    auto* panel = new ObjectPanel(fixtures::kXuiObjectPanelId);
    page->AddChild(panel);
    top->AddChild(page);
    for (Widget* current : {static_cast<Widget*>(page), static_cast<Widget*>(panel)}) {
        SCOPED_TRACE(current->GetId());
        PageLog().clear();
        CurrentPage() = current;
        EXPECT_EQ(panel->HandleEvent(UiEvent(panel, kUiSelected)), 7) << "the top widget answered";
        EXPECT_EQ(PageLog(), (std::vector<std::string>{"250: 1537 from 505", "1: 1537 from 505"}));
    }
    CurrentPage() = nullptr;
    top->Release();
}

TEST_F(ObjectPanelTest, AddVolumeCellTakesTheVolumeOutOfTheLevelView) {
    Open();
    panel_->SetDisplayMode(6);
    Volume* volume = NewVolume(1, 0, {5010, 0, 0}, {kSkinVisible, 0, 0});
    VolumeSetPosition(*volume, CellPoint{2, 3, 4});
    panel_->AddVolumeCell(volume);
    ASSERT_EQ(panel_->EntryCount(), 1);
    auto* cell = dynamic_cast<VolumeCell*>(panel_->GetEntry(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetVolume(), volume);
    EXPECT_EQ(volume->placed, 0);
    EXPECT_EQ(VolumeGetSkin(*volume, 0, 0)->placed, 0);
}

// The colour of a pixel of the back buffer after a full redraw.
std::uint16_t PixelAfterRedraw(UiManager& manager, Point16 at) {
    Rect16 all{0, 0, 640, 480};
    CanvasSetClip(CanvasGetCurrent(), &all);
    FillRectColour(all, 0x01000000);
    manager.InvalidateAll();
    manager.Tick();
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    const Canvas back = GetBackBuffer();
    std::uint16_t colour = 0;
    if (CanvasLockPixels(back, &pixels, &pitch, &depth, &bounds) != 0) {
        const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(pitch) * at.y;
        std::memcpy(&colour, row + 2 * std::ptrdiff_t(at.x), 2);
        CanvasUnlockPixels(back);
    }
    return colour;
}

TEST_F(ObjectPanelTest, TheCellsDrawTheirObjectsWhereTheListPlacesThem) {
    ASSERT_NE(BlendTableCreate(), 0);
    Open();
    const fixtures::XuiObject place = fixtures::XuiObjectPanelPlace();
    panel_->SetDisplayMode(kPanelKind4Volumes);
    Widget* second = panel_->GetEntry(1, 0);
    ASSERT_NE(second, nullptr);
    Point16 origin;
    second->GetAbsoluteOrigin(origin);
    // Two volume cells to a row.
    EXPECT_EQ(origin, (Point16{std::int16_t(place.x + kVolumeCellSize.x), place.y}));
    const Point16 inside{std::int16_t(origin.x + 6), std::int16_t(origin.y + 6)};
    const std::uint16_t drawn = PixelAfterRedraw(*manager_, inside);
    panel_->SetDisplayMode(6);
    const std::uint16_t empty = PixelAfterRedraw(*manager_, inside);
    // The skin's white picture where the volume stands, the panel's own look without it.
    EXPECT_NE(drawn, empty);
    // Every list draws, selected cell and all.
    for (const std::uint32_t mode : {kPanelMonks, kPanelItems, kPanelKind5Volumes, kPanelSkins, kPanelPathPieces,
                                     kPanelThemes, kPanelBrushPieces}) {
        panel_->SetDisplayMode(mode);
        panel_->SelectEntry(0, 0, 0);
        PixelAfterRedraw(*manager_, inside);
    }
    BlendTableDestroy();
}

} // namespace
