// ui_preview <data dir> <screen> [picture.png]: shows one screen of the data's "UI.KVX" on the
// program shell, with the UI tick running and every window message routed into the widget library.
// Each notification that reaches a screen, each key the focus widget is offered and every change of
// focus, capture and hover is printed, so a message script (GP2_SCRIPT) can drive it headless
// (GP2_HEADLESS=1) and a test can read what happened. The back buffer is written as a PNG at the end
// when a path is given (GP2_PREVIEW_CROP=left,top,right,bottom,step writes only that part, every
// step-th pixel). GP2_PREVIEW_STEP_MS=n runs the program on a stepped clock that moves n ms at every
// idle pass, so a scripted run comes out the same however loaded the machine is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/resource_manager.h"
#include "engine/display/canvas.h"
#include "engine/display/screen.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_manager.h"
#include "game/session/main_loop.h"
#include "platform/display_testing.h"
#include "platform/testing.h"
#include "tools/demo/demo_ui.h"

namespace {

// About 15 ticks a second.
constexpr std::uint16_t kTickMs = 66;

std::int16_t gScreenNumber = 0;
std::string gPicturePath;
// Returned by main when WinMain itself reports 0. Once it is set, Leave no longer writes the
// picture.
int gExitCode = 0;
ResourceFileRef gLayouts = 0;
UiFactoryBase* gFactory = nullptr;
UiManager* gManager = nullptr;
// The last line SayState printed, kept so that an unchanged state is not printed again.
std::string gLastState;
// Clicks by widget id, added up over all screens; the map's order makes the closing report ascend
// by id.
std::map<std::uint16_t, int> gClicks;

std::string Name(const UiScreen* screen, const Widget* w) {
    if (w == nullptr) {
        return "-";
    }
    return w == screen ? "screen" : std::to_string(w->GetId());
}

// Flushed line by line, so that a test reading through a pipe gets the output at once and keeps it
// if the program ends abruptly.
void Say(const std::string& line) {
    std::printf("ui: %s\n", line.c_str());
    std::fflush(stdout);
}

// Does nothing when the widget is missing or its item 0 is not a TextItem, so callers can pass the
// result of FindWidget straight in.
void SetCaption(Widget* w, const char* text) {
    if (auto* item = w != nullptr ? dynamic_cast<TextItem*>(w->FindItem(0)) : nullptr; item != nullptr) {
        item->SetText(text);
    }
}

// The dialog's answer: said, and the dialog popped.
void DialogAnswered(std::uint16_t button, std::uint32_t) {
    Say("dialog answered " + std::to_string(button));
    if (GetUiManager() != nullptr) {
        GetUiManager()->PopScreen();
        Say("popped " + std::to_string(demo::kDemoDialog));
    }
}

// The cast folds three cases into one null: no manager, a failed push and a screen of another
// type. All three print the same "no dialog" line.
void OpenDialog() {
    auto* dialog = GetUiManager() != nullptr
                       ? dynamic_cast<MessageDialogScreen*>(GetUiManager()->PushScreen(demo::kDemoDialog))
                       : nullptr;
    if (dialog == nullptr) {
        Say("no dialog " + std::to_string(demo::kDemoDialog));
        return;
    }
    dialog->SetMessageDialogLine(0, "Close the dialog?");
    dialog->SetMessageDialogLine(1, "y or n answers");
    dialog->SetMessageDialogButtons(demo::kDemoUiPack, demo::kDemoButtonFrame, demo::kDemoUiPack,
                                    demo::kDemoButtonFrame, 0, 0);
    SetCaption(dialog->GetButton(0), nullptr);
    dialog->SetMessageDialogHotkeys('y', 'n', 0);
    dialog->SetMessageDialogCallback(DialogAnswered);
    Say("pushed " + std::to_string(demo::kDemoDialog));
}

// The demo's screens: 900's open widget pushes 901, 901's close widget pops it, 900's repeat widget
// clicks at the press and then repeats while it is held, and 900's push button opens the dialog. The
// code gives the library widgets their captions, makes the list scroll vertically and ties the number
// label to the arrow bar.
class PreviewScreen : public UiScreen {
public:
    // Widgets are looked up by id and tested before use, because this class serves more than one
    // screen and a screen need not hold them all.
    void Opened() override {
        if (Widget* repeat = FindWidget(demo::kDemoRepeat); repeat != nullptr) {
            repeat->SetAutoRepeat(1);
            repeat->SetPressAction(kUiActOnDown);
        }
        SetCaption(FindWidget(demo::kDemoPush), "Dialog");
        SetCaption(FindWidget(demo::kDemoToggle), "Toggle");
        const char* radios[] = {"A", "B", "C"};
        for (std::uint16_t i = 0; i < 3; ++i) {
            // The radio buttons have consecutive ids starting 10 above kDemoRadios, so "A" goes to
            // + 10 and "C" to + 12.
            SetCaption(FindWidget(std::uint16_t(demo::kDemoRadios + 10 + i)), radios[i]);
        }
        for (std::uint16_t i = 0; i < 10; ++i) {
            const std::string name = "Entry " + std::to_string(i + 1);
            // The ids count from 0 and the captions from 1: kDemoFirstEntry + 9 is "Entry 10".
            SetCaption(FindWidget(std::uint16_t(demo::kDemoFirstEntry + i)), name.c_str());
        }
        if (auto* list = dynamic_cast<ScrollList*>(FindWidget(demo::kDemoList)); list != nullptr && list->GetFlow()) {
            list->GetFlow()->SetAxis(kUiAxisY);
            // The entries have to be laid out again after the axis changes.
            list->Relayout();
        }
        if (auto* label = dynamic_cast<TextLabel*>(FindWidget(demo::kDemoLabel)); label != nullptr) {
            label->Text().SetText("Type below:");
        }
        if (auto* number = dynamic_cast<NumberLabel*>(FindWidget(demo::kDemoNumber)); number != nullptr) {
            number->ScrollToValue(0);
        }
        if (Widget* animated = FindWidget(demo::kDemoAnimated); animated != nullptr) {
            if (auto* anim = dynamic_cast<AnimItem*>(animated->FindItem(0)); anim != nullptr) {
                anim->SetPaused(0);
            }
        }
    }
    // Prints the notifications, counts the clicks and acts on those from the demo's own buttons.
    // The answer is 1 on each path, so the caller cannot tell from it whether anything was done.
    std::uint16_t HandleEvent(const UiEvent& event) override {
        // Selects the notifications by range, which relies on the reported codes lying between
        // these two values. A new code outside them would be neither printed nor counted.
        if (event.code < kUiClicked || event.code > kUiFocusLost) {
            return 1;
        }
        // An event without a widget is reported, and its click counted, under id 0.
        const std::uint16_t from = event.widget != nullptr ? event.widget->GetId() : 0;
        Say("screen " + std::to_string(GetScreenNumber()) + " got " + std::to_string(event.code) + " from " +
            std::to_string(from) + (event.code == kUiScrolled ? " at " + std::to_string(event.lParam) : ""));
        // For a scroll, lParam carries the new position; only the arrow bar's moves the number
        // label.
        if (event.code == kUiScrolled && from == demo::kDemoBar) {
            if (auto* number = dynamic_cast<NumberLabel*>(FindWidget(demo::kDemoNumber)); number != nullptr) {
                number->ScrollToValue(static_cast<std::int16_t>(event.lParam));
            }
        }
        if (event.code != kUiClicked) {
            return 1;
        }
        // Counted before the action, so the click that closes a screen is in the report too.
        ++gClicks[from];
        if (from == demo::kDemoOpen && GetUiManager() != nullptr) {
            GetUiManager()->PushScreen(demo::kDemoOverScreen);
            // Said after the push, so lines printed while the new screen opens come before this
            // one. Scripts that compare output depend on that order.
            Say("pushed " + std::to_string(demo::kDemoOverScreen));
        } else if (from == demo::kDemoPush) {
            OpenDialog();
        } else if (from == demo::kDemoClose && GetUiManager() != nullptr) {
            GetUiManager()->PopScreen();
            // From here on only constants are used, none of this screen's members, which matters
            // if the pop destroys the screen.
            Say("popped " + std::to_string(demo::kDemoOverScreen));
        }
        return 1;
    }
    // The base class handles the key first, so the widget named is the one with the focus
    // afterwards. If a key moves the focus from 5 to 6, the line says 6.
    std::uint16_t KeyDown(const UiEvent& event) override {
        const std::uint16_t answer = UiScreen::KeyDown(event);
        Say("key " + std::to_string(event.wParam) + " to " + Name(this, GetFocus()) + " answered " +
            std::to_string(answer));
        return answer;
    }
};

class PreviewFactory : public UiFactoryBase {
public:
    // Reads the type code at the front of the screen's data and builds the two kinds this program
    // adds or needs itself. kScreenTypeNone gives no screen, and other codes go to the base
    // factory.
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (code == demo::kDemoScreenType) {
            return UiMakeScreen<PreviewScreen>(stream, swap);
        }
        if (code == kScreenTypeMessageDialog) {
            return UiMakeScreen<MessageDialogScreen>(stream, swap);
        }
        if (code == kScreenTypeNone) {
            return nullptr;
        }
        // The base class reads the code itself, so it must be put back or that read would start
        // too late in the stream.
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateScreen(stream, swap);
    }
};

