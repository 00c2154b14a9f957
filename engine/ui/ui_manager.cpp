/*
 * Runs a small stack of screens: window messages go to the top one, while ticks, broadcasts and
 * painting go through the whole stack. The constructor publishes the manager in a file-level
 * pointer, because the dispatcher and the draw procedure are plain functions that receive no
 * manager. Screens record what needs repainting in whichever dirty list is current, so the manager
 * makes its own list current around idle work, closing and event handling. Tick then flushes that
 * list, which comes back through UiRedrawRects to DrawRect.
 */
#include "engine/ui/ui_manager.h"

#include "engine/display/canvas.h"
#include "engine/display/screen.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_factory.h"

namespace {

UiManager* gManager = nullptr;
// The init hook is called in the manager's constructor, so hooks set after that miss it; the other
// two are looked up when they are needed.
UiMovieHooks gMovie;

// Makes a dirty list current for a scope and gives the previous one back.
class CurrentDirtyList {
public:
    explicit CurrentDirtyList(DirtyRectList list) : previous_(DirtyRectSetCurrent(list)) {}
    ~CurrentDirtyList() { DirtyRectSetCurrent(previous_); }
    CurrentDirtyList(const CurrentDirtyList&) = delete;
    CurrentDirtyList& operator=(const CurrentDirtyList&) = delete;

private:
    DirtyRectList previous_;
};

} // namespace

void SetUiMovieHooks(const UiMovieHooks& hooks) {
    gMovie = hooks;
}

UiManager* GetUiManager() {
    return gManager;
}

UiManager::UiManager() {
    gManager = this;
    Rect16 bounds;
    GetScreenRect(&bounds);
    dirtyList_ = DirtyRectCreate(kUiDirtyRects, bounds);
    if (dirtyList_ != 0) {
        // The three setters below name no list and act on the current one, so the new list has to
        // be current first.
        CurrentDirtyList current(dirtyList_);
        DirtyRectSetBuffer(GetBackBuffer());
        DirtyRectSetScreen(Canvas(GetWindowCanvas()));
        DirtyRectSetDrawProc(UiRedrawRects);
    }
    if (gMovie.init != nullptr) {
        gMovie.init();
    }
}

UiManager::~UiManager() {
    // A manager built later has taken the pointer over and must stay current when this one goes.
    if (gManager == this) {
        gManager = nullptr;
    }
    DirtyRectDestroy(&dirtyList_);
    // A closing screen's invalidation has no list to land in now: none is current for it.
    CurrentDirtyList none(0);
    for (int i = count_ - 1; i >= 0; --i) {
        UiScreen* screen = stack_[i];
        // The slot is emptied before the release, so a destructor that asks for the top screen
        // finds null and not a dying object.
        stack_[i] = nullptr;
        if (screen != nullptr) {
            screen->Release();
        }
    }
    count_ = 0;
    if (gMovie.shutdown != nullptr) {
        gMovie.shutdown();
    }
}

UiScreen* UiManager::PushScreen(std::int16_t screenNumber) {
    UiScreen* screen = nullptr;
    if (screenNumber > 0) {
        screen = LoadUiLayout(screenNumber);
        if (screen != nullptr && count_ >= kUiScreenSlots) {
            // A fifth screen has no slot: it is refused rather than written past the stack.
            screen->Release();
            screen = nullptr;
        }
        if (screen != nullptr) {
            // Both calls run before the screen is stacked: during them GetTopScreen still answers
            // the screen below.
            screen->Opened();
            screen->Activate();
            // The reference from LoadUiLayout becomes the stack's, to be released by PopScreen or
            // the destructor; the caller gets a pointer without a reference of its own.
            stack_[count_++] = static_cast<UiScreen*>(screen->Self());
        }
    }
    InvalidateAll();
    return screen;
}

void UiManager::PopScreen() {
    if (count_ == 0) {
        return;
    }
    UiScreen* screen = stack_[count_ - 1];
    if (screen != nullptr) {
        // What the closing screen invalidates belongs to this list, whoever's list is current.
        CurrentDirtyList current(dirtyList_);
        // Close runs while the screen is still stacked and held; the slot is cleared before the
        // reference goes.
        screen->Close();
        stack_[count_ - 1] = nullptr;
        screen->Release();
    }
    stack_[count_ - 1] = nullptr;
    --count_;
}

