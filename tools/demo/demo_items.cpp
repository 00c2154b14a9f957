// Demo data for items: image-info table 4 naming a generated gold pack, one bomb pack per blast pattern and
// a pack for each other kind the editor offers, and the item sequences ('Sdt' 6900 + animation) of gold
// (lying, its idle glint, coming back), of the bomb's states from lying through armed, falling and landing,
// of the other kinds, the path marks and the hidden item.
#include "tools/demo/demo_items.h"

#include <algorithm>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr std::uint32_t kSequenceBase = 6900;
// The path marks' animations by their direction bits.
constexpr std::uint32_t kFirstPathMarkAnimation = 1301;
constexpr std::uint32_t kLastPathMarkAnimation = 1313;
constexpr std::uint32_t kAllActions = 0x1FFFFFF;
constexpr std::uint16_t kSpriteAndClock = 6;
// Event kinds of the sequences.
constexpr std::uint16_t kStart = 2;
constexpr std::uint16_t kMove = 4;
constexpr std::uint16_t kFrame = 1;
constexpr std::uint16_t kSetClock = 9;
// One layer down, in the packed form of cell offsets (z in the third byte).
constexpr std::uint32_t kOneLayerDown = 0x010000;

bool Inside(ItemShape shape, int dx, int dy, int r) {
    const int ax = dx < 0 ? -dx : dx;
    const int ay = dy < 0 ? -dy : dy;
    const int d2 = dx * dx + dy * dy;
    switch (shape) {
    case ItemShape::kDisc:
        return d2 <= r * r;
    case ItemShape::kDiamond:
        return ax + ay <= r;
    case ItemShape::kSquare:
        return ax < r && ay < r;
    case ItemShape::kTriangle:
        return 2 * ax <= dy + r;
    case ItemShape::kRing:
        return d2 <= r * r && 4 * d2 >= r * r;
    case ItemShape::kPlus:
        return ax <= r && ay <= r && (3 * ax <= r || 3 * ay <= r);
    case ItemShape::kHexagon:
        return 8 * ay <= 7 * r && 2 * ax + ay <= 2 * r;
    case ItemShape::kOval:
        return dx * dx + 2 * dy * dy <= r * r;
    case ItemShape::kCrescent:
        return d2 <= r * r && (dx - r / 2) * (dx - r / 2) + dy * dy > (r * r * 9) / 16;
    case ItemShape::kTall:
        return 2 * dx * dx + dy * dy <= r * r;
    }
    return false;
}

// The shape at the radius in `frames` shades: the body colour 1 + shade, a lit rim in colour 5.
fixtures::XpkPack ShapePack(ItemShape shape, int radius, int frames, std::vector<std::uint16_t> colours) {
    using P = fixtures::XpkPixel;
    fixtures::XpkPack pack;
    pack.colours = std::move(colours);
    const int size = 2 * radius + 1;
    for (int shade = 0; shade < frames; ++shade) {
        std::vector<std::vector<P>> rows;
        for (int y = 0; y < size; ++y) {
            std::vector<P> row;
            for (int x = 0; x < size; ++x) {
                const int dx = x - radius;
                const int dy = y - radius;
                if (!Inside(shape, dx, dy, radius)) {
                    row.push_back({P::kSkip, 0, 0});
                } else {
                    const bool rim = !Inside(shape, dx, dy, radius - 1) && dx < 0;
                    row.push_back({P::kOpaque, static_cast<std::uint16_t>(rim ? 5 : 1 + shade % 3), 0});
                }
            }
            rows.push_back(row);
        }
        // Items are drawn at their cell's projected point, as characters are: the shape lies on the floor of
        // the cell, the middle of its lowest row there (some shapes leave the square's bottom rows empty).
        int lowest = size - 1;
        while (lowest > 0 && std::all_of(rows[std::size_t(lowest)].begin(), rows[std::size_t(lowest)].end(),
                                         [](const P& p) { return p.kind == P::kSkip; })) {
            --lowest;
        }
        pack.frames.push_back(fixtures::XpkStandingFrame(fixtures::kXpkByteCoded, rows, radius, lowest));
    }
    return pack;
}

fixtures::SdtKeyframe Key(std::uint16_t label, std::uint16_t time, std::uint16_t kind = 0, std::uint32_t arg = 0) {
    return {label, time, kAllActions, {kind, arg}};
}

// Frames 0, 1, 2 over the period, and round again.
fixtures::SdtSequence Loop(std::uint16_t period) {
    return {{},
            {},
            {Key(1, 0, kFrame, 0), Key(2, static_cast<std::uint16_t>(period / 3), kFrame, 1),
             Key(3, static_cast<std::uint16_t>(2 * period / 3), kFrame, 2), Key(4, period, kSetClock, 0)}};
}

// Plays once and then starts the next animation.
fixtures::SdtSequence Then(std::uint16_t length, std::uint32_t next) {
    return {{}, {}, {Key(1, 0, kFrame, 0), Key(2, length, kStart, next)}};
}

// The clock of an armed bomb is its fuse, so its states never set the clock back: they flicker through
// the frames (falling ones a layer down at each step of four) and then hold.
fixtures::SdtSequence Armed(bool falling) {
    fixtures::SdtSequence s;
    s.keyframes.push_back(Key(1, 0, kFrame, 0));
    for (std::uint16_t i = 1; i <= 16; ++i) {
        s.keyframes.push_back(
            falling ? Key(static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(4 * i), kMove, kOneLayerDown)
                    : Key(static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(4 * i), kFrame, i % 3));
    }
    return s;
}

