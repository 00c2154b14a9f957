#pragma once

// Seams between the platform layer's own .cpp files: test overrides and the backend of the real
// window. Nothing outside platform/ includes this.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_events.h"
#include "platform/window.h"

namespace platform::detail {

// With GP2_TRACE=1 the layer says on stderr which backend it took, so a run can be checked from outside.
void Trace(const char* what, const std::string& detail);

// Names of the system's file systems and profiles match without regard to (ASCII) case.
bool SameIgnoringCase(const std::string& a, const std::string& b);

// Clock.
void SetSteppedClock(std::optional<std::uint32_t> startMs);
bool SteppedClockOn();
void StepClock(std::uint32_t ms);

// Single-instance locks held by this process.
void ReleaseAllInstances();

// Machine facts injected by tests.
struct Facts {
    std::optional<std::uint32_t> processorType;
    std::optional<std::uint32_t> systemVersion;
    std::optional<std::uint64_t> freeMemory;
    std::optional<std::uint64_t> freeDisk;
    std::size_t (*writeGate)(const std::string& path, std::size_t n) = nullptr;
};
Facts& InjectedFacts();

// Message boxes and dialogs.
void ResetDialogs();
void QueueBoxAnswer(int answer);
void QueueFileDialogAnswer(const std::string& hostPath);

// Window module.
EventTranslator& Translator();
void PostDeliveries(const std::vector<Delivery>& deliveries);
// Translates a desktop event for a known window and queues what it makes.
void DeliverHostEvent(HostEvent event);
bool QuitPending(int& exitCode);
HWND FirstWindow(); // the oldest living window, 0 when none

// Runs a program without a shell, answering its standard output and exit status (-1 when it
// could not be started).
int RunProgram(const std::vector<std::string>& argv, std::string& output);
// Whether an executable of that name is on PATH.
bool ProgramOnPath(const std::string& name);

// The real window backend (SDL). Every call is harmless when video could not be opened.
struct NativeRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};
bool VideoOpen();
// The SDL video driver in use ("x11", "wayland", "offscreen" ...); empty when video is not open.
std::string VideoDriverName();
// Shuts video down again; a later VideoOpen starts it afresh.
void VideoClose();
void* NativeCreate(const std::string& title, const NativeRect& rect, bool popup);
void NativeDestroy(void* native);
std::uint32_t NativeId(void* native);
void NativeShow(void* native, int command);
void NativeSetTitle(void* native, const std::string& title);
NativeRect NativeGetRect(void* native);
void NativeMove(void* native, const NativeRect& rect);
void NativeRaise(void* native);
void NativeShowCursor(bool show);
void NativeSetCursor(std::uint32_t cursor);
void NativeWarpCursor(void* native, std::int32_t x, std::int32_t y);
// Pending desktop events, with native window ids still to be turned into handles.
struct NativeEvent {
    std::uint32_t nativeId = 0;
    HostEvent event;
};
void NativePoll(std::vector<NativeEvent>& out);
// Sleeps until an event arrives or timeoutMs passes.
void NativeWait(std::uint32_t timeoutMs);

// Script of the headless run.
void ScriptReset();
// Reads GP2_SCRIPT once, before the first pump when something (a box) needs its answers earlier.
void ScriptLoadIfNeeded();
// Posts the script's messages that are due; answers the time of the next one, if any.
std::optional<std::uint32_t> ScriptService();
// True while a message script is loaded (its keys are held in the queue's key state only).
bool ScriptLoaded();

} // namespace platform::detail
