/*
 * Expands run-length coded sprite rows into 16-bit pixels, or walks the same rows only to answer a
 * hit test. A draw call checks its inputs, turns depth, clipping, mirroring and effect into table
 * indexes, and jumps once to the matching template instance. That instance follows x through the
 * codes of each visible row and mixes colours through the caller's blend table. No state survives
 * a call. The hit walkers repeat the decoders' position arithmetic on their own, so a change to
 * the code format has to be made in both places.
 */
#include "engine/display/sprite_blitters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Byte-coded rows can have any length, so a row count may sit at an odd address. Copying the bytes
// avoids a misaligned 16-bit read.
std::uint16_t Read16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Depth-dependent pixel access. Blends are computed in 5-5-5 and converted on the way out.
template <int Depth> struct DepthOps {
    static std::uint16_t Out(std::uint16_t c555) {
        if constexpr (Depth == 16) {
            return SpriteColourTo565(c555);
        } else {
            return c555;
        }
    }
    // The background as 5-5-5: on 5-6-5, red is bits 11-15 and green bits 6-10.
    static std::uint16_t Background(std::uint16_t d) {
        if constexpr (Depth == 16) {
            // Shifting right by one lines red and green up with their 5-5-5 places and drops
            // green's lowest bit. This undoes SpriteColourTo565 exactly: 0x7FFF goes out as 0xFFDF
            // and comes back as 0x7FFF.
            return static_cast<std::uint16_t>(((d >> 1) & 0x7FE0) | (d & 0x1F));
        } else {
            return d;
        }
    }
    // After a pixel is shifted right by one, each channel's lowest bit lands in the top bit of the
    // channel below. The mask clears those places, so two halved pixels can be added without a
    // carry crossing channels.
    static constexpr std::uint16_t kHalfMask = Depth == 16 ? 0x7BEF : 0x3DEF;
};

