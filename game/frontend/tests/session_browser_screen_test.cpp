/*
 * Runs the session browser screen against a fake session service and checks its list, its
 * selection and the outcome of hosting and joining. The fake's functions read two shared objects,
 * the listed sessions in Sessions() and the result codes in gAnswers, so a test changes those and
 * then calls the screen. SetUp restores both before each test and builds the list the screen looks
 * for.
 */
#include "game/frontend/session_browser_screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/ui_scrolling.h"
#include "game/frontend/tests/screen_fixture.h"

namespace {

std::vector<SessionName>& Sessions() {
    static std::vector<SessionName> sessions;
    return sessions;
}

// In the answers 1 stands for success and 0 for failure. The last field is no answer but counts
// the calls to join. The failure cases below fill the fields by position, so their order matters.
struct Answers {
    int search = 1;
    int host = 1;
    int join = 1;
    int player = 1;
    int joins = 0;
};
Answers gAnswers;

SessionName Named(std::uint32_t guid, const char* name) {
    SessionName s;
    s.SetGuid(guid, 0, 0, 0);
    s.SetName(name);
    return s;
}

BrowserSession Fake() {
    BrowserSession s;
    s.beginSearch = [] { return gAnswers.search; };
    s.endSearch = [] {};
    s.sessionCount = [] { return int(Sessions().size()); };
    // The pointer leads into the vector and holds only until a test assigns a new list. An index
    // out of range gives null.
    s.session = [](int i) -> const SessionName* {
        return i >= 0 && i < int(Sessions().size()) ? &Sessions()[std::size_t(i)] : nullptr;
    };
    s.host = [](const char*) { return gAnswers.host; };
    s.join = [](const platform::Guid&) {
        // Counted before the answer is given, so a join that fails counts too.
        ++gAnswers.joins;
        return gAnswers.join;
    };
    s.createPlayer = [](bool) { return gAnswers.player; };
    return s;
}

class SessionBrowserTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gAnswers = Answers{};
        Sessions() = {Named(11, "First"), Named(22, "Second"), Named(33, "Third")};
        GetBrowserSession() = Fake();
        NetSetMode(2);
        screen_ = new SessionBrowserScreen();
        auto* list = new ScrollList(kBrowserList);
        auto* flow = new FlowPane(kUiChildContent, Point16{0, 0}, Point16{252, 200});
        list->AddChild(flow);
        list->SetContent(flow);
        screen_->AddChild(list);
        list_ = list;
        // Called once the list and its content are in place, since it looks up the parts already
        // added.
        screen_->FindParts();
    }
    void TearDown() override {
        // The screen is released while the fake service is still installed, and before the base
        // class shuts the memory handles down.
        screen_->Release();
        BrowserSessionReset();
        ScreenTest::TearDown();
    }
    std::string SelectedName() const {
        const SessionListItem* item = screen_->Selected();
        // The cast is needed because Name() is not a const method; nothing is changed through it.
        return item == nullptr ? "" : const_cast<SessionName&>(item->GetSessionName()).Name();
    }
    static std::string Boxes() {
        std::string all;
        for (const auto& box : platform::testing::ShownBoxes()) {
            all += box.text + "\n";
        }
        return all;
    }

    SessionBrowserScreen* screen_ = nullptr;
    ScrollList* list_ = nullptr;
};

TEST_F(SessionBrowserTest, ARefreshKeepsTheSelectedSessionWhileItIsListed) {
    EXPECT_EQ(screen_->GetMode(), kBrowserModeJoin);
    screen_->Refresh();
    ASSERT_EQ(list_->EntryCount(), 3);
    EXPECT_EQ(SelectedName(), "First");
    list_->SelectEntry(2, 0, 0);
    EXPECT_EQ(SelectedName(), "Third");
    // The selected session moves from row 2 to row 0 and stays selected, so the selection follows
    // the session and not the row.
    Sessions() = {Named(33, "Third"), Named(44, "Fourth")};
    screen_->Refresh();
    EXPECT_EQ(list_->EntryCount(), 2);
    EXPECT_EQ(SelectedName(), "Third");
    Sessions() = {Named(44, "Fourth"), Named(55, "Fifth")};
    screen_->Refresh();
    EXPECT_EQ(SelectedName(), "Fourth") << "gone: the first is selected";
}

TEST_F(SessionBrowserTest, OnlyTheSelectedSessionShowsItsFrame) {
    screen_->Refresh();
    ASSERT_EQ(list_->EntryCount(), 3);
    // Joins the names of all framed entries, so two frames at once would give "FirstThird" and
    // fail the comparison.
    auto framed = [this] {
        std::string names;
        for (int i = 0; i < list_->EntryCount(); ++i) {
            auto* item = dynamic_cast<SessionListItem*>(list_->GetEntry(i, 0));
            Widget* frame = item != nullptr ? item->FindWidget(2) : nullptr;
            if (frame != nullptr && frame->IsSelected() != 0) {
                names += const_cast<SessionName&>(item->GetSessionName()).Name();
            }
        }
        return names;
    };
    EXPECT_EQ(framed(), "First");
    list_->SelectEntry(2, 0, 0);
    EXPECT_EQ(framed(), "Third");
}

TEST_F(SessionBrowserTest, FailuresShowTheirBoxes) {
    struct Case {
        bool host;
        Answers answers;
        const char* box;
        std::uint16_t leaves;
        std::uint16_t joined;
    };
    // A failure while hosting also leaves the screen, but a failure while joining stays on it so
    // that another session can be picked. Success shows no box and sets only Joined.
    for (const Case& c : std::vector<Case>{
             {true, {1, 0, 1, 1, 0}, "Failed Creating Session\n", 1, 0},
             {true, {1, 1, 1, 0, 0}, "Failed Creating Host Player\n", 1, 0},
             {true, {1, 1, 1, 1, 0}, "", 0, 1},
             {false, {1, 1, 0, 1, 0}, "Failed Joining Session.\n", 0, 0},
             {false, {1, 1, 1, 0, 0}, "Failed Creating Client Player\n", 0, 0},
             {false, {1, 1, 1, 1, 0}, "", 0, 1},
         }) {
        // Each case gets a new screen, as Leaving and Joined would otherwise carry over. The
        // answers are set after SetUp because it puts the defaults back.
        TearDown();
        SetUp();
        gAnswers = c.answers;
        platform::testing::ClearShownBoxes();
        if (c.host) {
            screen_->Host();
        } else {
            // Fills the list and selects its first entry; without a selection Join would do
            // nothing.
            screen_->Refresh();
            screen_->Join();
        }
        EXPECT_EQ(Boxes(), c.box);
        EXPECT_EQ(screen_->Leaving(), c.leaves) << c.box;
        EXPECT_EQ(screen_->Joined(), c.joined) << c.box;
    }
}

TEST_F(SessionBrowserTest, JoinWithoutASelectionDoesNothing) {
    // There was no Refresh, so the list is still empty although three sessions are on offer.
    screen_->Join();
    EXPECT_EQ(gAnswers.joins, 0);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

} // namespace
