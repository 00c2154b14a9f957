#pragma once

// The level object that stands in one cell of the grid and moves from cell to cell: the base of the player
// characters and the Monk. Its current animation id doubles as its state: every state is an animation id,
// the facing is in the id's last digits, and ids of 5000 and above are transitions that lead to another
// state. The character keeps its cell, where it is drawn, its id and kind, its start point and start
// animation, and the flags the behaviour rules and the movement tests read; movement is in
// character_move.cpp, the list in character_list.h.
#include <cstdint>
#include <new>

#include "game/world/cell_point.h"
#include "game/world/image_element.h"
#include "game/world/sound_emitter.h"
#include "game/world/sprite_variant.h"

class Character;
class Item;

// Character kinds.
inline constexpr std::uint8_t kCharacterPlayerA = 1;
inline constexpr std::uint8_t kCharacterPlayerB = 2;
inline constexpr std::uint8_t kCharacterMonk = 3;

inline constexpr std::uint16_t kCharacterNoId = 0xFFFF;
inline constexpr std::uint32_t kCharacterDefaultStart = 1001;
// Ids from this one on are transitions.
inline constexpr std::uint32_t kFirstTransitionState = 5000;

// Events a character answers besides the object's and the element's.
inline constexpr std::uint16_t kEventCharacterPlace = 3;
inline constexpr std::uint16_t kEventCharacterMove = 4;
inline constexpr std::uint16_t kEventCharacterCommand = 11;
// Arguments of the command event.
inline constexpr std::uint32_t kCharacterCommandLadder = 2;
inline constexpr std::uint32_t kCharacterCommandDeathEnd = 8;
inline constexpr std::uint32_t kCharacterCommandLevelDone = 10;

// Flag word bits.
inline constexpr std::uint16_t kCharacterRemove = 0x1;

// Climb bits.
inline constexpr std::uint16_t kClimbAlways = 0x1;
inline constexpr std::uint16_t kClimbByCells = 0x2;

// State classes.
inline constexpr std::uint16_t kStateClassNone = 0;
inline constexpr std::uint16_t kStateClassDying = 1;
inline constexpr std::uint16_t kStateClassGround = 2;
inline constexpr std::uint16_t kStateClassFalling = 3;
inline constexpr std::uint16_t kStateClassLadder = 4;
inline constexpr std::uint16_t kStateClassBar = 5;
inline constexpr std::uint16_t kStateClassEntering = 6;
inline constexpr std::uint16_t kStateClassLeaving = 7;
inline constexpr std::uint16_t kStateClassHeld = 8;

// Movement classes.
inline constexpr std::uint16_t kMoveBarAlongY = 1; // hanging while facing +x
inline constexpr std::uint16_t kMoveBarAlongX = 2; // hanging while facing -y
inline constexpr std::uint16_t kMoveGround = 4;
inline constexpr std::uint16_t kMoveLadder = 8;
inline constexpr std::uint16_t kMoveFalling = 16;
inline constexpr std::uint16_t kMoveDying = 32;
inline constexpr std::uint16_t kMoveInHole = 64;

// A transition's state is found by following the links of its sequences; data whose links form a circle
// must not hang the play step.
inline constexpr int kCharacterLinkDepth = 8;

// The behaviour rules and the status bar, above the character. Until they install their answers every
// rule answers 0 (no new state) and the status bar is not told.
struct CharacterRules {
    // The state a move event in those directions starts instead of moving; 0 lets the move happen.
    std::uint32_t (*stateForMove)(Character& character, std::uint8_t directionBits) = [](Character&, std::uint8_t) {
        return std::uint32_t{0};
    };
    // The state the character falls into by itself.
    std::uint32_t (*stateWhenIdle)(Character& character) = [](Character&) { return std::uint32_t{0}; };
    // The state the (narrowed) action mask of a play step asks for.
    std::uint32_t (*stateForActions)(Character& character, std::uint32_t actionMask) = [](Character&, std::uint32_t) {
        return std::uint32_t{0};
    };
    // Command event arguments 2 (the ladder rule for the current facing) and 8 (a death has played out).
    std::uint32_t (*ladderRule)(Character& character) = [](Character&) { return std::uint32_t{0}; };
    std::uint32_t (*deathEnd)(Character& character) = [](Character&) { return std::uint32_t{0}; };
    // Command event argument 10.
    void (*levelCompleted)(Character& character) = [](Character&) {};
    // A Monk added to the World takes the look of the view mode.
    void (*monkLook)(Character& monk) = [](Character&) {};
    // The status bar's carried-item field of that character.
    void (*statusChanged)(std::uint16_t characterId) = [](std::uint16_t) {};
};

