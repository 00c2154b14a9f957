#pragma once

// What the behaviour rules ask of a player and of a Monk beyond the character: the player's inventory,
// carried item, lives and timed effects, the Monk's thinking state, and the end of a death of each. The
// player and Monk classes implement these; a character that implements neither is left to the plain rules.
// Also the hooks to the parts above: the controls, the network texts and the level clock.
#include <cstdint>

class Character;
class Item;
struct PlayerControlMap;

inline constexpr std::uint8_t kNoCarriedKind = 255;
inline constexpr std::uint16_t kInventorySlots = 6;
inline constexpr std::uint8_t kInventoryMax = 10;

class PlayerData {
public:
    virtual ~PlayerData() = default;
    // Slots 1-6.
    virtual std::uint8_t ItemCount(std::uint16_t slot) = 0;
    // Held to 0..10; the selection follows as the player's own rules say.
    virtual void SetItemCount(std::uint16_t slot, std::uint8_t count, std::uint16_t redraw) = 0;
    virtual std::uint8_t SelectedSlot() = 0;
    // 17 the next non-empty slot; 1-6 that slot when it holds bombs.
    virtual void SelectNext(std::uint16_t mode) = 0;
    virtual std::uint8_t CarriedKind() = 0;
    virtual std::uint8_t CarriedCount() = 0;
    virtual void SetCarried(std::uint8_t kind, std::uint8_t count) = 0;
    virtual std::uint8_t BombCooldown() = 0;
    virtual void SetBombCooldown(std::uint8_t ticks) = 0;
    virtual void SetRefillFlag(std::uint8_t flag) = 0;
    virtual std::uint8_t Lives() = 0;
    // Held to 0..99.
    virtual void SetLives(std::uint8_t lives, std::uint16_t redraw) = 0;
    // Keeps the current state, frame and draw cell for the end of a timed action.
    virtual void SaveTimedAction() = 0;
    virtual void SetItem18Effect(bool on) = 0;
    virtual void SetItem19Effect(bool on) = 0;
    // The state after the death animation has played.
    virtual std::uint32_t EndOfDeath() = 0;
    // An exploded bomb of the player's comes back to it when its rules say so.
    virtual void RefillBomb(Item& bomb) = 0;
};

class MonkData {
public:
    virtual ~MonkData() = default;
    virtual void AddStuck() = 0;
    virtual std::uint16_t HuntState() = 0;
    virtual void SetHuntState(std::uint16_t state) = 0;
    virtual void SetWaitCounter(std::uint16_t thinks) = 0;
    // The state after the death animation has played.
    virtual std::uint32_t Respawn() = 0;
};

// Null for a character that is not one.
PlayerData* PlayerDataOf(Character& character);
MonkData* MonkDataOf(Character& character);

struct CharacterRuleHooks {
    // The action mask of the character in this play step.
    std::uint32_t (*actionMask)(const PlayerControlMap* map, Character& character) =
        [](const PlayerControlMap*, Character&) { return std::uint32_t{0}; };
    void (*netSendText)(const char* text, std::uint16_t colour) = [](const char*, std::uint16_t) {};
    void (*startLevelClock)() = [] {};
    // False when the player's network record is gone.
    bool (*playerPresent)(std::uint16_t characterId) = [](std::uint16_t) { return true; };
};
const CharacterRuleHooks& GetCharacterRuleHooks();
void SetCharacterRuleHooks(const CharacterRuleHooks& hooks);
void ResetCharacterRuleHooks();
