#pragma once

// The set-up of the next game: where its level comes from (a level set or a level file), the state of a
// level-file transfer, who plays, the per-slot loaded and chunk-request flags, the start signal and the
// five game options. One roster for the whole run.
#include <array>
#include <cstdint>

class LevelSet;

inline constexpr int kRosterSlots = 8;
inline constexpr std::size_t kPlayerInfoNameSize = 32;
inline constexpr std::size_t kPlayerInfoTextSize = 128;
inline constexpr std::size_t kRosterPathSize = 260;
inline constexpr int kGameOptionCount = 5;

class PlayerInfo {
public:
    PlayerInfo() { Reset(); }
    PlayerInfo(const PlayerInfo& other) { *this = other; }
    // Name, character, colour and ready; the text stays empty.
    PlayerInfo& operator=(const PlayerInfo& other);

    void Reset();
    const char* GetName() const { return name_.data(); }
    // Copies at most 32 bytes, always terminated.
    void SetName(const char* name);
    std::uint16_t GetCharacter() const { return character_; }
    void SetCharacter(std::uint16_t c) { character_ = c; }
    std::uint16_t GetColour() const { return colour_; }
    void SetColour(std::uint16_t c) { colour_ = c; }
    std::uint16_t GetReady() const { return ready_; }
    void SetReady(std::uint16_t r) { ready_ = r; }
    char* Text() { return text_.data(); }
    void SetText(const char* text);

private:
    std::array<char, kPlayerInfoNameSize> name_{};
    std::uint16_t character_ = 0;
    std::uint16_t colour_ = 0;
    std::uint16_t ready_ = 0;
    std::array<char, kPlayerInfoTextSize> text_{};
};

// What the roster asks of level sets and their progress table; installed by the layer that has them.
// Every entry may be missing: the roster then behaves as if no set exists.
struct RosterLevelSetHooks {
    LevelSet* (*load)(std::uint32_t setId) = nullptr;
    void (*destroy)(LevelSet* set) = nullptr;
    std::uint32_t (*setId)(const LevelSet* set) = nullptr;
    // The kind of the set's progress record, or -1 when it has none.
    int (*progressKind)(std::uint32_t setId) = nullptr;
    // The set id of the first progress record of that kind, or 0.
    std::uint32_t (*firstSetOfKind)(int kind) = nullptr;
    const char* (*currentEntryName)(const LevelSet* set) = nullptr;
};
void SetRosterLevelSetHooks(const RosterLevelSetHooks& hooks);
const RosterLevelSetHooks& GetRosterLevelSetHooks();

class SessionRoster {
public:
    SessionRoster();
    virtual ~SessionRoster();
    SessionRoster(const SessionRoster&) = delete;
    SessionRoster& operator=(const SessionRoster&) = delete;

    std::uint16_t usesLevelSet = 0;
    LevelSet* levelSet = nullptr; // owned
    std::array<char, kRosterPathSize> levelPath{};
    std::array<std::uint16_t, 6> dateStamp{};
    std::uint32_t expectedSize = 0;
    std::uint32_t transferOffset = 0;
    std::uint16_t playerCount = 1;
    std::array<std::uint16_t, kRosterSlots> loaded{};
    std::array<std::uint16_t, kRosterSlots> chunkRequested{};
    std::array<PlayerInfo, kRosterSlots> players{};
    std::uint16_t startSignal = 0;
    std::array<std::uint16_t, kGameOptionCount> options{};
    std::uint16_t reserved = 0xFFFF;
};

SessionRoster& GetSessionRoster();

void SessionRosterReset(SessionRoster& r);
void SessionRosterClear(SessionRoster& r);
LevelSet* SessionRosterGetLevelSet(const SessionRoster& r);
// Takes the set over; the previous one is released and the level path cleared first.
void SessionRosterSetLevelSet(SessionRoster& r, LevelSet* set);
const char* SessionRosterGetLevelPath(const SessionRoster& r);
// Null: empty path and uses-level-set 1; a path: copied (refused, path empty, when it does not fit) and
// uses-level-set 0. Both clear the expected size and the offset.
void SessionRosterSetLevelPath(SessionRoster& r, const char* path);
std::uint16_t SessionRosterUsesLevelSet(const SessionRoster& r);
void SessionRosterSetUsesLevelSet(SessionRoster& r, std::uint16_t uses);
// The file-name part of the path, or the name of the set's current entry; always terminated.
void SessionRosterGetLevelName(const SessionRoster& r, char* buffer, std::size_t size);
// 1 when it switched sets.
int SessionRosterFitLevelSet(SessionRoster& r);
// Clear, then the first set of kind 4 (the hub).
void SessionRosterResetLevel(SessionRoster& r);

const std::array<std::uint16_t, 6>& SessionRosterGetDateStamp(const SessionRoster& r);
void SessionRosterSetDateStamp(SessionRoster& r, const std::array<std::uint16_t, 6>& stamp);
std::uint32_t SessionRosterGetExpectedSize(const SessionRoster& r);
void SessionRosterSetExpectedSize(SessionRoster& r, std::uint32_t size);
std::uint32_t SessionRosterGetTransferOffset(const SessionRoster& r);
void SessionRosterSetTransferOffset(SessionRoster& r, std::uint32_t offset);
void SessionRosterRequestChunk(SessionRoster& r, int slot);
void SessionRosterClearChunkRequests(SessionRoster& r);
// Counted over slots still in the player table.
bool SessionRosterChunkDue(const SessionRoster& r);

std::uint16_t SessionRosterGetPlayerCount(const SessionRoster& r);
void SessionRosterSetPlayerCount(SessionRoster& r, std::uint16_t count);
// Null outside 0-7.
PlayerInfo* SessionRosterGetPlayerInfo(SessionRoster& r, int slot);
void SessionRosterSetPlayerInfo(SessionRoster& r, int slot, const PlayerInfo& info);
// Counted over slots still in the player table: a leaver's flag does not start the game.
void SessionRosterMarkLoaded(SessionRoster& r, int slot);
void SessionRosterClearLoaded(SessionRoster& r);
std::uint16_t SessionRosterGetStartSignal(const SessionRoster& r);
void SessionRosterSetStartSignal(SessionRoster& r, std::uint16_t signal);
void SessionRosterApplyCoopRules(SessionRoster& r);