const CharacterRules& GetCharacterRules();
void SetCharacterRules(const CharacterRules& rules);
void ResetCharacterRules();

class Character : public ImageElement, public SoundEmitter, public SpriteVariant {
public:
    Character();
    // The copy keeps kind, cells, start animation, sprite variant index, status flags and effect countdown,
    // and takes a new id; everything of the running game (flags, gold, marker, drawn mark) starts afresh.
    Character(const Character& other);

    ~Character() override;
    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    std::uint16_t Category() const override;
    std::uint16_t PreUpdate(std::uint32_t actionMask) override;
    void SeekFrame(std::uint16_t time) override;
    void QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) override;
    void AdvanceFrame() override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint16_t LookupTransition(std::uint32_t* animation, std::uint16_t* label) override;
    std::uint16_t SetAnimation(std::uint32_t state, std::uint16_t label, std::uint16_t direction,
                               std::uint16_t smooth) override;
    std::uint16_t LoadImage(std::uint32_t resourceId) override;
    void SetPlaced(std::uint8_t value) override;
    SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options) override;
    void Draw(const Rect16* clip) override;
    void Invalidate() override;
    std::uint16_t HitTest(const Point16* point) override;

    // Slot order: the character's own operations after those of ImageElement.
    // Null when memory runs out.
    virtual Character* Clone() const;
    virtual std::uint8_t GetSpriteVariant();
    virtual std::uint32_t StateForMove(std::uint8_t directionBits);
    virtual std::uint32_t StateWhenIdle();
    // id 0 asks about the current state.
    virtual bool IsTransitionState(std::uint32_t id);
    virtual std::uint16_t StateClass(std::uint32_t id);
    virtual std::uint16_t RefinedStateClass(std::uint32_t id);
    virtual std::uint32_t TransitionTableId();
    virtual bool CanCollide();
    virtual bool CanBeHurtBy(Character* other);
    // The movement tests (character_move.cpp). Volumes are the level's, as the cell probes hand them out.
    virtual bool ProbeMove(const CellPoint& from, std::uint8_t directionBits, CellProbe* probe);
    virtual bool ProbeMoveAlt(const CellPoint& from, std::uint8_t directionBits, CellProbe* probe);
    virtual bool CanPassVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t reserved);
    virtual bool CanStandOnVolume(const GameObject& volume, std::uint8_t directionBits, std::uint16_t reserved);
    virtual std::uint16_t ProbeNeighbour(const CellPoint& cell, CellProbe* probe);
    virtual bool CanClimb(const CellPoint& cell, std::uint8_t directionBits);
    virtual bool ProbeBelowStep(const CellPoint& cell, std::uint8_t directionBits);
    virtual std::uint16_t CanMoveTo(const CellPoint& cell, std::uint8_t directionBits);
    // state 0 asks about the current state.
    virtual std::uint16_t MovementClass(std::uint32_t state);
    virtual void AnnounceDeath(std::uint32_t cause, Character* killer);

    CellPoint position = kUnsetCell;
    CellPoint drawCell = kUnsetCell;
    std::int16_t screenOffsetX = 0;
    std::int16_t screenOffsetY = 0;
    std::uint16_t id = kCharacterNoId;
    std::uint8_t kind = 0;
    std::uint8_t drawOrder = 0; // the smaller is drawn first within one cell
    std::uint32_t startAnimation = kCharacterDefaultStart;
    std::uint16_t characterFlags = 0;
    std::uint16_t gold = 0;
    std::uint8_t drawnMark = 0;
    std::uint32_t resolvedState = 0; // while the animation is a transition: the state it leads to
    CellPoint startPoint = kUnsetCell;
    CellPoint previousPosition = kUnsetCell;
    std::uint16_t meetingChecked = 0;
    std::uint16_t movePending = 1;
    std::uint16_t climbBits = kClimbByCells;
    Item* marker = nullptr; // not owned: the item list holds it
    std::uint16_t markerEnabled = 1;
    std::uint8_t statusFlags = 0;
    std::uint16_t effectCountdown = 0;
    // The behaviour rules' latches of this character (bit 0 the volume actions, bit 1 the level reset):
    // a held key acts once. Not stored, not copied.
    std::uint8_t ruleLatch = 0;
};

