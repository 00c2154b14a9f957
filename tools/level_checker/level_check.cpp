/*
 * Decides whether a level can be finished by turning it into a directed graph: nodes are the cells
 * a player gets to from the start, edges the single steps the engine's own probes allow. CheckPath
 * splits its input into levels, CheckLevelBytes reads each one with its theme's block table in
 * place, and CheckLevel walks it and looks for an order in which all gold can be taken before an
 * exit. The probes see the level through a global pointer and an installed cell query, so walking
 * needs a live ProbeLevel. EngineUp has to succeed before a check, and EngineDown comes after the
 * last one.
 */
#include "tools/level_checker/level_check.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/core/byte_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/image_info.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/level_cell_query.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"
#include "game/world/volume.h"
#include "game/world/world_resources.h"

namespace levelcheck {
namespace {

constexpr std::uint16_t kGoldKind = 1;
constexpr std::uint16_t kStartKind = 3;
constexpr std::uint32_t kBlockTable = 1000;
// Far beyond any level a designer draws; a box this large is refused rather than walked.
constexpr std::size_t kMaxCells = 1u << 20;
constexpr std::uint8_t kHorizontal[] = {kDirPlusX, kDirMinusX, kDirPlusY, kDirMinusY};

// The level under the probes. The query's callbacks capture nothing, so they can find it only
// through a global; ProbeLevel sets and restores it.
const Level* gLevel = nullptr;
// Texts gathered by QuietError. CheckLevelBytes empties the list first, so one level's errors do
// not show up in the next one's report.
std::vector<std::string> gEngineErrors;

// Packs a cell into one map key, 16 bits per coordinate: (1, 2, 3) becomes 0x0000000100020003. The
// cast to uint16_t comes first because a negative coordinate would otherwise extend its sign over
// the others; -1 stays 0xFFFF in its own field.
std::uint64_t Key(const CellPoint& c) {
    return (std::uint64_t(std::uint16_t(c.x)) << 32) | (std::uint64_t(std::uint16_t(c.y)) << 16) |
           std::uint64_t(std::uint16_t(c.z));
}

std::string Text(const CellPoint& c) {
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
}

bool OnLadder(const CellPoint& cell) {
    return GetKind4VolumeAt(cell) != nullptr;
}

enum class Footing { Held, Falls, Lost };

// What keeps a player in the cell: a ladder in it or right under it, or whatever the step down meets (a
// refused step out of the level's bottom loses the player).
Footing FootingAt(const CellPoint& cell) {
    // Ladders are asked before the step down, since a ladder holds a player even where that step
    // is free.
    if (OnLadder(cell) || OnLadder(CellStepped(cell, kDirDown))) {
        return Footing::Held;
    }
    CellProbe probe;
    // Zero means the way down is free. Otherwise the step was refused and probe.kind tells whether
    // by the level's edge or by something to stand on.
    if (ProbeBelow(cell, &probe) == 0) {
        return Footing::Falls;
    }
    return probe.kind == kProbeOutside ? Footing::Lost : Footing::Held;
}

// The cells a player reaches and the steps between them.
struct Walk {
    // cells, next and atExit run in parallel: a node's number is its place in all three, and index
    // maps a cell's key to that number. Numbers follow the order of discovery, so the start is
    // node 0.
    std::vector<CellPoint> cells;
    std::vector<std::vector<int>> next;
    std::vector<bool> atExit; // a step from the cell enters an exit
    std::unordered_map<std::uint64_t, int> index;
    bool tooLarge = false;

