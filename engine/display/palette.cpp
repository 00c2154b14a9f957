/*
 * Makes and edits GDI palettes and converts between them, colour lookup tables held in memory
 * handles, and the colour tables of DIBs. Palettes meant for the screen pass through
 * PaletteMakeIdentity, which puts the system's static colours at both ends. The current palette,
 * the remap table and the error category live in gPalette, which PaletteInit sets up and
 * PaletteShutdown clears. Failures to allocate, create or delete mostly go out through
 * PaletteReportError, and the caller gets 0.
 */
#include "engine/display/palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/error_handler.h"
#include "engine/core/resource_manager.h"
#include "engine/display/canvas.h"
#include "engine/display/dib_bitmap.h"

namespace {

using Entries = std::array<platform::PALETTEENTRY, kPaletteSize>;

constexpr char kClutName[] = "CLUT";
constexpr char kPaletteErrorText[] = "PALETTE ERROR";
constexpr std::uint32_t kDibFileHeaderSize = 14;
// The block made from a DIB starts with a zero word and a word with the number of colours,
// followed by four bytes for each colour.
constexpr std::uint32_t kColourBlockHeaderSize = 4;

struct PaletteState {
    bool initialised = false;
    ErrorCategory category = 0;
    Palette current = 0;
    // Borrowed: the pointer is stored as given and never freed here, so the table must outlive its
    // use.
    const std::uint8_t* remapTable = nullptr;
};
PaletteState gPalette;

// Supplies the general text when a report has none, then passes it on to the default handler.
std::int16_t CategoryHandler(ErrorReport* report) {
    if (report->text == nullptr) {
        report->text = kPaletteErrorText;
    }
    return ReportErrorToDefault(report);
}

// Copies the bytes because p need not be aligned for a 16-bit read.
std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Clears the array first, so a palette with fewer entries leaves zeros behind its last one. One
// entry read is enough for success.
bool ReadEntries(Palette palette, Entries& out) {
    out = Entries{};
    return palette != 0 && platform::GetPaletteEntries(palette, 0, kPaletteSize, out.data()) > 0;
}

// The screen DC for the system palette's facts; released by the caller's scope.
class ScreenDC {
public:
    ScreenDC() : dc_(platform::CreateDC("DISPLAY", nullptr, nullptr, nullptr)) {}
    ~ScreenDC() {
        if (dc_ != nullptr) {
            platform::DeleteDC(dc_);
        }
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    platform::HDC Get() const { return dc_; }

private:
    platform::HDC dc_;
};

// The static colours at each end of the system palette: NUMCOLORS / 2, or -1 without any. A display that
// does not keep a system palette (GetSystemPaletteUse fails, NUMCOLORS is -1) has none.
int StaticsPerEnd(platform::HDC dc) {
    const std::uint32_t use = platform::GetSystemPaletteUse(dc);
    const int colours = platform::GetDeviceCaps(dc, platform::NUMCOLORS);
    // A display with 20 static colours gives 10, meaning entries 0 to 9 and 246 to 255.
    if (use != platform::SYSPAL_STATIC || colours < 2 || colours > kPaletteSize) {
        return -1;
    }
    return colours / 2;
}

// Compares squared distances, which reach at most 3 * 255 * 255 = 195075 and so fit easily. On a
// tie the lowest index wins, because only a smaller distance replaces the best.
std::uint16_t Nearest(const Entries& entries, const platform::PALETTEENTRY& colour) {
    std::uint32_t best = 0;
    std::uint32_t bestDistance = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const int dr = int(entries[i].peRed) - colour.peRed;
        const int dg = int(entries[i].peGreen) - colour.peGreen;
        const int db = int(entries[i].peBlue) - colour.peBlue;
        const auto d = std::uint32_t(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::uint16_t>(best);
}

std::uint8_t* ClutEntryAt(std::uint8_t* clut, std::uint16_t index) {
    return clut + kClutHeaderSize + std::size_t(index) * kClutEntrySize;
}

// The table stores its last index, not its length: 255 stands for 256 entries. A stored 0xFFFF
// wraps to 0 and so reads as an empty table.
std::uint16_t ClutCountOf(const std::uint8_t* clut) {
    return static_cast<std::uint16_t>(Get16(clut + 6) + 1);
}

} // namespace

// Forgets the state without deleting the palette or unregistering the category, which
// PaletteShutdown does.
void PaletteReset() {
    gPalette = PaletteState{};
}

std::uint16_t PaletteInit() {
    if (gPalette.initialised) {
        return 0;
    }
    // After a start that is already done the function has returned 0 above, so the category is
    // registered once.
    if (gPalette.category == 0) {
        RegisterErrorCategory(&gPalette.category, CategoryHandler);
    }
    PaletteResetSystem();
    gPalette.initialised = true;
    gPalette.remapTable = nullptr;
    return 1;
}

std::uint16_t PaletteShutdown() {
    if (!gPalette.initialised) {
        return 0;
    }
    if (gPalette.current != 0) {
        const Palette current = gPalette.current;
        // The canvases let go of the palette before it is deleted. The category is unregistered
        // last, so a failed delete can still be reported under it.
        CanvasReplacePalette(current, 0, kCanvasWhichAll);
        Palette doomed = current;
        PaletteDelete(&doomed);
    }
    UnregisterErrorCategory(&gPalette.category);
    gPalette = PaletteState{};
    return 1;
}

std::int16_t PaletteReportError(std::uint16_t code, const char* text) {
    ErrorReport report{gPalette.category, kErrorFatal, code, nullptr, text};
    // Without a registered category CategoryHandler will not be asked, so the general text is
    // filled in here.
    if (gPalette.category == 0) {
        report.category = kErrorDrawing;
        if (report.text == nullptr) {
            report.text = kPaletteErrorText;
        }
    }
    return ReportError(&report);
}

// Writes the version and the count but leaves the entries for the caller to fill in before
// PaletteCreate.
std::uint16_t LogPaletteAlloc(LogPaletteHandle* out, std::uint16_t count) {
    if (out == nullptr) {
        return 0;
    }
    *out = MemHandleAlloc(kLogPaletteHeaderSize + std::uint32_t(count) * 4);
    if (*out == 0) {
        PaletteReportError(kPaletteErrMemory);
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(*out));
    Put16(p, kLogPaletteVersion);
    Put16(p + 2, count);
    MemHandleUnlock(*out);
    return 1;
}

std::uint16_t PaletteCreate(Palette* out, LogPaletteHandle logPalette) {
    if (out == nullptr || logPalette == 0) {
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(logPalette));
    if (p == nullptr) {
        return 0;
    }
    const std::uint32_t size = MemHandleSize(logPalette);
    const std::uint16_t count = size >= kLogPaletteHeaderSize ? Get16(p + 2) : 0;
    std::vector<platform::PALETTEENTRY> entries;
    // A count that claims more than the block holds yields no entries at all, so it ends in the
    // creation error below instead of a read past the block.
    if (kLogPaletteHeaderSize + std::uint32_t(count) * 4 <= size) {
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint8_t* e = p + kLogPaletteHeaderSize + std::size_t(i) * 4;
            entries.push_back({e[0], e[1], e[2], e[3]});
        }
    }
    const std::uint16_t version = size >= 2 ? Get16(p) : 0;
    MemHandleUnlock(logPalette);
    *out = entries.empty() ? 0 : platform::CreatePalette(version, count, entries.data());
    if (*out == 0) {
        PaletteReportError(kPaletteErrCreate);
        return 0;
    }
    return 1;
}

std::uint16_t PaletteFromClut(Palette* out, ClutHandle clut) {
    if (out == nullptr) {
        return 0;
    }
    *out = 0;
    const std::uint16_t count = ClutCount(clut);
    std::vector<platform::PALETTEENTRY> entries(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        ClutEntry e;
        ClutGetEntry(clut, i, e);
        // Keeps the high byte of each 16-bit component, so 0xFFFF becomes 255. PC_RESERVED marks
        // the entry for palette animation and keeps other windows from matching their colours to
        // it.
        entries[i] = {std::uint8_t(e.red >> 8), std::uint8_t(e.green >> 8), std::uint8_t(e.blue >> 8),
                      platform::PC_RESERVED};
    }
    if (count != 0) {
        *out = platform::CreatePalette(kLogPaletteVersion, count, entries.data());
    }
    // Also reached for an empty or unreadable table, since *out was set to 0 at the start.
    if (*out == 0) {
        PaletteReportError(kPaletteErrCreate);
        return 0;
    }
    return 1;
}

std::uint16_t PaletteCreateBlack(Palette* out) {
    if (out == nullptr) {
        return 0;
    }
    Entries black;
    black.fill({0, 0, 0, platform::PC_RESERVED});
    *out = platform::CreatePalette(kLogPaletteVersion, kPaletteSize, black.data());
    if (*out == 0) {
        PaletteReportError(kPaletteErrCreate);
        return 0;
    }
    // The result is therefore not black throughout: its ends hold the static colours, or at least
    // white in the last entry.
    PaletteMakeIdentity(*out, 1);
    return 1;
}

std::uint16_t PaletteDelete(Palette* palette) {
    if (palette == nullptr || *palette == 0) {
        return 0;
    }
    platform::UnrealizeObject(*palette);
    // When this fails the caller keeps its handle and the current palette stays as it was, since
    // both are cleared only further down.
    if (!platform::DeleteObject(*palette)) {
        PaletteReportError(kPaletteErrDelete);
        return 0;
    }
    if (gPalette.current == *palette) {
        gPalette.current = 0;
    }
    *palette = 0;
    return 1;
}

std::uint16_t PaletteSize(Palette palette) {
    return palette != 0 ? kPaletteSize : 0;
}

Palette PaletteGetCurrent() {
    return gPalette.current;
}

// Returns the old palette without deleting it, so the caller decides what becomes of it. Given 0
// it makes a new palette from the colours the system shows now; if the display cannot supply all
// of them, the current palette becomes 0. Canvases that used the old palette are switched to the
// new one.
Palette PaletteSetCurrent(Palette palette) {
    const Palette previous = gPalette.current;
    if (palette == 0) {
        const ScreenDC screen;
        Entries system;
        if (screen.Get() != nullptr &&
            platform::GetSystemPaletteEntries(screen.Get(), 0, kPaletteSize, system.data()) == kPaletteSize) {
            palette = platform::CreatePalette(kLogPaletteVersion, kPaletteSize, system.data());
        }
    }
    gPalette.current = palette;
    CanvasReplacePalette(previous, palette, kCanvasWhichAll);
    return previous;
}

const std::uint8_t* PaletteSetRemapTable(const std::uint8_t* table) {
    const std::uint8_t* previous = gPalette.remapTable;
    gPalette.remapTable = table;
    return previous;
}

const std::uint8_t* PaletteGetRemapTable() {
    return gPalette.remapTable;
}

std::uint32_t PaletteEntryColour(Palette palette, std::uint16_t index) {
    if (palette == 0) {
        palette = gPalette.current;
    }
    platform::PALETTEENTRY e;
    // The 0 answered here is also the value of black, so a caller cannot tell a failure from a
    // black entry.
    if (palette == 0 || platform::GetPaletteEntries(palette, index, 1, &e) != 1) {
        return 0;
    }
    return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

// Answers the colour itself when there is no palette to search or the search fails. With exact
// set, a colour the palette lacks gives 0, the same as a match at entry 0.
std::uint32_t PaletteColourToIndex(Palette palette, std::uint32_t colour, std::uint16_t exact) {
    // A high byte of 1 is the PALETTEINDEX form, which already carries an index: 0x01000007 gives
    // 7.
    if ((colour >> 24) == 0x01) {
        return colour & 0xFFFF;
    }
    if (palette == 0) {
        palette = gPalette.current;
    }
    if (palette == 0) {
        return colour;
    }
    const std::uint32_t index = platform::GetNearestPaletteIndex(palette, colour & 0x00FFFFFF);
    if (index == 0xFFFFFFFFu) {
        return colour;
    }
    if (exact != 0 && PaletteEntryColour(palette, std::uint16_t(index)) != (colour & 0x00FFFFFF)) {
        return 0;
    }
    return index;
}

// Rewrites the ends of the palette so that its static colours have the same indexes as in the
// system palette. With move set, colours sitting there are first moved elsewhere; without it they
// are overwritten, so the caller must have left the ends free or accept the loss.
std::uint16_t PaletteMakeIdentity(Palette palette, std::uint16_t move) {
    Entries entries;
    if (!ReadEntries(palette, entries)) {
        return 0;
    }
    const Entries before = entries;
    const ScreenDC screen;
    const int n = StaticsPerEnd(screen.Get());
    if (n >= 0) {
        Entries system{};
        platform::GetSystemPaletteEntries(screen.Get(), 0, kPaletteSize, system.data());
        auto place = [&](int i) {
            if (move != 0) {
                // The entry most like the static colour trades places with the one in the static's
                // slot. If slot 3 finds its match at 40, the colour from 3 lives on at 40, and the
                // near duplicate is what gets overwritten below.
                const std::uint16_t j = Nearest(before, system[std::size_t(i)]);
                if (j != i) {
                    std::swap(entries[std::size_t(i)], entries[j]);
                }
            }
        };
        for (int i = 0; i < n; ++i) {
            place(i);
        }
        for (int i = kPaletteSize - n; i < kPaletteSize; ++i) {
            place(i);
        }
        // Fills both ends at once. With n = 10, i = 0 writes entries 0 and 255, and i = 9 writes 9
        // and 246.
        for (int i = 0; i < n; ++i) {
            entries[std::size_t(i)] = system[std::size_t(i)];
            entries[std::size_t(i)].peFlags = 0;
            entries[std::size_t(kPaletteSize - 1 - i)] = system[std::size_t(kPaletteSize - 1 - i)];
            entries[std::size_t(kPaletteSize - 1 - i)].peFlags = 0;
        }
    } else {
        // No static colours to copy, so just black and white are placed. The entries nearest to
        // them take over the old first and last colours, which would otherwise be lost.
        if (move != 0) {
            const std::uint16_t black = Nearest(before, {0, 0, 0, 0});
            const std::uint16_t white = Nearest(before, {255, 255, 255, 0});
            entries[black] = before[0];
            entries[white] = before[kPaletteSize - 1];
        }
        entries[0] = {0, 0, 0, 0};
        entries[kPaletteSize - 1] = {255, 255, 255, 0};
    }
    return platform::SetPaletteEntries(palette, 0, kPaletteSize, entries.data()) > 0 ? 1 : 0;
}

std::uint16_t PaletteShiftForStatics(Palette* palette, std::uint8_t* remapTable) {
    Entries entries;
    if (palette == nullptr || !ReadEntries(*palette, entries)) {
        return 0;
    }
    Entries shifted = entries;
    // Moves each colour up by kStaticsShift to clear the low end. Reading from entries and writing
    // to shifted keeps a moved colour from being picked up again.
    for (int i = kRemapTableSize - 1; i >= 0; --i) {
        shifted[std::size_t(i + kStaticsShift)] = entries[std::size_t(i)];
    }
    platform::SetPaletteEntries(*palette, 0, kPaletteSize, shifted.data());
    // Reads its colours back from the palette, so the shifted ones must have been stored first. No
    // move is asked for, as the shift has made the room.
    if (PaletteMakeIdentity(*palette, 0) == 0) {
        return 0;
    }
    if (remapTable != nullptr) {
        // Maps an old colour index to its new place. It is filled in only on success, and the
        // table must have room for kRemapTableSize bytes.
        for (int i = 0; i < kRemapTableSize; ++i) {
            remapTable[i] = static_cast<std::uint8_t>(i + kStaticsShift);
        }
    }
    return 1;
}

std::uint16_t PaletteStaticCount() {
    const ScreenDC screen;
    const int n = StaticsPerEnd(screen.Get());
    // The 2 stands for the black and white that PaletteMakeIdentity places when there are no
    // statics.
    return n >= 0 ? static_cast<std::uint16_t>(2 * n) : 2;
}

// Realises a grey ramp on the screen for a moment, so that its reserved entries displace the
// colours other palettes left in the system palette.
void PaletteResetSystem() {
    Entries grey;
    for (int i = 0; i < kPaletteSize; ++i) {
        grey[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), platform::PC_RESERVED};
    }
    const Palette palette = platform::CreatePalette(kLogPaletteVersion, kPaletteSize, grey.data());
    if (palette == 0) {
        return;
    }
    const ScreenDC screen;
    if (screen.Get() != nullptr) {
        const Palette old = platform::SelectPalette(screen.Get(), palette, false);
        platform::RealizePalette(screen.Get());
        if (old != 0) {
            // The old palette is selected again before the ramp is deleted, because a palette must
            // not be deleted while a DC still has it selected.
            platform::SelectPalette(screen.Get(), old, false);
        }
    }
    platform::DeleteObject(palette);
}

std::uint16_t ClutCreate(ClutHandle* out, std::uint16_t count) {
    if (out == nullptr) {
        return 0;
    }
    *out = 0;
    if (count == 0) {
        return 0;
    }
    const ClutHandle clut = MemHandleAlloc(kClutHeaderSize + std::uint32_t(count) * kClutEntrySize);
    if (clut == 0) {
        PaletteReportError(kPaletteErrMemory);
        return 0;
    }
    MemHandleSetName(clut, kClutName, count);
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(clut));
    Put16(p + 6, static_cast<std::uint16_t>(count - 1));
    // Gives each entry its own index as its value. The colour components are not written here, so
    // the caller sets them.
    for (std::uint16_t i = 0; i < count; ++i) {
        Put16(ClutEntryAt(p, i), i);
    }
    MemHandleUnlock(clut);
    *out = clut;
    return 1;
}