bool AddItems(DemoData& data) {
    const std::vector<std::uint16_t> gold = {0x0000, 0x5280, 0x6300, 0x7380, 0x7FE0, 0x7FFF};
    data.AddResource(
        kDemoItemsFile,
        fixtures::MakeResource("XPK", kDemoGoldPack, fixtures::WriteXpk(ShapePack(ItemShape::kDisc, 4, 3, gold))));
    const std::vector<std::uint16_t> bomb = {0x0000, 0x0842, 0x1084, 0x18C6, 0x001F, 0x7C00};
    for (int pattern = 0; pattern < kDemoBombPatterns; ++pattern) {
        data.AddResource(kDemoItemsFile,
                         fixtures::MakeResource("XPK", static_cast<std::uint16_t>(kDemoBombPack + pattern),
                                                fixtures::WriteXpk(ShapePack(ItemShape::kDisc, 4 + pattern, 3, bomb))));
    }
    // The other kinds the editor's item page offers, each in a shape and colour of its own (kind x 100 is
    // its animation), and the path marks, which share one pack.
    struct KindLook {
        std::uint16_t kind;
        ItemShape shape;
        std::uint16_t body;
    };
    constexpr KindLook kKinds[] = {
        {2, ItemShape::kDiamond, 0x03E0},  {3, ItemShape::kSquare, 0x7C00},    {4, ItemShape::kTriangle, 0x03FF},
        {8, ItemShape::kRing, 0x7C1F},     {9, ItemShape::kPlus, 0x7FE0},      {10, ItemShape::kHexagon, 0x021F},
        {11, ItemShape::kOval, 0x4210},    {12, ItemShape::kCrescent, 0x7E10}, {14, ItemShape::kTall, 0x3DE0},
        {17, ItemShape::kDiamond, 0x5C17}, {18, ItemShape::kRing, 0x03F0},     {19, ItemShape::kPlus, 0x7D60},
    };
    for (const KindLook& k : kKinds) {
        const std::vector<std::uint16_t> colours = {
            0x0000, std::uint16_t((k.body >> 1) & 0x3DEF), k.body, std::uint16_t(k.body | 0x2108), 0x7FFF, 0x7FFF};
        data.AddResource(kDemoItemsFile, fixtures::MakeResource("XPK", std::uint16_t(kDemoKindPackBase + k.kind),
                                                                fixtures::WriteXpk(ShapePack(k.shape, 4, 3, colours))));
    }
    const std::vector<std::uint16_t> path = {0x0000, 0x0200, 0x0300, 0x03E0, 0x7FFF, 0x7FFF};
    data.AddResource(kDemoItemsFile,
                     fixtures::MakeResource("XPK", kDemoPathMarkPack,
                                            fixtures::WriteXpk(ShapePack(ItemShape::kTriangle, 3, 3, path))));
    // A bomb's own picture is its sprite variant: grade 1 shows the first, a higher grade the second.
    const std::vector<std::uint16_t> strong = {0x0000, 0x2000, 0x4000, 0x6000, 0x7FE0, 0x7FFF};
    data.AddResource(kDemoItemsFile,
                     fixtures::MakeResource("XPK", kDemoBombVariantPack,
                                            fixtures::WriteXpk(ShapePack(ItemShape::kDisc, 4, 3, bomb))));
    data.AddResource(kDemoItemsFile,
                     fixtures::MakeResource("XPK", std::uint16_t(kDemoBombVariantPack + 1),
                                            fixtures::WriteXpk(ShapePack(ItemShape::kDisc, 5, 3, strong))));
    struct Animation {
        std::uint32_t id;
        std::uint16_t pack;
        fixtures::SdtSequence sequence;
    };
    std::vector<Animation> animations = {
        // A hidden item's own animation: it is hidden from the start, but its sequence is read all the same.
        {50, kDemoGoldPack, Loop(45)},
        {100, kDemoGoldPack, Loop(45)},
        {101, kDemoGoldPack, Then(9, 100)},
        // The item's base animation replaces the argument when it comes back.
        {150, kDemoGoldPack, Then(20, 100)},
        {1500, kDemoBombPack, Loop(30)},
        {1501, kDemoBombPack, Then(15, 1500)},
        {1502, kDemoBombPack, Then(15, 1500)},
        {1520, kDemoBombPack, Armed(false)},
        {1521, kDemoBombPack, Armed(true)},
        {1522, kDemoBombPack, Then(3, 1520)},
        {1524, kDemoBombPack, Armed(true)},
    };
    for (const KindLook& k : kKinds) {
        animations.push_back({k.kind * 100u, std::uint16_t(kDemoKindPackBase + k.kind), Loop(45)});
    }
    for (std::uint32_t mark = kFirstPathMarkAnimation; mark <= kLastPathMarkAnimation; ++mark) {
        animations.push_back({mark, kDemoPathMarkPack, Loop(45)});
    }
    std::sort(animations.begin(), animations.end(), [](const Animation& a, const Animation& b) { return a.id < b.id; });
    std::vector<fixtures::RdtRecord> records;
    for (const Animation& a : animations) {
        records.push_back({a.id, a.pack, 0, 0, kSpriteAndClock, {}});
        data.AddResource(kDemoItemsFile, fixtures::MakeResource("Sdt", static_cast<std::uint16_t>(kSequenceBase + a.id),
                                                                fixtures::WriteSdt(a.sequence)));
    }
    data.AddResource(kDemoItemsFile, fixtures::MakeResource("Rdt", kDemoItemTable, fixtures::WriteRdt(4, records)));
    return true;
}

} // namespace

std::vector<std::uint8_t> DemoItemPackBytes(ItemShape shape, int radius, int frames,
                                            std::vector<std::uint16_t> colours) {
    return fixtures::WriteXpk(ShapePack(shape, radius, frames, std::move(colours)));
}

GP2_DEMO_STEP("31-items", AddItems);

} // namespace demo