    int Add(const CellPoint& cell, std::deque<int>& queue) {
        // The number offered is the current size, which is where push_back then puts the cell. For
        // a known cell emplace changes nothing and hands back the old number, so a cell is queued
        // once and loops in the level end.
        const auto [at, added] = index.emplace(Key(cell), static_cast<int>(cells.size()));
        if (added) {
            cells.push_back(cell);
            next.emplace_back();
            atExit.push_back(false);
            queue.push_back(at->second);
        }
        return at->second;
    }
};

// An exit needs a volume whose hub target is zero or more; one with a negative target is treated
// like any other volume. The null test has to stay ahead of the cast and the dereference.
bool IsExit(const CellProbe& probe) {
    return probe.flagC != 0 && probe.object != nullptr &&
           VolumeHubTarget(*static_cast<const Volume*>(probe.object)) >= 0;
}

// Collects the cells one step away from a node, then adds them as nodes and edges. Edges are
// one-way: a step off a ledge gets no edge back unless the probes allow that step too.
void StepFrom(Walk& walk, int from, std::deque<int>& queue) {
    const CellPoint cell = walk.cells[std::size_t(from)];
    std::vector<CellPoint> targets;
    const Footing footing = FootingAt(cell);
    // A falling player has a single way to go, straight down: no walking, climbing or stepping
    // into an exit until something holds it.
    if (footing == Footing::Falls) {
        targets.push_back(CellStepped(cell, kDirDown));
    } else {
        for (std::uint8_t dir : kHorizontal) {
            CellProbe probe;
            const std::uint16_t blocked = ProbeCell(cell, dir, &probe);
            // Asked before the blocked result, so an exit counts whether or not the probe refuses
            // the step. It marks the cell the player leaves from and adds no node for the exit's
            // cell.
            if (IsExit(probe)) {
                walk.atExit[std::size_t(from)] = true;
                continue;
            }
            const CellPoint to = CellStepped(cell, dir);
            // The probe answers for the step itself; the character lookup is what keeps a player
            // out of a cell where a Monk stands.
            if (blocked == 0 && GetCellQuery()->CharacterAt(to) == nullptr) {
                targets.push_back(to);
            }
        }
        for (std::uint8_t dir : {kDirUp, kDirDown}) {
            const CellPoint to = CellStepped(cell, dir);
            // Climbing up needs a ladder in the player's own cell, climbing down one in the cell
            // below.
            const bool ladderWay = dir == kDirUp ? OnLadder(cell) : OnLadder(to);
            if (ladderWay && ProbeCell(cell, dir, nullptr) == 0 && GetCellQuery()->CharacterAt(to) == nullptr) {
                targets.push_back(to);
            }
        }
    }
    for (const CellPoint& to : targets) {
        // A cell that drops the player out of the level gets no node. A falling cell above it
        // stays in the graph as a dead end, from which neither gold nor an exit is reached.
        if (FootingAt(to) == Footing::Lost) {
            continue;
        }
        // Tested before Add, so the graph never holds more than kMaxCells (1,048,576) nodes. The
        // walk is incomplete from then on and CheckLevel gives no verdict on gold or exits.
        if (walk.cells.size() >= kMaxCells) {
            walk.tooLarge = true;
            return;
        }
        // Add can grow walk.next and move its elements, so next[from] is looked up after the call;
        // a reference taken earlier would dangle.
        const int id = walk.Add(to, queue);
        walk.next[std::size_t(from)].push_back(id);
    }
}

// Breadth-first walk from the start. The result is empty when the start itself is lost, which
// CheckLevel checks before it uses node 0.
Walk WalkFrom(const CellPoint& start) {
    Walk walk;
    std::deque<int> queue;
    if (FootingAt(start) != Footing::Lost) {
        walk.Add(start, queue);
    }
    while (!queue.empty() && !walk.tooLarge) {
        const int from = queue.front();
        queue.pop_front();
        StepFrom(walk, from, queue);
    }
    return walk;
}

// Marks the nodes reachable from one node, that node included. A cell is marked when it is pushed,
// so it enters the stack once, and the explicit stack keeps long levels from deep recursion.
std::vector<bool> ReachFrom(const Walk& walk, int from) {
    std::vector<bool> seen(walk.cells.size(), false);
    std::vector<int> stack{from};
    seen[std::size_t(from)] = true;
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (int to : walk.next[std::size_t(at)]) {
            if (!seen[std::size_t(to)]) {
                seen[std::size_t(to)] = true;
                stack.push_back(to);
            }
        }
    }
    return seen;
}

// The reach must come from the same walk, as both are indexed by node number.
bool ReachesExit(const Walk& walk, const std::vector<bool>& reach) {
    for (std::size_t i = 0; i < reach.size(); ++i) {
        if (reach[i] && walk.atExit[i]) {
            return true;
        }
    }
    return false;
}

// Points the engine's probes at one level for the life of this object and puts back the earlier
// level and query afterwards. The level must outlive it. It cannot be copied, because the
// installed pointer refers to this object's own query_.
class ProbeLevel {
public:
    explicit ProbeLevel(const Level& level)
        : previousLevel_(gLevel), previousQuery_(GetCellQuery()),
          query_([] { return static_cast<const VolumeMap*>(gLevel); },
                 [] { return gLevel != nullptr ? gLevel->characters : nullptr; }) {
        gLevel = &level;
        SetCellQuery(&query_);
    }
    ~ProbeLevel() {
        SetCellQuery(previousQuery_);
        gLevel = previousLevel_;
    }
    ProbeLevel(const ProbeLevel&) = delete;
    ProbeLevel& operator=(const ProbeLevel&) = delete;

private:
    const Level* previousLevel_;
    const CellQuery* previousQuery_;
    LevelCellQuery query_;
};

// Gives null when the bytes do not read as a level; otherwise the caller passes the result to
// DeleteLevel.
Level* ReadBytes(const std::vector<std::uint8_t>& bytes) {
    ByteStream stream;
    ByteStreamOpenMemory(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Level* level = ReadLevel(stream);
    ByteStreamClose(stream);
    return level;
}

// Keeps engine errors as text instead of showing them. The text is copied, so the report need not
// outlast the call.
std::int16_t QuietError(ErrorReport* report) {
    if (report != nullptr && report->text != nullptr) {
        gEngineErrors.emplace_back(report->text);
    }
    return 1;
}

// An empty file gives an empty vector; only one that cannot be opened gives nullopt.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool IsResourceFile(const std::vector<std::uint8_t>& bytes) {
    // A resource file's header ends its first 32 bytes with 0x1A; a level file starts with its tag.
    constexpr std::size_t kHeaderMark = 31;
    return bytes.size() > kHeaderMark && bytes[kHeaderMark] == 0x1A;
}

void PrintReport(std::ostream& out, const std::string& name, const Report& report) {
    out << name << ": " << (report.completable ? "completable" : "NOT completable") << " (gold " << report.goldReached
        << "/" << report.gold << ", exit " << (report.exitReached ? "reached" : "not reached") << ", "
        << report.cellsReached << " cells)\n";
    for (const std::string& problem : report.problems) {
        out << "  " << problem << "\n";
    }
}

} // namespace

