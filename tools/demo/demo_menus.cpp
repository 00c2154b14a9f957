// The game's first screens in "UI.KVX": the title, main menu, options and controls layouts, the message
// dialog the game opens (515), and their pictures: a readable capital-letter font, button looks, the caption
// pack, the slider icon, the in-game options picture, the action labels and the two menu samples.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_ui.h"
#include "tools/fixtures/menu_layouts.h"
#include "tools/fixtures/sound_writer.h"
#include "tools/fixtures/xpk_writer.h"
#include "tools/fixtures/xui_writer.h"

namespace demo {
namespace {

using fixtures::XpkPixel;
using Rows = std::vector<std::vector<XpkPixel>>;

constexpr const char* kFile = "Resource/UI.KVX";
constexpr std::uint16_t kMessageDialogLayout = 515;
constexpr std::uint16_t kInGamePicture = 578;
constexpr std::uint16_t kVolumeSample = 900;
constexpr std::uint16_t kKeySample = 902;
constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;

// The colour table every menu pack shares.
enum : std::uint16_t { kWhite, kYellow, kSlate, kSlateLight, kSlateDark, kNavy, kGold, kBlack, kColourCount };
// The order must follow the enumerators above, because a pixel stores the enumerator as its index
// into this table: kGold is 6 and picks 0x6A00. A new colour goes in both places at the same
// position.
const std::vector<std::uint16_t> kColours = {0x7FFF, 0x7FE0, 0x294A, 0x4A52, 0x14A5, 0x0C0C, 0x6A00, 0x0000};

// One character's picture as kGlyphH strings, where '#' is a set pixel. Each string needs at least
// kGlyphW characters, since DrawText and MenuFont index columns 0 to 4 without checking the
// length.
struct Glyph {
    char c;
    std::array<const char*, kGlyphH> rows;
};

// Capitals, digits and the marks key names use; small letters are drawn as capitals.
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ### "}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'#', {" # # ", " # # ", "#####", " # # ", "#####", " # # ", " # # "}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "  #  ", "  #  "}},
    {',', {"     ", "     ", "     ", "     ", "  #  ", "  #  ", " #   "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'*', {"     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'\\', {"#    ", "#    ", " #   ", "  #  ", "   # ", "    #", "    #"}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
    {';', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", " #   "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'[', {" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "}},
    {']', {" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "}},
    {'~', {"     ", "     ", " #   ", "# # #", "   # ", "     ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
};

// Searches the table from the front after folding a small letter to its capital, so 'q' finds the
// entry for 'Q'. A space or a mark that has no entry gives nullptr, which both callers treat as a
// blank.
const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

// A picture of h rows by w columns in default pixels; Fill later overwrites the ones that are
// drawn. Both sizes must not be negative, because the casts would turn them into huge counts.
Rows Blank(int w, int h) {
    return Rows(static_cast<std::size_t>(h), std::vector<XpkPixel>(static_cast<std::size_t>(w)));
}

// Paints a rectangle and clips it to the picture on all four sides, so callers may pass positions
// that lie partly or wholly outside. With y0 = -3 and h = 5 only rows 0 and 1 are painted. A width
// or height of zero or less paints nothing.
void Fill(Rows& rows, int x0, int y0, int w, int h, std::uint16_t colour) {
    for (int y = std::max(0, y0); y < y0 + h && y < int(rows.size()); ++y) {
        auto& row = rows[std::size_t(y)];
        for (int x = std::max(0, x0); x < x0 + w && x < int(row.size()); ++x) {
            row[std::size_t(x)] = {XpkPixel::kOpaque, colour, 0};
        }
    }
}

// The text centred in the rows, each glyph pixel a scale x scale square.
void DrawText(Rows& rows, const std::string& text, int scale, std::uint16_t colour) {
    // Each glyph takes its five columns and one empty column, times the scale: 12 pixels at scale
    // 2.
    const int advance = (kGlyphW + 1) * scale;
    // The gap after the last glyph is taken off again so that the visible text is what gets
    // centred. "GAME PAUSED" has 11 characters, which makes 11 * 12 - 2 = 130 pixels at scale 2.
    const int width = int(text.size()) * advance - scale;
    // Text wider than the picture makes this negative, and Fill then cuts it off at both ends. The
    // rows must hold at least one row, as the width is read from the first.
    const int x0 = (int(rows[0].size()) - width) / 2;
    const int y0 = (int(rows.size()) - kGlyphH * scale) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = FindGlyph(text[i]);
        if (g == nullptr) {
            // A character without a glyph still keeps its place, because the position comes from i
            // and not from a running cursor. This is how spaces appear.
            continue;
        }
        for (int gy = 0; gy < kGlyphH; ++gy) {
            for (int gx = 0; gx < kGlyphW; ++gx) {
                if (g->rows[std::size_t(gy)][gx] == '#') {
                    Fill(rows, x0 + int(i) * advance + gx * scale, y0 + gy * scale, scale, scale, colour);
                }
            }
        }
    }
}

// Starts each menu pack with the same colour table, so that a colour index means the same in
// whichever pack its frame ends up.
fixtures::XpkPack Pack() {
    fixtures::XpkPack pack;
    pack.colours = kColours;
    return pack;
}

// Frames are numbered by the order of these calls, so swapping two calls swaps the pictures that
// users of the pack get.
void AddFrame(fixtures::XpkPack& pack, const Rows& rows) {
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
}

// Glyphs one pixel apart on a 10-pixel line, as the font reader takes them: frame i is character 32 + i.
fixtures::XpkPack MenuFont() {
    fixtures::XpkPack pack = Pack();
    constexpr std::int16_t kLine = 10;
    // Covers the printable characters 32 to 126. 'A' is 65 and lands in frame 33; 'a' is 97 and
    // gets the same picture in frame 65.
    for (int i = 0; i < 95; ++i) {
        const char c = static_cast<char>(32 + i);
        Rows rows = Blank(kGlyphW + 1, kGlyphH);
        // A character without a glyph still adds a blank frame, since leaving it out would shift
        // the frames of all characters after it.
        if (const Glyph* g = FindGlyph(c); g != nullptr) {
            for (int y = 0; y < kGlyphH; ++y) {
                for (int x = 0; x < kGlyphW; ++x) {
                    if (g->rows[std::size_t(y)][x] == '#') {
                        rows[std::size_t(y)][std::size_t(x)] = {XpkPixel::kOpaque, kWhite, 0};
                    }
                }
            }
        }
        // The measures are set after the conversion so that these values are the ones stored. The
        // width of 6 includes the empty column between letters, and pixelY is 10 - 7 - 1 = 2,
        // which leaves two rows of the line above the glyph and one below.
        fixtures::XpkFrame f = fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows);
        f.pixelWidth = kGlyphW + 1;
        f.pixelHeight = kGlyphH;
        f.cellWidth = kGlyphW + 1;
        f.cellHeight = kLine;
        f.pixelY = kLine - kGlyphH - 1;
        pack.frames.push_back(f);
    }
    return pack;
}

// The border colour fills the whole plate first and the face then covers all but a 2-pixel edge,
// so the order of the two fills matters. A plate 4 pixels or less in either direction is all
// border.
Rows Plate(int w, int h, std::uint16_t face, std::uint16_t border) {
    Rows rows = Blank(w, h);
    Fill(rows, 0, 0, w, h, border);
    Fill(rows, 2, 2, w - 4, h - 4, face);
    return rows;
}

fixtures::XpkPack ButtonLooks() {
    fixtures::XpkPack pack = Pack();
    const int w = fixtures::kMenuButtonWidth;
    const int h = fixtures::kMenuButtonHeight;
    AddFrame(pack, Plate(w, h, kSlate, kSlateLight));
    AddFrame(pack, Plate(w, h, kSlateDark, kSlate));
    AddFrame(pack, Plate(w, h, kGold, kYellow));
    return pack;
}

fixtures::XpkPack Captions() {
    fixtures::XpkPack pack = Pack();
    for (const std::string& text : fixtures::MenuCaptionTexts()) {
        Rows rows = Blank(fixtures::kMenuButtonWidth, fixtures::kMenuButtonHeight);
        // At scale 2, 15 characters take 15 * 12 - 2 = 178 pixels; longer captions drop to scale
        // 1, where 16 characters take 95.
        DrawText(rows, text, text.size() > 15 ? 1 : 2, kWhite);
        AddFrame(pack, rows);
    }
    return pack;
}

// A speaker with one to three bars: frame 2 the quiet third, 0 the middle, 1 the loud one.
fixtures::XpkPack SliderIcon() {
    fixtures::XpkPack pack = Pack();
    const int s = fixtures::kMenuSliderIconSize;
    for (int bars : {2, 3, 1}) {
        Rows rows = Plate(s, s, kNavy, kYellow);
        Fill(rows, 4, 9, 4, 6, kWhite);
        for (int b = 0; b < bars; ++b) {
            // Each bar is 4 pixels taller than the one before and starts 2 rows higher, so all
            // share one middle line: the bars cover rows 12 to 13, 10 to 15 and 8 to 17.
            Fill(rows, 10 + 4 * b, 12 - 2 * b, 2, 2 + 4 * b, kYellow);
        }
        AddFrame(pack, rows);
    }
    return pack;
}

fixtures::XpkPack InGamePicture() {
    fixtures::XpkPack pack = Pack();
    Rows rows = Blank(fixtures::kMenuButtonWidth, fixtures::kMenuButtonHeight);
    DrawText(rows, "GAME PAUSED", 2, kYellow);
    AddFrame(pack, rows);
    return pack;
}

// Builds a pack of a single frame, as each action has one pack for its selected look and another
// for its plain one.
fixtures::XpkPack Label(int action, bool selected) {
    fixtures::XpkPack pack = Pack();
    Rows rows = Plate(fixtures::kMenuLabelWidth, fixtures::kMenuLabelHeight, selected ? kNavy : kBlack,
                      selected ? kYellow : kSlateDark);
    DrawText(rows, fixtures::MenuActionName(action), 1, selected ? kYellow : kWhite);
    AddFrame(pack, rows);
    return pack;
}

std::vector<std::uint8_t> Blip(double hz, double seconds) {
    constexpr std::uint32_t kRate = 22050;
    // The fraction is cut off: 0.25 s gives 5512 frames from 5512.5. A length of zero gives an
    // empty tone, and the loop that divides by this count never runs.
    const auto frames = static_cast<std::size_t>(kRate * seconds);
    std::vector<std::int16_t> tone;
    for (std::size_t i = 0; i < frames; ++i) {
        // The volume falls in a straight line from full to almost nothing, so the tone doesn't
        // stop with a click.
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(frames);
        // The peak of 9000 stays well inside the 16-bit range, so the cast can't overflow.
        tone.push_back(static_cast<std::int16_t>(
            9000.0 * fade * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
    }
    fixtures::AiffSpec s;
    s.rate = kRate;
    // AIFF keeps its samples in big-endian order, hence the conversion before the file is built.
    s.data = fixtures::BigEndianPcm16(tone);
    return fixtures::BuildAiff(s);
}

void AddPack(DemoData& data, std::uint16_t id, const fixtures::XpkPack& pack) {
    data.AddResource(kFile, fixtures::MakeResource("XPK", id, fixtures::WriteXpk(pack)));
}

// The layouts and the packs take their numbers from the same ids object, so the pictures are
// stored under the ids the screens were built with. A pack added under a number of its own would
// break that link.
bool BuildMenus(DemoData& data) {
    const fixtures::MenuLayoutIds ids;
    data.AddResource(kFile, fixtures::MakeResource("xui", 508, fixtures::XuiTitleMovieScreen()));
    data.AddResource(kFile, fixtures::MakeResource("xui", 501, fixtures::XuiMainMenu(ids)));
    data.AddResource(kFile, fixtures::MakeResource("xui", 502, fixtures::XuiOptionsScreen(ids)));
    data.AddResource(kFile, fixtures::MakeResource("xui", 503, fixtures::XuiControlsScreen(ids)));
    data.AddResource(kFile, fixtures::MakeResource("xui", kMessageDialogLayout,
                                                   fixtures::XuiMessageDialog(std::uint32_t(ids.font))));
    AddPack(data, std::uint16_t(ids.font), MenuFont());
    AddPack(data, std::uint16_t(ids.buttonPack), ButtonLooks());
    AddPack(data, std::uint16_t(ids.captionPack), Captions());
    AddPack(data, std::uint16_t(ids.sliderIcon), SliderIcon());
    AddPack(data, kInGamePicture, InGamePicture());
    // Each action takes two neighbouring ids, the selected look first: action 3 uses firstLabel +
    // 6 and firstLabel + 7. The 24 actions fill 48 ids in a row.
    for (int action = 0; action < 24; ++action) {
        AddPack(data, std::uint16_t(ids.firstLabel + 2 * action), Label(action, true));
        AddPack(data, std::uint16_t(ids.firstLabel + 2 * action + 1), Label(action, false));
    }
    data.AddResource(kFile, fixtures::MakeResource("AIF", kVolumeSample, Blip(880.0, 0.25)));
    data.AddResource(kFile, fixtures::MakeResource("AIF", kKeySample, Blip(1320.0, 0.1)));
    return true;
}

} // namespace

// Frame n shows texts[n]. An empty text still adds a blank frame, so callers can leave gaps and
// rely on the numbers after them, as the lobby's dialog and slot packs do.
fixtures::XpkPack DemoCaptionPack(const std::vector<std::string>& texts, int width, int height) {
    fixtures::XpkPack pack = Pack();
    for (const std::string& text : texts) {
        Rows rows = Blank(width, height);
        if (!text.empty()) {
            // Scale 2 is kept while 12 pixels per character fit the width. At a width of 150, 12
            // characters need 144 and stay large, while the 14 of "QUIT THE GAME?" would need 168
            // and are drawn at scale 1.
            DrawText(rows, text, text.size() * 12 > std::size_t(width) ? 1 : 2, kWhite);
        }
        AddFrame(pack, rows);
    }
    return pack;
}

// Blip is local to this file, so this is how other steps, such as the lobby's, make their samples.
std::vector<std::uint8_t> DemoBlip(double hz, double seconds) {
    return Blip(hz, seconds);
}

GP2_DEMO_STEP("ui-menus", BuildMenus);

} // namespace demo
