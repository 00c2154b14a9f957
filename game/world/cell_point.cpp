/*
 * Does the arithmetic of grid cells and directions and answers whether a step from one cell to the
 * next is possible. The first half steps, packs, turns and converts without any level. The probes
 * read the level through the CellQuery given to SetCellQuery; until one is set, ProbeCell calls
 * every step blocked and the neighbour lookups find nothing. ProbeCell is the core: it checks the
 * level box, then the volume being left, then the one being entered, and ProbeBelow adds
 * characters to that.
 */
#include "game/world/cell_point.h"

#include <cstdlib>

#include "engine/core/byte_stream.h"

namespace {

const CellQuery* gQuery = nullptr;

// Either of these flags lets a step through a volume from any side, whatever its pass mask.
constexpr std::uint16_t kVolumeOpen = 0x40;
constexpr std::uint32_t kVolumeGone = 0x8000;

std::int16_t Swap16(std::int16_t v) {
    // Shifted as unsigned so the sign bit is not dragged down: 0xFF00 becomes 0x00FF. The outer
    // cast drops the bits the left shift pushes above 16.
    const auto u = static_cast<std::uint16_t>(v);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
}

// Sign and magnitude in one byte, not two's complement: -3 packs to 0x83. Magnitudes above 127
// lose their upper bits, so 130 packs to 2. Widening to int first keeps the absolute value of
// -32768 in range.
std::uint32_t PackComponent(std::int16_t v) {
    const int magnitude = std::abs(static_cast<int>(v)) & 0x7F;
    return static_cast<std::uint32_t>(magnitude) | (v < 0 ? 0x80u : 0u);
}

// The reverse of PackComponent: 0x83 gives -3, and 0x80 gives 0.
std::int16_t UnpackComponent(std::uint32_t byte) {
    const auto magnitude = static_cast<std::int16_t>(byte & 0x7F);
    return (byte & 0x80) != 0 ? static_cast<std::int16_t>(-magnitude) : magnitude;
}

bool VolumeUsable(const CellQuery& query, const GameObject& volume) {
    return (query.VolumeFlags(volume) & kVolumeGone) == 0;
}

// Neither open nor gone; a gone volume is therefore not closed either.
bool VolumeClosed(const CellQuery& query, const GameObject& volume) {
    return (query.VolumeFlags(volume) & (kVolumeGone | kVolumeOpen)) == 0;
}

} // namespace

// Moves at most one cell on each axis, and on several axes at once when the mask has several bits.
// If both directions of an axis are set, the first one tested wins: plus for x and y, up for z. Up
// lowers z. A mask of 0 moves nothing.
std::uint8_t StepCell(std::uint8_t mask, CellPoint& cell) {
    if ((mask & kDirPlusX) != 0) {
        ++cell.x;
    } else if ((mask & kDirMinusX) != 0) {
        --cell.x;
    }
    if ((mask & kDirPlusY) != 0) {
        ++cell.y;
    } else if ((mask & kDirMinusY) != 0) {
        --cell.y;
    }
    if ((mask & kDirUp) != 0) {
        --cell.z;
    } else if ((mask & kDirDown) != 0) {
        ++cell.z;
    }
    return mask;
}

CellPoint CellStepped(const CellPoint& cell, std::uint8_t mask) {
    CellPoint next = cell;
    StepCell(mask, next);
    return next;
}

int CellPointRead(CellPoint& point, ByteStream& stream, int) {
    point.x = ByteStreamReadI16(stream);
    point.y = ByteStreamReadI16(stream);
    point.z = ByteStreamReadI16(stream);
    // Tested once after all three reads, so on 0 the point may already be partly overwritten and
    // its values must not be used.
    return ByteStreamFailed(stream) ? 0 : 1;
}

int CellPointWrite(const CellPoint& point, ByteStream& stream, int) {
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(point.x));
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(point.y));
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(point.z));
    return ByteStreamFailed(stream) ? 0 : 1;
}

// Each component is read before the same one is written, so source and destination may be the same
// point.
void CellPointSwap(CellPoint& destination, const CellPoint& source) {
    destination.x = Swap16(source.x);
    destination.y = Swap16(source.y);
    destination.z = Swap16(source.z);
}

