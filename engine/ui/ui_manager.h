#pragma once

// The one object through which a program shows its menus, dialogs and editor screens: a stack of up
// to four screens built by number from 'xui' layouts, the window messages of the program's mode
// handler turned into UiEvents for the top screen, and the per-tick work of every screen, redrawn
// through the manager's own dirty-rectangle list.
#include <cstdint>

#include "engine/display/dirty_rect_list.h"
#include "engine/ui/widget.h"
#include "platform/window.h"

inline constexpr int kUiScreenSlots = 4;
inline constexpr std::uint16_t kUiDirtyRects = 32;
// The first user message: told to every stacked screen.
inline constexpr std::uint32_t kUiBroadcastMessage = 1025;

// The movie player's facade, started and stopped with the manager and redrawn after each flush;
// every entry may be missing.
struct UiMovieHooks {
    void (*init)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*redraw)() = nullptr;
};
void SetUiMovieHooks(const UiMovieHooks& hooks);

class UiManager : public UiBase {
public:
    // Becomes the current manager.
    UiManager();
    ~UiManager() override;

    virtual void Tick();
    virtual void InvalidateAll();
    virtual void DrawRect(const Rect16& rect);

    // Null when no screen was built (the stack is then as it was); every stacked screen is redrawn.
    UiScreen* PushScreen(std::int16_t screenNumber);
    void PopScreen();
    // A number of 0 or below only pops.
    UiScreen* ReplaceScreen(std::int16_t screenNumber);
    UiScreen* GetTopScreen() const;
    int ScreenCount() const { return count_; }
    UiScreen* GetScreenAt(int index) const;
    DirtyRectList GetDirtyList() const { return dirtyList_; }

private:
    DirtyRectList dirtyList_ = 0;
    UiScreen* stack_[kUiScreenSlots] = {};
    std::uint16_t count_ = 0;
};

// The current manager; null when none.
UiManager* GetUiManager();

// Routes one window message into the stack; answers 1.
platform::LRESULT DispatchUiMessage(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                    platform::LPARAM lParam);

// The draw procedure of the manager's dirty list.
void UiRedrawRects(std::uint16_t count, const Rect16* rects);
