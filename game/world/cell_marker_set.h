#pragma once

// A set of grid cells marked with visible marker items (kind 4), so that the editor can show a selection
// of cells, move it and fill boxes with it. The markers are ordinary items of the World; the set keeps a
// list of its own that does not own them, the current marker and the last cell where one was added.
#include <cstdint>

#include "game/world/cell_point.h"
#include "game/world/item_list.h"

inline constexpr std::uint16_t kMarkerListCapacity = 80;
inline constexpr std::uint16_t kMarkerListGrowth = 80;
// The cursor shown while a set works through many cells.
inline constexpr std::uint16_t kWaitCursorId = 113;

class CellMarkerSet {
public:
    CellMarkerSet();
    CellMarkerSet(const CellMarkerSet&) = delete;
    CellMarkerSet& operator=(const CellMarkerSet&) = delete;
    // The markers stay in the World until removed there.
    virtual ~CellMarkerSet();

    CellPoint currentCell{kCellUnset, kCellUnset, kCellUnset};
    ItemList markers;
    Item* current = nullptr;
    CellPoint lastCell{kCellUnset, kCellUnset, kCellUnset};
};

// Shows (true) and takes back (false) the wait cursor; the user interface installs it, nothing until then.
void SetCellMarkerWaitCursor(void (*show)(bool on));
// The same cursor for other long walks over level objects.
void ShowCellMarkerWaitCursor(bool on);

void CellMarkerSetDestroy(CellMarkerSet& set);
// Nothing when the cell has a marker of the set; otherwise a marker showing the frame, with a new id.
void CellMarkerSetAdd(CellMarkerSet& set, const CellPoint& cell, std::uint16_t frame);
// Takes the marker out of the set and the World (which deletes it); false when the cell had none.
bool CellMarkerSetRemove(CellMarkerSet& set, const CellPoint& cell);
bool CellMarkerSetHas(const CellMarkerSet& set, const CellPoint& cell);
int CellMarkerSetCount(const CellMarkerSet& set);
// Every cell of the box (both corners included) without a marker gets one with frame 0; nothing when the
// corners are one cell.
void CellMarkerSetFillBox(CellMarkerSet& set, const CellPoint& a, const CellPoint& b);
void CellMarkerSetClear(CellMarkerSet& set);
// Moves every marker by the offset that brings the current marker onto the cell; nothing without one.
void CellMarkerSetMoveTo(CellMarkerSet& set, const CellPoint& cell);
// 1 hides, 0 shows, 2 toggles.
void CellMarkerSetHideAll(CellMarkerSet& set, std::uint16_t mode);
void CellMarkerSetSelect(CellMarkerSet& set, Item* marker);
void CellMarkerSetGetCurrentCell(const CellMarkerSet& set, CellPoint& point);
void CellMarkerSetGetLastCell(const CellMarkerSet& set, CellPoint& point);
void CellMarkerSetSetLastCell(CellMarkerSet& set, const CellPoint& point);
int CellMarkerSetGetMarkers(const CellMarkerSet& set);
ItemList& CellMarkerSetMarkerList(CellMarkerSet& set);
// All -1 when there is no current marker.
void CellMarkerSetCurrentMarkerCell(const CellMarkerSet& set, CellPoint& point);
void CellMarkerSetCopyFrom(CellMarkerSet& set, const CellMarkerSet& other);
// By the larger of each marker's x and y, ascending.
void CellMarkerSetSort(CellMarkerSet& set);
