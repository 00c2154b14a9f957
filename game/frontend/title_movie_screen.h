#pragma once

// The first screen of the game: after two UI ticks it plays "Title.mov" over its area and gives way to the
// main menu when the movie ends, fails to start, or the player presses a key or clicks.
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr std::uint16_t kTitleMovieMode = 12;
inline constexpr std::uint16_t kTitleMovieStartTick = 2;
inline constexpr char kTitleMovieName[] = "Title.mov";
inline constexpr char kUnexpectedModeText[] = "Doh!";

class TitleMovieScreen : public UiScreen {
public:
    TitleMovieScreen() = default;
    ~TitleMovieScreen() override = default;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t LButtonDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t Init() override { return 1; }
    std::uint16_t Reserved() override { return 1; }
    std::uint16_t SetMode(std::uint16_t mode) override;
    void Opened() override;
    std::uint16_t Activate() override;
    std::uint16_t Close() override;

    std::uint16_t GetTicks() const { return ticks_; }
    std::uint16_t IsPlaying() const { return playing_; }

private:
    // Stops a playing movie and finishes.
    void Interrupt();
    void Finish();

    std::uint16_t ticks_ = 0;
    std::uint16_t playing_ = 0;
    bool finished_ = false;
};
