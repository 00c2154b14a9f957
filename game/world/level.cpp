/*
 * Creates, reads and tears down a level and answers for its gold, start positions, view lock,
 * backdrop and music. ReadLevel builds an empty level, then takes the header and the body from the
 * stream, and returns either a complete level or null. The remaining gold drives the portals: once
 * it is 0 on the simulating side, LevelRevealHidden shows them, after a gold change or when the
 * object lists are released. Backdrop, music and gold redraws go through one shared set of hooks,
 * some of which the level's destructor also calls.
 */
#include "game/world/level.h"

#include <algorithm>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/program.h"
#include "engine/core/random.h"
#include "game/world/character_list.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level_file.h"
#include "game/world/net_event_lists.h"
#include "game/world/object_factory.h"
#include "game/world/world_hooks.h"

namespace {

LevelHooks gLevelHooks;

// The reason a level file was refused, for the one report of ReadLevel.
constexpr std::uint16_t kLevelReadRefused = 27;

std::vector<StartPosition>& StartsOf(Level& level, std::uint16_t kind) {
    return kind == kStartPositionKind3 ? level.startsKind3 : level.startsKind2;
}
const std::vector<StartPosition>& StartsOf(const Level& level, std::uint16_t kind) {
    return kind == kStartPositionKind3 ? level.startsKind3 : level.startsKind2;
}

// A kind an object of the level needs: loaded already (3) stays loaded and becomes needed (1), a mark
// already 1 stays 1, any other becomes needed (2).
void MarkNeeded(std::uint8_t& mark) {
    mark = (mark == kMarkLoadedUnneeded || mark == kMarkNeededLoaded) ? kMarkNeededLoaded : kMarkNeeded;
}

// The editor needs every kind; the game first drops every loaded mark to "no longer needed".
bool PrepareMarks(std::uint8_t* marks, int count) {
    // False tells the marking functions to stop: there is no table, or this is not the game and
    // the objects of the level do not matter.
    if (marks == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (program::kEditor && marks[i] == kMarkNotNeeded) {
            marks[i] = kMarkNeeded;
        } else if (program::kGame && marks[i] == kMarkNeededLoaded) {
            marks[i] = kMarkLoadedUnneeded;
        }
    }
    return program::kGame;
}

} // namespace

std::uint32_t HubTargetSet(int index) {
    // 0 stands for no target set, which is also the answer for an index out of range.
    return index >= 0 && index < kHubTargetCount ? kHubTargetSets[static_cast<std::size_t>(index)] : 0;
}

const LevelHooks& GetLevelHooks() {
    return gLevelHooks;
}

void SetLevelHooks(const LevelHooks& hooks) {
    gLevelHooks = hooks;
}

void ResetLevelHooks() {
    gLevelHooks = LevelHooks{};
}

Level::~Level() {
    gLevelHooks.releaseBackdrop();
    LevelStopMusic(*this);
}

int Level::ReadMapHeader(ByteStream& stream) {
    if (VolumeMap::ReadMapHeader(stream) == 0) {
        return 0;
    }
    // Older files hold no lock fields; reading them anyway would eat into the bytes that follow.
    if (version >= kLevelFileViewLockFrom) {
        viewLocked = ByteStreamReadU16(stream);
        // Two words, each in the file's order: reversing the four bytes as one 32-bit value, as old
        // readers did, swaps x and y of a file from the other byte order.
        viewLockX = ByteStreamReadI16(stream);
        viewLockY = ByteStreamReadI16(stream);
    } else {
        viewLocked = 0;
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

int Level::WriteMapHeader(ByteStream& stream) {
    if (VolumeMap::WriteMapHeader(stream) == 0) {
        return 0;
    }
    // The lock is written whatever the version, so the version in the header must be at least
    // kLevelFileViewLockFrom for ReadMapHeader to read it back.
    ByteStreamWriteU16(stream, viewLocked);
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(viewLockX));
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(viewLockY));
    return ByteStreamFailed(stream) ? 0 : 1;
}

