// ui_preview <data dir> <screen> [picture.png]: shows one screen of the data's "UI.KVX" on the
// program shell, with the UI tick running and every window message routed into the widget library.
// Each notification that reaches a screen, each key the focus widget is offered and every change of
// focus, capture and hover is printed, so a message script (GP2_SCRIPT) can drive it headless
// (GP2_HEADLESS=1) and a test can read what happened. The back buffer is written as a PNG at the end
// when a path is given.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "engine/core/resource_manager.h"
#include "engine/display/canvas.h"
#include "engine/display/screen.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_manager.h"
#include "game/session/main_loop.h"
#include "platform/display_testing.h"
#include "tools/demo/demo_ui.h"

namespace {

constexpr std::uint16_t kTickMs = 66;

std::int16_t gScreenNumber = 0;
std::string gPicturePath;
int gExitCode = 0;
ResourceFileRef gLayouts = 0;
UiFactoryBase* gFactory = nullptr;
UiManager* gManager = nullptr;
std::string gLastState;
std::map<std::uint16_t, int> gClicks;

std::string Name(const UiScreen* screen, const Widget* w) {
    if (w == nullptr) {
        return "-";
    }
    return w == screen ? "screen" : std::to_string(w->GetId());
}

void Say(const std::string& line) {
    std::printf("ui: %s\n", line.c_str());
    std::fflush(stdout);
}

// The demo's screens: 900's open widget pushes 901, 901's close widget pops it, and 900's repeat
// widget clicks at the press and then repeats while it is held.
class PreviewScreen : public UiScreen {
public:
    void Opened() override {
        if (Widget* repeat = FindWidget(demo::kDemoRepeat); repeat != nullptr) {
            repeat->SetAutoRepeat(1);
            repeat->SetPressAction(kUiActOnDown);
        }
    }
    std::uint16_t HandleEvent(const UiEvent& event) override {
        if (event.code < kUiClicked || event.code > kUiFocusLost) {
            return 1;
        }
        const std::uint16_t from = event.widget != nullptr ? event.widget->GetId() : 0;
        Say("screen " + std::to_string(GetScreenNumber()) + " got " + std::to_string(event.code) + " from " +
            std::to_string(from));
        if (event.code != kUiClicked) {
            return 1;
        }
        ++gClicks[from];
        if (from == demo::kDemoOpen && GetUiManager() != nullptr) {
            GetUiManager()->PushScreen(demo::kDemoOverScreen);
            Say("pushed " + std::to_string(demo::kDemoOverScreen));
        } else if (from == demo::kDemoClose && GetUiManager() != nullptr) {
            GetUiManager()->PopScreen();
            Say("popped " + std::to_string(demo::kDemoOverScreen));
        }
        return 1;
    }
    std::uint16_t KeyDown(const UiEvent& event) override {
        const std::uint16_t answer = UiScreen::KeyDown(event);
        Say("key " + std::to_string(event.wParam) + " to " + Name(this, GetFocus()) + " answered " +
            std::to_string(answer));
        return answer;
    }
};

class PreviewFactory : public UiFactoryBase {
public:
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (code == demo::kDemoScreenType) {
            return UiMakeScreen<PreviewScreen>(stream, swap);
        }
        if (code == kScreenTypeNone) {
            return nullptr;
        }
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateScreen(stream, swap);
    }
};

void SayState() {
    UiScreen* top = gManager != nullptr ? gManager->GetTopScreen() : nullptr;
    if (top == nullptr) {
        return;
    }
    const std::string state = "focus " + Name(top, top->GetFocus()) + " capture " + Name(top, top->GetCapture()) +
                              " hover " + Name(top, top->GetHover());
    if (state != gLastState) {
        gLastState = state;
        Say(state);
    }
}

void WritePicture() {
    const Canvas back = GetBackBuffer();
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    if (back == 0 || CanvasLockPixels(back, &pixels, &pitch, &depth, &bounds) == 0) {
        std::fprintf(stderr, "ui_preview: no back buffer to write\n");
        gExitCode = 1;
        return;
    }
    const bool written =
        depth == 16 && platform::WritePng16(gPicturePath, static_cast<const std::uint8_t*>(pixels), pitch,
                                            std::uint32_t(Rect16Width(bounds)), std::uint32_t(Rect16Height(bounds)),
                                            0xF800, 0x07E0, 0x001F);
    CanvasUnlockPixels(back);
    if (!written) {
        std::fprintf(stderr, "ui_preview: cannot write %s\n", gPicturePath.c_str());
        gExitCode = 1;
    }
}

void Enter(platform::HWND window) {
    gLayouts = OpenResourceFileOnPath("UI.KVX", 0);
    gFactory = new PreviewFactory;
    gManager = new UiManager;
    if (gLayouts == 0 || gManager->PushScreen(gScreenNumber) == nullptr) {
        std::fprintf(stderr, "ui_preview: no screen %d in UI.KVX\n", gScreenNumber);
        gExitCode = 1;
        platform::PostQuitMessage(0);
        return;
    }
    Say("showing " + std::to_string(gScreenNumber));
    if (WindowTimerAdd(window, kUiTickTimer, kTickMs) != 0) {
        std::fprintf(stderr, "ui_preview: no window timer for the UI tick\n");
    }
}

void Leave(platform::HWND window) {
    if (!gPicturePath.empty() && gExitCode == 0) {
        WritePicture();
    }
    WindowTimerRemove(window, kUiTickTimer);
    if (gManager != nullptr) {
        if (UiScreen* top = gManager->GetTopScreen(); top != nullptr) {
            Say("top screen " + std::to_string(top->GetScreenNumber()));
        }
        gManager->Release();
        gManager = nullptr;
    }
    delete gFactory;
    gFactory = nullptr;
    if (gLayouts != 0) {
        CloseResourceFileRef(gLayouts);
        gLayouts = 0;
    }
    for (const auto& [id, clicks] : gClicks) {
        Say("clicks from " + std::to_string(id) + " = " + std::to_string(clicks));
    }
}

platform::LRESULT PreviewModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                     platform::LPARAM lParam) {
    switch (message) {
    case kMsgHandlerEnter:
        Enter(window);
        return 0;
    case kMsgHandlerLeave:
        Leave(window);
        return 0;
    default:
        break;
    }
    if (gManager != nullptr) {
        DispatchUiMessage(window, message, wParam, lParam);
        SayState();
    }
    return DefaultModeHandler(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: ui_preview <data dir> <screen> [picture.png]\n");
        return 2;
    }
    gScreenNumber = static_cast<std::int16_t>(std::atoi(argv[2]));
    if (argc == 4) {
        gPicturePath = std::filesystem::absolute(argv[3]).string();
    }
    // The user data directory is the current directory at start.
    if (::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "ui_preview: cannot enter %s\n", argv[1]);
        return 2;
    }
    InstallMainLoop();
    SetProgramModeHandler(PreviewModeHandler);
    AnnounceHeadlessRun();
    const int status = WinMain(0, 0, "", 1);
    return status != 0 ? status : gExitCode;
}
