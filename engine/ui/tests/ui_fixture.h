/*
 * Gives UI tests a common start, a way to feed messages, time and layouts, and a leak check at the
 * end. Spies write to one log and keep one live count, both shared by the whole process and reset
 * in SetUp. A test makes its factory, and a manager if it needs one, then adds layouts, opens them
 * and loads screens. TearDown releases these and fails the test if spies or memory handles remain.
 */
#pragma once

// A clean widget world for each test: memory handles, files and the resource manager, a back buffer
// to draw into, a stepped clock with the window timers, and a main window whose procedure hands every
// message to DispatchUiMessage. Spy classes log what reaches them, a test factory builds them from
// program codes beside the library's, and layouts are packed into a resource file the manager reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_manager.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/xui_writer.h"

namespace uitest {

// Program codes of the test factory.
inline constexpr std::uint16_t kSpyItemCode = 250;
inline constexpr std::uint16_t kSpyWidgetCode = 251;
inline constexpr std::uint16_t kSpyScreenCode = 3001;
inline constexpr std::uint16_t kBrokenCode = 252; // builds a plain UiObject, neither item nor widget

// A static inside an inline function gives one log to all test sources linked together, created on
// first use.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
// Raised by the spy constructors and lowered by their destructors, so a value above zero after
// cleanup means a leak.
inline int& LiveSpies() {
    static int live = 0;
    return live;
}

// An item that logs its drawing and ticks, and keeps the clip that was in force on the current
// canvas when it was last drawn, not the rectangle passed to Draw.
class SpyItem : public UiItem {
public:
    SpyItem(std::uint16_t id, Point16 origin, Point16 size) : UiItem(id, origin, size, kUiDefaultDrawOrder) {
        ++LiveSpies();
    }
    SpyItem(ByteStream& stream, std::uint16_t swap) : UiItem(stream, swap) { ++LiveSpies(); }
    ~SpyItem() override { --LiveSpies(); }
    void Draw(const Rect16&) override {
        Rect16 clip;
        CanvasGetClip(&clip, CanvasGetCurrent());
        drawClip = clip;
        Log().push_back("draw item " + std::to_string(GetId()));
    }
    void Tick() override { Log().push_back("tick item " + std::to_string(GetId())); }
    Rect16 drawClip;
};

// Logs every event that reaches its HandleEvent and answers 1.
class SpyWidget : public Widget {
public:
    explicit SpyWidget(std::uint16_t id) : Widget(id) { ++LiveSpies(); }
    SpyWidget(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) { ++LiveSpies(); }
    ~SpyWidget() override { --LiveSpies(); }
    std::uint16_t HandleEvent(const UiEvent& event) override {
        Log().push_back(Describe(event));
        return 1;
    }
    // The sender shows by its id, or as a dash when the event names no widget: code 1536 from
    // widget 2 gives "event 1536 from 2". Tests compare whole lines, so a change of wording breaks
    // their counts.
    static std::string Describe(const UiEvent& e) {
        return "event " + std::to_string(e.code) + " from " +
               (e.widget != nullptr ? std::to_string(e.widget->GetId()) : std::string("-"));
    }
};

// A screen that logs its notifications, its ticks and its closing; a handler may be installed.
class SpyScreen : public UiScreen {
public:
    SpyScreen() { ++LiveSpies(); }
    ~SpyScreen() override {
        --LiveSpies();
        Log().push_back("gone screen " + std::to_string(GetScreenNumber()));
    }
    std::uint16_t HandleEvent(const UiEvent& event) override {
        // The loop pass event is kept out of the log so that it does not swell the counts, but the
        // installed handler still gets it.
        if (event.code != kMsgLoopPassCode) {
            Log().push_back("screen " + std::to_string(GetScreenNumber()) + " " + SpyWidget::Describe(event));
        }
        if (onEvent) {
            onEvent(*this, event);
        }
        return 1;
    }
    // Logs first and then runs the normal timer handling, whereas Idle and Close replace the base
    // behaviour.
    std::uint16_t Timer(const UiEvent& event) override {
        Log().push_back("timer " + std::to_string(event.wParam) + " screen " + std::to_string(GetScreenNumber()));
        return UiScreen::Timer(event);
    }
    void Idle() override { Log().push_back("idle " + std::to_string(GetScreenNumber())); }
    std::uint16_t Close() override {
        Log().push_back("close " + std::to_string(GetScreenNumber()));
        // The handler runs inside Close, after the log line, so what it logs comes later.
        if (onClose) {
            onClose();
        }
        return 1;
    }
    std::function<void(SpyScreen&, const UiEvent&)> onEvent;
    std::function<void()> onClose;
    static constexpr std::uint32_t kMsgLoopPassCode = 10008;
};

// Reads the code first and builds its own classes from the bytes that follow. Any other code is
// given back, so that the base factory reads the same two bytes again; without that it would take
// the start of the record for a code. The end code 0xFFFF is not given back and stays consumed.
class TestFactory : public UiFactoryBase {
public:
    UiObject* CreateWidget(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        // After a failed read the code has no meaning, so it must not reach the switch.
        if (ByteStreamFailed(stream)) {
            return nullptr;
        }
        switch (code) {
        case kSpyItemCode:
            return new SpyItem(stream, swap);
        case kSpyWidgetCode:
            return new SpyWidget(stream, swap);
        case kBrokenCode:
            return new UiObject(stream, swap);
        case 0xFFFF:
            return nullptr;
        default:
            UiGiveBackCode(stream);
            return UiFactoryBase::CreateWidget(stream, swap);
        }
    }
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (code == kSpyScreenCode) {
            return UiMakeScreen<SpyScreen>(stream, swap);
        }
        if (code == 0xFFFF) {
            return nullptr;
        }
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateScreen(stream, swap);
    }
};