Level* CreateLevel(int sized, const CellPoint& a, const CellPoint& b, std::int16_t lowestZ, std::int16_t highestZ,
                   std::uint16_t capacity, std::uint16_t growth) {
    // With sized 0 the default constructor is used, and the cells, layer bounds and sizes passed
    // in have no effect.
    Level* level =
        sized != 0 ? new (std::nothrow) Level(a, b, lowestZ, highestZ, capacity, growth) : new (std::nothrow) Level();
    if (level == nullptr) {
        return nullptr;
    }
    if (level->grid == nullptr) {
        level->grid = NewOccupancyGrid(kUnsetCell, kUnsetCell);
    }
    // These counters are global: creating a level restarts them even while another level exists.
    ResetItemNumbers();
    ResetCharacterIds();
    return level;
}

void DeleteLevel(Level*& level) {
    delete level;
    level = nullptr;
}

Level* ReadLevel(ByteStream& stream) {
    Level* level = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, kNewLayerCapacity, kNewLayerGrowth);
    if (level == nullptr) {
        return nullptr;
    }
    // The body is read only after a good header. DeleteLevel sets the pointer to null, so the
    // return below serves success and failure alike.
    if (level->ReadMapHeader(stream) == 0 || level->ReadMapBody(stream) == 0) {
        ReportErrorCode(kErrorFile, kErrorWarning, kLevelReadRefused, "The level file is damaged or not a level file.");
        DeleteLevel(level);
    }
    return level;
}

void LevelSetGold(Level& level, std::uint16_t total, std::uint16_t remaining) {
    // Equal values skip the redraw request. No portal is revealed here, even when the remaining
    // gold becomes 0; LevelTakeGold does that.
    if (level.totalGold == total && level.remainingGold == remaining) {
        return;
    }
    level.totalGold = total;
    level.remainingGold = remaining;
    gLevelHooks.invalidateGold();
}

void LevelTakeGold(Level& level, std::int16_t delta) {
    // A wrapped counter would never reach 0 again and never reveal the portals.
    const int remaining = std::clamp(int{level.remainingGold} + delta, 0, 0xFFFF);
    // Stored before the reveal, because LevelRevealHidden reads remainingGold again. Taking gold
    // needs a negative delta: 3 remaining and -5 clamp to 0, which starts the reveal.
    level.remainingGold = static_cast<std::uint16_t>(remaining);
    if (remaining == 0) {
        LevelRevealHidden(level);
    }
    gLevelHooks.invalidateGold();
}

void LevelAddGold(Level& level, std::int16_t delta) {
    level.totalGold = static_cast<std::uint16_t>(level.totalGold + delta);
}

void LevelAddStartPosition(Level& level, std::uint16_t kind, const StartPosition& entry) {
    StartsOf(level, kind).push_back(entry);
}

void LevelGetStartPosition(const Level& level, std::uint16_t kind, std::uint16_t mode, std::uint16_t argument,
                           StartPosition& entry) {
    // Set first, so every miss below, by number, index or draw, returns this value.
    entry = kNoStartPosition;
    const std::vector<StartPosition>& starts = StartsOf(level, kind);
    if (starts.empty()) {
        return;
    }
    switch (mode) {
    case kStartByNumber:
        for (const StartPosition& s : starts) {
            if (s.number == argument) {
                entry = s;
                return;
            }
        }
        break;
    case kStartByIndex:
        if (argument < starts.size()) {
            entry = starts[argument];
        }
        break;
    case kStartRandom: {
        // The count is cut to 32767 to fit the 16-bit bound of RandomRange, so entries beyond that
        // are never drawn; the index is checked again before use.
        const int count = static_cast<int>(std::min<std::size_t>(starts.size(), 0x7FFF));
        const int index = RandomRange(0, static_cast<std::int16_t>(count));
        if (index >= 0 && index < count) {
            entry = starts[static_cast<std::size_t>(index)];
        }
        break;
    }
    default:
        break;
    }
}

void LevelGetStartPositionByNumber(const Level& level, std::uint16_t kind, std::uint16_t number, StartPosition& entry) {
    LevelGetStartPosition(level, kind, kStartByNumber, number, entry);
}