UiScreen* UiManager::ReplaceScreen(std::int16_t screenNumber) {
    PopScreen();
    return PushScreen(screenNumber);
}

UiScreen* UiManager::GetTopScreen() const {
    return count_ > 0 ? stack_[count_ - 1] : nullptr;
}

UiScreen* UiManager::GetScreenAt(int index) const {
    return index >= 0 && index < count_ ? stack_[index] : nullptr;
}

void UiManager::Tick() {
    CurrentDirtyList current(dirtyList_);
    for (int i = 0; i < count_; ++i) {
        if (stack_[i] != nullptr) {
            stack_[i]->Idle();
        }
    }
    DirtyRectFlush();
    if (gMovie.redraw != nullptr) {
        gMovie.redraw();
    }
}

void UiManager::InvalidateAll() {
    CurrentDirtyList current(dirtyList_);
    for (int i = 0; i < count_; ++i) {
        if (stack_[i] != nullptr) {
            stack_[i]->Invalidate();
        }
    }
}

// Goes from bottom to top, so that upper screens paint over lower ones.
void UiManager::DrawRect(const Rect16& rect) {
    for (int i = 0; i < count_; ++i) {
        if (stack_[i] != nullptr) {
            stack_[i]->Draw(rect);
        }
    }
}

void UiRedrawRects(std::uint16_t count, const Rect16* rects) {
    UiManager* manager = GetUiManager();
    if (manager == nullptr || rects == nullptr) {
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // The clip is set anew for each rectangle, before the screens draw into it.
        CanvasSetClip(CanvasGetCurrent(), &rects[i]);
        manager->DrawRect(rects[i]);
    }
}

platform::LRESULT DispatchUiMessage(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) {
    UiManager* manager = GetUiManager();
    if (manager == nullptr) {
        return 1;
    }
    // A handler may drop the last other reference to the manager; this one keeps it alive until
    // the end of the call.
    manager->Retain();
    UiScreen* top = manager->GetTopScreen();
    if (top == nullptr) {
        manager->Release();
        return 1;
    }
    const Point16 point = MessageMousePos(window, message, wParam, lParam);
    {
        // This block ends before the manager is released, so the previous list is current again
        // before the manager's own list can be destroyed.
        CurrentDirtyList current(manager->GetDirtyList());
        // A handler may pop the very screen it runs in, hence a reference for the length of the
        // call.
        top->Retain();
        const UiEvent event(message, nullptr, point, wParam, lParam);
        switch (message) {
        case platform::WM_KEYDOWN:
            top->KeyDown(event);
            break;
        case platform::WM_KEYUP:
            top->KeyUp(event);
            break;
        case platform::WM_CHAR:
            top->Char(event);
            break;
        case platform::WM_TIMER:
            if (wParam >= kUiFirstTimer) {
                top->Timer(event);
                if (wParam == kUiTickTimer) {
                    // The tick follows the screen's own timer handler, so what that handler
                    // invalidated is flushed within the same message.
                    manager->Tick();
                }
            }
            break;
        case platform::WM_MOUSEMOVE:
            top->MouseMove(event);
            break;
        case platform::WM_LBUTTONDOWN:
            top->LButtonDown(event);
            break;
        case platform::WM_LBUTTONUP:
            top->LButtonUp(event);
            break;
        case kUiBroadcastMessage:
            // Each screen is held while it is told: a handler may pop screens below the one it is on.
            for (int i = 0; i < manager->ScreenCount(); ++i) {
                UiScreen* screen = manager->GetScreenAt(i);
                if (screen != nullptr) {
                    screen->Retain();
                    screen->HandleEvent(event);
                    screen->Release();
                }
            }
            break;
        default:
            top->HandleEvent(event);
            break;
        }
    }
    top->Release();
    manager->Release();
    return 1;
}
