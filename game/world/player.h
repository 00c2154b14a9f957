#pragma once

// The characters people steer. A player adds to the character a bomb inventory of six blast patterns with
// a selected slot, lives, a carried item (and the one the last exchange picked up), timed item effects
// with an alternate form, a bomb cooldown, kill counts per opponent and the announcement of its deaths.
// PlayerA and PlayerB differ only in their animation sets. The parts above (status bar, sound, game
// options, game view) are reached through PlayerHooks; until they install theirs, nothing is redrawn, no
// sound plays, every option is 0 and there is no local player.
#include <array>
#include <cstdint>

#include "game/world/character.h"
#include "game/world/character_roles.h"

struct SyncRecord;

// Sprite packs and animation sets.
inline constexpr std::uint32_t kPlayerSpriteBase = 28000;
inline constexpr std::uint32_t kPlayerAltSpriteBase = 48005;
inline constexpr std::uint32_t kPlayerSequenceBase = 20000;
inline constexpr std::uint32_t kPlayerBSequenceBase = 30000;
inline constexpr std::uint32_t kPlayerAltSequenceBase = 40000;
inline constexpr std::uint32_t kPlayerTransitions = 20010;
inline constexpr std::uint32_t kPlayerAltTransitions = 40010;
inline constexpr std::uint16_t kPlayerImageTable = 1;
inline constexpr std::uint16_t kPlayerAltImageTable = 3;
// PlayerB's pictures lie this far above PlayerA's.
inline constexpr std::uint32_t kPlayerBImageOffset = 10000;

inline constexpr std::uint8_t kPlayerStartLives = 5;
inline constexpr std::uint8_t kPlayerMaxLives = 99;
inline constexpr std::uint16_t kPlayerEffectTicks = 150;
inline constexpr int kPlayerKillSlots = 8;

// The carried-item kinds the player treats by itself.
inline constexpr std::uint8_t kCarriedAccumulating = 12;
inline constexpr std::uint8_t kCarriedCounted = 14;
inline constexpr std::uint8_t kCarriedDetonator = 17;

// Status flag: standing in a volume of kind word 9.
inline constexpr std::uint8_t kStatusInKind9Volume = 16;

// PlayerSelectNext modes besides a slot 1-6.
inline constexpr std::uint16_t kSelectForward = 17;
inline constexpr std::uint16_t kSelectBackward = 19;

// Status-bar fields of a player.
enum class PlayerField : std::uint8_t { Items, Slot, Lives, Carried };

struct PlayerHooks {
    void (*redraw)(std::uint16_t characterId, PlayerField field) = [](std::uint16_t, PlayerField) {};
    void (*playSound)(std::uint32_t sound, std::uint16_t volume) = [](std::uint32_t, std::uint16_t) {};
    // GameOptions 0-7 of the running game.
    int (*gameOption)(int option) = [](int) { return 0; };
    // The character the game view follows; kCharacterNoId for none.
    std::uint16_t (*localCharacterId)() = [] { return kCharacterNoId; };
    // The colour the local player chose.
    std::uint8_t (*localColour)() = [] { return std::uint8_t{0}; };
    // The game view's player mask: whether it is on, and its new centre.
    bool (*maskOn)() = [] { return false; };
    void (*centreMask)(std::int16_t x, std::int16_t y) = [](std::int16_t, std::int16_t) {};
};
const PlayerHooks& GetPlayerHooks();
void SetPlayerHooks(const PlayerHooks& hooks);
void ResetPlayerHooks();

class Player : public Character, public PlayerData {
public:
    Player();
    Player(const Player& other);
    ~Player() override;

    std::uint16_t TypeId() const override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    void Update(std::uint32_t actionMask) override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    void AdvanceClock() override;
    std::uint16_t AfterClockStep() override;
    std::uint16_t ImageTable() override;
    SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options) override;
    void Draw(const Rect16* clip) override;
    std::uint8_t GetSpriteVariant() override;
    std::uint32_t StateWhenIdle() override;
    std::uint16_t StateClass(std::uint32_t id) override;
    std::uint32_t TransitionTableId() override;
    bool CanCollide() override;
    bool CanBeHurtBy(Character* other) override;
    std::uint16_t MovementClass(std::uint32_t state) override;
    void AnnounceDeath(std::uint32_t cause, Character* killer) override;
    std::uint32_t SpriteVariantBaseId() const override;
    // Keeps the state it leaves: a player that has just died does not collide.
    std::uint16_t SetAnimation(std::uint32_t state, std::uint16_t label, std::uint16_t direction,
                               std::uint16_t smooth) override;

    // What the behaviour rules ask of a player.
    std::uint8_t ItemCount(std::uint16_t slot) override;
    void SetItemCount(std::uint16_t slot, std::uint8_t count, std::uint16_t redraw) override;
    std::uint8_t SelectedSlot() override;
    void SelectNext(std::uint16_t mode) override;
    std::uint8_t CarriedKind() override;
    std::uint8_t CarriedCount() override;
    void SetCarried(std::uint8_t kind, std::uint8_t count) override;
    std::uint8_t BombCooldown() override;
    void SetBombCooldown(std::uint8_t ticks) override;
    void SetRefillFlag(std::uint8_t flag) override;
    std::uint8_t Lives() override;
    void SetLives(std::uint8_t lives, std::uint16_t redraw) override;
    void SaveTimedAction() override;
    void SetItem18Effect(bool on) override;
    void SetItem19Effect(bool on) override;
    std::uint32_t EndOfDeath() override;
    void RefillBomb(Item& bomb) override;

    std::array<std::uint8_t, kInventorySlots> itemCounts{};
    std::uint8_t selectedSlot = 0;
    std::uint8_t lives = kPlayerStartLives;
    std::uint8_t carriedKind = kNoCarriedKind;
    std::uint8_t carriedCount = 0;
    std::uint8_t pickedKind = kNoCarriedKind;
    std::uint8_t pickedCount = 0;
    std::uint32_t savedState = 0;
    std::uint16_t savedFrame = 0;
    CellPoint savedDrawCell = kUnsetCell;
    std::uint8_t savedVariant = 0;
    std::uint8_t bombCooldown = 0;
    std::uint8_t refillFlag = 0;
    // Per player slot; the own slot counts this player's deaths downward (its bits read as signed).
    std::array<std::uint16_t, kPlayerKillSlots> killTable{};
    std::uint32_t previousState = 0;
};

