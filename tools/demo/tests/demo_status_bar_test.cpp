// The status bar's first font on the demo data: the session browser names the sessions it lists in it
// while no World has opened the bar's own file.
#include "engine/display/bitmap_font.h"
#include "engine/ui/ui_labels.h"
#include "game/frontend/session_browser_screen.h"
#include "game/session/status_bar.h"
#include "game/session/ui_resource_file.h"
#include "tools/demo/tests/demo_game_fixture.h"

#include <vector>

namespace {

class DemoStatusBarTest : public DemoGameTest {
protected:
    void TearDown() override {
        ResourceFileSlotClose(GetWorldSlot(kSlotGog));
        CloseUiResourceFile();
        DemoGameTest::TearDown();
    }
    // The bytes of the font the chain finds first.
    static std::vector<std::uint8_t> FontBytes() {
        MemHandle h = GetResource(ResourceTypeTag("XPK"), kStatusBarFont);
        if (h == 0) {
            return {};
        }
        const auto* bytes = static_cast<const std::uint8_t*>(MemHandleLock(h));
        std::vector<std::uint8_t> copy(bytes, bytes + MemHandleSize(h));
        MemHandleUnlock(h);
        ReleaseResource(&h);
        return copy;
    }
};

TEST_F(DemoStatusBarTest, TheSessionListNamesItsSessionsBeforeAnyWorldAndTheBarDrawsAlike) {
    ASSERT_NE(OpenUiResourceFile(), 0);
    SessionName session;
    session.SetName("Glimmerpit 2");
    auto* item = new SessionListItem(session);
    auto* label = dynamic_cast<TextLabel*>(item->FindWidget(1));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->Text().GetText(), "Glimmerpit 2");
    EXPECT_NE(label->Text().GetFont(), 0u) << "the session's name has no font to draw in";
    item->Release();

    // The bar's font is the same whichever of the two files the chain finds it in.
    const std::vector<std::uint8_t> inUi = FontBytes();
    ASSERT_EQ(OpenResourceSlot(GetWorldSlot(kSlotGog)), 1);
    const std::vector<std::uint8_t> inGog = FontBytes();
    ASSERT_FALSE(inGog.empty());
    EXPECT_EQ(inUi, inGog);
}

} // namespace
