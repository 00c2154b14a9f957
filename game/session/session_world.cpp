/*
 * Connects the session code and the World by filling tables of function pointers that each side
 * calls to reach the other. InstallSessionWorld fills six tables: four are built or copied locally
 * and handed over through a setter, while those of the game core and the game events are edited in
 * place through a reference. The entries look up the roster, the player table and the World at the
 * moment of the call, so no pointer to them is kept here. A game is built through the game core's
 * make entries and torn down through TakeDownWorld, whose order matters because the pieces refer
 * to each other.
 */
#include "game/session/session_world.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/byte_stream.h"
#include "engine/core/program.h"
#include "engine/core/resource_preloader.h"
#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_set.h"
#include "engine/sound/streamed_sound.h"
#include "engine/ui/app_startup.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/session/world_checksum.h"
#include "game/world/anim_transitions.h"
#include "game/world/change_record.h"
#include "game/world/image_info.h"
#include "game/world/level_file.h"
#include "game/world/level_set.h"
#include "game/world/net_event_lists.h"
#include "game/world/player.h"
#include "game/world/sound_owners.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

// Both values serve the image registry and the transition cache alike; the sound set cache is made
// with constants of its own.
constexpr std::uint16_t kCacheCapacity = 20;
constexpr std::uint16_t kCacheGrowth = 10;

// The lambdas capture nothing because they become plain function pointers, so the return type of
// each has to match its field exactly.
void FillRosterLevelSets() {
    RosterLevelSetHooks h;
    h.load = [](std::uint32_t id) { return LoadLevelSet(id); };
    h.destroy = [](LevelSet* set) { DeleteLevelSet(set); };
    h.setId = [](const LevelSet* set) { return LevelSetGetId(*set); };
    h.progressKind = [](std::uint32_t id) {
        const LevelSetProgress* p = FindLevelSetProgress(id);
        return p == nullptr ? -1 : static_cast<int>(p->kind);
    };
    h.firstSetOfKind = [](int kind) {
        const LevelSetProgress* p = FindLevelSetProgressByKind(static_cast<std::uint16_t>(kind));
        return p == nullptr ? std::uint32_t{0} : p->setId;
    };
    h.currentEntryName = [](const LevelSet* set) { return LevelSetGetCurrentName(*set); };
    SetRosterLevelSetHooks(h);
}

// A slot counts only when it is both open and taken; either state alone is not enough.
bool SlotInTable(int slot) {
    return NetIsSlotOpen(slot) != 0 && NetIsSlotTaken(slot) != 0;
}

void FillWorldRoster() {
    WorldRosterHooks h;
    // A single game has just slot 0 and never asks the player table; a network game takes the
    // answer from that table.
    h.slotPresent = [](int slot) { return NetGetMode() == kNetModeSingle ? slot == 0 : SlotInTable(slot); };
    h.slotDpid = [](int slot) {
        const PlayerRecord* r = NetGetPlayerRecord(slot);
        return r == nullptr ? std::uint32_t{0} : r->id;
    };
    h.localDpid = [] { return NetGetLocalId(); };
    h.localPlayerNumber = [] { return GetLocalCharacterId(); };
    h.pendingLives = [] { return static_cast<int>(GetPendingStartingLives()); };
    h.setPendingLives = [](int lives) { SetPendingStartingLives(static_cast<std::int16_t>(lives)); };
    h.networkGame = [] { return NetGetMode() != kNetModeSingle; };
    // The option alone does not make a versus game: in single mode the answer is false even when
    // options[0] is still 1.
    h.versusGame = [] { return NetGetMode() != kNetModeSingle && GetSessionRoster().options[0] == 1; };
    // Tests presence before character, so a kind left in the roster entry of an absent slot does
    // not count.
    h.hasCharacterKind = [](int kind) {
        SessionRoster& r = GetSessionRoster();
        for (int slot = 0; slot < kRosterSlots; ++slot) {
            const bool present = NetGetMode() == kNetModeSingle ? slot == 0 : SlotInTable(slot);
            if (present && r.players[static_cast<std::size_t>(slot)].GetCharacter() == kind) {
                return true;
            }
        }
        return false;
    };
    // Null means that the level comes from a set, in which case the World asks the levelSet entry
    // instead.
    h.levelFile = [] {
        SessionRoster& r = GetSessionRoster();
        return SessionRosterUsesLevelSet(r) != 0 ? static_cast<const char*>(nullptr) : SessionRosterGetLevelPath(r);
    };
    h.levelSet = [] { return SessionRosterGetLevelSet(GetSessionRoster()); };
    // Ownership passes to the roster, which releases the set it held before; pointers to that
    // older set are dead after this call.
    h.adoptLevelSet = [](LevelSet* set) { SessionRosterSetLevelSet(GetSessionRoster(), set); };
    h.playerName = [](int slot) {
        PlayerInfo* info = SessionRosterGetPlayerInfo(GetSessionRoster(), slot);
        return info == nullptr ? static_cast<const char*>(nullptr) : info->GetName();
    };
    // The style is the colour plus one, so colour 0 gives style 1.
    h.chatStyle = [] { return static_cast<std::uint16_t>(PlayerSettingsGetColour() + 1); };
    SetWorldRosterHooks(h);
}