// The table holds 1024 entries per level, indexed by background channel << 5 | colour channel. At
// level 16, a background channel of 31 and a colour channel of 0 read entry 16384 + 992 = 17376.
// Bit 15 of both inputs is masked away. The entries must lie in 0-31, because the results are
// joined without another mask.
std::uint16_t Blend555(const std::uint8_t* table, std::uint16_t background, std::uint16_t colour, unsigned level) {
    const unsigned base = level << 10;
    const unsigned r = table[base | ((background >> 5) & 0x3E0) | ((colour >> 10) & 31)];
    const unsigned g = table[base | (background & 0x3E0) | ((colour >> 5) & 31)];
    const unsigned b = table[base | (background & 31) << 5 | (colour & 31)];
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// The bounds are tested before the mask byte is read, so a pixel outside the rectangle counts as
// not selected. Mask rows have no padding: in a rectangle starting at (10, 20) and 4 wide, pixel
// (12, 21) is byte 1 * 4 + 2 = 6. A null mask pointer is not tested for here.
bool InMask(const BlitMask* m, int x, int y) {
    const BlitRect& r = m->rect;
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
           m->mask[(y - r.top) * (r.right - r.left) + (x - r.left)] != 0;
}

// What one byte-coded effect does to a pixel. Every member is a compile-time choice, so the plain
// member's loop carries nothing of the others.
template <int Depth, ByteEffect E> class BytePainter {
public:
    static constexpr bool kTinted = E == ByteEffect::kTint || E == ByteEffect::kLevelTint;
    static constexpr bool kLevelled = E == ByteEffect::kLevel || E == ByteEffect::kLevelTint;
    static constexpr bool kHides = E == ByteEffect::kHide || E == ByteEffect::kHideShade;
    static constexpr bool kShades = E == ByteEffect::kShade || E == ByteEffect::kHideShade;
    static constexpr bool kHalf = E == ByteEffect::kHalf;
    // A run's pixels are then all the same and can be stored without reading the background.
    static constexpr bool kUniformRuns = E == ByteEffect::kPlain || E == ByteEffect::kTint;

    BytePainter(const std::uint8_t* blend, const ByteFrameEffects& e) : blend_(blend), colours_(e.colours) {
        if constexpr (kTinted) {
            // The tint takes the background's place in the table index and the sprite's colour
            // takes the colour's place, so these three values need only the colour channel added.
            // A tint of 0x101F0000 has level 16 and red 31, which makes tintRed_ 17376 and the
            // other two 16384. The clamp keeps the level within the table's 32 blocks.
            const unsigned t = std::min(e.tint >> 24, 31u) << 10;
            tintRed_ = t | ((e.tint >> 16) & 31) << 5;
            tintGreen_ = t | ((e.tint >> 8) & 31) << 5;
            tintBlue_ = t | (e.tint & 31) << 5;
        }
        if constexpr (kLevelled) {
            level_ = std::min<unsigned>(e.level, 31);
        }
        hide_ = e.hide;
        shade_ = e.shade;
        if constexpr (kUniformRuns) {
            // These members write table colours unchanged by the background: convert them once per frame.
            const unsigned count = std::min<unsigned>(e.colourCount, 256);
            // Entries past the count stay unset, because the colour table may end there.
            for (unsigned i = 0; i < count; ++i) {
                pixels_[i] = DepthOps<Depth>::Out(Colour(static_cast<std::uint8_t>(i)));
            }
        }
    }

    std::uint16_t Colour(std::uint8_t index) const {
        // Bit 15 is not part of the colour. Left in, it would push the red index past 31 and
        // overflow the conversion to 5-6-5.
        const auto c = static_cast<std::uint16_t>(colours_[index] & 0x7FFF);
        if constexpr (kTinted) {
            return static_cast<std::uint16_t>(blend_[tintRed_ | (c >> 10)] << 10 |
                                              blend_[tintGreen_ | ((c >> 5) & 31)] << 5 | blend_[tintBlue_ | (c & 31)]);
        } else {
            return c;
        }
    }

    // Valid only where kUniformRuns holds, since the other members leave pixels_ unfilled.
    std::uint16_t RunPixel(std::uint8_t index) const { return pixels_[index]; }

    void Put(std::uint16_t* d, int x, int y, std::uint8_t index) const {
        if (Hidden(x, y)) {
            return;
        }
        if constexpr (kUniformRuns) {
            *d = pixels_[index];
            return;
        }
        const std::uint16_t c = Shaded(Colour(index), x, y);
        if constexpr (kLevelled) {
            *d = DepthOps<Depth>::Out(Blend555(blend_, DepthOps<Depth>::Background(*d), c, level_));
        } else if constexpr (kHalf) {
            // Both pixels are halved in the surface's own format and then added. The lost low bits
            // are not made up for: sprite white 0xFFDF over a 0xFFFF background gives 0x7BEF +
            // 0x7BEF = 0xF7DE at depth 16.
            constexpr std::uint16_t m = DepthOps<Depth>::kHalfMask;
            *d = static_cast<std::uint16_t>(((*d >> 1) & m) + ((DepthOps<Depth>::Out(c) >> 1) & m));
        } else {
            *d = DepthOps<Depth>::Out(c);
        }
    }

    void PutBlended(std::uint16_t* d, int x, int y, std::uint8_t index, unsigned level) const {
        if (Hidden(x, y)) {
            return;
        }
        if constexpr (kLevelled) {
            // The pixel's own level and the frame's level are combined through the same table: the
            // frame's level picks the block, the background channel is 0 and the pixel's level
            // stands in for the colour. The entry read becomes the level of the real blend.
            level = blend_[level_ << 10 | level];
        }
        // Shading darkens the sprite's colour before the blend, so the background's share is not
        // darkened with it.
        const std::uint16_t c = Shaded(Colour(index), x, y);
        *d = DepthOps<Depth>::Out(Blend555(blend_, DepthOps<Depth>::Background(*d), c, level));
    }

private:
    bool Hidden(int x, int y) const {
        if constexpr (kHides) {
            return InMask(hide_, x, y);
        } else {
            (void)x;
            (void)y;
            return false;
        }
    }
    std::uint16_t Shaded(std::uint16_t c, int x, int y) const {
        if constexpr (kShades) {
            if (shade_ != nullptr && InMask(shade_, x, y)) {
                // The colour is still 5-5-5 at either depth here, so the 5-5-5 mask is right for
                // both: 0x7FFF becomes 0x3DEF.
                return static_cast<std::uint16_t>((c >> 1) & 0x3DEF);
            }
        }
        (void)x;
        (void)y;
        return c;
    }

    const std::uint8_t* blend_;
    const std::uint16_t* colours_;
    unsigned tintRed_ = 0, tintGreen_ = 0, tintBlue_ = 0;
    unsigned level_ = 0;
    const BlitMask* hide_ = nullptr;
    const BlitMask* shade_ = nullptr;
    // Filled for the entries the codes may index (the pack's check saw to that); only the plain and
    // tint members use it.
    std::array<std::uint16_t, 256> pixels_;
};

// Stores `count` equal pixels from d on, two per 32-bit store.
void FillPixels(std::uint16_t* d, int count, std::uint16_t pixel) {
    // Both halves hold the same pixel, for example 0x12341234, so byte order does not matter.
    const std::uint32_t two = static_cast<std::uint32_t>(pixel) * 0x10001u;
    for (; count >= 2; count -= 2, d += 2) {
        // d may be aligned to 2 bytes only, which rules out a plain 32-bit store.
        std::memcpy(d, &two, sizeof two);
    }
    if (count != 0) {
        *d = pixel;
    }
}

// The walk of rows shared by both formats: rows above the clip are passed over whole, and each
// visible row gets the address of its pixel 0.
template <typename RowFn>
void ForEachVisibleRow(const BlitSurface& s, const BlitFrame& f, std::size_t unit, RowFn&& row) {
    const std::uint8_t* codes = f.codes;
    // Rows differ in length and there is no index of them, so even a frame clipped at the top has
    // to be walked from its first row. With a unit of 2, a count of 5 moves on by 2 + 10 bytes.
    // Rows below the clip are not touched.
    for (int y = f.pixelRect.top; y < f.clip.bottom; ++y) {
        const std::size_t count = Read16(codes);
        codes += 2;
        if (y >= f.clip.top) {
            // The product is signed, so a negative pitch works for surfaces stored bottom row
            // first. x can then be used as a direct index into the line.
            auto* line = reinterpret_cast<std::uint16_t*>(s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch);
            row(line, y, codes, codes + count * unit);
        }
        codes += count * unit;
    }
}

template <int Depth, bool Clipped, bool Mirrored, ByteEffect E>
void DecodeByteFrame(const BlitSurface& s, const BlitFrame& f, const std::uint8_t* blend, const ByteFrameEffects& e) {
    const BytePainter<Depth, E> paint(blend, e);
    const int clipLeft = f.clip.left;
    const int clipRight = f.clip.right;
    auto inside = [&](int x) { return !Clipped || (x >= clipLeft && x < clipRight); };
    ForEachVisibleRow(s, f, 1, [&](std::uint16_t* line, int y, const std::uint8_t* p, const std::uint8_t* end) {
        // When mirrored, x is the exclusive right edge of what is still to be drawn, so the next
        // pixel lands on x - 1 and x moves left.
        int x = Mirrored ? f.pixelRect.right : f.pixelRect.left;
        while (p < end) {
            const std::uint8_t c = *p++;
            // The top two bits give the kind of code and the low six its length less one. 0x45 is
            // kind 1 with 6 literal indexes, and 0x83 is kind 2 with n = 4, a run of 5 pixels.
            const int n = (c & 0x3F) + 1;
            switch (c >> 6) {
            case 0: // skip
                x += Mirrored ? -n : n;
                break;
            case 1: { // n literal indexes
                // The clip becomes a range of the code's indexes, so the loop itself tests nothing.
                const int lo = Clipped ? std::max(0, Mirrored ? x - clipRight : clipLeft - x) : 0;
                // Unmirrored, index i lands on x + i: with x = 5, n = 10 and a clip of 8 to 12, i
                // runs from 3 to 5 + 1 and fills pixels 8 to 11. Mirrored, it lands on x - 1 - i,
                // so the right clip edge sets the start and the left edge the end.
                const int hi = Clipped ? std::min(n, Mirrored ? x - clipLeft : clipRight - x) : n;
                for (int i = lo; i < hi; ++i) {
                    const int at = Mirrored ? x - 1 - i : x + i;
                    paint.Put(line + at, at, y, p[i]);
                }
                // Position and data both move by the full n even when the clip cut some or all of
                // the pixels, or the codes that follow would be misread and misplaced.
                x += Mirrored ? -n : n;
                p += n;
                break;
            }
            case 2: { // a run of n + 1 pixels of one index
                const std::uint8_t index = *p++;
                const int count = n + 1;
                // The left end of the run in either direction. All pixels share one index, so they
                // can be written left to right even when mirrored.
                const int first = Mirrored ? x - count : x;
                x += Mirrored ? -count : count;
                if constexpr (BytePainter<Depth, E>::kUniformRuns) {
                    const int lo = Clipped ? std::max(first, clipLeft) : first;
                    const int hi = Clipped ? std::min(first + count, clipRight) : first + count;
                    if (lo < hi) {
                        FillPixels(line + lo, hi - lo, paint.RunPixel(index));
                    }
                } else {
                    // These effects depend on the background or on a mask, so each pixel of the
                    // run has to be worked out by itself.
                    for (int i = 0; i < count; ++i) {
                        const int at = first + i;
                        if (inside(at)) {
                            paint.Put(line + at, at, y, index);
                        }
                    }
                }
                break;
            }
            // The level is in the low five bits of the code and bit 5 is ignored. Mirrored drawing
            // steps before the write and unmirrored drawing after it, in line with what x means in
            // each direction.
            default: { // one blended pixel
                const std::uint8_t index = *p++;
                if constexpr (Mirrored) {
                    --x;
                }
                if (inside(x)) {
                    paint.PutBlended(line + x, x, y, index, c & 0x1Fu);
                }
                if constexpr (!Mirrored) {
                    ++x;
                }
                break;
            }
            }
        }
    });
}

template <int Depth, bool Clipped, bool Mirrored>
void DecodeWordFrame(const BlitSurface& s, const BlitFrame& f, const std::uint8_t* blend) {
    const int clipLeft = f.clip.left;
    const int clipRight = f.clip.right;
    // Row counts are in words here, hence the unit of 2.
    ForEachVisibleRow(s, f, 2, [&](std::uint16_t* line, int, const std::uint8_t* p, const std::uint8_t* end) {
        int x = Mirrored ? f.pixelRect.right : f.pixelRect.left;
        unsigned armed = 0;
        for (; p < end; p += 2) {
            const std::uint16_t w = Read16(p);
            if ((w & 0x8000) != 0) {
                // A word with bit 15 set skips the number of pixels in its low ten bits and holds
                // a blend level for the next pixel in the five bits above. 0xC003 skips 3 pixels
                // and blends the following one at level 16. A skip of 0 moves nothing and only
                // sets the level, and of two such words in a row the later level counts.
                const int n = w & 0x3FF;
                x += Mirrored ? -n : n;
                armed = (w >> 10) & 0x1F;
                continue;
            }
            if constexpr (Mirrored) {
                --x;
            }
            if (!Clipped || (x >= clipLeft && x < clipRight)) {
                std::uint16_t* d = line + x;
                if (armed != 0) {
                    *d = DepthOps<Depth>::Out(Blend555(blend, DepthOps<Depth>::Background(*d), w, armed));
                } else {
                    *d = DepthOps<Depth>::Out(w);
                }
            }
            if constexpr (!Mirrored) {
                ++x;
            }
            // A level covers a single pixel, even one the clip left out. Without this reset the
            // rest of the row would be blended too.
            armed = 0;
        }
    });
}

using ByteDecoder = void (*)(const BlitSurface&, const BlitFrame&, const std::uint8_t*, const ByteFrameEffects&);
using WordDecoder = void (*)(const BlitSurface&, const BlitFrame&, const std::uint8_t*);

// Must equal the number of ByteEffect values, since each table row is built by casting 0 to
// kEffects - 1 to that type.
constexpr int kEffects = 8;

// One row of members per depth, clipping and mirroring, indexed by effect. The effect members have no mirrored form and
// take the left-to-right instance in both mirrored slots.
template <int Depth, bool Clipped, bool Mirrored, std::size_t... I>
constexpr std::array<ByteDecoder, kEffects> ByteRow(std::index_sequence<I...>) {
    constexpr auto pick = [](ByteEffect e) { return e == ByteEffect::kPlain || e == ByteEffect::kHalf; };
    return {(pick(static_cast<ByteEffect>(I))
                 ? &DecodeByteFrame<Depth, Clipped, Mirrored, static_cast<ByteEffect>(I)>
                 : &DecodeByteFrame<Depth, Clipped, false, static_cast<ByteEffect>(I)>)...};
}

template <int Depth, bool Clipped, bool Mirrored> constexpr std::array<ByteDecoder, kEffects> ByteRow() {
    return ByteRow<Depth, Clipped, Mirrored>(std::make_index_sequence<kEffects>{});
}

// Indexed by depth slot * 4 + clipped * 2 + mirrored.
constexpr std::array<std::array<ByteDecoder, kEffects>, 8> kByteDecoders = {
    ByteRow<15, false, false>(), ByteRow<15, false, true>(), ByteRow<15, true, false>(), ByteRow<15, true, true>(),
    ByteRow<16, false, false>(), ByteRow<16, false, true>(), ByteRow<16, true, false>(), ByteRow<16, true, true>(),
};

// Indexed by depth slot, then clipped, then mirrored.
constexpr WordDecoder kWordDecoders[2][2][2] = {
    {{&DecodeWordFrame<15, false, false>, &DecodeWordFrame<15, false, true>},
     {&DecodeWordFrame<15, true, false>, &DecodeWordFrame<15, true, true>}},
    {{&DecodeWordFrame<16, false, false>, &DecodeWordFrame<16, false, true>},
     {&DecodeWordFrame<16, true, false>, &DecodeWordFrame<16, true, true>}},
};

int DepthSlot(std::uint16_t depth) {
    return depth == 15 ? 0 : depth == 16 ? 1 : -1;
}

// An empty clip is turned away here.
bool Drawable(const BlitSurface& s, const BlitFrame& f) {
    return s.pixels != nullptr && f.codes != nullptr && f.clip.left < f.clip.right && f.clip.top < f.clip.bottom;
}

// The hit walkers follow the decoders' positions without writing.
template <bool Words, bool Mirrored>
bool HitTestFrame(const std::uint8_t* codes, const BlitRect& p, const BlitRect& test) {
    auto hit = [&](int x) { return x >= test.left && x < test.right; };
    const std::size_t unit = Words ? 2 : 1;
    // The walk starts at the frame's top to step over the row counts and stops at the test area's
    // bottom, so the test area must not reach below the frame.
    for (int y = p.top; y < test.bottom; ++y) {
        const std::size_t count = Read16(codes);
        codes += 2;
        const std::uint8_t* q = codes;
        const std::uint8_t* end = codes + count * unit;
        // The next row's address is settled before this row is read, so both the early continue
        // and the normal end of the loop leave codes in the right place.
        codes = end;
        if (y < test.top) {
            continue;
        }
        int x = Mirrored ? p.right : p.left;
        const int step = Mirrored ? -1 : 1;
        // Position of the next produced pixel: one left of x when mirrored.
        auto at = [&] { return Mirrored ? x - 1 : x; };
        while (q < end) {
            if constexpr (Words) {
                const std::uint16_t w = Read16(q);
                q += 2;
                if ((w & 0x8000) != 0) {
                    x += step * (w & 0x3FF);
                    continue;
                }
                if (hit(at())) {
                    return true;
                }
                x += step;
            } else {
                const std::uint8_t c = *q++;
                const int n = (c & 0x3F) + 1;
                // Only positions matter, so colour indexes are stepped over unread. A skip
                // produces nothing, while a run produces n + 1 pixels as it does in the decoder.
                int produced = 0;
                switch (c >> 6) {
                case 0:
                    x += step * n;
                    break;
                case 1:
                    produced = n;
                    q += n;
                    break;
                case 2:
                    produced = n + 1;
                    ++q;
                    break;
                default:
                    produced = 1;
                    ++q;
                    break;
                }
                for (int i = 0; i < produced; ++i) {
                    if (hit(at())) {
                        return true;
                    }
                    x += step;
                }
            }
        }
    }
    return false;
}

} // namespace

