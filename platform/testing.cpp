/*
 * Drives the platform layer from tests while keeping no state of its own. Posted messages enter
 * the ordinary queue and leave it through Pump, while keys and desktop events go through
 * translation first. Both of those are stamped from TimeMs, so a stepped clock must be set before
 * they are sent.
 */
#include "platform/testing.h"

#include "platform/gdi.h"
#include "platform/input.h"

#include "platform/backend.h"
#include "platform/host_events.h"
#include "platform/internal.h"
#include "platform/net_testing.h"
#include "platform/system.h"

namespace platform::testing {

void ResetAll() {
    WindowSystemReset();
    SystemReset();
    detail::ResetDialogs();
    UseLoopbackNet(false);
    FailNetStart(false);
    InputTestReset();
    GdiTestSetStaticColours(false);
}

bool Post(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(hwnd, message, wParam, lParam);
}

int Pump(int maxMessages) {
    int dispatched = 0;
    MSG msg;
    // Looked at before it is taken, since removing WM_QUIT here would lose it for the program's
    // own loop. The cap ends the loop even when a handler posts a new message each time it runs.
    while (dispatched < maxMessages && PeekMessage(msg, 0, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) {
            break;
        }
        PeekMessage(msg, 0, 0, 0, PM_REMOVE);
        TranslateMessage(msg);
        DispatchMessage(msg);
        ++dispatched;
    }
    return dispatched;
}

bool QuitRequested() {
    int code = 0;
    return detail::QuitPending(code);
}

int QuitCode() {
    int code = 0;
    // Whether a quit is pending is dropped here, so a 0 alone proves no quit; QuitRequested tells
    // that.
    detail::QuitPending(code);
    return code;
}

void PostKey(HWND hwnd, std::uint32_t virtualKey, bool down) {
    const KeyInfo* key = KeyByVirtualKey(virtualKey);
    // A virtual key without a table entry posts nothing and leaves the key state alone.
    if (key == nullptr) {
        return;
    }
    EventTranslator& state = detail::Translator();
    MSG msg = MakeKeyMessage(hwnd, *key, down, false, TimeMs(), state);
    PostMessage(hwnd, msg.message, msg.wParam, msg.lParam);
}

void InjectHostEvent(HostEvent event) {
    if (event.hwnd == 0) {
        event.hwnd = GetActiveWindow() != 0 ? GetActiveWindow() : detail::FirstWindow();
    }
    // Any time the caller filled in is overwritten.
    event.time = TimeMs();
    detail::DeliverHostEvent(event);
}

void SetSteppedClock(std::uint32_t startMs) {
    detail::SetSteppedClock(startMs);
}

void StepClock(std::uint32_t ms) {
    detail::StepClock(ms);
}

void UseRealClock() {
    detail::SetSteppedClock(std::nullopt);
}

void AnswerNextBox(int answer) {
    detail::QueueBoxAnswer(answer);
}

void AnswerNextFileDialog(const std::string& hostPath) {
    detail::QueueFileDialogAnswer(hostPath);
}

void SetProcessorType(std::uint32_t type) {
    // Holds until SystemReset, which ResetAll runs, drops the injected facts.
    detail::InjectedFacts().processorType = type;
}

void SetSystemVersion(std::uint32_t version) {
    detail::InjectedFacts().systemVersion = version;
}

void SetFreePhysicalMemory(std::uint64_t bytes) {
    detail::InjectedFacts().freeMemory = bytes;
}

void SetFreeDiskBytes(std::uint64_t bytes) {
    detail::InjectedFacts().freeDisk = bytes;
}

} // namespace platform::testing