// A client's host waits for every client's report before anyone plays the level, and what was queued for
// the level before goes with it, as do the character records the World checksum noted. While a theme's
// files load, the sounds, the caches and the session keep being served. A level that goes takes its sounds
// with it, and the chat entry it closed gives the menus bit back, unless a menu screen holds it for its own
// pump.
void FillWorldView() {
    // Starts from a copy of the installed table, so entries not assigned below keep their present
    // value when the table is set again.
    WorldViewHooks h = GetWorldViewHooks();
    h.sendLevelLoaded = [] { NetSendLevelLoaded(); };
    h.flushNetQueues = [] {
        NetFlushQueues();
        WorldChecksumForgetCharacters();
    };
    h.pumpBackground = [] { ServiceBackgroundTasks(); };
    // In a program other than the game these two entries stay as they were in the copied table.
    if constexpr (program::kGame) {
        h.clearPositionalSounds = [] { ClearPositionalSounds(); };
        h.closeChatTyping = [] { CloseChatTyping(); };
    }
    SetWorldViewHooks(h);
}

// The sound records of a 603 payload, in their travelling form, for the positional sounds.
void PlayWorldSounds(const ChangeRecord* records, int count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(count) * kChangeRecordSize);
    for (int i = 0; i < count; ++i) {
        const auto one = ChangeRecordBytes(records[i]);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    PlaySoundRecordBytes(bytes, static_cast<std::uint32_t>(count));
}

// The standings travel as each player character's kill table: eight u16 in the messages' byte order.
void FillNetDispatch() {
    NetDispatchHooks h = GetNetDispatchHooks();
    h.playSounds = PlayWorldSounds;
    // Returns 0 and leaves the buffer untouched when the id has no player character. Otherwise the
    // buffer needs two bytes for each of the kPlayerKillSlots entries.
    h.getKillTable = [](std::uint16_t id, std::uint8_t* out) {
        const Player* player = SessionFindPlayerCharacter(id);
        if (player == nullptr) {
            return 0;
        }
        for (int slot = 0; slot < kPlayerKillSlots; ++slot) {
            // The low byte goes first: 300 kills are 0x012C and travel as 44, 1. setKillTable
            // rebuilds them as 44 | (1 << 8) = 300, so the two loops must change together.
            const std::uint16_t kills = player->killTable[static_cast<std::size_t>(slot)];
            out[2 * slot] = static_cast<std::uint8_t>(kills & 0xFF);
            out[2 * slot + 1] = static_cast<std::uint8_t>(kills >> 8);
        }
        return 1;
    };
    // A table for an id with no player character here is dropped without a report.
    h.setKillTable = [](std::uint16_t id, const std::uint8_t* table) {
        Player* player = SessionFindPlayerCharacter(id);
        if (player == nullptr) {
            return;
        }
        for (int slot = 0; slot < kPlayerKillSlots; ++slot) {
            player->killTable[static_cast<std::size_t>(slot)] =
                static_cast<std::uint16_t>(table[2 * slot] | (table[2 * slot + 1] << 8));
        }
    };
    SetNetDispatchHooks(h);
}

