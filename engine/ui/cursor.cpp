/*
 * Wraps the platform's cursor and mouse-speed calls around one shared record, gCursor. CursorHide
 * and CursorShow touch the system's show counter only when the visible flag changes, so repeated
 * calls cannot unbalance it. MouseSpeedSaveSystem has to run before MouseSpeedReset or
 * MouseSpeedRestoreSystem, because both write back the saved values.
 */
#include "engine/ui/cursor.h"

namespace {

struct CursorState {
    // 0 means no cursor has been set yet; CursorRestore then leaves the system's cursor alone.
    Cursor last = 0;
    std::uint16_t visible = 1;
    platform::MouseSpeed own;
    platform::MouseSpeed saved;
};
CursorState gCursor;

} // namespace

Cursor CursorLoad(std::uint16_t id) {
    return platform::LoadCursor(id);
}

void CursorFree(Cursor) {}

void CursorSet(Cursor cursor) {
    if (platform::GetCursor() != cursor) {
        platform::SetCursor(cursor);
    }
    gCursor.last = cursor;
}

void CursorRestore() {
    if (gCursor.last != 0) {
        platform::SetCursor(gCursor.last);
    }
}

void CursorShow() {
    if (gCursor.visible == 0) {
        platform::ShowCursor(true);
        gCursor.visible = 1;
    }
}

void CursorHide() {
    if (gCursor.visible == 1) {
        platform::ShowCursor(false);
        gCursor.visible = 0;
    }
}

std::uint16_t CursorVisible() {
    return gCursor.visible;
}

Point16 CursorGetPos() {
    platform::POINT p;
    platform::GetCursorPos(p);
    return PointToPoint16(p);
}

void MouseSpeedSaveSystem() {
    gCursor.saved = platform::GetMouseSpeed();
    gCursor.own = gCursor.saved;
}

void MouseSpeedSet(std::uint32_t threshold1, std::uint32_t threshold2, std::uint32_t acceleration) {
    gCursor.own = platform::MouseSpeed{threshold1, threshold2, acceleration};
    MouseSpeedApply();
}

void MouseSpeedReset() {
    gCursor.own = gCursor.saved;
    MouseSpeedApply();
}

void MouseSpeedApply() {
    platform::SetMouseSpeed(gCursor.own);
}

void MouseSpeedRestoreSystem() {
    // Keeps the program's own speed in the record, so MouseSpeedApply can bring it back later.
    platform::SetMouseSpeed(gCursor.saved);
}

void CursorReset() {
    gCursor = CursorState{};
}
