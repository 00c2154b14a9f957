/*
 * Builds widget and screen records in memory with a writer, has the library read them back, and
 * checks the objects made and how many bytes were used. A widget's record holds its object, a run
 * of items, a property list and a run of children, and the runs go through the registered factory,
 * which turns a code into an object. Some tests construct a widget straight from a stream; others
 * pack whole layouts and load them by number, and there the layouts must be added before
 * OpenLayouts. The live spy count shows whether rejected or cut-off records left objects behind.
 */
#include "engine/ui/ui_factory.h"

#include <set>

#include "engine/ui/tests/ui_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiObject;
using fixtures::XuiWriter;

constexpr XuiObject kScreenObject{.id = 900, .sizeMode = 0, .w = 640, .h = 480};

class UiFactoryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        factory_ = new TestFactory;
    }
    // A stream over the bytes of a widget record (no tag), read in the writer's order.
    void Open(const XuiWriter& w) {
        bytes_ = w.Data();
        ByteStreamOpenMemory(stream_, bytes_.data(), std::uint32_t(bytes_.size()));
    }
    std::vector<std::uint8_t> bytes_;
    ByteStream stream_;
};

// The widget's constructor reads the whole record, calling the factory for items and children, so
// one construction covers all four parts. The two trailing bytes of 0x5A5A must stay unread, which
// is why the position is expected at the size less 2. Reading one field too many or too few would
// shift that position.
TEST_F(UiFactoryTest, AWidgetRecordReadsItsObjectItemsPropertiesAndChildren) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        XuiWriter w(big);
        w.Object({.id = 7, .x = -3, .y = 4, .sizeMode = 0, .w = 50, .h = 20, .drawOrder = 12, .flags = 2})
            .Item(kSpyItemCode, {.id = 1, .w = 5, .h = 5}, 0x0404)
            .Item(kSpyItemCode, {.id = 2, .w = 5, .h = 5}, 0x0801)
            .EndRun()
            .Property(181, 33)
            .Property(999, 1) // not a key widgets know: read and passed over
            .Property(182, 44, 3)
            .EndProperties()
            .PlainWidget(kWidgetTypeWidget, {.id = 8, .w = 10, .h = 10})
            .PlainWidget(kSpyWidgetCode, {.id = 9, .w = 10, .h = 10})
            .EndRun()
            .Code(0x5A5A); // what follows the record is left for the caller
        Open(w);
        // No type code comes before this record, because the class is named here instead of being
        // chosen by a factory. The second argument asks for byte swapping.
        Widget widget(stream_, big ? 1 : 0);
        EXPECT_FALSE(ByteStreamFailed(stream_));
        EXPECT_EQ(ByteStreamTell(stream_), std::int32_t(bytes_.size() - 2));
        EXPECT_EQ(widget.GetKind(), kUiKindWidget);
        EXPECT_EQ(widget.GetId(), 7);
        EXPECT_EQ(widget.GetOrigin(), (Point16{-3, 4}));
        EXPECT_EQ(widget.GetOwnSize(), (Point16{50, 20}));
        EXPECT_EQ(widget.GetDrawOrder(), 12);
        EXPECT_EQ(widget.GetAlignment(), 2);
        EXPECT_EQ(widget.GetKeepInside(), kUiKeepFree);
        ASSERT_EQ(widget.ItemCount(), 2);
        EXPECT_EQ(widget.FindItem(1)->GetStateMask(), 0x0404);
        EXPECT_EQ(widget.FindItem(2)->GetStateMask(), 0x0801);
        EXPECT_EQ(widget.GetHoverItemCount(), 1);
        EXPECT_EQ(widget.GetClickSound(), 33);
        EXPECT_EQ(widget.GetHoverSound(), 44);
        EXPECT_EQ(widget.GetHoverVariants(), 3);
        ASSERT_EQ(widget.ChildCount(), 2);
        EXPECT_EQ(widget.FindWidget(8)->GetKind(), kUiKindWidget);
        // The child with the program code must come from the test factory as a spy, while the
        // library's code gives a plain widget in the same run.
        EXPECT_NE(dynamic_cast<SpyWidget*>(widget.FindWidget(9)), nullptr);
        EXPECT_EQ(widget.FindWidget(9)->GetParent(), &widget);
    }
}

