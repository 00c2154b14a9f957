/*
 * Holds the lobby's shared state: the chosen level, the players' details, the game options and the
 * per-slot progress of loading and file transfer. The level is either a set, which the roster owns
 * and destroys through the installed hooks, or a path, and choosing one drops the other. Per-slot
 * flags count only while the player table shows the slot open and taken, so a departed player's
 * flag does not distort the totals. Those totals are compared with NetCountPlayers to decide when
 * the next chunk is due and when the start signal goes up.
 */
#include "game/session/session_roster.h"

#include <cstring>

#include "engine/core/paths.h"
#include "game/session/net_mode.h"
#include "game/session/player_table.h"

namespace {

RosterLevelSetHooks gSetHooks;

constexpr std::array<std::uint16_t, kGameOptionCount> kDefaultOptions = {1, 1, 1, 0, 1};
constexpr const char* kUnknownName = "Unknown";

template <std::size_t N> void CopyText(std::array<char, N>& field, const char* text) {
    field.fill(0);
    if (text != nullptr) {
        // At most N - 1 bytes are copied, so the cleared last byte ends the text. The field is
        // cleared first, so text must not point into it.
        std::memcpy(field.data(), text, strnlen(text, N - 1));
    }
}

bool SlotValid(int slot) {
    return slot >= 0 && slot < kRosterSlots;
}

bool SlotInTable(int slot) {
    return NetIsSlotOpen(slot) != 0 && NetIsSlotTaken(slot) != 0;
}

int CountInTable(const std::array<std::uint16_t, kRosterSlots>& flags) {
    int n = 0;
    for (int i = 0; i < kRosterSlots; ++i) {
        if (flags[static_cast<std::size_t>(i)] != 0 && SlotInTable(i)) {
            ++n;
        }
    }
    return n;
}

int KindOf(const LevelSet* set) {
    if (set == nullptr || gSetHooks.setId == nullptr || gSetHooks.progressKind == nullptr) {
        // No wanted kind equals -1, so a missing set or hook makes SessionRosterFitLevelSet try to
        // load a replacement.
        return -1;
    }
    return gSetHooks.progressKind(gSetHooks.setId(set));
}

// Loads the first set of the kind and makes it the roster's; 1 when it did.
int TakeFirstSetOfKind(SessionRoster& r, int kind) {
    if (gSetHooks.firstSetOfKind == nullptr || gSetHooks.load == nullptr) {
        return 0;
    }
    const std::uint32_t id = gSetHooks.firstSetOfKind(kind);
    // An id of 0 means no set of this kind. The new set is loaded before the old one is given up,
    // so a failed load leaves the roster as it was.
    LevelSet* set = id == 0 ? nullptr : gSetHooks.load(id);
    if (set == nullptr) {
        return 0;
    }
    SessionRosterSetLevelSet(r, set);
    return 1;
}

} // namespace

PlayerInfo& PlayerInfo::operator=(const PlayerInfo& other) {
    // The text is emptied rather than copied, so without this test assigning an object to itself
    // would wipe its text.
    if (this != &other) {
        name_ = other.name_;
        character_ = other.character_;
        colour_ = other.colour_;
        ready_ = other.ready_;
        text_.fill(0);
    }
    return *this;
}

void PlayerInfo::Reset() {
    CopyText(name_, kUnknownName);
    character_ = 0;
    colour_ = 0;
    ready_ = 0;
    text_.fill(0);
}

void PlayerInfo::SetName(const char* name) {
    CopyText(name_, name);
}

void PlayerInfo::SetText(const char* text) {
    CopyText(text_, text);
}

void SetRosterLevelSetHooks(const RosterLevelSetHooks& hooks) {
    gSetHooks = hooks;
}

const RosterLevelSetHooks& GetRosterLevelSetHooks() {
    return gSetHooks;
}

SessionRoster::SessionRoster() {
    SessionRosterReset(*this);
}