bool EngineUp(const std::vector<std::string>& searchDirs) {
    FileInit();
    if (MemHandleInit(1000, 200) != 1) {
        return false;
    }
    ResourceFileInit();
    ResourceManagerInit();
    ErrorHandlerReset();
    // Set after the reset and before the later steps, so that errors raised from here on land in
    // gEngineErrors.
    SetDefaultErrorHandler(QuietError);
    std::vector<const char*> dirs;
    for (const std::string& dir : searchDirs) {
        dirs.push_back(dir.c_str());
    }
    SetResourceSearchList(static_cast<int>(dirs.size()), dirs.data());
    InstallMonks();
    return NewImageInfoRegistry(1, 20, 10) == 1;
}

// Undoes EngineUp from the top layer down: the registry first, the handles near the end.
void EngineDown() {
    DeleteImageInfoRegistry();
    ResetCharacterConstructors();
    ResourceManagerShutdown();
    ResourceFileInit();
    MemHandleShutdown();
    FileInit();
    ErrorHandlerReset();
}

Report CheckLevel(const Level& level) {
    Report report;
    const ProbeLevel probing(level);
    std::optional<CellPoint> start;
    std::vector<CellPoint> gold;
    for (int i = 0; level.items != nullptr && i < level.items->count; ++i) {
        const Item& item = *level.items->Get(i);
        // The first start item wins; further ones are neither start nor gold and are skipped.
        if (item.kind == kStartKind && !start) {
            start = item.cell;
        } else if (item.kind == kGoldKind) {
            gold.push_back(item.cell);
        }
    }
    report.gold = static_cast<int>(gold.size());
    if (!start) {
        report.problems.emplace_back("the level has no start position");
        return report;
    }
    const Walk walk = WalkFrom(*start);
    report.cellsReached = static_cast<int>(walk.cells.size());
    if (walk.tooLarge) {
        report.problems.emplace_back("the level is too large to walk");
        return report;
    }
    if (walk.cells.empty()) {
        report.problems.push_back("the start " + Text(*start) + " lies outside the level or over its bottom");
        return report;
    }
    // Gold in the order a player takes it: what reaches another piece reaches at least as many cells.
    struct Piece {
        CellPoint cell;
        int node;
        std::vector<bool> reach;
        std::size_t count;
    };
    std::vector<Piece> pieces;
    for (const CellPoint& cell : gold) {
        // Gold without a node is reported and left out of the ordering below, so the remaining
        // pieces are still checked against each other.
        const auto found = walk.index.find(Key(cell));
        if (found == walk.index.end()) {
            report.problems.push_back("the gold at " + Text(cell) + " cannot be reached");
            continue;
        }
        std::vector<bool> reach = ReachFrom(walk, found->second);
        const auto count = static_cast<std::size_t>(std::count(reach.begin(), reach.end(), true));
        pieces.push_back({cell, found->second, std::move(reach), count});
    }
    report.goldReached = static_cast<int>(pieces.size());
    // If A reaches B, A also reaches everything B does, so A's count is at least B's. Sorting by
    // falling count therefore gives a workable order if there is one: gold on a ledge with 20
    // cells in reach comes before gold below it with 8. On equal counts the two either reach each
    // other, and their order does not matter, or neither reaches the other and no order works.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.count > b.count; });
    bool chain = true;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // Neighbours are enough, as reaching carries over: if the first reaches the second and the
        // second the third, the first reaches the third.
        if (!pieces[i - 1].reach[std::size_t(pieces[i].node)]) {
            report.problems.push_back("the gold at " + Text(pieces[i].cell) + " cannot be reached once the gold at " +
                                      Text(pieces[i - 1].cell) + " is taken");
            chain = false;
        }
    }
    const std::vector<bool> fromStart = ReachFrom(walk, 0);
    // The exit has to be in reach from the last piece taken, or from the start when no gold was
    // reached.
    report.exitReached = ReachesExit(walk, pieces.empty() ? fromStart : pieces.back().reach);
    // Tells an exit that is out of reach altogether from one that is cut off only by going for the
    // last gold.
    if (!ReachesExit(walk, fromStart)) {
        report.problems.emplace_back("no exit can be reached");
    } else if (!report.exitReached) {
        report.problems.push_back("no exit can be reached once the gold at " + Text(pieces.back().cell) + " is taken");
    }
    report.completable = report.problems.empty() && chain && report.exitReached;
    return report;
}