// One effect is chosen and the other inputs are dropped: a level or tint sets both masks aside,
// and half intensity counts only when nothing else applies.
ByteEffect ChooseByteEffect(const ByteFrameEffects& e) {
    if (e.level != 0) {
        return e.tint != 0 ? ByteEffect::kLevelTint : ByteEffect::kLevel;
    }
    if (e.tint != 0) {
        return ByteEffect::kTint;
    }
    const bool hide = e.hide != nullptr && e.hide->mask != nullptr;
    const bool shade = e.shade != nullptr && e.shade->mask != nullptr;
    if (hide) {
        return shade ? ByteEffect::kHideShade : ByteEffect::kHide;
    }
    if (shade) {
        return ByteEffect::kShade;
    }
    return e.halfIntensity ? ByteEffect::kHalf : ByteEffect::kPlain;
}

void BlitWordFrame(const BlitSurface& surface, const BlitFrame& frame, const std::uint8_t* blendTable) {
    const int depth = DepthSlot(surface.depth);
    if (depth < 0 || !Drawable(surface, frame) || blendTable == nullptr) {
        return;
    }
    // When the clip is the whole pixel rect, the instance without per-pixel clip tests can be
    // used.
    const bool clipped = !(frame.clip == frame.pixelRect);
    kWordDecoders[depth][clipped][frame.mirrored](surface, frame, blendTable);
}