// Stream versions that changed the character record.
inline constexpr std::uint8_t kCharacterStartAnimationFrom = 14;

// Null when memory runs out.
Character* NewCharacter();
void DeleteCharacterRef(Character*& character);

// Copies of a class, started on the source's current state.
template <class T> Character* CloneCharacterStarted(const T& source) {
    T* copy = new (std::nothrow) T(source);
    if (copy != nullptr) {
        copy->SetAnimation(source.animationId, 0, kAnimForward, 1);
    }
    return copy;
}

// The program-wide id counter: an id is handed out and the counter moves on; past 32767 it is reported
// and the counter goes back to 2000. Every new level resets it to 0.
std::uint16_t AllocCharacterId();
void ResetCharacterIds();

// State ids.
std::uint16_t StateFacing(std::uint32_t state);
// Facing 0-3 to direction bits 1, 2, 4, 8; bits 1, 2, 4, 8 back to facings, any other value 4.
std::uint8_t FacingToDirectionBit(std::uint16_t facing);
std::uint16_t DirectionBitToFacing(std::uint8_t bit);

// Places the character at the cell with a start animation and an id (kCharacterNoId: a new one). The game
// program queues the start for the next update and runs it, so it goes out as the character's state.
void CharacterPlace(Character& character, const CellPoint& cell, std::uint32_t startAnimation, std::uint16_t id);
void CharacterSetPosition(Character& character, const CellPoint& cell);
void CharacterMoveBy(Character& character, std::int16_t dx, std::int16_t dy, std::int16_t dz);
void CharacterSetStartPoint(Character& character, const CellPoint& cell);
// The screen offset is the draw cell's projection, 40 pixels further right with shift.
void CharacterSetDrawCell(Character& character, const CellPoint& cell, std::uint16_t shift);
// A placed character is drawn at its position plus the offset; an unplaced one at the offset itself.
void CharacterSetDrawOffset(Character& character, const CellPoint& offset, std::uint16_t shift);
void CharacterSetStartAnimation(Character& character, std::uint32_t id);
std::uint32_t CharacterGetStartAnimation(const Character& character);
void CharacterSetFlags(Character& character, std::uint16_t bits);
void CharacterClearFlags(Character& character, std::uint16_t bits);
bool CharacterTestFlags(const Character& character, std::uint16_t bits);
std::uint16_t CharacterGetGold(const Character& character);
void CharacterSetGold(Character& character, std::uint16_t count);
Item* CharacterGetMarker(const Character& character);
void CharacterSetMarker(Character& character, Item* marker);
std::uint16_t CharacterGetMarkerEnabled(const Character& character);
void CharacterSetMarkerEnabled(Character& character, std::uint16_t enabled);
// With notify 1 a change is told to the status bar.
void CharacterSetStatusFlags(Character& character, std::uint8_t flags, std::uint16_t notify);
bool CharacterIsPlayer(const Character& character);
bool CharacterIsMonk(const Character& character);
// id 0: the current state.
std::uint16_t CharacterGetFacing(const Character& character, std::uint32_t id);
bool CharacterFacesPlusX(const Character& character);
bool CharacterFacesPlusY(const Character& character);
bool CharacterFacesMinusY(const Character& character);
bool CharacterFacesMinusX(const Character& character);
std::uint8_t CharacterFacingBit(const Character& character);
// id 0: the current state. With resolve a transition answers the state it leads to.
std::uint32_t CharacterResolveState(Character& character, std::uint32_t id, std::uint16_t resolve);
// The state a transition leads to, through at most kCharacterLinkDepth links; a transition whose
// sequence names no next animation answers itself.
std::uint32_t CharacterLinkedState(Character& character, std::uint32_t id);
// What the game view asks: drawn with the layer above or below the character's cell.
bool CharacterDrawsLayerAbove(Character& character);
bool CharacterDrawsLayerBelow(Character& character);