bool LevelIsScrollFieldLocked(const Level& level) {
    // Only the value 1 locks; other nonzero values read from a file count as unlocked.
    return level.viewLocked == 1;
}

void LevelGetScrollFieldPoint(const Level& level, std::int16_t& x, std::int16_t& y) {
    x = level.viewLockX;
    y = level.viewLockY;
}

void LevelSetScrollFieldLocked(Level& level, std::uint16_t locked) {
    level.viewLocked = locked;
}

void LevelSetScrollFieldPoint(Level& level, std::int16_t x, std::int16_t y) {
    level.viewLockX = x;
    level.viewLockY = y;
}

int LevelSetBackground(Level& level, std::uint32_t id) {
    if (!gLevelHooks.backdropEnabled()) {
        return 0;
    }
    // The wanted picture is tried first, then the default. The level records the one that was
    // built, and keeps its former background when both fail.
    for (std::uint32_t picture : {id, kDefaultBackground}) {
        if (gLevelHooks.buildBackdrop(picture)) {
            level.background = picture;
            return 1;
        }
    }
    return 0;
}

void LevelQueueState(const Level& level, std::uint16_t list, std::uint8_t value) {
    SyncRecordSet* set = NetSyncRecordSet(list);
    if (set == nullptr) {
        return;
    }
    SyncRecord* record = SyncRecordTake(set, value);
    if (record == nullptr) {
        return;
    }
    // The counts follow the record's unused cell, where every side's decoder reads them.
    record->bytes[1] = kSyncKindLevelState;
    // Each count takes two bytes, so the total fills bytes 8 and 9 and the remaining gold bytes 10
    // and 11.
    SyncRecordPutU16(*record, 8, level.totalGold);
    SyncRecordPutU16(*record, 10, level.remainingGold);
    SyncRecordInsert(set, record);
}

void LevelReleaseObjectLists(Level& level) {
    DeleteItemList(level.items);
    DeleteCharacterList(level.characters);
    LevelRevealHidden(level);
}

int LevelRevealHidden(Level& level) {
    if (GetWorldHooks().simulating() == 0 || level.remainingGold != 0) {
        return 0;
    }
    StreamedObjectList* portals = LevelHasKind5Volume(level);
    for (int i = 0; portals != nullptr && i < portals->count; ++i) {
        Volume* volume = portals->Get(i);
        // In the hub a portal whose target set is already completed stays hidden; one without a
        // set is revealed.
        if (level.theme == kHubTheme) {
            const std::uint32_t set = HubTargetSet(VolumeHubTarget(*volume));
            if (set != 0 && LevelSetProgressIsCompleted(set) != 0) {
                continue;
            }
        }
        VolumeReveal(*volume);
    }
    DeleteStreamedObjectList(portals);
    return 1;
}

void LevelMarkItemKinds(const Level& level, std::uint8_t* marks, int count) {
    // The marks are prepared before the list is looked at, so a level without items still lowers
    // them in the game. A kind marked 1 drops to 3 and returns to 1 if an item has it; otherwise
    // it stays 3, loaded but no longer needed.
    if (!PrepareMarks(marks, count) || level.items == nullptr) {
        return;
    }
    for (int i = 0; i < level.items->count; ++i) {
        const int kind = level.items->Get(i)->kind;
        if (kind >= 0 && kind < count) {
            MarkNeeded(marks[kind]);
        }
    }
}

void LevelMarkCharacterKinds(const Level& level, std::uint8_t* marks, int count) {
    if (!PrepareMarks(marks, count) || level.characters == nullptr) {
        return;
    }
    for (int i = 0; i < level.characters->count; ++i) {
        const int kind = level.characters->Get(i)->kind;
        // Character kinds count from 1 and the table from 0: kind 1 uses the first mark, and a
        // kind equal to count the last. Item kinds index their table directly.
        if (kind >= 1 && kind <= count) {
            MarkNeeded(marks[kind - 1]);
        }
    }
}

void LevelStartMusic(const Level& level) {
    if (program::kGame) {
        gLevelHooks.startMusic(level.theme);
    }
}

void LevelStopMusic(const Level&) {
    if (program::kGame) {
        gLevelHooks.stopMusic();
    }
}