Report CheckLevelBytes(const std::vector<std::uint8_t>& bytes) {
    Report report;
    gEngineErrors.clear();
    // The theme comes with the level's header; the blocks only pass as the theme's table says once that
    // table is loaded, so the level is read again after it.
    Level* level = ReadBytes(bytes);
    if (level == nullptr) {
        report.problems.emplace_back("the level does not read");
        for (const std::string& error : gEngineErrors) {
            report.problems.push_back(error);
        }
        return report;
    }
    const std::uint16_t theme = level->theme;
    // This first reading served only to learn the theme.
    DeleteLevel(level);
    const char* stem = WorldThemeStem(theme);
    if (stem == nullptr) {
        report.problems.push_back("the level's world theme " + std::to_string(theme) + " is unknown");
        return report;
    }
    // For theme 1 this gives "WackyWG.KVX".
    const std::string file = std::string(stem) + "G.KVX";
    const ResourceFileRef themeFile = OpenResourceFileOnPath(file.c_str(), 0);
    if (themeFile == 0 || ImageInfoRegistryAddFile(kBlockTable) != 1) {
        report.problems.push_back("the block table of world theme " + std::to_string(theme) + " (\"" + file +
                                  "\") is not found");
    } else {
        level = ReadBytes(bytes);
        if (level != nullptr) {
            report = CheckLevel(*level);
            DeleteLevel(level);
        } else {
            report.problems.emplace_back("the level does not read with its theme's blocks");
        }
    }
    // Each theme's table is registered under the same id, so it has to go before the next level of
    // a pack brings its own. It goes while the theme's file is still open.
    ImageInfoRegistryRemoveFile(kBlockTable);
    if (themeFile != 0) {
        CloseResourceFileRef(themeFile);
    }
    return report;
}

// The pack stays open through the whole loop, because its levels are fetched by type and id while
// they are checked.
int CheckPath(const std::string& path, std::optional<std::uint16_t> levelId, std::ostream& out) {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) {
        out << path << ": cannot be read\n";
        return 2;
    }
    if (!IsResourceFile(*bytes)) {
        const Report report = CheckLevelBytes(*bytes);
        PrintReport(out, path, report);
        return report.completable ? 0 : 1;
    }
    const ResourceFileRef pack = OpenResourceFileRef(path.c_str(), 0);
    if (pack == 0) {
        out << path << ": not a resource file\n";
        return 2;
    }
    std::vector<std::uint16_t> ids;
    ResourceInfo info;
    for (int n = 0; ResourceFileResourceAt(pack, n, info) != 0; ++n) {
        if (NormaliseResourceType(info.type) == NormaliseResourceType(ResourceTypeTag("lvl")) &&
            (!levelId || info.id == *levelId)) {
            ids.push_back(info.id);
        }
    }
    // Reports come out by rising id, whatever the order in the pack.
    std::sort(ids.begin(), ids.end());
    int result = ids.empty() ? 2 : 0;
    if (ids.empty()) {
        out << path << ": no level" << (levelId ? " " + std::to_string(*levelId) : std::string()) << "\n";
    }
    for (std::uint16_t id : ids) {
        std::vector<std::uint8_t> level;
        MemHandle data = GetResource(ResourceTypeTag("lvl"), id);
        if (data != 0) {
            const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(data));
            if (p != nullptr) {
                // The bytes are copied so that the handle can be released before the check, which
                // opens and closes files of its own. When the resource cannot be fetched, the
                // level stays empty and still gets its report line.
                level.assign(p, p + MemHandleSize(data));
            }
            MemHandleUnlock(data);
            ReleaseResource(&data);
        }
        const Report report = CheckLevelBytes(level);
        PrintReport(out, path + " 'lvl' " + std::to_string(id), report);
        // One level that fails keeps the result at 1, even if later ones pass.
        result = std::max(result, report.completable ? 0 : 1);
    }
    CloseResourceFileRef(pack);
    return result;
}

} // namespace levelcheck