SessionRoster::~SessionRoster() {
    SessionRosterClear(*this);
}

SessionRoster& GetSessionRoster() {
    static SessionRoster roster;
    return roster;
}

// Forgets the level set without destroying it, so a roster that still owns one must go through
// SessionRosterClear first. The players' details are not touched.
void SessionRosterReset(SessionRoster& r) {
    r.levelSet = nullptr;
    r.levelPath.fill(0);
    r.dateStamp.fill(0);
    r.expectedSize = 0;
    r.transferOffset = 0;
    r.usesLevelSet = 0;
    r.playerCount = 1;
    r.loaded.fill(0);
    r.chunkRequested.fill(0);
    r.options = kDefaultOptions;
    r.startSignal = 0;
    r.reserved = 0xFFFF;
}

void SessionRosterClear(SessionRoster& r) {
    SessionRosterSetLevelSet(r, nullptr);
    SessionRosterSetLevelPath(r, nullptr);
}

LevelSet* SessionRosterGetLevelSet(const SessionRoster& r) {
    return r.levelSet;
}

void SessionRosterSetLevelSet(SessionRoster& r, LevelSet* set) {
    // Setting the set already held must not destroy it, or the roster would keep a dangling
    // pointer; the path and transfer state are still cleared.
    if (r.levelSet != nullptr && r.levelSet != set && gSetHooks.destroy != nullptr) {
        gSetHooks.destroy(r.levelSet);
    }
    // A null path also switches the roster to level-set mode, even when the new set is null.
    SessionRosterSetLevelPath(r, nullptr);
    r.levelSet = set;
}

const char* SessionRosterGetLevelPath(const SessionRoster& r) {
    return r.levelPath.data();
}

void SessionRosterSetLevelPath(SessionRoster& r, const char* path) {
    r.levelPath.fill(0);
    if (path == nullptr) {
        r.usesLevelSet = 1;
    } else {
        if (PathCopy(r.levelPath, path) < 0) {
            r.levelPath.fill(0);
        }
        r.usesLevelSet = 0;
    }
    // Size and offset describe the transfer of the previous level file, so each change of path
    // starts them again from zero.
    r.expectedSize = 0;
    r.transferOffset = 0;
}

std::uint16_t SessionRosterUsesLevelSet(const SessionRoster& r) {
    return r.usesLevelSet;
}

void SessionRosterSetUsesLevelSet(SessionRoster& r, std::uint16_t uses) {
    r.usesLevelSet = uses;
}

void SessionRosterGetLevelName(const SessionRoster& r, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    const char* name = "";
    if (r.usesLevelSet == 0) {
        // Only the file name is shown, without its directories.
        name = r.levelPath.data() + PathFileNameOffset(r.levelPath.data());
    } else if (r.levelSet != nullptr && gSetHooks.currentEntryName != nullptr) {
        const char* entry = gSetHooks.currentEntryName(r.levelSet);
        name = entry == nullptr ? "" : entry;
    }
    const std::size_t n = strnlen(name, size - 1);
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
}

// Answers 1 only when a new set was taken; 0 means that the present choice was kept, whether it
// fits or no replacement could be loaded. A single-player game keeps kinds 1, 4, 5 and 6 and
// otherwise takes kind 1. Other modes need kind 3 when option 0 is 1, else kind 2, so a kind 4 set
// with option 0 at 0 is replaced by one of kind 2.
int SessionRosterFitLevelSet(SessionRoster& r) {
    if (r.usesLevelSet == 0) {
        return 0;
    }
    const int kind = KindOf(r.levelSet);
    int wanted = 1;
    if (NetGetMode() == kNetModeSingle) {
        if (kind == 1 || kind == 4 || kind == 5 || kind == 6) {
            return 0;
        }
    } else {
        wanted = r.options[0] == 1 ? 3 : 2;
        if (kind == wanted) {
            return 0;
        }
    }
    return TakeFirstSetOfKind(r, wanted);
}

