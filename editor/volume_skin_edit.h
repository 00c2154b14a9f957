#pragma once

// The volume page's rules over volumes, apart from its widgets: which skins a sub-page lists, which skins
// the erase button takes for a slot, the volumes the sub-pages keep while another is shown, and the pass
// view that shows which sides of a volume are closed.
#include <array>
#include <cstdint>

class Volume;
class Widget;

// The page buttons that lead to the volume page.
inline constexpr std::uint16_t kPageBaseSkins = 531;
inline constexpr std::uint16_t kPageKind4Volumes = 532;
inline constexpr std::uint16_t kPageKind5Volumes = 533;
inline constexpr std::uint16_t kPageFlaggedSkins = 540;
inline constexpr std::uint16_t kPageOverlaySkins = 541;

// The overlay skins' key filter: any non-zero key.
inline constexpr std::uint8_t kAnySkinKey = 99;
// The erase button's "all slots".
inline constexpr std::uint8_t kAllSlots = 255;

// The preview cell counts slots in i8 (-1 all, -2 no volume), the page in u8 (255 all); the crossing
// is made here and nowhere else.
std::uint8_t SlotToPage(std::int8_t cellSlot);
std::int8_t SlotToCell(std::uint8_t pageSlot);

struct SkinFilter {
    std::uint32_t mask = 0;
    std::uint16_t invert = 0;
};
// withFlag 1 lists the skins with skin flag 0x4, 0 those without; the overlay skins' key lists all.
SkinFilter VolumePageSkinFilter(std::uint16_t withFlag, std::uint8_t keyFilter);

// Removes the skin of a slot and key; answers 1 when one was there.
struct SkinRemover {
    std::uint16_t (*remove)(void* context, int slot, std::uint8_t key) = nullptr;
    void* context = nullptr;
};
// The erase button on a slot: 0 takes its key-10 skins across the slots, else its path skin; 1 and 2
// their key-8 skin, else their path skin; all slots everything but the keys above 12. Any other slot
// takes nothing.
void VolumePageErase(std::uint8_t slot, const SkinRemover& remover);

// The three kept volumes: one for pages 531 and 541 together, one for 532, one for 533; page 540 keeps
// none. The stores own what they hold.
class VolumePageStores {
public:
    VolumePageStores() = default;
    VolumePageStores(const VolumePageStores&) = delete;
    VolumePageStores& operator=(const VolumePageStores&) = delete;
    ~VolumePageStores();

    // -1 for a page with no store.
    static int StoreOf(std::uint16_t page);
    // The page's store drops what it held and takes a copy of the volume; nothing for a page without a
    // store or without a volume.
    void Park(std::uint16_t page, const Volume* volume);
    // The page's volume, handed over to the caller (the store is left empty); null when none.
    Volume* Take(std::uint16_t page);
    bool Holds(std::uint16_t page) const;
    const std::array<Volume*, 3>& All() const { return stored_; }

private:
    std::array<Volume*, 3> stored_{};
};

// The pass view's items: 0 always, 1-6 for the sides 1, 2, 4, 8, 16, 32 closed, 7 for a volume that is not
// a plain block. A missing item is left out; nothing happens without a volume.
void ShowVolumePasses(Widget& passView, const Volume* volume);