class PlayerA : public Player {
public:
    PlayerA();
    PlayerA(const PlayerA& other) = default;
    std::uint16_t TypeId() const override;
    std::uint32_t SequenceId(std::uint32_t animation) override;
    Character* Clone() const override;
};

class PlayerB : public Player {
public:
    PlayerB();
    PlayerB(const PlayerB& other) = default;
    std::uint16_t TypeId() const override;
    // Its own animation where one exists, else PlayerA's.
    std::uint32_t SequenceId(std::uint32_t animation) override;
    // A picture that does not load is tried 10000 lower, in PlayerA's range.
    std::uint16_t LoadImage(std::uint32_t resourceId) override;
    std::uint32_t LookUpImage() override;
    Character* Clone() const override;
};

// Registers PlayerA and PlayerB as character kinds 1 and 2.
void InstallPlayerCharacters();

// Null for a character that is not a player.
Player* PlayerOf(Character* character);

// Whether a Monk may hunt the character: false for a player in the alternate form, under the kind-18
// effect, in a kind-9 volume, without lives, entering or dying or in states 1300-1399; true for any other
// player, false for anything that is not a player.
bool PlayerIsMonkTarget(Character& character);

// The first 21 bytes of a character's network state record (kind 1 for players): position, animation,
// frame and flag bytes, draw cell, id, draw order, sprite variant. Shared with the Monk's record.
void CharacterFillNetStateHead(Character& character, SyncRecord& record);

// Inventory: slots 1-6; other slots read 0 and change nothing.
std::uint8_t PlayerGetItemCount(Player& player, std::uint16_t slot);
// Clamped to 10. Selects the slot when none is selected and the count is above 0, and the next non-empty
// slot when the selected one runs empty. Redraw 1 redraws the status bar's item field, 2 queues the state.
void PlayerSetItemCount(Player& player, std::uint16_t slot, int count, std::uint16_t redraw);
// The sum is clamped to 0..10: losing a bomb from an empty slot leaves it empty.
void PlayerAddItemCount(Player& player, std::uint16_t slot, int delta, std::uint16_t redraw);
// 0 also clears the selection.
void PlayerSetAllItemCounts(Player& player, std::uint8_t value);
void PlayerSetItemCounts(Player& player, const std::uint8_t counts[kInventorySlots], std::uint16_t redraw);

std::uint8_t PlayerGetSelectedSlot(const Player& player);
void PlayerSelectSlot(Player& player, std::uint8_t slot, std::uint16_t redraw);
// 17 steps forward, 19 backward (wrapping, up to six slots, the first non-empty one; none found selects
// 0); 1-6 selects that slot when it holds bombs; any other mode changes nothing.
void PlayerSelectNext(Player& player, std::uint16_t mode);

std::uint8_t PlayerGetLives(const Player& player);
void PlayerSetLives(Player& player, std::uint8_t lives, std::uint16_t redraw);
// Clamped to 0..99, set without redraw.
void PlayerAddLives(Player& player, int delta);

std::uint8_t PlayerGetCarriedKind(const Player& player);
void PlayerSetCarriedKind(Player& player, std::uint8_t kind, std::uint16_t redraw);
std::uint8_t PlayerGetCarriedCount(const Player& player);
void PlayerSetCarriedCount(Player& player, std::uint8_t count, std::uint16_t redraw);
bool PlayerHasCarried(const Player& player);
// Empties the carried item; answers the kind it was.
std::uint8_t PlayerSpendCarried(Player& player);
void PlayerTakePicked(Player& player);

void PlayerSetItem18Effect(Player& player, bool on);
void PlayerSetItem19Effect(Player& player, bool on);
void PlayerSetAlternateForm(Player& player, bool on);

bool PlayerCanPlaceBomb(const Player& player);
void PlayerSetBombCooldown(Player& player, std::uint8_t ticks);
void PlayerSetRefillFlag(Player& player, std::uint8_t flag);
void PlayerRefillBomb(Player& player, Item& bomb);

// Kill counts by player slot 0-7; other slots read 0 and change nothing. Read as signed: the own slot
// counts deaths downward.
int PlayerGetKills(const Player& player, int slot);
void PlayerAddKills(Player& player, int slot, int delta);
int PlayerTotalKills(const Player& player);

// State tests, on the resolved state; id 0 for the current one.
bool PlayerStateIn1300To1399(Player& player, std::uint32_t id = 0);
bool PlayerStateIn1400To1403(Player& player, std::uint32_t id = 0);
bool PlayerStateIn1404To1415(Player& player, std::uint32_t id = 0);
bool PlayerCanStartState1400(Player& player);
bool PlayerCanStartState1404(Player& player);