// Timer messages alone go on to the UI from here, and the rest get the default handling. Tests put
// other messages in through Send, which skips this procedure.
inline platform::LRESULT UiTestWindowProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM w,
                                          platform::LPARAM l) {
    if (message == platform::WM_TIMER) {
        return DispatchUiMessage(hwnd, message, w, l);
    }
    return platform::DefWindowProc(hwnd, message, w, l);
}

// The x goes in the low word and the y in the high word, as mouse messages carry them: 15, 20
// gives 20 * 65536 + 15 = 1310735.
inline platform::LPARAM MouseAt(int x, int y) {
    return platform::MAKELPARAM(std::uint32_t(x), std::uint32_t(y));
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(0);
        AppShellReset();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        FileInit();
        ResourceFileInit();
        ResourceManagerInit();
        DirtyRectReset();
        CanvasReset();
        ScreenReset();
        // The default depth is set before the back buffer is created, and the buffer then becomes
        // the current canvas for drawing.
        CanvasSetDefaultDepth(16);
        ASSERT_EQ(BackBufferCreate(), 0);
        CanvasSetCurrent(GetBackBuffer());
        platform::WNDCLASS wc;
        wc.lpfnWndProc = UiTestWindowProc;
        wc.lpszClassName = "UiTestWindow";
        platform::RegisterClass(wc);
        window_ = platform::CreateWindowEx(0, "UiTestWindow", "ui", 0, 0, 0, 640, 480);
        ASSERT_NE(window_, 0u);
        SetMainWindow(window_);
        // Cleared after the window is made, so that nothing from the setup itself is counted.
        Log().clear();
        LiveSpies() = 0;
        // The process id and test name keep runs side by side out of each other's files. A
        // parameterised test has a slash in its name, which is why create_directories is needed to
        // make nested folders.
        dir_ =
            std::filesystem::temp_directory_path() / ("gp2_ui_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The manager goes before the factory, and the spies are counted after both. A test that
        // made neither passes through here with null pointers.
        if (manager_ != nullptr) {
            manager_->Release();
            manager_ = nullptr;
        }
        delete factory_;
        factory_ = nullptr;
        EXPECT_EQ(LiveSpies(), 0) << "spy objects left alive";
        ResourceManagerShutdown();
        std::uint32_t handles = 0;
        // Handles are counted after the resource manager and the screen have let go, and before
        // the handle table itself is shut down.
        ScreenReset();
        MemHandleUsage(&handles, nullptr, nullptr);
        EXPECT_EQ(handles, 0u) << "memory handles left";
        MemHandleShutdown();
        FileInit();
        SetMainWindow(0);
        platform::testing::ResetAll();
        AppShellReset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The layouts of the test as resources ('xui', number) of one packed file, opened.
    void AddLayout(std::uint16_t number, const fixtures::XuiWriter& w) {
        layouts_.push_back(fixtures::MakeResource("xui", number, w.Data()));
    }
    void AddLayoutBytes(std::uint16_t number, const std::vector<std::uint8_t>& bytes) {
        layouts_.push_back(fixtures::MakeResource("xui", number, bytes));
    }
    // Packs what has been added so far, so a layout added later is not in the file. The stream is
    // a temporary, closed at the end of its statement, so the bytes are on disk before the file is
    // opened.
    void OpenLayouts() {
        const std::string path = (dir_ / "UI.KVX").string();
        const auto bytes = fixtures::BuildKvx(layouts_);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    }
    // For tests whose SetUp has made no factory: a second one would overwrite factory_ and the
    // first would not be deleted.
    void MakeManager() {
        factory_ = new TestFactory;
        manager_ = new UiManager;
    }
    void Send(std::uint32_t message, platform::WPARAM w = 0, platform::LPARAM l = 0) {
        DispatchUiMessage(window_, message, w, l);
    }
    // Runs the clock forward a millisecond at a time, firing every window timer that comes due.
    void Advance(std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms; ++i) {
            platform::testing::StepClock(1);
            WindowTimerTick();
            // The slot count bounds the firings within one millisecond, so a timer that stays due
            // cannot hold the loop forever.
            for (int n = 0; n < kWindowTimerSlots && WindowTimerFire() != 0; ++n) {
            }
        }
    }
    // Compares whole lines, so "event 1536 from 2" does not match one from 20.
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& s : Log()) {
            n += s == line ? 1 : 0;
        }
        return n;
    }

    platform::HWND window_ = 0;
    TestFactory* factory_ = nullptr;
    UiManager* manager_ = nullptr;
    std::vector<fixtures::PackedResource> layouts_;
    std::filesystem::path dir_;
};

} // namespace uitest
