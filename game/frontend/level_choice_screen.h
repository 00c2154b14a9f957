#pragma once

// Choosing the level of the next game (from the lobby) or looking through the sets and their best times
// (from the options): a private copy of one set, stepped level by level and set by set.
#include <cstdint>

#include "engine/ui/widget.h"

class LevelSet;

inline constexpr std::uint16_t kLevelChoiceViewing = 15;
inline constexpr std::uint16_t kLevelChoiceChoosing = 16;
inline constexpr std::uint16_t kChoiceLevelLine = 1230;
inline constexpr std::uint16_t kChoicePrevious = 1231;
inline constexpr std::uint16_t kChoiceNext = 1232;
inline constexpr std::uint16_t kChoiceSetTitle = 1233;
inline constexpr std::uint16_t kChoiceNextSet = 1236;
inline constexpr std::uint16_t kChoicePreviousSet = 1237;
inline constexpr std::uint16_t kChoicePicture = 1238;
inline constexpr std::uint16_t kChoiceTake = 1241;
inline constexpr std::uint16_t kChoiceBack = 1242;
inline constexpr std::uint16_t kChoiceFile = 1245;
inline constexpr std::uint16_t kChoiceFirstName = 1250; // 1250-1254
inline constexpr std::uint16_t kChoiceFirstTime = 1260; // 1260-1264
inline constexpr std::uint32_t kExtraPictureSet = 18001;
inline constexpr std::uint32_t kExtraPictureOffset = 40;

// The progress entry after stepping from index by delta: in choosing mode entries 0-6 in single play,
// 7 in a co-operative and 8 in a versus network game; in viewing mode entries 2-6. Past either end it wraps.
int StepLevelChoiceEntry(int index, int delta, std::uint16_t mode, bool networkGame, bool versus);

class LevelChoiceScreen : public UiScreen {
public:
    ~LevelChoiceScreen() override;

    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t Activate() override;

    // Takes the set over (released when another is shown); null changes nothing.
    void ShowSet(LevelSet* set);
    void StepSet(int delta);
    const LevelSet* Shown() const { return set_; }
    int ProgressIndex() const { return progress_; }

private:
    void Refresh();

    LevelSet* set_ = nullptr;
    int progress_ = 0;
};
