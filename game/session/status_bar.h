#pragma once

// The 640 x 40 strip below the game view: level time, gold, level number, the shown player's lives, the six
// inventory slots with their counts and the carried item. A changed value marks only its field dirty; the
// bar is redrawn and presented with the game view's update.
#include <cstdint>

#include "engine/display/dirty_rect_list.h"
#include "engine/display/geometry.h"

inline constexpr std::int16_t kStatusBarWidth = 640;
inline constexpr std::int16_t kStatusBarHeight = 40;
inline constexpr std::uint16_t kStatusBarBackPack = 720;
inline constexpr std::uint16_t kStatusBarIconPack = 721;
inline constexpr std::uint16_t kStatusBarFont = 750;
inline constexpr std::uint16_t kStatusBarSmallFont = 752;
inline constexpr std::uint8_t kNoCarriedItem = 255;

enum StatusField : int {
    kFieldTime,
    kFieldGoldIcon,
    kFieldGoldText,
    kFieldLivesIcon,
    kFieldLivesText,
    kFieldInventory,
    kFieldInventoryCount,
    kFieldCarried,
    kFieldLevel,
    kFieldDebug,
    kStatusFieldCount
};

// What the bar shows, asked of the World, the roster and the characters as it draws; the stand-ins show
// the World's level (theme and gold) with no character.
struct StatusBarValues {
    std::uint32_t levelSeconds = 0;
    const char* playerName = "";
    int theme = -1;
    bool versus = false;
    int goldTotal = 0;
    int goldRemaining = 0;
    bool hasCharacter = false;
    bool isPlayer = false;
    std::int16_t cell[3] = {};
    std::uint32_t imageId = 0;
    std::uint16_t frame = 0;
    std::uint16_t kind = 0;
    int characterGold = 0;
    int lives = 0;
    int selectedSlot = 0; // 0 none, 1-6
    std::uint8_t counts[6] = {};
    std::uint8_t carriedKind = kNoCarriedItem;
    int carriedCount = 0;
    std::uint16_t statusFlags = 0;
    int levelIndex = -1; // -1 without a level set
};
using StatusBarValuesFn = void (*)(std::uint16_t characterId, StatusBarValues& values);
void SetStatusBarValuesHook(StatusBarValuesFn fn);

// The field rectangles in bar coordinates.
const Rect16& StatusFieldRect(int field);
// Inventory position of a slot 1-6 (slot 1 sits last); -1 outside.
int StatusSlotPosition(int slot);
// Icon frame of the gold by world theme; -1 for no gold (and for a theme outside the table).
int StatusGoldFrame(int theme);
// Picture frame of the carried item; -1 for nothing.
int StatusCarriedFrame(std::uint8_t kind, int count, std::uint16_t statusFlags);
// What the bar shows for a character in one line: "level <n> time <m:ss> gold <shown>/<total> lives <n>"
// (lives 0 for a character that is no player), so a scripted run can compare two games from outside.
void StatusBarDescribe(std::uint16_t characterId, char* buffer, std::size_t size);
// "%d:%02d" of the level clock.
void StatusFormatTime(std::uint32_t seconds, char* buffer, std::size_t size);

int StatusBarStart(std::int16_t x, std::int16_t y);
void StatusBarShutdown();
// The bar is made before the World opens the files its pictures and fonts are in; what is still missing is
// loaded again when a level's display starts.
void StatusBarLoadPictures();
void StatusBarSetCharacter(std::uint16_t id);
std::uint16_t StatusBarCharacter();
void StatusBarTimeChanged();
void StatusBarGoldChanged();
void StatusBarLivesChanged(std::uint16_t id);
void StatusBarItemsChanged(std::uint16_t id);
void StatusBarCarriedChanged(std::uint16_t id);
void StatusBarLevelChanged();
void StatusBarInvalidateGold();
void StatusBarInvalidate();
void StatusBarSetMode(std::uint16_t mode);
void StatusBarToggleMode();
std::uint16_t StatusBarMode();
void StatusBarFlush();
DirtyRectList StatusBarDirtyList();
// The bar's rectangle on the screen.
Rect16 StatusBarRect();

// Test reset.
void StatusBarReset();