void ClutDestroy(ClutHandle* clut) {
    if (clut != nullptr && *clut != 0) {
        MemHandleFree(clut);
        *clut = 0;
    }
}

// Answers 0 for no handle, a block shorter than the header or a failed lock. ClutGetEntry and
// ClutSetEntry lean on this: with a count of 0 every index is refused before they lock anything.
std::uint16_t ClutCount(ClutHandle clut) {
    if (clut == 0 || MemHandleSize(clut) < kClutHeaderSize) {
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(clut));
    if (p == nullptr) {
        return 0;
    }
    const std::uint16_t count = ClutCountOf(p);
    MemHandleUnlock(clut);
    return count;
}

bool ClutGetEntry(ClutHandle clut, std::uint16_t index, ClutEntry& out) {
    if (index >= ClutCount(clut)) {
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(clut));
    const std::uint8_t* e = ClutEntryAt(p, index);
    out = ClutEntry{Get16(e), Get16(e + 2), Get16(e + 4), Get16(e + 6)};
    MemHandleUnlock(clut);
    return true;
}

bool ClutSetEntry(ClutHandle clut, std::uint16_t index, const ClutEntry& entry) {
    if (index >= ClutCount(clut)) {
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(clut));
    std::uint8_t* e = ClutEntryAt(p, index);
    Put16(e, entry.value);
    Put16(e + 2, entry.red);
    Put16(e + 4, entry.green);
    Put16(e + 6, entry.blue);
    MemHandleUnlock(clut);
    return true;
}