// Called after each message passed to the widget library. Focus, capture and hover are joined into
// one line and printed when it differs from the last one; without a top screen the remembered line
// stays as it is.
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

// Copies the chosen part of the back buffer into a packed 16-bit image and writes it as a PNG.
// Both ways to fail set gExitCode, so a test sees a missing picture in the exit status.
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
    // Left, top, right, bottom and step. This default takes the whole picture and also serves as
    // the limit for the setting below.
    int crop[5] = {0, 0, Rect16Width(bounds), Rect16Height(bounds), 1};
    if (const char* setting = std::getenv("GP2_PREVIEW_CROP"); setting != nullptr && *setting != '\0') {
        // Parsed into a separate array so that an incomplete or out-of-range setting leaves the
        // default whole.
        int c[5] = {};
        if (std::sscanf(setting, "%d,%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3], &c[4]) == 5 && c[0] >= 0 && c[1] >= 0 &&
            c[2] <= crop[2] && c[3] <= crop[3] && c[0] < c[2] && c[1] < c[3] && c[4] >= 1) {
            std::copy(c, c + 5, crop);
        } else {
            std::fprintf(stderr, "ui_preview: GP2_PREVIEW_CROP is not left,top,right,bottom,step inside the "
                                 "picture; the whole picture is written\n");
        }
    }
    const int step = crop[4];
    // Rounded up so the last partial step still yields a pixel: 101 pixels at step 2 give 102 / 2
    // = 51, taken from columns 0, 2 and so on to 100.
    const int width = (crop[2] - crop[0] + step - 1) / step;
    const int height = (crop[3] - crop[1] + step - 1) / step;
    std::vector<std::uint16_t> part(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        // The sum is done in ptrdiff_t because the pitch is signed.
        const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(pitch) * (crop[1] + y * step);
        for (int x = 0; x < width; ++x) {
            // Two bytes per pixel, copied with memcpy so the source needs no particular alignment.
            std::memcpy(&part[std::size_t(y) * std::size_t(width) + std::size_t(x)],
                        row + 2 * std::ptrdiff_t(crop[0] + x * step), 2);
        }
    }
    // The masks describe 5-6-5 pixels, and a row is width * 2 bytes because part has no padding. A
    // back buffer of another depth counts as a failed write.
    const bool written =
        depth == 16 && platform::WritePng16(gPicturePath, reinterpret_cast<const std::uint8_t*>(part.data()), width * 2,
                                            std::uint32_t(width), std::uint32_t(height), 0xF800, 0x07E0, 0x001F);
    CanvasUnlockPixels(back);
    if (!written) {
        std::fprintf(stderr, "ui_preview: cannot write %s\n", gPicturePath.c_str());
        gExitCode = 1;
    }
}