// One byte per component, x lowest, with the top byte left 0: (1, -2, 3) packs to 0x038201.
std::uint32_t PackCellOffset(const CellPoint& offset) {
    return PackComponent(offset.x) | PackComponent(offset.y) << 8 | PackComponent(offset.z) << 16;
}

void UnpackCellOffset(CellPoint& offset, std::uint32_t packed) {
    offset.x = UnpackComponent(packed & 0xFF);
    offset.y = UnpackComponent((packed >> 8) & 0xFF);
    offset.z = UnpackComponent((packed >> 16) & 0xFF);
}

// Turns an offset given for facing +x, which stays as it is. (2, 1) becomes (-1, -2) facing -y,
// (1, 2) facing +y and (-2, 1) facing -x. z is not touched, and x and y are copied first because
// both results need the old values.
void OrientOffset(CellPoint& offset, std::uint8_t facing) {
    const std::int16_t x = offset.x;
    const std::int16_t y = offset.y;
    if ((facing & kDirMinusY) != 0) {
        offset.x = static_cast<std::int16_t>(-y);
        offset.y = static_cast<std::int16_t>(-x);
    } else if ((facing & kDirPlusY) != 0) {
        offset.x = y;
        offset.y = x;
    } else if ((facing & kDirMinusX) != 0) {
        offset.x = static_cast<std::int16_t>(-x);
    }
}

// The order puts opposite directions at places that add up to 3, which OppositeDirectionIndex
// relies on. An index out of range gives 0, on which StepCell stays put.
std::uint8_t DirectionFromIndex(int index) {
    static constexpr std::uint8_t kMasks[4] = {kDirPlusX, kDirPlusY, kDirMinusY, kDirMinusX};
    return index >= 0 && index < 4 ? kMasks[index] : 0;
}

// Places 1 and 2 are swapped against DirectionFromIndex: 1 is -y here and +y there. An index out
// of range comes back unchanged.
int DirectionFromFacingIndex(int index) {
    static constexpr int kMasks[4] = {kDirPlusX, kDirMinusY, kDirPlusY, kDirMinusX};
    return index >= 0 && index < 4 ? kMasks[index] : index;
}

int OppositeDirectionIndex(int index) {
    return index >= 0 && index < 4 ? 3 - index : index;
}

// Works on a single direction; a mask with several bits gives 0.
std::uint8_t OppositeDirection(unsigned mask) {
    switch (mask & 0xFF) {
    case kDirPlusX:
        return kDirMinusX;
    case kDirMinusX:
        return kDirPlusX;
    case kDirPlusY:
        return kDirMinusY;
    case kDirMinusY:
        return kDirPlusY;
    case kDirUp:
        return kDirDown;
    case kDirDown:
        return kDirUp;
    default:
        return 0;
    }
}

// Any mask other than exactly +y or -y, the vertical ones included, gets the y pair.
void CrossDirections(std::uint8_t mask, std::uint8_t& first, std::uint8_t& second) {
    if (mask == kDirMinusY || mask == kDirPlusY) {
        first = kDirMinusX;
        second = kDirPlusX;
    } else {
        first = kDirMinusY;
        second = kDirPlusY;
    }
}

std::uint8_t StepCellByIndex(int index, CellPoint& cell) {
    return StepCell(DirectionFromIndex(index), cell);
}

// Each movement class has its own numbering of the six directions: mask 16 gives 0 in class 1, 1
// in class 2 and 4 in class 8. An unknown class, or a mask that is not a single known bit, gives
// 4, which also stands in some of the rows, so a caller can't tell the two apart by the result.
int MoveDirectionIndex(unsigned movementClass, unsigned mask) {
    // Columns: masks 1, 2, 4, 8, 16, 32.
    static constexpr int kClass1[6] = {0, 2, 1, 3, 0, 3};
    static constexpr int kClass2[6] = {0, 4, 4, 3, 1, 2};
    static constexpr int kClass4[6] = {0, 2, 1, 3, 4, 4};
    static constexpr int kClass8[6] = {0, 2, 1, 3, 4, 5};
    const int* row = nullptr;
    switch (movementClass) {
    case 1:
        row = kClass1;
        break;
    case 2:
        row = kClass2;
        break;
    case 4:
    case 64:
        row = kClass4;
        break;
    case 8:
        row = kClass8;
        break;
    default:
        return 4;
    }
    switch (mask) {
    case 1:
        return row[0];
    case 2:
        return row[1];
    case 4:
        return row[2];
    case 8:
        return row[3];
    case 16:
        return row[4];
    case 32:
        return row[5];
    default:
        return 4;
    }
}