void BlitByteFrame(const BlitSurface& surface, const BlitFrame& frame, const std::uint8_t* blendTable,
                   const ByteFrameEffects& effects) {
    const int depth = DepthSlot(surface.depth);
    if (depth < 0 || !Drawable(surface, frame) || blendTable == nullptr || effects.colours == nullptr) {
        return;
    }
    // The caller's struct is const, so masks without data are dropped from a local copy before the
    // painter takes its pointers.
    ByteFrameEffects e = effects;
    if (e.hide != nullptr && e.hide->mask == nullptr) {
        e.hide = nullptr;
    }
    if (e.shade != nullptr && e.shade->mask == nullptr) {
        e.shade = nullptr;
    }
    const bool clipped = !(frame.clip == frame.pixelRect);
    const auto effect = static_cast<std::size_t>(ChooseByteEffect(e));
    // At depth 16, clipped and not mirrored, the row is 1 * 4 + 1 * 2 + 0 = 6.
    kByteDecoders[static_cast<std::size_t>(depth * 4 + clipped * 2 + frame.mirrored)][effect](surface, frame,
                                                                                              blendTable, e);
}

bool HitTestWordFrame(const std::uint8_t* codes, const BlitRect& pixelRect, const BlitRect& test, bool mirrored) {
    if (codes == nullptr) {
        return false;
    }
    return mirrored ? HitTestFrame<true, true>(codes, pixelRect, test)
                    : HitTestFrame<true, false>(codes, pixelRect, test);
}

bool HitTestByteFrame(const std::uint8_t* codes, const BlitRect& pixelRect, const BlitRect& test, bool mirrored) {
    if (codes == nullptr) {
        return false;
    }
    return mirrored ? HitTestFrame<false, true>(codes, pixelRect, test)
                    : HitTestFrame<false, false>(codes, pixelRect, test);
}
