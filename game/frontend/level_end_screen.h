#pragma once

// The screen at a level's end: a picture or a text over the game, a sample, or a movie, for as long as its
// mode says; then the game goes on, restarts or returns to the main menu.
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr std::uint16_t kLevelEndPicture = 1701;
inline constexpr std::uint16_t kLevelEndText1 = 1702;
inline constexpr std::uint16_t kLevelEndText2 = 1703;
inline constexpr std::uint16_t kLevelEndText3 = 1704;
inline constexpr std::uint16_t kLevelEndContinue = 1710;
inline constexpr int kLevelEndSkipTicks = 41;

// What a mode shows when it is set.
struct LevelEndLook {
    std::uint16_t picture = 0; // in 1701; 0 none
    bool continueShown = false;
    bool firstChildShown = false;
    std::uint16_t textWidget = 0;
    const char* text = nullptr;
    std::uint16_t sample = 0; // 0 none
};
LevelEndLook LevelEndLookFor(std::uint16_t mode, bool cooperative, bool versusText);

enum class LevelEndOutcome {
    kNone,
    kGameEnded, // GameEvent 13
    kRestart,   // PlayCommand 'R'
    kMainMenu,
};

class LevelEndScreen : public UiScreen {
public:
    LevelEndScreen();

    std::uint16_t LButtonDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override;
    std::uint16_t Activate() override;
    std::uint16_t Close() override;

    // One tick of timer 401.
    void Tick();
    LevelEndOutcome Outcome() const { return outcome_; }
    std::uint16_t Done() const { return done_; }

private:
    void StartMovie(const char* name);
    void MovieEnded();
    void Finish(LevelEndOutcome outcome);

    std::uint16_t ticks_ = 0;
    std::uint16_t done_ = 0;
    std::uint16_t moviePlaying_ = 0;
    std::uint16_t movieTicks_ = 0;
    bool cooperative_ = false;
    bool versusText_ = false;
    LevelEndOutcome outcome_ = LevelEndOutcome::kNone;
};