// Between the stored table of a saved game and the program's one, through their common stream form.
void CopyProgress(const std::function<void(ByteStream&)>& write, const std::function<void(ByteStream&)>& read) {
    std::array<std::uint8_t, kLevelSetProgressBytes> bytes{};
    ByteStream out;
    ByteStreamOpenMemory(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    write(out);
    // A second stream over the same bytes begins reading at the start, whereas the first one
    // stands behind what it has written.
    ByteStream in;
    ByteStreamOpenMemory(in, static_cast<const void*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    read(in);
}

// The World's share of the end of a game, in its order.
void TakeDownWorld() {
    // The game's sounds go first: their owners are the World's objects.
    DestroyPositionalSounds();
    // Mirrors makePositionalSounds: there the owners are installed before the list is created,
    // here the list is destroyed before the owners are removed.
    RemoveSoundOwners();
    DestroySoundSetCache();
    DeleteTransitionCache();
    DeleteImageInfoRegistry();
    World* world = GetWorld();
    DeleteWorld(world);
    DeleteNetEventLists();
}

void FillGameCore() {
    // This is a reference to the live table, so each assignment takes effect at once and no setter
    // call follows.
    GameCoreHooks& h = GetGameCoreHooks();
    h.makeNetEventLists = [] {
        NewNetEventLists();
        // Success is read back from the global lists, because the call above hands no result on.
        return GetNetEventLists() != nullptr;
    };
    h.streamLoopMode = [](bool on) { SetStreamLoopMode(on ? 1 : 0); };
    h.makeImageCaches = [] {
        // When the registry cannot be made, the transition cache is not attempted and the caller
        // gets false.
        return NewImageInfoRegistry(1, kCacheCapacity, kCacheGrowth) != 0 &&
               NewTransitionCache(kCacheCapacity, kCacheGrowth) != 0;
    };
    h.resetLevelSetProgress = [] { ResetLevelSetProgress(); };
    h.setPreloadThrottle = [](bool on) { return SetPreloadThrottle(on ? 1 : 0) != 0; };
    // The number passed in is ignored. The level choice and the players are taken from the roster,
    // so the roster has to be filled before this runs; the base resources come last.
    h.makeWorld = [](std::int16_t) {
        World* world = NewWorld();
        if (world == nullptr) {
            return false;
        }
        WorldSelectLevelFromRoster(*world);
        WorldCreatePlayers(*world);
        WorldLoadBaseResources(*world);
        return true;
    };
    h.startNetEventLists = [] { NetEventListsStart(GetNetEventLists()); };
    h.makePositionalSounds = [] {
        InstallSoundOwners();
        return CreatePositionalSoundList() != 0;
    };
    h.makeSoundSets = [] { return CreateSoundSetCache(kSoundSetCacheCapacity, kSoundSetCacheGrowth) != 0; };
    h.takeDownGame = [] { TakeDownWorld(); };
    h.worldExists = [] { return GetWorld() != nullptr; };
    h.isLevelFile = [](const char* path) { return IsLevelFile(path); };
    h.levelCount = [](const LevelSet* set) { return LevelSetGetCount(*set); };
    h.setCurrentLevel = [](LevelSet* set, std::uint16_t index) { LevelSetSetCurrent(*set, index); };
    // Saved table to program: the table is written into the buffer and the program's progress is
    // read from it. gatherProgress below runs the opposite way.
    h.applyProgress = [](const ProgressTable& table) {
        CopyProgress([&](ByteStream& s) { ProgressTableWrite(table, s); },
                     [](ByteStream& s) { LevelSetProgressRead(s); });
    };
    h.gatherProgress = [](ProgressTable& table) {
        CopyProgress([](ByteStream& s) { LevelSetProgressWrite(s); },
                     [&](ByteStream& s) { ProgressTableRead(table, s); });
    };
    // Returns false with all three outputs untouched when there is no World or when it plays
    // without a level set, as with a level file.
    h.currentGame = [](std::uint32_t& setId, std::uint16_t& index, std::uint8_t& lives) {
        World* world = GetWorld();
        if (world == nullptr || world->levelSet == nullptr) {
            return false;
        }
        setId = LevelSetGetId(*world->levelSet);
        index = LevelSetGetCurrent(*world->levelSet);
        // Lives are written only when the local character is among the World's players; otherwise
        // the caller's own value stays, so it should be initialised beforehand.
        for (const WorldPlayer* player : world->players) {
            if (player != nullptr && player->number == GetLocalCharacterId()) {
                lives = player->lives;
            }
        }
        return true;
    };
}

void FillGameEvents() {
    GameEventHooks& h = GetGameEventHooks();
    h.chatOpen = [] { return GetWorld() != nullptr && GetWorld()->chat.open != 0; };
    // This entry and the two below dereference the World without a test, so they may be called
    // only while one exists, which chatOpen returning true guarantees.
    h.closeChat = [] { WorldSetChatEntryOpen(*GetWorld(), 0); };
    h.chatText = [] { return static_cast<const char*>(GetWorld()->chat.text); };
    // The cast keeps character codes above 127 positive: byte 0xE9 arrives as 233, not as -23
    // where char is signed.
    h.typeIntoChat = [](char c) { WorldChatEntryTypeChar(*GetWorld(), static_cast<unsigned char>(c)); };
}

} // namespace

// The view and dispatch tables are read, changed and written back, so whatever another installer
// puts there first survives except for the entries named here.
void InstallSessionWorld() {
    FillRosterLevelSets();
    FillWorldRoster();
    FillWorldView();
    FillNetDispatch();
    FillGameCore();
    FillGameEvents();
}

// Without a World the answer is null, which the kill-table entries turn into a 0 result or a
// skipped write. The simulating flag is read on each call, so the same id can resolve to a
// different object after the flag changes.
Player* SessionFindPlayerCharacter(std::uint16_t id) {
    World* world = GetWorld();
    if (world == nullptr) {
        return nullptr;
    }
    return PlayerOf(SimulatingFlag() != 0 ? WorldFindCharacter(*world, id) : WorldFindSyncedCharacter(*world, id));
}
