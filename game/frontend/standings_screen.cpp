/*
 * Gathers a score, colour and validity for each character id through gSource, ranks them in
 * ComputeStandings, and writes the result into the layout's row widgets. ComputeStandings works on
 * plain values only, so the ranking does not depend on a running world. Fill runs on each
 * activation and hides the rows that have no entry. Escape or F1 resumes the game when released.
 */
#include "game/frontend/standings_screen.h"

#include <utility>

#include "game/frontend/player_slot_widget.h"
#include "game/frontend/screen_parts.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/session_roster.h"
#include "game/session/session_world.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

constexpr std::uint16_t kCountTeamsOption = 2;

// The search goes by the world player's number, which is the id used throughout the standings; the
// roster needs the slot, so name and character first come through here.
const WorldPlayer* WorldPlayerOf(std::uint16_t id) {
    World* world = GetWorld();
    if (world == nullptr) {
        return nullptr;
    }
    for (const WorldPlayer* p : world->players) {
        if (p != nullptr && p->number == id) {
            return p;
        }
    }
    return nullptr;
}

StandingsSource DefaultSource() {
    StandingsSource s;
    s.entry = [](std::uint16_t id) {
        StandingsEntry e;
        Player* c = SessionFindPlayerCharacter(id);
        // A character without a world player is not valid. Its score is still filled in, but the
        // ranking counts it as 0.
        e.valid = c != nullptr && WorldPlayerOf(id) != nullptr;
        if (c != nullptr) {
            e.score = PlayerTotalKills(*c);
            e.colour = c->GetSpriteVariant();
        }
        return e;
    };
    s.name = [](std::uint16_t id) -> const char* {
        const WorldPlayer* p = WorldPlayerOf(id);
        const PlayerInfo* info = p != nullptr ? SessionRosterGetPlayerInfo(GetSessionRoster(), p->slot) : nullptr;
        return info != nullptr ? info->GetName() : "";
    };
    s.character = [](std::uint16_t id) -> std::uint16_t {
        const WorldPlayer* p = WorldPlayerOf(id);
        const PlayerInfo* info = p != nullptr ? SessionRosterGetPlayerInfo(GetSessionRoster(), p->slot) : nullptr;
        return info != nullptr ? info->GetCharacter() : 0;
    };
    return s;
}

StandingsSource gSource = DefaultSource();

// A pair moves up past each pair of a lower score while its id is valid; equal scores keep their order.
template <std::size_t N> void SortRows(std::array<StandingsRow, N>& rows, const std::array<bool, N>& valid) {
    // The flags are sorted along with the rows in a copy, so each flag stays with its row and the
    // caller's array keeps its original order.
    std::array<bool, N> v = valid;
    for (std::size_t i = 1; i < N; ++i) {
        for (std::size_t j = i; j > 0 && v[j] && rows[j].score > rows[j - 1].score; --j) {
            std::swap(rows[j], rows[j - 1]);
            std::swap(v[j], v[j - 1]);
        }
    }
}

} // namespace