std::uint16_t ClutFromPalette(ClutHandle clut, Palette palette) {
    Entries entries;
    const std::uint16_t count = std::min<std::uint16_t>(ClutCount(clut), kPaletteSize);
    if (count == 0 || !ReadEntries(palette, entries)) {
        return 0;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const platform::PALETTEENTRY& e = entries[i];
        // Multiplying by 257 repeats the byte in both halves: 255 becomes 0xFFFF and 0x80 becomes
        // 0x8080. Taking the high byte later gives the same 8-bit value back.
        ClutSetEntry(clut, i,
                     {i, std::uint16_t(e.peRed * 257), std::uint16_t(e.peGreen * 257), std::uint16_t(e.peBlue * 257)});
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(clut));
    // A table longer than the palette is cut to the entries just written. The block itself keeps
    // its size.
    Put16(p + 6, static_cast<std::uint16_t>(count - 1));
    MemHandleUnlock(clut);
    return 1;
}

// Changes the first count entries and leaves the rest of the palette alone. Static colours within
// that range are overwritten too.
std::uint16_t PaletteSetFromClut(Palette palette, ClutHandle clut) {
    const std::uint16_t count = std::min<std::uint16_t>(ClutCount(clut), kPaletteSize);
    if (palette == 0 || count == 0) {
        return 0;
    }
    Entries entries;
    for (std::uint16_t i = 0; i < count; ++i) {
        ClutEntry e;
        ClutGetEntry(clut, i, e);
        entries[i] = {std::uint8_t(e.red >> 8), std::uint8_t(e.green >> 8), std::uint8_t(e.blue >> 8),
                      platform::PC_RESERVED};
    }
    return platform::SetPaletteEntries(palette, 0, count, entries.data()) > 0 ? 1 : 0;
}