// The old level is given up first, so when no set of kind 4 can be loaded the roster ends in
// level-set mode with no set.
void SessionRosterResetLevel(SessionRoster& r) {
    SessionRosterClear(r);
    TakeFirstSetOfKind(r, 4);
}

const std::array<std::uint16_t, 6>& SessionRosterGetDateStamp(const SessionRoster& r) {
    return r.dateStamp;
}
void SessionRosterSetDateStamp(SessionRoster& r, const std::array<std::uint16_t, 6>& stamp) {
    r.dateStamp = stamp;
}
std::uint32_t SessionRosterGetExpectedSize(const SessionRoster& r) {
    return r.expectedSize;
}
void SessionRosterSetExpectedSize(SessionRoster& r, std::uint32_t size) {
    r.expectedSize = size;
}
std::uint32_t SessionRosterGetTransferOffset(const SessionRoster& r) {
    return r.transferOffset;
}
void SessionRosterSetTransferOffset(SessionRoster& r, std::uint32_t offset) {
    r.transferOffset = offset;
}

void SessionRosterRequestChunk(SessionRoster& r, int slot) {
    if (SlotValid(slot)) {
        // A repeated request from the same slot sets the same flag and counts once.
        r.chunkRequested[static_cast<std::size_t>(slot)] = 1;
    }
}

void SessionRosterClearChunkRequests(SessionRoster& r) {
    r.chunkRequested.fill(0);
}

bool SessionRosterChunkDue(const SessionRoster& r) {
    const int requested = CountInTable(r.chunkRequested);
    // A chunk is due once every counted player has either loaded or asked: with four players, one
    // loaded and three requests make it due, two requests do not. The first test keeps it from
    // being due when nobody is waiting. A slot with both flags would count twice.
    return requested > 0 && CountInTable(r.loaded) + requested == NetCountPlayers();
}

std::uint16_t SessionRosterGetPlayerCount(const SessionRoster& r) {
    return r.playerCount;
}
void SessionRosterSetPlayerCount(SessionRoster& r, std::uint16_t count) {
    r.playerCount = count;
}

PlayerInfo* SessionRosterGetPlayerInfo(SessionRoster& r, int slot) {
    return SlotValid(slot) ? &r.players[static_cast<std::size_t>(slot)] : nullptr;
}

void SessionRosterSetPlayerInfo(SessionRoster& r, int slot, const PlayerInfo& info) {
    if (SlotValid(slot)) {
        // This uses PlayerInfo's own assignment, so the slot's text is emptied here.
        r.players[static_cast<std::size_t>(slot)] = info;
    }
}

void SessionRosterMarkLoaded(SessionRoster& r, int slot) {
    if (!SlotValid(slot)) {
        return;
    }
    r.loaded[static_cast<std::size_t>(slot)] = 1;
    // The comparison is made only when a slot is marked. With three players the third mark raises
    // the signal, which then stays up until SessionRosterSetStartSignal or a reset lowers it;
    // SessionRosterClearLoaded leaves it alone.
    if (CountInTable(r.loaded) == NetCountPlayers()) {
        r.startSignal = 1;
    }
}

void SessionRosterClearLoaded(SessionRoster& r) {
    r.loaded.fill(0);
}
std::uint16_t SessionRosterGetStartSignal(const SessionRoster& r) {
    return r.startSignal;
}
void SessionRosterSetStartSignal(SessionRoster& r, std::uint16_t signal) {
    r.startSignal = signal;
}

// Acts only when option 0 is 0 and overwrites the other four without remembering them, so setting
// option 0 back to 1 does not restore them. The defaults 1, 1, 1, 0, 1 with option 0 changed to 0
// become 0, 0, 1, 1, 0.
void SessionRosterApplyCoopRules(SessionRoster& r) {
    if (r.options[0] == 0) {
        r.options[3] = 1;
        r.options[4] = 0;
        r.options[2] = 1;
        r.options[1] = 0;
    }
}
