// Demo data for the editor's palette pages: the theme cells' pictures (pack 660, one 106 x 106 frame per
// world theme) beside the editor's screens, and in theme 0's graphics file the brush pieces the material
// page offers: 'mlt' groups from id 1000 with their pictures in pack 670, one frame per piece.
#include <vector>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/object_group.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr const char* kEditorFile = "Resource/editor.KVX";
constexpr const char* kThemeZeroGraphics = "Resource/MonaWG.KVX";
constexpr std::uint16_t kThemeCellPack = 660;
constexpr std::uint16_t kPiecePack = 670;
constexpr std::uint16_t kFirstPiece = 1000;
constexpr int kThemes = 10;
constexpr int kThemeCell = 106;
constexpr int kPieceDot = 8;

using P = fixtures::XpkPixel;
using Rows = std::vector<std::vector<P>>;

std::uint16_t Rgb555(int r, int g, int b) {
    return std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

fixtures::XpkPack WordPack(const std::vector<Rows>& frames) {
    fixtures::XpkPack pack;
    pack.format = fixtures::kXpkWordCoded;
    for (const Rows& rows : frames) {
        pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkWordCoded, rows));
    }
    return pack;
}

// Theme t: a square in its own hue with t + 1 bars across it, so that the cells tell apart.
Rows ThemeCell(int t) {
    const int r = 60 + (t * 70) % 190;
    const int g = 60 + (t * 110) % 190;
    const int b = 60 + (t * 150) % 190;
    Rows rows(kThemeCell, std::vector<P>(kThemeCell));
    for (int y = 0; y < kThemeCell; ++y) {
        for (int x = 0; x < kThemeCell; ++x) {
            const bool bar = y >= 10 && y < 10 + 8 * (t + 1) && (y - 10) % 8 < 5 && x >= 12 && x < kThemeCell - 12;
            const int shade = bar ? 250 : (x + y) % 16 < 8 ? 0 : 20;
            rows[std::size_t(y)][std::size_t(x)] = {
                P::kOpaque, Rgb555(std::min(255, r + shade), std::min(255, g + shade), std::min(255, b + shade)), 0};
        }
    }
    return rows;
}

// A piece: gold at cells offset from its first cell along x and y, all on one layer.
struct Piece {
    std::vector<std::pair<int, int>> cells;
};

const std::vector<Piece>& Pieces() {
    static const std::vector<Piece> pieces = {
        {{{0, 0}, {1, 0}, {2, 0}}},                 // a row
        {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}},         // a square
        {{{0, 0}, {1, 1}, {2, 2}}},                 // a diagonal
        {{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}}, // a cross
    };
    return pieces;
}

// The piece seen from above: a gold dot per cell on a dark ground.
Rows PiecePicture(const Piece& piece) {
    constexpr int kSide = 3 * kPieceDot + 4;
    Rows rows(kSide, std::vector<P>(kSide, P{P::kOpaque, Rgb555(24, 24, 40), 0}));
    for (const auto& [cx, cy] : piece.cells) {
        for (int y = 1; y < kPieceDot - 1; ++y) {
            for (int x = 1; x < kPieceDot - 1; ++x) {
                rows[std::size_t(2 + cy * kPieceDot + y)][std::size_t(2 + cx * kPieceDot + x)] = {
                    P::kOpaque, Rgb555(240, 200, 40), 0};
            }
        }
    }
    return rows;
}

std::vector<std::uint8_t> PieceGroup(const Piece& piece) {
    fixtures::ObjectGroupSpec spec;
    std::vector<fixtures::ItemRecordSpec> items;
    for (const auto& [cx, cy] : piece.cells) {
        items.push_back({173, 1, 0xFFFF, {std::int16_t(100 + cx), std::int16_t(100 + cy), 100}, 1});
    }
    spec.items = items;
    return fixtures::ObjectGroupBytes(spec);
}

bool AddEditorPages(DemoData& data) {
    std::vector<Rows> themes;
    for (int t = 0; t < kThemes; ++t) {
        themes.push_back(ThemeCell(t));
    }
    data.AddResource(kEditorFile, fixtures::MakeResource("XPK", kThemeCellPack, fixtures::WriteXpk(WordPack(themes))));
    std::vector<Rows> pictures;
    for (std::size_t i = 0; i < Pieces().size(); ++i) {
        pictures.push_back(PiecePicture(Pieces()[i]));
        data.AddResource(kThemeZeroGraphics,
                         fixtures::MakeResource("mlt", std::uint16_t(kFirstPiece + i), PieceGroup(Pieces()[i])));
    }
    data.AddResource(kThemeZeroGraphics,
                     fixtures::MakeResource("XPK", kPiecePack, fixtures::WriteXpk(WordPack(pictures))));
    return true;
}

} // namespace

GP2_DEMO_STEP("51-editor-pages", AddEditorPages);

} // namespace demo