// Keeps the pointer without owning it; the query must live until another is set or CellPointReset
// is called.
void SetCellQuery(const CellQuery* query) {
    gQuery = query;
}

const CellQuery* GetCellQuery() {
    return gQuery;
}

void CellPointReset() {
    gQuery = nullptr;
}

// The pass mask is indexed by the direction of the step into the volume, and one shared bit is
// enough.
bool VolumePassable(const CellQuery& query, const GameObject& volume, unsigned mask) {
    return (query.VolumePassMask(volume) & mask) != 0 || (query.VolumeFlags(volume) & (kVolumeOpen | kVolumeGone)) != 0;
}

// For leaving a volume: a step out towards +x crosses the side that a step towards -x would enter
// by, so the opposite bit is tested. A mask of several bits has no opposite, so then just an open
// or gone volume lets it out.
bool VolumePassableFrom(const CellQuery& query, const GameObject& volume, unsigned mask) {
    return VolumePassable(query, volume, OppositeDirection(mask));
}

// Returns 0 when the step is free and 1 when it is blocked. The kind alone does not tell: a
// passable volume ahead also fills in kProbeVolume.
std::uint16_t ProbeCell(const CellPoint& cell, std::uint8_t mask, CellProbe* probe) {
    CellProbe scratch;
    CellProbe& out = probe != nullptr ? *probe : scratch;
    out = CellProbe{};
    if (gQuery == nullptr) {
        out.kind = kProbeOutside;
        return 1;
    }
    const CellQuery& query = *gQuery;
    const CellPoint next = CellStepped(cell, mask);
    if (!CellInProbeBox(query, next)) {
        out.kind = kProbeOutside;
        return 1;
    }
    // Blocked by the volume the step starts in: the probe names it, but its four flags stay 0.
    if (GameObject* here = query.VolumeAt(cell); here != nullptr && !VolumePassableFrom(query, *here, mask)) {
        out.kind = kProbeVolume;
        out.object = here;
        return 1;
    }
    GameObject* there = query.VolumeAt(next);
    if (there == nullptr) {
        out.kind = kProbeEmpty;
        return 0;
    }
    ProbeFillVolume(query, *there, mask, out);
    return VolumePassable(query, *there, mask) ? 0 : 1;
}

// Corner a holds the largest x and z and the smallest y, corner b the smallest x and the largest
// y. With a at (10, 0, 5) and b at x 0, y 8, the box is x -1 to 11, y -1 to 9, z 0 to 5.
bool CellInProbeBox(const CellQuery& query, const CellPoint& cell) {
    CellPoint a;
    CellPoint b;
    query.LevelBounds(a, b);
    // The box is widened by one column in x and y so characters may stand on the rim.
    return cell.x >= b.x - 1 && cell.x <= a.x + 1 && cell.y >= a.y - 1 && cell.y <= b.y + 1 && cell.z >= 0 &&
           cell.z <= a.z;
}

// Flags A and B are set for closed volumes alone, flag C whatever the state, and flag D for an
// open one. A volume that is gone but not open has A, B and D all 0.
void ProbeFillVolume(const CellQuery& query, GameObject& volume, std::uint8_t mask, CellProbe& probe) {
    probe.kind = kProbeVolume;
    probe.object = &volume;
    const bool closed = VolumeClosed(query, volume);
    probe.flagA = closed && query.IsKind4(volume) ? 1 : 0;
    probe.flagB = closed && query.VolumeHasKey8Toward(volume, mask) ? 1 : 0;
    probe.flagC = query.IsKind5(volume) ? 1 : 0;
    probe.flagD = (query.VolumeFlags(volume) & kVolumeOpen) != 0 ? 1 : 0;
}

