// Cost of a Monk's route search: MonkLayerSearch across a 28 x 28 maze (its box widened by one is 900
// columns, within the node ring) beside a plain breadth-first search over the same maze's open columns,
// timed in the same run; the counter "ratio" is the Monk search's time over the plain one's.
#include "engine/core/memory_handles.h"
#include "game/world/monk.h"
#include "game/world/monk_path.h"
#include "game/world/path_search.h"
#include "game/world/volume.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSide = 28;
constexpr std::int16_t kWalk = 1;  // the layer the Monk walks on
constexpr std::int16_t kFloor = 2; // the layer under it

// A comb: every other row is a wall with one gap, at alternate ends, so the one way through winds.
bool Wall(int x, int y) {
    if (y % 2 == 0) {
        return false;
    }
    const int gap = (y / 2) % 2 == 0 ? kSide - 1 : 0;
    return x != gap;
}

// Answers the search's questions about cells from two tables: a floor volume under every column,
// and a volume on the walking layer where Wall says so. It owns the volumes and hands out plain
// pointers, so it must outlive its use as the cell query.
class Maze : public CellQuery {
public:
    Maze() {
        for (int x = 0; x < kSide; ++x) {
            for (int y = 0; y < kSide; ++y) {
                floor_.emplace_back(Make({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kFloor}));
                // An open column still gets a null entry, which keeps both tables in step with the
                // index x * kSide + y used by VolumeAt.
                wall_.emplace_back(
                    Wall(x, y) ? Make({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kWalk}) : nullptr);
            }
        }
    }
    void LevelBounds(CellPoint& a, CellPoint& b) const override {
        // The corners are not a minimum and a maximum: a has the highest x and z with the lowest
        // y, and b the opposite.
        a = {kSide - 1, 0, kFloor};
        b = {0, kSide - 1, 0};
    }
    GameObject* VolumeAt(const CellPoint& c) const override {
        // The search can ask about cells just outside the maze. Without this test, x = 0, y = 28
        // would give index 28, which is the cell x = 1, y = 0.
        if (c.x < 0 || c.y < 0 || c.x >= kSide || c.y >= kSide) {
            return nullptr;
        }
        const int at = c.x * kSide + c.y;
        return c.z == kFloor ? floor_[at].get() : (c.z == kWalk ? wall_[at].get() : nullptr);
    }
    GameObject* CharacterAt(const CellPoint&) const override { return nullptr; }
    // The cast holds because this class hands out no object other than a Volume.
    std::uint32_t VolumeFlags(const GameObject& v) const override { return static_cast<const Volume&>(v).volumeFlags; }
    std::uint8_t VolumePassMask(const GameObject& v) const override { return static_cast<const Volume&>(v).passMask; }
    bool IsKind4(const GameObject&) const override { return false; }
    bool IsKind5(const GameObject&) const override { return false; }
    bool VolumeHasKey8Toward(const GameObject&, std::uint8_t) const override { return false; }
    bool VolumeHasKey8Skin(const GameObject&, int) const override { return false; }

private:
    static std::unique_ptr<Volume> Make(const CellPoint& cell) {
        std::unique_ptr<Volume> v(CreateVolume(1, 1, 0));
        v->kind = 1;
        v->passMask = 0;
        v->cell = cell;
        return v;
    }
    std::vector<std::unique_ptr<Volume>> floor_;
    std::vector<std::unique_ptr<Volume>> wall_;
};

// The plain search the Monk's is measured against: open columns, four neighbours, a visited bit each.
int PlainSearch(const std::vector<bool>& open, int from, int to) {
    std::vector<bool> seen(open.size(), false);
    std::deque<std::pair<int, int>> queue;
    queue.emplace_back(from, 0);
    seen[static_cast<std::size_t>(from)] = true;
    while (!queue.empty()) {
        const auto [at, length] = queue.front();
        queue.pop_front();
        if (at == to) {
            return length;
        }
        // Undoes the index: 29 is x = 1, y = 1.
        const int x = at / kSide;
        const int y = at % kSide;
        const int next[4][2] = {{x - 1, y}, {x, y - 1}, {x + 1, y}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= kSide || n[1] >= kSide) {
                continue;
            }
            const int i = n[0] * kSide + n[1];
            if (open[static_cast<std::size_t>(i)] && !seen[static_cast<std::size_t>(i)]) {
                // Marked when queued, not when taken out, so no cell enters the queue twice.
                seen[static_cast<std::size_t>(i)] = true;
                queue.emplace_back(i, length + 1);
            }
        }
    }
    return -1;
}

void BM_MonkLayerSearchVsPlainSearch(benchmark::State& state) {
    MemHandleInit(1000, 200);
    {
        // The inner block makes the maze and the Monk go before the handle table is shut down.
        Maze maze;
        SetCellQuery(&maze);
        CellPoint a;
        CellPoint b;
        maze.LevelBounds(a, b);
        PathSearchGridCreate(a, b);
        std::vector<bool> open(kSide * kSide);
        for (int x = 0; x < kSide; ++x) {
            for (int y = 0; y < kSide; ++y) {
                open[static_cast<std::size_t>(x * kSide + y)] = !Wall(x, y);
            }
        }
        const CellPoint start{0, 0, kWalk};
        const CellPoint goal{0, kSide - 1, kWalk};
        Monk monk;
        monk.animationId = 1000;
        monk.position = start;
        double monkSeconds = 0;
        double plainSeconds = 0;
        int monkLength = 0;
        int plainLength = 0;
        for (auto _ : state) {
            // Set again for every pass, outside the timed spans, so that no search starts from the
            // cost or targets the last one left.
            monk.searchCell = start;
            monk.targetCount = 1;
            monk.targets[0].cell = goal;
            monk.targets[0].flags = kMonkTargetSameLayer;
            monk.sameLayerCount = 1;
            monk.bestCost = kMonkNoRoute;
            const auto t0 = std::chrono::steady_clock::now();
            MonkLayerSearch(monk);
            // One reading ends the first span and starts the second. Both searches run in each
            // pass, so a change in machine speed during the run affects both sums.
            const auto t1 = std::chrono::steady_clock::now();
            plainLength = PlainSearch(open, start.x * kSide + start.y, goal.x * kSide + goal.y);
            const auto t2 = std::chrono::steady_clock::now();
            monkLength = monk.bestCost;
            benchmark::DoNotOptimize(monkLength);
            benchmark::DoNotOptimize(plainLength);
            monkSeconds += std::chrono::duration<double>(t1 - t0).count();
            plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        state.counters["ratio"] = plainSeconds > 0 ? monkSeconds / plainSeconds : 0;
        state.counters["route"] = monkLength;
        // The maze has a single way through: 14 open rows of 27 steps and 27 steps down, 405 in
        // all. A -1 would mean that the plain search found none.
        state.counters["plainRoute"] = plainLength;
        PathSearchGridDestroy();
        // Cleared while the maze still exists, so the query never points at a destroyed object.
        SetCellQuery(nullptr);
    }
    MemHandleShutdown();
}
BENCHMARK(BM_MonkLayerSearchVsPlainSearch);

} // namespace