// Example with teams on: ids 0, 2 and 3 are valid with scores 3, 9 and 5 and colours 1, 1 and 0.
// The players come out as ids 2, 3, 0, and the teams as colour 1 with 12, then colour 0 with 5.
Standings ComputeStandings(const std::array<StandingsEntry, kStandingsPlayers>& entries, bool teams) {
    Standings out;
    std::array<bool, kStandingsPlayers> valid{};
    std::array<StandingsRow, kTeamColours> teamRows{};
    std::array<bool, kTeamColours> members{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.players[i] = StandingsRow{std::uint16_t(i), entries[i].valid ? entries[i].score : 0};
        valid[i] = entries[i].valid;
        if (entries[i].valid && entries[i].colour < kTeamColours) {
            teamRows[entries[i].colour].score += entries[i].score;
            members[entries[i].colour] = true;
        }
    }
    SortRows(out.players, valid);
    // Rows go to the sorted ids that have a player, in order.
    std::array<StandingsRow, kStandingsPlayers> shown{};
    // The sort can leave an invalid id in front of a valid one with score 0, since equal scores do
    // not swap. This pass closes such gaps; entries from playerRows on are blank and must not be
    // read as players.
    for (const StandingsRow& r : out.players) {
        if (entries[r.id].valid) {
            shown[std::size_t(out.playerRows++)] = r;
        }
    }
    out.players = shown;
    if (!teams) {
        return out;
    }
    for (std::size_t c = 0; c < teamRows.size(); ++c) {
        // The colours are written in before sorting, because afterwards a row's index no longer
        // tells its colour.
        teamRows[c].id = std::uint16_t(c);
    }
    SortRows(teamRows, members);
    // Eight colours compete for four rows: with five teams the lowest one is dropped. members is
    // still indexed by colour, hence the lookup through the row's id.
    for (std::size_t c = 0; c < teamRows.size() && out.teamRows < kStandingsTeams; ++c) {
        if (members[teamRows[c].id]) {
            out.teams[std::size_t(out.teamRows++)] = teamRows[c];
        }
    }
    return out;
}

StandingsSource& GetStandingsSource() {
    return gSource;
}

void StandingsSourceReset() {
    gSource = DefaultSource();
}

std::uint16_t StandingsScreen::Activate() {
    // If F1 is still held from opening the screen, its release must not close it again. KeyUp uses
    // up that first release, and the next one resumes the game.
    f1WasDown_ = MenuKeyDown(platform::VK_F1) ? 1 : 0;
    RedrawGameViewBelow();
    Fill();
    return UiScreen::Activate();
}

std::uint16_t StandingsScreen::KeyUp(const UiEvent& event) {
    if (event.wParam == platform::VK_ESCAPE) {
        PostGameEvent(kGameEventResume);
        return 1;
    }
    if (event.wParam == platform::VK_F1) {
        if (f1WasDown_ != 0) {
            f1WasDown_ = 0;
        } else {
            PostGameEvent(kGameEventResume);
        }
        return 1;
    }
    return UiScreen::KeyUp(event);
}

void StandingsScreen::Fill() {
    std::array<StandingsEntry, kStandingsPlayers> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Without an entry function all entries stay invalid, so every row is hidden.
        if (gSource.entry != nullptr) {
            entries[i] = gSource.entry(std::uint16_t(i));
        }
    }
    // Option value 0 means that teams are counted; any other value leaves the team rows hidden.
    const bool teams = GetSessionRoster().options[kCountTeamsOption] == 0;
    const Standings s = ComputeStandings(entries, teams);
    for (int row = 0; row < kStandingsPlayers; ++row) {
        auto* w = dynamic_cast<PlayerSlotWidget*>(FindWidget(std::uint16_t(kStandingsFirstPlayerRow + row)));
        if (w == nullptr) {
            continue;
        }
        if (row >= s.playerRows) {
            w->Show(0);
            continue;
        }
        const StandingsRow& r = s.players[std::size_t(row)];
        w->SetName(gSource.name != nullptr ? gSource.name(r.id) : "");
        w->SetNumber(r.score);
        w->SetCharacter(gSource.character != nullptr ? gSource.character(r.id) : 0);
        // The colour is looked up by character id, not by row: in the example above, row 0 shows
        // id 2 and so takes entries[2].
        w->SetColour(entries[r.id].colour);
        w->Show(1);
    }
    for (int row = 0; row < kStandingsTeams; ++row) {
        auto* w = dynamic_cast<PlayerSlotWidget*>(FindWidget(std::uint16_t(kStandingsFirstTeamRow + row)));
        if (w == nullptr) {
            continue;
        }
        if (row >= s.teamRows) {
            w->Show(0);
            continue;
        }
        // A team row's id is its colour, and its name and character are left alone.
        w->SetColour(s.teams[std::size_t(row)].id);
        w->SetNumber(s.teams[std::size_t(row)].score);
        w->Show(1);
    }
}