std::uint16_t ProbeBelow(const CellPoint& cell, CellProbe* probe) {
    CellProbe scratch;
    CellProbe& out = probe != nullptr ? *probe : scratch;
    const std::uint16_t blocked = ProbeCell(cell, kDirDown, &out);
    if (blocked != 0 || gQuery == nullptr) {
        return blocked;
    }
    // Reached when no volume or level edge stops the step down. A character found there replaces
    // all that ProbeCell wrote, so the flags of a passable volume are cleared.
    if (GameObject* character = gQuery->CharacterAt(CellStepped(cell, kDirDown)); character != nullptr) {
        out = CellProbe{};
        out.kind = kProbeCharacter;
        out.object = character;
        return 1;
    }
    return 0;
}

// Gives the volume that blocks the step, which may be the one in the starting cell. A neighbour
// that can be passed, an empty cell and the edge of the level all give null.
GameObject* GetPassableNeighbour(const CellPoint& cell, std::uint8_t mask) {
    CellProbe probe;
    if (ProbeCell(cell, mask, &probe) == 1 && probe.kind == kProbeVolume) {
        return probe.object;
    }
    return nullptr;
}

GameObject* NeighbourVolume(const CellPoint& cell, std::uint8_t mask) {
    return gQuery != nullptr ? gQuery->VolumeAt(CellStepped(cell, mask)) : nullptr;
}

// Does not look at the gone flag; HasKind4Neighbour adds that test.
GameObject* GetKind4VolumeAt(const CellPoint& cell) {
    if (gQuery == nullptr) {
        return nullptr;
    }
    GameObject* volume = gQuery->VolumeAt(cell);
    return volume != nullptr && gQuery->IsKind4(*volume) ? volume : nullptr;
}

bool HasKind4Neighbour(const CellPoint& cell, std::uint8_t mask) {
    GameObject* volume = GetKind4VolumeAt(CellStepped(cell, mask));
    return volume != nullptr && VolumeUsable(*gQuery, *volume);
}

// The four sides read different volumes: +x and -y ask the neighbour on that side about the same
// direction, while +y and -x ask the volume below about the opposite one. For +y that is the
// volume under the cell, towards -y. Vertical and combined masks give false.
bool ProbeSkinEdge(const CellPoint& cell, std::uint8_t mask) {
    if (gQuery == nullptr) {
        return false;
    }
    GameObject* volume = nullptr;
    std::uint8_t direction = mask;
    if (mask == kDirPlusX || mask == kDirMinusY) {
        volume = gQuery->VolumeAt(CellStepped(cell, mask));
    } else if (mask == kDirPlusY || mask == kDirMinusX) {
        volume = gQuery->VolumeAt(CellStepped(cell, kDirDown));
        direction = OppositeDirection(mask);
    } else {
        return false;
    }
    return volume != nullptr && VolumeUsable(*gQuery, *volume) && gQuery->VolumeHasKey8Toward(*volume, direction);
}

bool ProbeSkinEdges(const CellPoint& cell, bool& onMinusY, bool& onPlusX) {
    // Both probes run before the results are joined, so both outputs are set even when the first
    // is already true.
    onMinusY = ProbeSkinEdge(cell, kDirMinusY);
    onPlusX = ProbeSkinEdge(cell, kDirPlusX);
    return onMinusY || onPlusX;
}

bool ProbeSkinEdgesBelow(const CellPoint& cell, bool& slot2, bool& slot1) {
    // Cleared before the first return, so the caller gets false in both when there is no usable
    // volume below.
    slot2 = false;
    slot1 = false;
    if (gQuery == nullptr) {
        return false;
    }
    GameObject* volume = gQuery->VolumeAt(CellStepped(cell, kDirDown));
    if (volume == nullptr || !VolumeUsable(*gQuery, *volume)) {
        return false;
    }
    slot2 = gQuery->VolumeHasKey8Skin(*volume, 2);
    slot1 = gQuery->VolumeHasKey8Skin(*volume, 1);
    return slot2 || slot1;
}
