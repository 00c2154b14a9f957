// One side of a networked game's world synchronisation on this machine, for the two-process test.
//   world_sync_driver host <steps> [<level file>]   hosts, sends the level file in chunks when given, then
//                                                   runs the scripted steps and sends their bundles
//   world_sync_driver client <dir> [<name> <size>]  joins, downloads the level file into <dir> when given,
//                                                   applies what arrives
// Both build the same starting level and end by printing "checksum" of every object's state. Lines on
// stdout, flushed at once; every wait is bounded.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/session/downloaded_levels.h"
#include "game/session/main_loop.h"
#include "game/session/net_bundles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/net_session.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/session/sync_records.h"
#include "game/session/world_checksum.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/net_event_lists.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "platform/system.h"

namespace {

// The row fills x 60 to 69 at y 60, and ScriptedStep uses the same formula to find its volumes
// again, so the two must change together.
constexpr std::int16_t kRowVolumes = 10;
constexpr std::int16_t kZ = 100;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::int16_t IgnoreReport(ErrorReport*) {
    return 0;
}

// Asks done before the first pump, so a condition already met costs no wait. Host also passes a
// condition that is never true, to keep pumping for a fixed time.
template <class Done> bool PumpUntil(std::uint32_t ms, Done done) {
    const std::uint32_t start = platform::TimeMs();
    while (!done()) {
        NetPump();
        if (platform::TimeMs() - start >= ms) {
            // Asked once more, because the pump just before may have met the condition.
            return done();
        }
        usleep(5000);
    }
    return true;
}

// ---- The world both sides start from ----

World* StartWorld() {
    // The installed hooks are read, changed in one place and set back, so the others stay as they
    // were.
    WorldHooks hooks = GetWorldHooks();
    hooks.simulating = [] { return SimulatingFlag(); };
    SetWorldHooks(hooks);
    World* world = NewWorld();
    if (world == nullptr) {
        return nullptr;
    }
    // No message carries the starting world. Host and Client both build it from these constants,
    // so a value changed for one side alone would show in the checksums.
    world->level = world->ownedLevel = CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
    if (world->level == nullptr) {
        return nullptr;
    }
    for (std::int16_t x = 0; x < kRowVolumes; ++x) {
        Volume* v = CreateVolume(0, 1, 0);
        VolumeSetPosition(*v, CellPoint{std::int16_t(60 + x), 60, kZ});
        VolumeAddSkin(*v, CreateSkin(0, 0, 0, 0));
        VolumeMapAddVolume(*world->level, v);
    }
    LevelSetGold(*world->level, 40, 40);
    return world;
}

// ---- The checksum of every object's state and of the level file ----

// The counts tell at a glance what differs when the digests do.
std::string SyncedWorldChecksum(World& world) {
    std::uint32_t volumes = 0;
    std::uint32_t skins = 0;
    // The next call gets only the level and not v, so the walk keeps its place elsewhere; starting
    // another walk of this level inside the loop would disturb it.
    for (Volume* v = VolumeMapFirstVolume(*world.level); v != nullptr; v = VolumeMapNextVolume(*world.level)) {
        ++volumes;
        for (int slot = 0; slot < kVolumeSlots; ++slot) {
            skins += std::uint32_t(v->skins[slot].size());
        }
    }
    return std::to_string(volumes) + " volumes " + std::to_string(skins) + " skins " +
           std::to_string(world.items != nullptr ? world.items->count : 0) + " items " +
           std::to_string(WorldChecksum(world));
}

// Gives the length and a hash. A file that can't be opened reads as an empty one, with length 0.
// std::hash is no fixed format, so the number is for comparing the two processes, not for storing.
std::string FileChecksum(const char* path) {
    std::string bytes;
    const FileId file = FileOpen(path, kFileRead);
    if (file != 0) {
        char byte = 0;
        while (FileRead(file, &byte, 1) == 1) {
            bytes.push_back(byte);
        }
        FileClose(file);
    }
    return std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
}

// ---- The scripted steps of the simulating side ----

void QueueGold(std::uint16_t total, std::uint16_t remaining) {
    SyncRecordSet* set = NetSyncRecordSet(2);
    // Without a free record the change is not queued, though the level's own gold has already
    // changed.
    SyncRecord* r = SyncRecordTake(set, 2);
    if (r != nullptr) {
        // Byte 1 holds the kind, the total takes bytes 8 and 9 and the remaining gold 10 and 11.
        // All are filled in before the record joins the set.
        r->bytes[1] = kSyncKindGold;
        SyncRecordPutU16(*r, 8, total);
        SyncRecordPutU16(*r, 10, remaining);
        SyncRecordInsert(set, r);
    }
}

// Every choice comes from s and the world so far, with no random numbers, so a run can be
// repeated. For example, s = 10 changes the row volume at x 60, adds a volume at x 62 (10 / 5 = 2)
// and removes the one at x 61 (10 / 7 = 1).
void ScriptedStep(World& world, int s) {
    Level& level = *world.level;
    // A volume of the row changes its look, its first skin its frame.
    if (Volume* v = FindVolumeAt(level, CellPoint{std::int16_t(60 + s % kRowVolumes), 60, kZ})) {
        VolumeSetShading(*v, std::uint8_t(s % 90), std::uint8_t(s % 7));
        // Flips one of bits 8 to 11: s = 6 shifts by 2 and flips 0x400.
        v->volumeFlags ^= 0x100u << (s % 4);
        v->QueueNetState(2, 2);
        if (VolumeSkin* skin = VolumeGetSkin(*v, 0, 0)) {
            skin->imageFrame = std::uint8_t(s);
            skin->QueueNetState(2, 2);
        }
    }
    // New volumes with a skin each, and removals.
    if (s % 5 == 0) {
        Volume* v = CreateVolume(0, std::uint16_t(1 + s % 3), 0);
        VolumeSetPosition(*v, CellPoint{std::int16_t(60 + (s / 5) % 30), 62, kZ});
        VolumeSkin* skin = CreateSkin(1, 0, std::uint8_t(s % 4), 0);
        VolumeAddSkin(*v, skin);
        // The x positions repeat after 150 steps, so a cell may be taken again. When the volume is
        // refused it still belongs to this function, which deletes it.
        if (WorldAddVolume(world, v) != 0) {
            skin->cell = v->cell;
            skin->QueueNetState(0, 0);
        } else {
            DeleteVolumeRef(v);
        }
    }
    // Removals follow the additions: s = 3 takes the volume that s = 0 put at x 60, and s = 10 the
    // one from s = 5. They come every seven steps against every five, so some volumes remain to be
    // compared.
    if (s % 7 == 3) {
        WorldRemoveVolume(world, CellPoint{std::int16_t(60 + (s / 7) % 30), 62, kZ});
    }
    // Items come, move and go.
    if (s % 3 == 0) {
        Item* item = CreateItem(3, 0);
        // The tag is part of WorldChecksum, so items that look alike still count as different
        // ones.
        ItemSetTag(*item, std::uint16_t(s));
        if (s % 2 == 0) {
            ItemSetFlags(*item, kItemMovable); // found at any cell, so it can move
        }
        ItemPlace(*item, CellPoint{std::int16_t(60 + s % 20), 64, kZ}, 0, 0);
        WorldAddItem(world, item);
    }
    // The count is tested first because the next line divides by it.
    if (s % 4 == 1 && world.items->count > 0) {
        Item* item = world.items->Get(s % world.items->count);
        if (!ItemTestFlags(*item, kItemMovable)) {
            return;
        }
        // As a movable item's step moves it: its state goes out as a change of the step.
        item->SetCell(CellPoint{item->cell.x, std::int16_t(item->cell.y + 1), kZ});
        // The new cell can put the item out of order in the list, so the list is sorted again
        // after the move.
        ItemListSort(*world.items);
        item->QueueNetState(3, 1);
    }
    // Removes the first item only while there are at least three, so two are left.
    if (s % 6 == 5 && world.items->count > 2) {
        WorldRemoveItemFromWorld(world, world.items->Get(0));
    }
    // The test for gold left keeps the 16-bit subtraction from wrapping from 0 to 65535.
    if (s % 10 == 9 && level.remainingGold > 0) {
        LevelSetGold(level, level.totalGold, std::uint16_t(level.remainingGold - 1));
        QueueGold(level.totalGold, level.remainingGold);
    }
}

// The order matters: removals free cells for what is added, and additions come before states so
// that a state finds its object.
void NetworkStep() {
    NetApplyWorldMessages(kNetMsgWorldRemove);
    NetApplyWorldMessages(kNetMsgWorldAdd);
    NetApplyWorldMessages(kNetMsgWorldState);
    NetPlaySounds();
}

void Setup() {
    FileInit();
    PathsInit();
    ResourceFileInit();
    ResourceManagerInit();
    SetDefaultErrorHandler(IgnoreReport);
    NetSessionReset();
    InstallSyncRecordSets();
}

bool Open() {
    // The two calls report in opposite ways: NetStart gives 0 for success, NetSelectProvider 0 for
    // failure.
    if (NetStart() != 0 || NetSelectProvider(kProviderTcpIp) == 0) {
        Say("no transport");
        return false;
    }
    return true;
}

int Host(int steps, const char* levelFile) {
    NetSetMode(4);
    if (!Open() || NetHostSession("Room", 8) == 0) {
        Say("cannot host");
        return 1;
    }
    PlayerRecord own;
    PlayerRecordSetName(own, "Host");
    own.character = 1;
    if (NetCreatePlayer(own, 1) == 0) {
        return 1;
    }
    NetInstallGameHandler();
    World* world = StartWorld();
    if (world == nullptr) {
        return 1;
    }
    SessionRoster& roster = GetSessionRoster();
    if (levelFile != nullptr) {
        SessionRosterSetLevelPath(roster, levelFile);
        Say("file " + FileChecksum(levelFile));
    }
    Say("hosting");
    // The host's own player counts too, so 2 means that one client has joined.
    if (!PumpUntil(10000, [] { return NetCountPlayers() == 2; })) {
        Say("nobody joined");
        return 1;
    }
    const int mine = NetFindPlayerSlot(NetGetLocalId());
    SessionRosterMarkLoaded(roster, mine);
    int client = -1;
    for (int slot = 0; slot < kRosterSlots; ++slot) {
        // Keeps the last taken slot that isn't the host's; with two players that is the client.
        client = slot != mine && NetIsSlotTaken(slot) != 0 ? slot : client;
    }
    // Chunks as they are asked for, until the client has the level.
    const bool ready = PumpUntil(15000, [&] {
        NetHostChunkStep();
        // Set once the client's NetSendLevelLoaded has come in through the pump. A client that
        // downloads nothing sends it as well, so this wait serves both kinds of run.
        return roster.loaded[std::size_t(client)] != 0;
    });
    if (!ready) {
        Say("the client never loaded");
        return 1;
    }
    Say("playing");
    // The lists start after both sides have built the same world, so they carry just the scripted
    // changes.
    NewNetEventLists();
    NetEventListsStart(GetNetEventLists());
    std::uint32_t next = platform::TimeMs();
    for (int s = 0; s < steps;) {
        NetPump();
        if (platform::TimeMs() >= next) {
            // The last steps change nothing, so the repeated state records all get through.
            if (s < steps - 10) {
                // With 50 steps the script runs for s = 0 to 39 and the last ten only send; with
                // 10 or fewer nothing changes.
                ScriptedStep(*world, s);
            }
            NetSendBundles();
            NetworkStep();
            // Added to the planned time, not to the current one, so a late step is caught up and
            // the average rate holds.
            next += kStepMs;
            ++s;
        }
        usleep(2000);
    }
    PumpUntil(300, [] { return false; });
    NetSendBeginPlay(); // the end mark, guaranteed after everything before it
    Say("checksum " + SyncedWorldChecksum(*world));
    // Keeps the session up while the client finishes; running out of time here is not a failure.
    PumpUntil(3000, [] { return NetCountPlayers() < 2; });
    DeleteNetEventLists();
    DeleteWorld(world);
    NetInstallLobbyHandler();
    NetStop();
    return 0;
}

int Client(const char* dir, const char* name, std::uint32_t size) {
    NetSetMode(2);
    if (SetUserDataDir(dir) != 0 || !Open()) {
        return 1;
    }
    NetInstallGameHandler();
    NetBeginSessionSearch();
    if (!PumpUntil(5000, [] { return NetGetSessionCount() > 0; })) {
        Say("no session");
        return 1;
    }
    NetEndSessionSearch();
    PlayerRecord me;
    PlayerRecordSetName(me, "Client");
    me.character = 2;
    // Takes the first session found. The player is created only after the join has succeeded.
    if (NetJoinByGuid(NetGetSessionInfo(0)->instance) == 0 || NetCreatePlayer(me, 0) == 0) {
        Say("join failed");
        return 1;
    }
    if (!PumpUntil(5000, [] { return NetFindPlayerSlot(NetGetLocalId()) >= 0; })) {
        Say("not in the table");
        return 1;
    }
    if (name != nullptr) {
        std::array<char, kPathMax> path{};
        if (DownloadedLevelPath(name, path) == 0) {
            Say("bad name");
            return 1;
        }
        SessionRoster& roster = GetSessionRoster();
        SessionRosterSetLevelPath(roster, path.data());
        SessionRosterSetExpectedSize(roster, size);
        // Cleared before the download begins, so an event 1 seen later comes from this download.
        ClearPendingGameEvent();
        NetBeginLevelDownload(platform::TimeMs());
        const bool arrived = PumpUntil(15000, [] {
            NetLevelDownloadTick(platform::TimeMs());
            return GetPendingGameEvent() == 1 || !NetLevelDownloadActive();
        });
        // The wait also ends when the download stops being active, so arrived alone doesn't prove
        // success; event 1 must be there too.
        if (!arrived || GetPendingGameEvent() != 1) {
            Say("download failed");
            return 1;
        }
        Say("file " + FileChecksum(path.data()));
    }
    World* world = StartWorld();
    if (world == nullptr) {
        return 1;
    }
    // Sent only once the world exists, because the host starts its steps on this message and their
    // records need a world to go into.
    NetSendLevelLoaded();
    Say("ready");
    std::uint32_t next = platform::TimeMs();
    const std::uint32_t start = next;
    while (SessionRosterGetStartSignal(GetSessionRoster()) == 0 && platform::TimeMs() - start < 60000) {
        NetPump();
        if (platform::TimeMs() >= next) {
            NetworkStep();
            next += kStepMs;
        }
        usleep(2000);
    }
    // The pump that brought the end mark may also have brought changes after the last network
    // step; they are applied before the checksum.
    NetworkStep();
    Say("checksum " + SyncedWorldChecksum(*world));
    DeleteWorld(world);
    NetInstallLobbyHandler();
    NetStop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means bad arguments, an unknown role or no memory handles; 1 means a stage of
    // the run failed.
    if (argc < 3 || MemHandleInit(1000, 200) != 1) {
        return 2;
    }
    Setup();
    const std::string role = argv[1];
    int result = 2;
    if (role == "host") {
        result = Host(std::atoi(argv[2]), argc > 3 ? argv[3] : nullptr);
    } else if (role == "client") {
        // A name without a size is ignored, and the client then joins without a download.
        result = Client(argv[2], argc > 4 ? argv[3] : nullptr, argc > 4 ? std::uint32_t(std::atol(argv[4])) : 0);
    }
    NetSessionReset();
    MemHandleShutdown();
    return result;
}