MemHandle DibColourTableFromBytes(const std::uint8_t* data, std::uint32_t size) {
    // The checks build on each other. This one keeps size minus the file header from wrapping, the
    // next keeps the table's start inside the data, and the limit on count comes before count * 4
    // is compared with what is left.
    if (data == nullptr || size < kDibFileHeaderSize + platform::kBitmapInfoHeaderSize) {
        return 0;
    }
    const platform::BITMAPINFOHEADER header = DibReadHeader(data + kDibFileHeaderSize);
    if (header.biSize < platform::kBitmapInfoHeaderSize || header.biSize > size - kDibFileHeaderSize) {
        return 0;
    }
    // Wider than 8 bits a DIB has no table by default, and the shift would overflow.
    std::uint32_t count = header.biClrUsed;
    if (count == 0 && header.biBitCount <= 8) {
        count = 1u << header.biBitCount;
    }
    // The table follows a header of whatever size it declares. With the usual 40 bytes it starts
    // at 54, and an 8-bit DIB that names no count then needs 256 * 4 = 1024 bytes.
    const std::uint32_t table = kDibFileHeaderSize + header.biSize;
    if (count == 0 || count > kPaletteSize || count * 4 > size - table) {
        return 0;
    }
    const MemHandle block = MemHandleAlloc(kColourBlockHeaderSize + count * 4);
    if (block == 0) {
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(block));
    Put16(p, 0);
    Put16(p + 2, static_cast<std::uint16_t>(count));
    std::memcpy(p + kColourBlockHeaderSize, data + table, count * 4);
    MemHandleUnlock(block);
    return block;
}

