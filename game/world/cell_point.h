#pragma once

// Grid cells, direction masks and the neighbour probes that characters use to ask the current level
// whether a step is possible.
#include <cstdint>

struct ByteStream;
class GameObject;

// One cell of the level grid. z is the height layer and grows downward.
struct CellPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

// Points and boxes that are not set yet hold this in every word.
inline constexpr std::int16_t kCellUnset = -1;
inline constexpr CellPoint kUnsetCell{kCellUnset, kCellUnset, kCellUnset};

// Direction bits of a DirectionMask.
inline constexpr std::uint8_t kDirPlusX = 1;
inline constexpr std::uint8_t kDirPlusY = 2;
inline constexpr std::uint8_t kDirMinusY = 4;
inline constexpr std::uint8_t kDirMinusX = 8;
inline constexpr std::uint8_t kDirUp = 16;   // -z
inline constexpr std::uint8_t kDirDown = 32; // +z

// Moves the cell one step by the mask: at most one change per axis, +x before -x, +y before -y,
// -z before +z. Returns the mask.
std::uint8_t StepCell(std::uint8_t mask, CellPoint& cell);
CellPoint CellStepped(const CellPoint& cell, std::uint8_t mask);

// Stream form: x, y, z as three 16-bit words (six bytes), swapped on reading when the stream is.
// Reading answers 0 when the stream ran out of data.
int CellPointRead(CellPoint& point, ByteStream& stream, int version);
int CellPointWrite(const CellPoint& point, ByteStream& stream, int version);
inline constexpr std::uint32_t kCellPointStreamSize = 6;

void CellPointSwap(CellPoint& destination, const CellPoint& source);

// The 24-bit packing of small offsets (-127..127 per component) used inside animation data:
// per component 7 bits of magnitude and a sign bit, x in the lowest byte.
std::uint32_t PackCellOffset(const CellPoint& offset);
void UnpackCellOffset(CellPoint& offset, std::uint32_t packed);

// Turns a horizontal offset authored for facing +x toward the given facing mask.
void OrientOffset(CellPoint& offset, std::uint8_t facing);

std::uint8_t DirectionFromIndex(int index);
int DirectionFromFacingIndex(int index);
int OppositeDirectionIndex(int index);
std::uint8_t OppositeDirection(unsigned mask);
void CrossDirections(std::uint8_t mask, std::uint8_t& first, std::uint8_t& second);
std::uint8_t StepCellByIndex(int index, CellPoint& cell);

// Animation direction index 0-3 for a movement class and a direction mask; 4 none, 5 the ladder case.
int MoveDirectionIndex(unsigned movementClass, unsigned mask);

// What the probes need of the current level. The level grid implements it; tests use a fake grid.
// Objects are the level's volumes and characters.
class CellQuery {
public:
    virtual ~CellQuery() = default;
    // The level's bounding box: corner A = (max x, min y, max z), corner B = (min x, max y, min z).
    virtual void LevelBounds(CellPoint& cornerA, CellPoint& cornerB) const = 0;
    virtual GameObject* VolumeAt(const CellPoint& cell) const = 0;
    virtual GameObject* CharacterAt(const CellPoint& cell) const = 0;
    virtual std::uint32_t VolumeFlags(const GameObject& volume) const = 0;
    virtual std::uint8_t VolumePassMask(const GameObject& volume) const = 0;
    virtual bool IsKind4(const GameObject& volume) const = 0;
    virtual bool IsKind5(const GameObject& volume) const = 0;
    virtual bool VolumeHasKey8Toward(const GameObject& volume, std::uint8_t direction) const = 0;
    virtual bool VolumeHasKey8Skin(const GameObject& volume, int slot) const = 0;
};

// The level the probes read; null while no level is loaded.
void SetCellQuery(const CellQuery* query);
const CellQuery* GetCellQuery();

inline constexpr std::uint16_t kProbeNothing = 0;
inline constexpr std::uint16_t kProbeVolume = 1;
inline constexpr std::uint16_t kProbeCharacter = 3;
inline constexpr std::uint16_t kProbeOutside = 4;
inline constexpr std::uint16_t kProbeEmpty = 5;

struct CellProbe {
    GameObject* object = nullptr;
    std::uint16_t kind = kProbeNothing;
    std::uint16_t flagA = 0; // unblocked kind-4 volume
    std::uint16_t flagB = 0; // unblocked volume with a key-8 skin toward the step
    std::uint16_t flagC = 0; // kind-5 volume
    std::uint16_t flagD = 0; // open volume
};

// Volume passage tests as the volumes define them.
bool VolumePassable(const CellQuery& query, const GameObject& volume, unsigned mask);
bool VolumePassableFrom(const CellQuery& query, const GameObject& volume, unsigned mask);

// The level's box widened by one column in x and y, from layer 0 to the box's lowest layer: where a step
// may end.
bool CellInProbeBox(const CellQuery& query, const CellPoint& cell);
// Names the volume met in the probe: kind 1 and the flags A-D for a step by mask into it.
void ProbeFillVolume(const CellQuery& query, GameObject& volume, std::uint8_t mask, CellProbe& probe);

// 1 when the step from cell by mask is blocked.
std::uint16_t ProbeCell(const CellPoint& cell, std::uint8_t mask, CellProbe* probe);
std::uint16_t ProbeBelow(const CellPoint& cell, CellProbe* probe);
GameObject* GetPassableNeighbour(const CellPoint& cell, std::uint8_t mask);
GameObject* NeighbourVolume(const CellPoint& cell, std::uint8_t mask);
GameObject* GetKind4VolumeAt(const CellPoint& cell);
bool HasKind4Neighbour(const CellPoint& cell, std::uint8_t mask);
bool ProbeSkinEdge(const CellPoint& cell, std::uint8_t mask);
bool ProbeSkinEdges(const CellPoint& cell, bool& onMinusY, bool& onPlusX);
bool ProbeSkinEdgesBelow(const CellPoint& cell, bool& slot2, bool& slot1);

// Forgets the probe level (tests start clean).
void CellPointReset();