// Opens the layouts, then makes the factory and the manager, and shows the first screen. On
// failure it asks the program to quit and leaves what was made in the globals, where Leave finds
// it.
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
    // A result other than 0 means failure. The program goes on without the UI tick, so this does
    // not touch the exit code.
    if (WindowTimerAdd(window, kUiTickTimer, kTickMs) != 0) {
        std::fprintf(stderr, "ui_preview: no window timer for the UI tick\n");
    }
}

// Everything that reads the screens, the entry text and the picture, comes before the teardown.
// Then the timer stops, the manager goes, after it the factory and last the layout file, the
// reverse of the order in Enter.
void Leave(platform::HWND window) {
    if (gManager != nullptr && gManager->GetScreenAt(0) != nullptr) {
        if (auto* entry = dynamic_cast<TextEntry*>(gManager->GetScreenAt(0)->FindWidget(demo::kDemoEntry));
            entry != nullptr) {
            Say(std::string("entry text '") + entry->GetText() + "'");
        }
    }
    // Skipped after a failure, when there may be no screen to show.
    if (!gPicturePath.empty() && gExitCode == 0) {
        WritePicture();
    }
    WindowTimerRemove(window, kUiTickTimer);
    if (gManager != nullptr) {
        if (UiScreen* top = gManager->GetTopScreen(); top != nullptr) {
            Say("top screen " + std::to_string(top->GetScreenNumber()));
        }
        gManager->Release();
        // Cleared so that PreviewModeHandler passes later messages to the default handler alone.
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

// Enter and leave are handled here and go no further. Other messages reach the widget library
// while a manager exists, then SayState, and in either case DefaultModeHandler, whose result is
// returned.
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

// Returns 2 for bad arguments or an unusable data directory, otherwise WinMain's status, or
// gExitCode when that is 0.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: ui_preview <data dir> <screen> [picture.png]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, so such an argument asks for screen 0.
    gScreenNumber = static_cast<std::int16_t>(std::atoi(argv[2]));
    if (argc == 4) {
        // Made absolute before the chdir below, which would otherwise move a relative path into
        // the data directory.
        gPicturePath = std::filesystem::absolute(argv[3]).string();
    }
    // The user data directory is the current directory at start.
    if (::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "ui_preview: cannot enter %s\n", argv[1]);
        return 2;
    }
    InstallMainLoop();
    if (const char* step = std::getenv("GP2_PREVIEW_STEP_MS"); step != nullptr && std::atoi(step) > 0) {
        // Static, so the lambda can use it without a capture and after this block has ended.
        static std::uint32_t stepMs = std::uint32_t(std::atoi(step));
        // The clock starts at 1000 ms and from then on moves when the idle hook steps it. Both are
        // in place before WinMain starts the loop.
        platform::testing::SetSteppedClock(1000);
        GetSessionHooks().idleYield = [] { platform::testing::StepClock(stepMs); };
    }
    SetProgramModeHandler(PreviewModeHandler);
    AnnounceHeadlessRun();
    const int status = WinMain(0, 0, "", 1);
    return status != 0 ? status : gExitCode;
}
