/*
 * Registers a window class, creates one popup window and pumps messages until the quit message
 * arrives. The window procedure closes the circle: destroying the window posts the quit message
 * whose code 0 becomes the function's answer.
 */
#include "platform/minimal_app.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {
namespace {
LRESULT MinimalProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
} // namespace

int RunMinimalApp(const std::string& title, int width, int height) {
    const char* script = std::getenv("GP2_SCRIPT");
    // An empty GP2_SCRIPT counts as unset. The test stands first so that such a headless run
    // registers no class and creates no window.
    if (IsHeadless() && (script == nullptr || *script == '\0')) {
        return 0;
    }
    WNDCLASS windowClass;
    windowClass.style = CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = MinimalProc;
    windowClass.lpszClassName = title;
    if (!RegisterClass(windowClass)) {
        std::fprintf(stderr, "%s: the window class could not be registered\n", title.c_str());
        return 1;
    }
    HWND hwnd = CreateWindowEx(0, title, title, WS_POPUP, CW_USEDEFAULT, 0, width, height);
    if (hwnd == 0) {
        std::fprintf(stderr, "%s: the window could not be created\n", title.c_str());
        return 1;
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    MSG msg;
    // GetMessage turns false on WM_QUIT and leaves the quit code in msg.wParam.
    while (GetMessage(msg, 0, 0, 0)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace platform
