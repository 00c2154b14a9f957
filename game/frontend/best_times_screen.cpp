#include "game/frontend/best_times_screen.h"

#include <cstdio>

#include "engine/ui/cursor.h"
#include "engine/ui/ui_manager.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/screen_parts.h"
#include "game/session/game_events.h"

TimeText BestTimeText(std::int64_t seconds) {
    TimeText text{};
    if (seconds <= 0) {
        std::snprintf(text.data(), text.size(), "-----");
    } else {
        std::snprintf(text.data(), text.size(), "%d:%02d", int(seconds / 60), int(seconds % 60));
    }
    return text;
}

const char* PlaceText(int place) {
    static const char* const kPlaces[kBestTimesPlaces] = {"1st", "2nd", "3rd", "4th", "5th"};
    return place >= 0 && place < kBestTimesPlaces ? kPlaces[place] : "";
}

std::uint16_t BestTimesScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t answer = UiScreen::Read(stream, swap, top);
    FindParts();
    return answer;
}

void BestTimesScreen::FindParts() {
    for (int i = 0; i < kBestTimesPlaces; ++i) {
        places_[std::size_t(i)] = FindWidget(std::uint16_t(kBestTimesFirstPlace + i));
    }
}

void BestTimesScreen::Fill(const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place) {
    SetPartText(*this, kBestTimesLevelName, levelName != nullptr ? levelName : "");
    SetPartText(*this, kBestTimesPrevious, BestTimeText(previousBest).data());
    TimeText now{};
    std::snprintf(now.data(), now.size(), "%d:%02d", int(seconds / 60), int(seconds % 60));
    SetPartText(*this, kBestTimesNew, now.data());
    SetPartText(*this, kBestTimesPlace, PlaceText(place));
    const bool placed = place >= 0 && place < kBestTimesPlaces;
    ShowPart(*this, kBestTimesPlace, placed ? 1 : 0);
    for (Widget* w : places_) {
        if (w != nullptr) {
            w->Show(placed ? 1 : 0);
        }
    }
}

std::uint16_t BestTimesScreen::Activate() {
    RedrawGameViewBelow();
    CursorHide();
    return UiScreen::Activate();
}

std::uint16_t BestTimesScreen::Close() {
    Invalidate();
    return UiScreen::Close();
}

int ShowBestTimesScreen(const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place) {
    auto* screen = dynamic_cast<BestTimesScreen*>(PushMenuScreen(kScreenBestTimes));
    if (screen == nullptr) {
        return 0;
    }
    screen->Fill(levelName, previousBest, seconds, place);
    return 1;
}

void CloseBestTimesScreen() {
    UiManager* manager = GetUiManager();
    if (manager == nullptr) {
        return;
    }
    // Play goes on with nothing over the level. A menu that came up while the fanfare played (where no screen
    // was built, or a resume took it down early) would otherwise stay with the UI mode on under the play flags:
    // it gets no key, and Escape would open no other.
    while (manager->ScreenCount() > 1) {
        manager->PopScreen();
    }
    CloseMenuScreen();
}
