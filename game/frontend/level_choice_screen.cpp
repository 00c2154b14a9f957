/*
 * Shows one level set at a time, with its title, current level, picture and best times, and steps
 * through levels and sets. Activate picks the starting set, ShowSet takes ownership of it, and
 * Refresh fills the widgets from it. Keys press the matching buttons and HandleEvent acts on
 * clicks, so the stepping rules live in one place. The progress index kept beside the set is where
 * StepSet starts from. Taking a level gives the roster a copy, because the destructor deletes the
 * screen's own set.
 */
#include "game/frontend/level_choice_screen.h"

#include <cstdio>

#include "engine/core/paths.h"
#include "engine/core/resource_manager.h"
#include "engine/ui/ui_manager.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/main_menu_screen.h"
#include "game/frontend/screen_parts.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/high_scores.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/world/level_set.h"
#include "platform/window.h"

namespace {

constexpr ResourceType kSpritePackType = ResourceTypeTag("XPK");

struct EntryRange {
    int first;
    int last;
};

// Both bounds are inclusive. Viewing is tested first, so its range holds whatever the network mode
// is.
EntryRange RangeFor(std::uint16_t mode, bool networkGame, bool versus) {
    if (mode == kLevelChoiceViewing) {
        return {2, 6};
    }
    if (!networkGame) {
        return {0, 6};
    }
    return versus ? EntryRange{8, 8} : EntryRange{7, 7};
}

bool Network() {
    return NetGetMode() != kNetModeSingle;
}

bool Versus() {
    return GetSessionRoster().options[0] == 1;
}

// Id 0 and an absent load hook both give null, which the callers treat as no set to show.
LevelSet* LoadSet(std::uint32_t id) {
    const RosterLevelSetHooks& hooks = GetRosterLevelSetHooks();
    return id != 0 && hooks.load != nullptr ? hooks.load(id) : nullptr;
}

void Go(std::int16_t screen) {
    if (UiManager* manager = GetUiManager()) {
        manager->ReplaceScreen(screen);
    }
}

} // namespace

int StepLevelChoiceEntry(int index, int delta, std::uint16_t mode, bool networkGame, bool versus) {
    const EntryRange r = RangeFor(mode, networkGame, versus);
    const int span = r.last - r.first + 1;
    // An index outside the range is pulled to the first entry before the step is applied: viewing
    // from index 0 with delta 1 starts at 2 and gives 3.
    int at = index < r.first || index > r.last ? r.first : index;
    // A C++ remainder keeps the sign of the dividend, so the span is added back before the second
    // modulo. Stepping by -1 from entry 0 in the range 0 to 6 gives -1, then 6, the last entry.
    at = r.first + (((at - r.first + delta) % span) + span) % span;
    return at;
}

LevelChoiceScreen::~LevelChoiceScreen() {
    DeleteLevelSet(set_);
    SetExtraLevelsFlag(0);
}

void LevelChoiceScreen::ShowSet(LevelSet* set) {
    if (set == nullptr) {
        return;
    }
    // Showing the set already held must not delete it, since Refresh reads it straight afterwards.
    if (set_ != set) {
        DeleteLevelSet(set_);
        set_ = set;
    }
    const std::uint16_t index = LevelSetProgressIndex(LevelSetGetId(*set_));
    // A set without a progress entry leaves the earlier index in place, so set stepping goes on
    // from there.
    if (index != kNoProgressIndex) {
        progress_ = index;
    }
    Refresh();
}

void LevelChoiceScreen::Refresh() {
    if (set_ == nullptr) {
        return;
    }
    SetPartText(*this, kChoiceSetTitle, LevelSetGetTitle(*set_));
    std::uint32_t picture = LevelSetGetCurrentLevelId(*set_);
    // The shifted picture id is used only if the sprite pack has a resource for it; otherwise the
    // level's ordinary picture stays.
    if (GetExtraLevelsFlag() != 0 && LevelSetGetId(*set_) == kExtraPictureSet &&
        GetResourceSize(kSpritePackType, std::uint16_t(picture + kExtraPictureOffset)) > 0) {
        picture += kExtraPictureOffset;
    }
    SetPartPicture(FindWidget(kChoicePicture), picture, 0);
    char line[64];
    std::snprintf(line, sizeof line, "%d) %s", int(LevelSetGetCurrent(*set_)) + 1, LevelSetGetCurrentName(*set_));
    SetPartText(*this, kChoiceLevelLine, line);
    HighScoreList* list = GetHighScoreList();
    const HighScoreTable* table =
        list != nullptr ? list->Find(LevelSetGetId(*set_), LevelSetGetCurrentLevelId(*set_)) : nullptr;
    // Turns true on a missing table or at the first empty score. The remaining rows are still
    // written, as blank text, to wipe the times of the level shown before.
    bool ended = table == nullptr;
    for (int row = 0; row < kHighScoreRows; ++row) {
        const HighScoreEntry* e = ended ? nullptr : &table->rows[std::size_t(row)];
        if (e != nullptr && e->score == kHighScoreEmpty) {
            ended = true;
            e = nullptr;
        }
        char time[16] = "";
        char name[kHighScoreNameSize + 1] = "";
        if (e != nullptr) {
            // The score is treated as seconds: 125 is shown as 2:05.
            std::snprintf(time, sizeof time, "%d:%02d", int(e->score / 60), int(e->score % 60));
            std::snprintf(name, sizeof name, "%s", e->name.data());
        }
        SetPartText(*this, std::uint16_t(kChoiceFirstName + row), name);
        SetPartText(*this, std::uint16_t(kChoiceFirstTime + row), time);
    }
}

