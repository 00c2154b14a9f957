/*
 * Decides which skins a page lists or loses, which volume it keeps and which sides it shows as
 * closed. Erasing runs through a callback, and its answers choose between the overlay keys and the
 * path skin. The stores own their volumes: Park puts in a clone, Take gives the pointer away, and
 * the destructor deletes what is left.
 */
#include "editor/volume_skin_edit.h"

#include "engine/ui/widget.h"
#include "game/world/volume.h"

namespace {

constexpr std::uint32_t kFlaggedSkin = kSkinFlag4;

std::uint16_t Remove(const SkinRemover& remover, int slot, std::uint8_t key) {
    return remover.remove != nullptr ? remover.remove(remover.context, slot, key) : 0;
}

void ShowItem(Widget& view, std::uint16_t id, bool shown) {
    if (UiItem* item = view.FindItem(id); item != nullptr) {
        item->Show(shown ? 1 : 0);
        item->Invalidate();
    }
}

} // namespace

// Adds 256 to a negative slot, so -1 becomes 255 and -2 becomes 254. SlotToCell undoes it: 254 is
// above 127, and 254 - 256 = -2.
std::uint8_t SlotToPage(std::int8_t cellSlot) {
    return cellSlot < 0 ? static_cast<std::uint8_t>(256 + cellSlot) : static_cast<std::uint8_t>(cellSlot);
}

std::int8_t SlotToCell(std::uint8_t pageSlot) {
    return pageSlot > 127 ? static_cast<std::int8_t>(static_cast<int>(pageSlot) - 256)
                          : static_cast<std::int8_t>(pageSlot);
}

SkinFilter VolumePageSkinFilter(std::uint16_t withFlag, std::uint8_t keyFilter) {
    if (withFlag != 0) {
        return {kFlaggedSkin, 0};
    }
    // Tested second, so a non-zero withFlag wins over this key.
    if (keyFilter == kAnySkinKey) {
        return {0, 1};
    }
    return {kFlaggedSkin, 1};
}

void VolumePageErase(std::uint8_t slot, const SkinRemover& remover) {
    switch (slot) {
    case 0: {
        std::uint16_t removed = 0;
        for (int s = 0; s < kVolumeSlots; ++s) {
            // The answers are gathered over all the slots, so one hit anywhere spares the path
            // skin below.
            removed |= Remove(remover, s, kSkinKey10);
        }
        if (removed == 0) {
            Remove(remover, 0, kSkinKeyPath);
        }
        break;
    }
    case 1:
    case 2:
        if (Remove(remover, slot, kSkinKey8) == 0) {
            Remove(remover, slot, kSkinKeyPath);
        }
        break;
    case kAllSlots:
        for (int s = 0; s < kVolumeSlots; ++s) {
            Remove(remover, s, kSkinKeyBase);
        }
        for (int s = 0; s < kVolumeSlots; ++s) {
            Remove(remover, s, kSkinKey10);
        }
        // Slot 0 has no key-8 pass, and its path skin goes last, after those of the other slots.
        for (int s = 1; s < kVolumeSlots; ++s) {
            Remove(remover, s, kSkinKey8);
        }
        for (int s = 1; s < kVolumeSlots; ++s) {
            Remove(remover, s, kSkinKeyPath);
        }
        Remove(remover, 0, kSkinKeyPath);
        break;
    default:
        break;
    }
}

VolumePageStores::~VolumePageStores() {
    for (Volume*& volume : stored_) {
        DeleteVolumeRef(volume);
    }
}

int VolumePageStores::StoreOf(std::uint16_t page) {
    switch (page) {
    case kPageBaseSkins:
    case kPageOverlaySkins:
        return 0;
    case kPageKind4Volumes:
        return 1;
    case kPageKind5Volumes:
        return 2;
    default:
        return -1;
    }
}

void VolumePageStores::Park(std::uint16_t page, const Volume* volume) {
    const int store = StoreOf(page);
    if (store < 0 || volume == nullptr) {
        return;
    }
    Volume*& held = stored_[static_cast<std::size_t>(store)];
    // The held volume goes before the clone is made, so the volume passed in has to be a different
    // object.
    DeleteVolumeRef(held);
    held = volume->Clone();
}

Volume* VolumePageStores::Take(std::uint16_t page) {
    const int store = StoreOf(page);
    if (store < 0) {
        return nullptr;
    }
    Volume* held = stored_[static_cast<std::size_t>(store)];
    // Emptying the entry completes the handover; otherwise the destructor would delete a volume
    // the caller now owns.
    stored_[static_cast<std::size_t>(store)] = nullptr;
    return held;
}

bool VolumePageStores::Holds(std::uint16_t page) const {
    const int store = StoreOf(page);
    return store >= 0 && stored_[static_cast<std::size_t>(store)] != nullptr;
}

void ShowVolumePasses(Widget& passView, const Volume* volume) {
    if (volume == nullptr) {
        return;
    }
    ShowItem(passView, 0, true);
    std::uint8_t side = 1;
    // The side bit doubles with each item: item 1 tests side 1, item 4 side 8, item 6 side 32.
    for (std::uint16_t item = 1; item <= 6; ++item, side = static_cast<std::uint8_t>(side << 1)) {
        ShowItem(passView, item, VolumePassableFrom(*volume, side) == 0);
    }
    ShowItem(passView, 7, (volume->volumeFlags & kVolumePlainBlock) == 0);
}
