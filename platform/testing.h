#pragma once

// The test side of the platform layer: tests drive the headless backends through these calls.
// Everything here works under the real backend too, but only tests and the scripted run use it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_events.h"
#include "platform/window.h"

namespace platform::testing {

// Drops every window, queued message, timer, scripted answer, recorded box, injected fact and the
// stepped clock: the whole layer as at program start (headless stays forced).
void ResetAll();

// ---- Messages ----

// Queues a message stamped with the current time; answers false for a stale window.
bool Post(HWND hwnd, std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

// Retrieves and dispatches (with TranslateMessage) up to maxMessages queued messages, stopping at
// WM_QUIT, which is left in place. Answers how many were dispatched.
int Pump(int maxMessages = 1000);

// Whether WM_QUIT has been requested, and its exit code.
bool QuitRequested();
int QuitCode();

// Posts the keyboard messages of one key press or release as the real backend would (scan code,
// extended bit, transition bits; WM_SYSKEYDOWN while Alt is held), updating the key state.
void PostKey(HWND hwnd, std::uint32_t virtualKey, bool down);

// Feeds one desktop event through the same translation the real backend uses (focus, minimise,
// expose, close, keys, mouse), so window facts and the queue change as they would on a desktop.
// A zero event.hwnd means the active window, else the first one.
void InjectHostEvent(HostEvent event);

// ---- Clock ----

// Switches TimeMs to a stepped clock that starts at startMs and moves only when stepped.
void SetSteppedClock(std::uint32_t startMs);
// Moves the stepped clock forward (wrapping at 2^32); turns it on at 0 when it was off.
void StepClock(std::uint32_t ms);
// Back to the monotonic clock.
void UseRealClock();

// ---- Message boxes ----

struct ShownBox {
    std::string text;
    std::string title;
    std::uint32_t style = 0;
    int answer = 0;
};

// The next box shown answers this (boxes take queued answers in order). An answer that is not one of
// the box's buttons is still returned, so a test can check that the caller copes.
void AnswerNextBox(int answer);
// Boxes shown since the last reset, oldest first (at most the last 64).
const std::vector<ShownBox>& ShownBoxes();
void ClearShownBoxes();

// ---- File dialogs ----

// The next dialog answers with this host path; an empty path cancels it.
void AnswerNextFileDialog(const std::string& hostPath);
// Requests made since the last reset, oldest first.
const std::vector<FileDialogRequest>& FileDialogRequests();

// ---- Machine facts ----

void SetProcessorType(std::uint32_t type);
void SetSystemVersion(std::uint32_t version);
void SetFreePhysicalMemory(std::uint64_t bytes);
void SetFreeDiskBytes(std::uint64_t bytes);

} // namespace platform::testing