// Words and tail are kept apart because a variants byte leaves the list at an odd offset, so the
// zero key that closes it has to be given as two single bytes.
struct PropertyCase {
    const char* name;
    std::vector<std::uint16_t> words; // the property list as stored, little-endian words
    std::vector<std::uint8_t> tail;   // bytes after the words
    std::int32_t consumed;            // bytes the list takes
    std::uint16_t click;
    std::uint8_t clickVariants;
};

class PropertyListTest : public UiFactoryTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PropertyListTest, ReadsExactlyItsBytes) {
    const PropertyCase& c = GetParam();
    XuiWriter w;
    w.Object({.id = 1}).EndRun();
    // The object and the empty item run end here, so the property list starts at this offset.
    const std::int32_t before = std::int32_t(w.Size());
    for (std::uint16_t word : c.words) {
        w.Code(word);
    }
    for (std::uint8_t b : c.tail) {
        w.U8(b);
    }
    w.EndRun(); // no children
    Open(w);
    Widget widget(stream_, 0);
    EXPECT_FALSE(ByteStreamFailed(stream_));
    // The 2 taken off is the end code of the empty child run. For ClickSound the words 181, 5 and
    // 0 take 6 bytes; for ClickVariants two words, one variants byte and a two-byte zero key take
    // 7.
    EXPECT_EQ(ByteStreamTell(stream_) - 2 - before, c.consumed);
    EXPECT_EQ(widget.GetClickSound(), c.click);
    EXPECT_EQ(widget.GetClickVariants(), c.clickVariants);
}