MemHandle DibColourTable(std::uint16_t id) {
    MemHandle resource = GetResource(ResourceTypeTag("DIB"), id);
    if (resource == 0) {
        return 0;
    }
    const auto* data = static_cast<const std::uint8_t*>(MemHandleLock(resource));
    // The block is a copy, so it stays valid after the resource is released, and the caller has to
    // free it.
    const MemHandle block = data != nullptr ? DibColourTableFromBytes(data, MemHandleSize(resource)) : 0;
    if (data != nullptr) {
        MemHandleUnlock(resource);
    }
    ReleaseResource(&resource);
    // A resource that could not be fetched has already returned 0 above, without this warning.
    if (block == 0) {
        ReportErrorCode(kErrorDrawing, kErrorWarning, 1, "The colour table of a 'DIB' resource cannot be read");
    }
    return block;
}

// Builds a full palette from a block made by DibColourTable. On failure *out is left untouched,
// and a palette already created is deleted.
std::uint32_t PaletteFromDibColours(MemHandle colours, Palette* out, std::uint8_t* remapTable) {
    if (colours == 0 || out == nullptr || MemHandleSize(colours) < kColourBlockHeaderSize) {
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(colours));
    if (p == nullptr) {
        return 0;
    }
    // Takes the smallest of the stored count, the colours the block has room for and the palette
    // size, so a wrong count cannot lead past the block.
    const std::uint32_t count =
        std::min<std::uint32_t>({Get16(p + 2), (MemHandleSize(colours) - kColourBlockHeaderSize) / 4, kPaletteSize});
    // The palette always has 256 entries, so the statics have their places whatever the table's length.
    Entries entries;
    entries.fill({0, 0, 0, platform::PC_RESERVED});
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* q = p + kColourBlockHeaderSize + i * 4; // blue, green, red, reserved
        platform::PALETTEENTRY e{q[2], q[1], q[0], platform::PC_RESERVED};
        // Pure black and white would merge with the statics of the same colour.
        if (e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0) {
            e.peRed = e.peGreen = e.peBlue = 8;
        } else if (e.peRed == 255 && e.peGreen == 255 && e.peBlue == 255) {
            e.peRed = e.peGreen = e.peBlue = 247;
        }
        entries[i] = e;
    }
    MemHandleUnlock(colours);
    if (count == 0) {
        return 0;
    }
    Palette palette = platform::CreatePalette(kLogPaletteVersion, kPaletteSize, entries.data());
    if (palette == 0) {
        PaletteReportError(kPaletteErrCreate);
        return 0;
    }
    // With a remap table the colours are shifted to make room, and the image's indexes must go
    // through that table. Without one the colours keep their indexes, but those at the ends give
    // way to the statics.
    const std::uint16_t done =
        remapTable != nullptr ? PaletteShiftForStatics(&palette, remapTable) : PaletteMakeIdentity(palette, 0);
    if (done == 0) {
        PaletteDelete(&palette);
        return 0;
    }
    *out = palette;
    return 1;
}