void LevelChoiceScreen::StepSet(int delta) {
    const int next = StepLevelChoiceEntry(progress_, delta, GetMode(), Network(), Versus());
    const LevelSetProgress* entry = GetLevelSetProgressAt(next);
    LevelSet* set = entry != nullptr ? LoadSet(entry->setId) : nullptr;
    // A failed load leaves the shown set and the progress index as they were, so the same step
    // tries the same entry again.
    if (set == nullptr) {
        return;
    }
    // Set before ShowSet, which replaces it when the set has a progress index of its own.
    progress_ = next;
    ShowSet(set);
}

std::uint16_t LevelChoiceScreen::Activate() {
    SessionRoster& roster = GetSessionRoster();
    const LevelSet* rosterSet = SessionRosterUsesLevelSet(roster) != 0 ? SessionRosterGetLevelSet(roster) : nullptr;
    if (rosterSet != nullptr) {
        // The screen deletes what it shows, so it works on a copy and the roster keeps its own
        // set.
        ShowSet(LevelSetCopyCtor(*rosterSet));
    } else {
        const std::uint16_t kind = !Network() ? 4 : (Versus() ? 3 : 2);
        const LevelSetProgress* entry = FindLevelSetProgressByKind(kind);
        // Without an entry of this kind null is passed on, and the screen keeps whatever it held.
        ShowSet(entry != nullptr ? LoadSet(entry->setId) : nullptr);
    }
    return UiScreen::Activate();
}

std::uint16_t LevelChoiceScreen::KeyDown(const UiEvent& event) {
    switch (event.wParam) {
    case platform::VK_LEFT:
        PressWidget(kChoicePrevious);
        return 1;
    case platform::VK_RIGHT:
        PressWidget(kChoiceNext);
        return 1;
    case platform::VK_UP:
        PressWidget(kChoiceNextSet);
        return 1;
    case platform::VK_DOWN:
        PressWidget(kChoicePreviousSet);
        return 1;
    default:
        return UiScreen::KeyDown(event);
    }
}

std::uint16_t LevelChoiceScreen::Char(const UiEvent& event) {
    switch (static_cast<char>(event.wParam & 0xFF)) {
    case '\r':
        PressWidget(kChoiceTake);
        return 1;
    case 0x1B:
        PressWidget(kChoiceBack);
        return 1;
    case 'l':
        PressWidget(kChoiceFile);
        return 1;
    default:
        return UiScreen::Char(event);
    }
}

std::uint16_t LevelChoiceScreen::HandleEvent(const UiEvent& event) {
    if (event.code != kUiClicked || event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    const bool viewing = GetMode() == kLevelChoiceViewing;
    switch (event.widget->GetId()) {
    case kChoicePrevious:
    case kChoiceNext:
        if (set_ != nullptr) {
            LevelSetStepWrapped(*set_, event.widget->GetId() == kChoiceNext ? 1 : -1);
            Refresh();
        }
        return 1;
    case kChoiceNextSet:
    case kChoicePreviousSet:
        StepSet(event.widget->GetId() == kChoiceNextSet ? 1 : -1);
        return 1;
    case kChoiceTake:
        // In viewing mode the roster is left alone and the button just leads back to the options.
        if (!viewing && set_ != nullptr) {
            SessionRosterSetLevelSet(GetSessionRoster(), LevelSetCopyCtor(*set_));
        }
        Go(viewing ? kScreenOptions : kScreenNetworkMenu);
        return 1;
    case kChoiceBack:
        Go(viewing ? kScreenOptions : kScreenNetworkMenu);
        return 1;
    case kChoiceFile: {
        std::array<char, kPathMax> path{};
        // A zero result keeps the player on this screen with the roster unchanged.
        if (ChooseLevelFile(path) != 0) {
            SessionRosterSetLevelPath(GetSessionRoster(), path.data());
            Go(kScreenNetworkMenu);
        }
        return 1;
    }
    default:
        return UiScreen::HandleEvent(event);
    }
}