// The row's name becomes part of the test's name, so it has to be unique and made of characters
// the test library accepts.
INSTANTIATE_TEST_SUITE_P(Table, PropertyListTest,
                         ::testing::Values(PropertyCase{"FirstKeyZero", {0}, {}, 2, 0, 0},
                                           PropertyCase{"NegativeKeyEnds", {0xFFFF}, {}, 2, 0, 0},
                                           PropertyCase{"ClickSound", {181, 5, 0}, {}, 6, 5, 0},
                                           PropertyCase{"UnknownKeySkipped", {77, 9, 181, 5, 0}, {}, 10, 5, 0},
                                           // 183: key, value and one byte of variants, five bytes in all.
                                           PropertyCase{"ClickVariants", {183, 6}, {2, 0, 0}, 7, 6, 2},
                                           PropertyCase{"HoverVariants", {182, 6}, {4, 0, 0}, 7, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test factory gives an unknown code back, and the base factory then reads it and returns
// null. That ends the run with the code consumed, so the property list starts right after it. If
// the code were left in the stream, it would be taken for the first property key.
TEST_F(UiFactoryTest, ARunEndedByAnUnknownCodeGoesOnAfterThatCode) {
    XuiWriter w;
    w.Object({.id = 1})
        .Item(kSpyItemCode, {.id = 1})
        .Code(4321) // no factory builds this: the item run ends, the code is used up
        .Property(181, 5)
        .EndProperties()
        .PlainWidget(kWidgetTypeWidget, {.id = 2})
        .Code(4321) // ends the children the same way
        .Code(0x5A5A);
    Open(w);
    Widget widget(stream_, 0);
    EXPECT_EQ(widget.ItemCount(), 1);
    EXPECT_EQ(widget.GetClickSound(), 5);
    EXPECT_EQ(widget.ChildCount(), 1);
    EXPECT_EQ(ByteStreamTell(stream_), std::int32_t(bytes_.size() - 2));
}

// The spy widget in the item run is read whole and then dropped, so the properties after it are
// still read from the right place. In the child run the plain object ends the run, and widget 2
// behind it is not built, hence no children.
TEST_F(UiFactoryTest, AnObjectOfTheWrongKindEndsItsRunAndIsDeleted) {
    XuiWriter w;
    w.Object({.id = 1})
        .Item(kSpyItemCode, {.id = 1})
        .PlainWidget(kSpyWidgetCode, {.id = 5}) // a widget in the item run
        .Property(181, 5)
        .EndProperties()
        .Widget(kBrokenCode, {.id = 6}) // a plain object in the child run
        .PlainWidget(kWidgetTypeWidget, {.id = 2});
    Open(w);
    {
        Widget widget(stream_, 0);
        EXPECT_EQ(widget.ItemCount(), 1);
        EXPECT_EQ(widget.ChildCount(), 0);
        EXPECT_EQ(LiveSpies(), 1) << "only the item is left";
    }
    EXPECT_EQ(LiveSpies(), 0);
}

TEST_F(UiFactoryTest, ABigEndianLayoutBuildsTheSameScreenAsALittleEndianOne) {
    // The screen holds one item, a click sound and widget 10, which in turn holds widget 11.
    auto make = [](bool big) {
        XuiWriter w(big);
        w.Screen(kSpyScreenCode, kScreenObject)
            .Item(kSpyItemCode, {.id = 3, .x = 1, .y = 2, .w = 300, .h = 40, .drawOrder = 11, .flags = 4}, 0x820)
            .EndRun()
            .Property(183, 0x1234, 9)
            .EndProperties()
            .Widget(kWidgetTypeWidget, {.id = 10, .x = -5, .y = 6, .sizeMode = 0, .w = 200, .h = 100, .flags = 1 | 8})
            .EndRun()
            .EndProperties()
            .PlainWidget(kSpyWidgetCode, {.id = 11, .x = 3, .y = 4, .sizeMode = 1})
            .EndRun()
            .EndRun();
        return w;
    };
    AddLayout(900, make(false));
    AddLayout(901, make(true));
    OpenLayouts();
    // Writes the tree as text, a widget before its children, so that two screens can be compared
    // in one step and a difference shows where it lies.
    auto describe = [](UiScreen* s) {
        std::string out;
        std::function<void(Widget*)> walk = [&](Widget* w) {
            Rect16 r;
            w->GetAbsoluteRect(r);
            out += std::to_string(w->GetId()) + ":" + std::to_string(w->GetKind()) + "@" + std::to_string(r.left) +
                   "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                   " sound " + std::to_string(w->GetClickSound()) + "/" + std::to_string(w->GetClickVariants());
            for (int i = 0; i < w->ItemCount(); ++i) {
                UiItem* item = w->GetItem(std::int16_t(i));
                out += " item " + std::to_string(item->GetId()) + " mask " + std::to_string(item->GetStateMask()) +
                       " order " + std::to_string(item->GetDrawOrder()) + " flags " +
                       std::to_string(item->GetAlignment());
            }
            out += ";";
            for (int i = 0; i < w->ChildCount(); ++i) {
                walk(w->GetChild(std::int16_t(i)));
            }
        };
        walk(s);
        return out;
    };
    UiScreen* little = LoadUiLayout(900);
    // The loader is given just a number, so it has to find the byte order for itself.
    UiScreen* big = LoadUiLayout(901);
    ASSERT_NE(little, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(little->GetScreenNumber(), 900u);
    // The screen number comes from the number asked for, not from the record: both records carry
    // id 900, and the text below starts with that id for both.
    EXPECT_EQ(big->GetScreenNumber(), 901u);
    EXPECT_EQ(little->GetKind(), kUiKindScreen);
    // Widget 10 is centred across and set on the bottom edge, then moved by its origin: (640 -
    // 200) / 2 - 5 = 215 and 480 - 100 + 6 = 386. It reaches down to 486, past the screen's 480,
    // without being pulled back. Widget 11 has size mode 1 and takes its parent's 200 by 100,
    // offset by 3 and 4. The sound 0x1234 prints as 4660 and the mask 0x820 as 2080.
    EXPECT_EQ(describe(little),
              "900:32@0,0,640,480 sound 4660/9 item 3 mask 2080 order 11 flags 4;10:20@215,386,415,486 sound 0/0;"
              "11:20@218,390,418,490 sound 0/0;");
    EXPECT_EQ(describe(big), describe(little));
    little->Release();
    big->Release();
}

// The tree is the screen with widgets 1 and 4, widget 2 inside 1, and widget 3 inside 2. Library
// and program codes alternate on the way down, so the factory is asked again at each level, and
// widget 4 shows that reading comes back to the screen's run after the nested ones end.
TEST_F(UiFactoryTest, ALayoutNestingLibraryAndProgramCodesBuildsEachClass) {
    XuiWriter w;
    w.Screen(kSpyScreenCode, kScreenObject).EndRun().EndProperties();
    w.Widget(kWidgetTypeWidget, {.id = 1}).EndRun().EndProperties();
    w.Widget(kSpyWidgetCode, {.id = 2}).Item(kSpyItemCode, {.id = 20}).EndRun().EndProperties();
    w.PlainWidget(kWidgetTypeWidget, {.id = 3});
    w.EndRun(); // children of 2
    w.EndRun(); // children of 1
    w.PlainWidget(kSpyWidgetCode, {.id = 4});
    w.EndRun(); // children of the screen
    AddLayout(900, w);
    OpenLayouts();
    UiScreen* screen = LoadUiLayout(900);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<SpyScreen*>(screen), nullptr);
    Widget* one = screen->FindWidget(1);
    Widget* two = screen->FindWidget(2);
    Widget* three = screen->FindWidget(3);
    ASSERT_TRUE(one && two && three && screen->FindWidget(4));
    EXPECT_EQ(dynamic_cast<SpyWidget*>(one), nullptr);
    EXPECT_NE(dynamic_cast<SpyWidget*>(two), nullptr);
    EXPECT_EQ(two->GetParent(), one);
    EXPECT_EQ(three->GetParent(), two);
    EXPECT_NE(dynamic_cast<SpyItem*>(two->FindItem(20)), nullptr);
    EXPECT_EQ(three->GetScreen(), screen);
    EXPECT_NE(dynamic_cast<SpyWidget*>(screen->FindWidget(4)), nullptr);
    screen->Release();
}

TEST_F(UiFactoryTest, ATruncatedLayoutBuildsWhatItHoldsAndStops) {
    XuiWriter w;
    w.Screen(kSpyScreenCode, kScreenObject).EndRun().EndProperties();
    w.PlainWidget(kSpyWidgetCode, {.id = 1});
    w.Widget(kSpyWidgetCode, {.id = 2})
        .Item(kSpyItemCode, {.id = 20})
        .EndRun()
        .Property(181, 5)
        .EndProperties()
        .EndRun();
    w.PlainWidget(kSpyWidgetCode, {.id = 3});
    w.EndRun();
    const std::vector<std::uint8_t>& whole = w.Data();
    // Cut inside widget 3's record: 1 and 2 are whole, 3 was begun.
    const std::size_t cut = whole.size() - 12;
    AddLayoutBytes(900, std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    // Every shorter cut must load or refuse cleanly.
    for (std::size_t n = 0; n < cut; ++n) {
        // Numbers from 1000 up keep the shorter cuts apart from layout 900.
        AddLayoutBytes(std::uint16_t(1000 + n),
                       std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
    }
    OpenLayouts();
    UiScreen* screen = LoadUiLayout(900);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->FindWidget(1), nullptr);
    ASSERT_NE(screen->FindWidget(2), nullptr);
    EXPECT_EQ(screen->FindWidget(2)->GetClickSound(), 5);
    EXPECT_EQ(screen->FindWidget(2)->ItemCount(), 1);
    screen->Release();
    for (std::size_t n = 0; n < cut; ++n) {
        UiScreen* s = LoadUiLayout(std::int16_t(1000 + n));
        // From 6 bytes on, either a screen or null is accepted. What counts is that the load
        // returns and that the spy count after the loop is zero.
        if (n < 6) {
            EXPECT_EQ(s, nullptr) << n << " bytes hold no screen code";
        }
        if (s != nullptr) {
            s->Release();
        }
    }
    EXPECT_EQ(LiveSpies(), 0);
}

TEST_F(UiFactoryTest, ALayoutNestedDeeperThanTheCapGivesNoScreenAndLeaksNothing) {
    // The screen is the first level, so depth - 1 widgets follow with ids 1 to depth - 1, and
    // depth child runs have to be closed. At the cap the innermost widget therefore has the id
    // kUiLayoutMaxDepth - 1.
    auto nested = [](int depth) {
        XuiWriter w;
        w.Screen(kSpyScreenCode, kScreenObject).EndRun().EndProperties();
        for (int i = 1; i < depth; ++i) {
            w.Widget(kSpyWidgetCode, {.id = std::uint16_t(i)}).EndRun().EndProperties();
        }
        for (int i = 0; i < depth; ++i) {
            w.EndRun();
        }
        return w;
    };
    AddLayout(900, nested(kUiLayoutMaxDepth));
    AddLayout(901, nested(kUiLayoutMaxDepth + 1));
    OpenLayouts();
    UiScreen* deepest = LoadUiLayout(900);
    ASSERT_NE(deepest, nullptr);
    EXPECT_NE(deepest->FindWidget(kUiLayoutMaxDepth - 1), nullptr);
    deepest->Release();
    EXPECT_EQ(LoadUiLayout(901), nullptr);
    EXPECT_EQ(LiveSpies(), 0);
    // The depth count and the flag must be back at rest after a refused load, or the next layout
    // would start with them set.
    EXPECT_EQ(UiLayoutDepth(), 0);
    EXPECT_FALSE(UiLayoutTooDeep());
}

// Three ways to get null: a screen code that neither factory knows, the end code in place of a
// screen code, and a number that was not packed.
TEST_F(UiFactoryTest, MissingLayoutsAndScreenTypesNoFactoryKnowsGiveNull) {
    XuiWriter unknown;
    unknown.Screen(1234, kScreenObject).EndRun().EndProperties().PlainWidget(kSpyWidgetCode, {.id = 1}).EndRun();
    XuiWriter none;
    none.Screen(0xFFFF, kScreenObject);
    AddLayout(900, unknown);
    AddLayout(901, none);
    OpenLayouts();
    EXPECT_EQ(LoadUiLayout(900), nullptr);
    EXPECT_EQ(LoadUiLayout(901), nullptr);
    EXPECT_EQ(LoadUiLayout(902), nullptr);
    EXPECT_EQ(LiveSpies(), 0);
}

TEST_F(UiFactoryTest, TheBaseFactoryBuildsLibraryCodesAndConsumesOthers) {
    UiFactoryBase base; // registered over the test factory while it lives
    EXPECT_EQ(GetUiFactory(), &base);
    XuiWriter w;
    // After the plain widget come three bare codes of two bytes. Two are used up by CreateWidget,
    // leaving 2 bytes, and the last by CreateScreen, leaving none.
    w.PlainWidget(kWidgetTypeWidget, {.id = 4}).Code(kSpyWidgetCode).Code(0xFFFF).Code(7);
    Open(w);
    UiObject* made = base.CreateWidget(stream_, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), kUiKindWidget);
    made->Release();
    EXPECT_EQ(base.CreateWidget(stream_, 0), nullptr);
    EXPECT_EQ(base.CreateWidget(stream_, 0), nullptr);
    EXPECT_EQ(ByteStreamTell(stream_), std::int32_t(bytes_.size() - 2)) << "each code is used up";
    EXPECT_EQ(base.CreateScreen(stream_, 0), nullptr);
    EXPECT_EQ(ByteStreamTell(stream_), std::int32_t(bytes_.size()));
}

} // namespace

namespace {

// Walks the whole tree and gathers the kinds of items and widgets alike; the set drops repeats.
void CollectKinds(const Widget& w, std::set<int>& kinds) {
    kinds.insert(w.GetKind());
    for (int i = 0; i < w.ItemCount(); ++i) {
        kinds.insert(w.GetItem(std::int16_t(i))->GetKind());
    }
    for (int i = 0; i < w.ChildCount(); ++i) {
        CollectKinds(*w.GetChild(std::int16_t(i)), kinds);
    }
}

TEST_F(UiFactoryTest, EveryLibraryClassIsBuiltFromItsRecordInBothByteOrders) {
    layouts_.push_back(fixtures::MakeResource("xui", 1, fixtures::XuiLibrarySample(kSpyScreenCode, false)));
    layouts_.push_back(fixtures::MakeResource("xui", 2, fixtures::XuiLibrarySample(kSpyScreenCode, true)));
    OpenLayouts();
    const std::set<int> expected = {20, 22, 24, 26, 27, 28,  30,  32,  34,  36,  38,
                                    40, 42, 44, 46, 48, 120, 121, 122, 123, 124, 125};
    for (std::int16_t number : {1, 2}) {
        SCOPED_TRACE(number);
        UiScreen* screen = LoadUiLayout(number);
        ASSERT_NE(screen, nullptr);
        std::set<int> kinds;
        CollectKinds(*screen, kinds);
        // The sets must be equal, so an unexpected kind fails the test just as a missing one does.
        EXPECT_EQ(kinds, expected);
        // The last record read whole: the picture after the lists and labels.
        ASSERT_NE(screen->FindWidget(29), nullptr);
        EXPECT_EQ(screen->FindWidget(29)->GetKind(), 48);
        screen->Release();
    }
}

} // namespace
