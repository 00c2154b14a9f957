/*
 * Covers what widgets, items and screens share: placement inside a parent, size modes, visibility,
 * state masks and reference counting. Placement and masks are table tests, where each row is a
 * small worked example of the rule. The other tests build short parent and child trees by hand;
 * children and items are made with new and go with their parent, which may itself live on the
 * stack. The count of live spies is global, so it shows whether anything was left behind.
 */
#include "engine/ui/ui_object.h"

#include "engine/ui/tests/ui_fixture.h"

namespace {

using namespace uitest;

// One placement. In the flags, 1 centres across, 2 aligns right, 4 centres down and 8 aligns to
// the bottom; the origin is then an offset from that place. A keep value of 2 holds the child
// inside its parent, and 1 lets it leave.
struct PlacementCase {
    const char* name;
    Point16 origin;
    Point16 size;
    Point16 parent;
    std::uint16_t flags;
    std::uint32_t keep;
    Point16 placed;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PlacesTheOriginInsideTheParent) {
    const PlacementCase& c = GetParam();
    Widget parent(1, Point16{}, c.parent, 10);
    auto* child = new Widget(2, c.origin, c.size, 10);
    child->SetAlignment(c.flags);
    child->SetKeepInside(c.keep);
    // From here on the parent holds the child, so the test does not release it. Without a parent
    // the child would be placed against the screen.
    parent.AddChild(child);
    Point16 placed;
    child->GetPlacedOrigin(placed);
    EXPECT_EQ(placed, c.placed);
}

// Centring agrees with half the parent less half the size, each rounded down: for 100 and 21 that
// is 50 - 10 = 40, where (100 - 21) / 2 would give 39. Keeping inside comes after alignment: right
// with offset 10 gives 100 - 20 + 10 = 90, pulled back to 80. The far edge has the last word, so a
// child 120 wide in a parent of 100 ends at -20 and not at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PlacementTest,
    ::testing::Values(PlacementCase{"LeftTop", {5, 6}, {21, 11}, {100, 50}, 0, 1, {5, 6}},
                      PlacementCase{"Centred", {0, 0}, {21, 11}, {100, 50}, 1 | 4, 1, {40, 20}},
                      PlacementCase{"CentredFromOrigin", {3, -2}, {21, 11}, {100, 50}, 1 | 4, 1, {43, 18}},
                      PlacementCase{"RightBottom", {-4, -3}, {20, 10}, {100, 50}, 2 | 8, 1, {76, 37}},
                      // Centring wins over right and bottom when both are asked for.
                      PlacementCase{"CentreBeatsFar", {0, 0}, {20, 10}, {100, 50}, 1 | 2 | 4 | 8, 1, {40, 20}},
                      PlacementCase{"OddSizesShiftDown", {0, 0}, {3, 3}, {7, 7}, 1 | 4, 1, {2, 2}},
                      PlacementCase{"FreeMayLeave", {-30, 90}, {20, 10}, {100, 50}, 0, 1, {-30, 90}},
                      PlacementCase{"KeptFromNegative", {-30, -1}, {20, 10}, {100, 50}, 0, 2, {0, 0}},
                      PlacementCase{"KeptFromFar", {95, 45}, {20, 10}, {100, 50}, 0, 2, {80, 40}},
                      PlacementCase{"KeptAfterRight", {10, 0}, {20, 10}, {100, 50}, 2, 2, {80, 0}},
                      PlacementCase{"WiderThanParent", {0, 0}, {120, 10}, {100, 50}, 0, 2, {-20, 0}},
                      PlacementCase{"TallerThanParent", {5, 5}, {20, 60}, {100, 50}, 0, 2, {5, -10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UiObjectPlacement, AbsoluteOriginAddsEveryParentsPlacedOrigin) {
    Widget screen(1, Point16{0, 0}, Point16{640, 480}, 10);
    auto* panel = new Widget(2, Point16{0, 0}, Point16{100, 50}, 10);
    panel->SetAlignment(1 | 4); // at (270, 215)
    auto* button = new Widget(3, Point16{7, 8}, Point16{10, 10}, 10);
    screen.AddChild(panel);
    panel->AddChild(button);
    Rect16 r;
    // The panel is centred at 320 - 50 = 270 and 240 - 25 = 215. Adding the button's (7, 8) gives
    // (277, 223), and its size of 10 x 10 gives the far corner.
    button->GetAbsoluteRect(r);
    EXPECT_EQ(r, (Rect16{277, 223, 287, 233}));
}

TEST(UiObjectPlacement, WithoutAParentTheScreenRectIsTheParent) {
    // The screen size is global, so it is reset first; the result is 640 - 40 = 600 and 480 - 20 =
    // 460.
    ScreenReset(); // 640 x 480
    Widget w(1, Point16{0, 0}, Point16{40, 20}, 10);
    w.SetAlignment(2 | 8);
    Point16 placed;
    w.GetPlacedOrigin(placed);
    EXPECT_EQ(placed, (Point16{600, 460}));
}

TEST(UiObjectSize, ParentSizeModeFollowsTheParent) {
    Widget parent(1, Point16{}, Point16{30, 40}, 10);
    // A widget made from an id alone takes its size from its parent, and has none until it is
    // added to one.
    auto* child = new Widget(2);
    EXPECT_EQ(child->GetSizeMode(), kUiSizeParent);
    EXPECT_EQ(child->GetSize(), (Point16{0, 0})); // no parent yet
    parent.AddChild(child);
    EXPECT_EQ(child->GetSize(), (Point16{30, 40}));
}

TEST(UiObjectSize, ItemsSizeModeTakesTheLargestWidthAndHeightApart) {
    Widget w(1);
    w.SetSizeMode(kUiSizeItems);
    EXPECT_EQ(w.GetSize(), (Point16{0, 0}));
    w.AddItem(new SpyItem(1, Point16{}, Point16{10, 30}), 0);
    w.AddItem(new SpyItem(2, Point16{}, Point16{25, 5}), 0);
    auto* follows = new SpyItem(3, Point16{}, Point16{500, 500});
    follows->SetSizeMode(kUiSizeParent); // would follow the widget itself: left out
    w.AddItem(follows, 0);
    // The width 25 comes from the second item and the height 30 from the first, so no single item
    // has this size. Counting the third would be circular, as its size comes from the widget.
    EXPECT_EQ(w.GetSize(), (Point16{25, 30}));
    w.DeleteItems();
    EXPECT_EQ(LiveSpies(), 0);
}

TEST(UiObjectShow, ShowingAndHidingRedrawTheAreaOnce) {
    // Handle memory must be ready before the list is created, and is shut down after the list is
    // destroyed.
    ASSERT_EQ(MemHandleInit(100, 10), 1);
    DirtyRectList list = DirtyRectCreate(8, Rect16{0, 0, 640, 480});
    DirtyRectSetCurrent(list);
    Widget w(1, Point16{8, 4}, Point16{16, 8}, 10);
    w.Show(1);
    EXPECT_EQ(DirtyRectGetAddSet(nullptr, 0), 0u) << "no change, no redraw";
    // The area has to be marked while the widget still counts as visible; the single rectangle
    // shows that it was.
    w.Show(0);
    EXPECT_EQ(w.IsVisible(), 0);
    EXPECT_EQ(DirtyRectGetAddSet(nullptr, 0), 1u) << "hidden after its area was marked";
    DirtyRectDestroy(&list);
    MemHandleShutdown();
}

TEST(UiObjectShow, IsShownNeedsEveryParentShown) {
    Widget parent(1);
    auto* child = new Widget(2);
    parent.AddChild(child);
    EXPECT_EQ(child->IsShown(), 1);
    // Hiding the parent leaves the child's own flag alone, so the child is shown again as soon as
    // the parent is.
    parent.Show(0);
    EXPECT_EQ(child->IsVisible(), 1);
    EXPECT_EQ(child->IsShown(), 0);
}

// A mask and the state it is tested against. 0x400 asks for hover and 0x800 for none, 0x200 for
// selected and 0x001 for not selected, 0x004 for enabled and 0x002 for disabled. The bits 0x020
// and 0x040 are matched against the visual value.
struct MaskCase {
    std::uint16_t mask;
    std::uint16_t hover;
    std::uint16_t selected;
    std::uint16_t enabled;
    std::uint32_t visual;
    bool shown;
};

class StateMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(StateMaskTest, DrawsOnlyInTheStatesTheMaskNames) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(UiMaskShows(c.mask, c.hover, c.selected, c.enabled, c.visual), c.shown)
        << std::hex << "mask " << c.mask << " hover " << c.hover << " selected " << c.selected << " enabled "
        << c.enabled << " visual " << c.visual;
}

// Masks 0 and 0xFFF show in the states tried here. Bits for the visual value are alternatives, so
// 0x060 accepts 0x20, while 0x180 rejects 0x40. Different kinds of test must all pass: the last
// row has hover, enabled and visual 0x40, and so it draws.
INSTANTIATE_TEST_SUITE_P(Table, StateMaskTest,
                         ::testing::Values(MaskCase{0xFFF, 0, 0, 0, 0, true}, MaskCase{0xFFF, 1, 1, 0, 0x80, true},
                                           MaskCase{0, 1, 1, 0, 0, true}, MaskCase{0x400, 1, 0, 1, 0x20, true},
                                           MaskCase{0x400, 0, 0, 1, 0x20, false}, MaskCase{0x800, 0, 0, 1, 0x20, true},
                                           MaskCase{0x800, 1, 0, 1, 0x20, false}, MaskCase{0x200, 0, 1, 1, 0x20, true},
                                           MaskCase{0x200, 0, 0, 1, 0x20, false}, MaskCase{0x001, 0, 0, 1, 0x20, true},
                                           MaskCase{0x001, 0, 2, 1, 0x20, false}, MaskCase{0x004, 0, 0, 1, 0x20, true},
                                           MaskCase{0x004, 0, 0, 0, 0x20, false}, MaskCase{0x002, 0, 0, 0, 0x20, true},
                                           MaskCase{0x002, 0, 0, 1, 0x20, false}, MaskCase{0x040, 0, 0, 1, 0x40, true},
                                           MaskCase{0x040, 0, 0, 1, 0x20, false}, MaskCase{0x060, 0, 0, 1, 0x20, true},
                                           MaskCase{0x180, 0, 0, 1, 0x40, false},
                                           // Every test must pass: hover is fine, the selection is not.
                                           MaskCase{0x400 | 0x200, 1, 0, 1, 0x20, false},
                                           MaskCase{0x400 | 0x004 | 0x040, 1, 0, 1, 0x40, true}));

TEST(UiBase, TheLastReleaseDeletesTheObjectWithWhatItHolds) {
    // The count is shared with other tests, so it starts again from 0 to make the 3 below exact:
    // screen, widget and item.
    LiveSpies() = 0;
    auto* screen = new SpyScreen;
    auto* child = new SpyWidget(1);
    child->AddItem(new SpyItem(2, Point16{}, Point16{1, 1}), 0);
    screen->AddChild(child);
    EXPECT_EQ(LiveSpies(), 3);
    // A new object starts with one reference. Retain makes two, so the first Release must delete
    // nothing and the second takes the whole tree.
    screen->Retain();
    screen->Release();
    EXPECT_EQ(LiveSpies(), 3) << "one reference is still held";
    screen->Release();
    EXPECT_EQ(LiveSpies(), 0);
}

} // namespace
