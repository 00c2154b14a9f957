#pragma once

// The system cursor: the program's cursors by resource number, the shown one, one step of the system's
// show counter at a time, the position in back-buffer pixels; and the system mouse speed kept aside and
// restored.
#include <cstdint>

#include "engine/display/geometry.h"
#include "platform/window.h"

using Cursor = platform::HCURSOR;

Cursor CursorLoad(std::uint16_t id);
void CursorFree(Cursor cursor);
// Makes it the shown cursor unless it already is; remembers it either way.
void CursorSet(Cursor cursor);
// Sets the remembered cursor again (on activation).
void CursorRestore();
void CursorShow();
void CursorHide();
std::uint16_t CursorVisible();
Point16 CursorGetPos();

void MouseSpeedSaveSystem();
void MouseSpeedSet(std::uint32_t threshold1, std::uint32_t threshold2, std::uint32_t acceleration);
void MouseSpeedReset();
void MouseSpeedApply();
void MouseSpeedRestoreSystem();

// As at load (tests start here).
void CursorReset();
