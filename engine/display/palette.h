#pragma once

// The palette layer: the current palette that every canvas adopts, colour-to-index matching for the
// drawing primitives, identity palettes that keep the display's static colours in place, palettes read
// from the colour table of a 'DIB' resource, the layer's own colour tables (CLUT), and timed fades to
// and from black. Our displays are 15/16-bit, where a palette does not change what is shown; all of it
// still runs as told, so that a palette display would show it.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "platform/gdi.h"

using Palette = platform::HPALETTE; // a 32-bit GDI palette id; 0 is none
using LogPaletteHandle = MemHandle; // u16 version 0x300, u16 count, count x {red, green, blue, flags}
// "CLUT" (tag: the entry count): u32 seed, u16 flags, u16 count - 1, then 8-byte entries {u16 value,
// u16 red, u16 green, u16 blue}; an 8-bit component c is kept as c x 257 and read back as its high byte.
using ClutHandle = MemHandle;

inline constexpr std::uint16_t kLogPaletteVersion = 0x300;
inline constexpr std::uint32_t kLogPaletteHeaderSize = 4;
inline constexpr std::uint32_t kClutHeaderSize = 8;
inline constexpr std::uint32_t kClutEntrySize = 8;
inline constexpr std::uint16_t kPaletteSize = 256;
inline constexpr std::uint16_t kRemapTableSize = 236;
inline constexpr std::uint16_t kStaticsShift = 10;

// Errors of category "PALETTE ERROR", level FATAL.
inline constexpr std::uint16_t kPaletteErrCreate = 1;
inline constexpr std::uint16_t kPaletteErrDelete = 2;
inline constexpr std::uint16_t kPaletteErrMemory = 3;

// Forgets the current palette and every piece of module state (tests start here).
void PaletteReset();
// Registers the layer's error category and clears the system palette of other programs' colours; 0
// when already initialised.
std::uint16_t PaletteInit();
// Deletes the current palette and unregisters the category; 0 when not initialised.
std::uint16_t PaletteShutdown();
std::int16_t PaletteReportError(std::uint16_t code, const char* text = nullptr);

std::uint16_t LogPaletteAlloc(LogPaletteHandle* out, std::uint16_t count);
std::uint16_t PaletteCreate(Palette* out, LogPaletteHandle logPalette);
std::uint16_t PaletteFromClut(Palette* out, ClutHandle clut);
// 256 reserved black entries, made an identity palette with the statics moved into place.
std::uint16_t PaletteCreateBlack(Palette* out);
// The variable becomes 0 on success.
std::uint16_t PaletteDelete(Palette* palette);
// 256 for any palette, 0 for none.
std::uint16_t PaletteSize(Palette palette);

Palette PaletteGetCurrent();
// Makes the palette current and hands it to every canvas that held the previous one; answers the
// previous. 0 makes a copy of the system palette current, or none when it cannot be read (the
// displays we offer have no system palette).
Palette PaletteSetCurrent(Palette palette);
// The 236-byte table made with the display palette; answers the previous.
const std::uint8_t* PaletteSetRemapTable(const std::uint8_t* table);
const std::uint8_t* PaletteGetRemapTable();
// 0x00BBGGRR; 0 when it cannot be read. Palette 0 is the current one.
std::uint32_t PaletteEntryColour(Palette palette, std::uint16_t index);
// 0x01000000 | n is the index n itself; otherwise the palette's nearest entry (0 for the current),
// and with exact = 1 an entry that is not exactly the colour gives 0. Without any palette the colour
// comes back unchanged.
std::uint32_t PaletteColourToIndex(Palette palette, std::uint32_t colour, std::uint16_t exact);

// Puts the system palette's first and last static colours at the same indices of the palette; with
// `move`, the entries nearest to them first change places with the ones they displace.
std::uint16_t PaletteMakeIdentity(Palette palette, std::uint16_t move);
// Moves the first 236 entries up by 10 and makes an identity palette; the table (may be null) gets
// table[i] = i + 10.
std::uint16_t PaletteShiftForStatics(Palette* palette, std::uint8_t* remapTable);
// The display's static colours while the system palette keeps them, else 2 (black and white).
std::uint16_t PaletteStaticCount();
void PaletteResetSystem();

// count entries, values 0 .. count - 1, all black.
std::uint16_t ClutCreate(ClutHandle* out, std::uint16_t count);
void ClutDestroy(ClutHandle* clut);
std::uint16_t ClutCount(ClutHandle clut);
struct ClutEntry {
    std::uint16_t value = 0;
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};
bool ClutGetEntry(ClutHandle clut, std::uint16_t index, ClutEntry& out);
bool ClutSetEntry(ClutHandle clut, std::uint16_t index, const ClutEntry& entry);
// The CLUT takes min(its count, 256) entries of the palette and keeps that many.
std::uint16_t ClutFromPalette(ClutHandle clut, Palette palette);
std::uint16_t PaletteSetFromClut(Palette palette, ClutHandle clut);

// The 'DIB' resource: BITMAPFILEHEADER (14 bytes), BITMAPINFOHEADER (biSize bytes, at least 40), then
// the colour table. Answers a block {u16 0, u16 count, count x RGBQUAD}: biClrUsed entries, or
// 1 << biBitCount for up to 8 bits; 0 (with a warning of category DRAWING) when the header or the table
// does not fit the resource or there are more than 256 colours.
MemHandle DibColourTable(std::uint16_t id);
// The same from bytes already in memory.
MemHandle DibColourTableFromBytes(const std::uint8_t* data, std::uint32_t size);
// A palette from such a block, black made (8, 8, 8) and white (247, 247, 247); then shifted for the
// statics when a remap table is given, else made an identity palette. 1 when a palette was made.
std::uint32_t PaletteFromDibColours(MemHandle colours, Palette* out, std::uint8_t* remapTable);

// ---- Fades ----
// Sets a fade of the window canvas up from one palette to another over the entries first .. first +
// count - 1, kept clear of the statics. Nothing happens while a fade is active; a fade that cannot be set
// up (or a canvas that is not a window canvas) cleans up at once.
void PaletteFadeBegin(std::uint32_t canvas, Palette from, Palette to, std::uint16_t first, std::uint16_t count);
// t from 0 (the from colours) to 256 (the to colours).
void PaletteFadeStep(std::uint16_t t);
void PaletteFadeEnd();
bool PaletteFadeActive();
// The animated range of the active fade.
std::uint16_t PaletteFadeFirst();
std::uint16_t PaletteFadeCount();
// Runs the steps over `duration` ms of the platform clock, asking the callback (may be null; 0 stops)
// before each test of the time; always ends with step 256. 0 steps: as many as the clock allows.
using PaletteFadeCallback = int (*)();
void PaletteFadeRun(std::uint16_t steps, std::uint16_t duration, PaletteFadeCallback callback);
// What the last steps were, for tests: the number of steps since the count was cleared, and the last t.
std::uint32_t PaletteFadeStepCount();
std::uint16_t PaletteFadeLastStep();
void PaletteFadeClearCount();
void FadeToBlackBegin(std::uint32_t canvas);
void FadeToBlackEnd();
void FadeFromBlackBegin(std::uint32_t canvas);
void FadeFromBlackEnd();
