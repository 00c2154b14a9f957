/*
 * Turns an exploding bomb into blast items and applies what those items, and opening volumes, do
 * to a cell. BlastScan walks the bomb's pattern table, lengthens its arms by the bomb's reach and
 * adds one linked item per open cell to the World. Those items later come back through the area
 * effect hook, where one command breaks the volume and takes the items of the cell and another
 * kills its characters. Breaking a volume opens it, and the opening runs KillCharactersInCell,
 * with the blasted flag on the volume telling the two causes of death apart. InstallAreaEffects
 * must run before any of this is reached through the hooks.
 */
#include "game/world/area_effects.h"

#include <array>
#include <vector>

#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/character_states.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/item_world.h"
#include "game/world/volume.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

namespace {

constexpr std::uint32_t kAnimBlasted = 101;
constexpr std::uint32_t kAnimOpening = 100;
constexpr std::uint8_t kBlastTranslucency = 100;
constexpr std::uint32_t kCommandAreaEffect = 23;
constexpr std::uint32_t kCommandToggleEffect = 24;
// Bases of runs: the facing of the character is added to each, so a character blown away with
// facing 2 gets 704 + 2 = 706.
constexpr std::uint32_t kStateBuried = 700;
constexpr std::uint32_t kStateBlown = 704;
constexpr std::uint32_t kStateFalling = 300;

// clang-format off
constexpr BlastEntry kPattern1[] = {
    {1, -1, 1, 16, 0, 1}, {0, -1, 1, 17, 0, 1}, {-1, -1, 1, 18, 0, 0},
    {1, 0, 1, 19, 0, 1},  {0, 0, 1, 40, 0, 1},  {-1, 0, 1, 20, 0, 0},
    {1, 1, 1, 21, 0, 0},  {0, 1, 1, 22, 0, 0},  {-1, 1, 1, 23, 0, 0},
    {1, -1, 0, 24, 0, 1}, {0, -1, 0, 25, 0, 1}, {-1, -1, 0, 26, 0, 0},
    {1, 0, 0, 27, 0, 1},  {0, 0, 0, 41, 0, 1},  {-1, 0, 0, 28, 0, 0},
    {1, 1, 0, 29, 0, 0},  {0, 1, 0, 30, 0, 0},  {-1, 1, 0, 31, 0, 0},
    {1, -1, -1, 32, 0, 1}, {0, -1, -1, 33, 0, 0}, {-1, -1, -1, 34, 0, 0},
    {1, 0, -1, 35, 0, 0}, {0, 0, -1, 42, 0, 0}, {-1, 0, -1, 36, 0, 0},
    {1, 1, -1, 37, 0, 0}, {0, 1, -1, 38, 0, 0}, {-1, 1, -1, 39, 0, 0},
};
// The order matters in the patterns with arms: the centre, then the extending entries, then the
// tips. A tip is shifted by the extension its half-axis has reached so far, so a tip listed before
// its extending entry would land inside the arm.
constexpr BlastEntry kPattern2[] = {
    {0, 0, 0, 58, 0, 0}, {-1, 0, 0, 57, 1, 0}, {1, 0, 0, 59, 1, 0}, {-2, 0, 0, 56, 0, 0}, {2, 0, 0, 60, 0, 0},
};
constexpr BlastEntry kPattern3[] = {
    {0, 0, 0, 68, 0, 0}, {0, -1, 0, 69, 1, 0}, {0, 1, 0, 67, 1, 0}, {0, -2, 0, 70, 0, 0}, {0, 2, 0, 66, 0, 0},
};
// Patterns 2 and 3 together, so the bomb's own cell gets two items, 58 and 68.
constexpr BlastEntry kPattern4[] = {
    {0, 0, 0, 58, 0, 0}, {0, 0, 0, 68, 0, 0}, {-1, 0, 0, 57, 1, 0}, {1, 0, 0, 59, 1, 0}, {0, -1, 0, 69, 1, 0},
    {0, 1, 0, 67, 1, 0}, {-2, 0, 0, 56, 0, 0}, {2, 0, 0, 60, 0, 0}, {0, -2, 0, 70, 0, 0}, {0, 2, 0, 66, 0, 0},
};
constexpr BlastEntry kPattern5[] = {
    {0, 0, 0, 78, 0, 0}, {0, 0, -1, 79, 1, 0}, {0, 0, 1, 77, 1, 0}, {0, 0, -2, 80, 0, 0}, {0, 0, 2, 76, 0, 0},
};
// Patterns 2, 3 and 5 together: arms along all three axes and three items in the centre cell.
constexpr BlastEntry kPattern6[] = {
    {0, 0, 0, 58, 0, 0}, {0, 0, 0, 68, 0, 0}, {0, 0, 0, 78, 0, 0}, {-1, 0, 0, 57, 1, 0}, {1, 0, 0, 59, 1, 0},
    {0, -1, 0, 69, 1, 0}, {0, 1, 0, 67, 1, 0}, {0, 0, -1, 79, 1, 0}, {0, 0, 1, 77, 1, 0}, {-2, 0, 0, 56, 0, 0},
    {2, 0, 0, 60, 0, 0}, {0, -2, 0, 70, 0, 0}, {0, 2, 0, 66, 0, 0}, {0, 0, -2, 80, 0, 0}, {0, 0, 2, 76, 0, 0},
};
// clang-format on

bool Simulating() {
    return GetWorldHooks().simulating() != 0;
}

// The characters of a cell in list order, taken before any of them is updated: an update may move or
// remove one, and a walk of the live list would then skip or repeat others.
std::vector<Character*> CharactersIn(const CellPoint& cell) {
    std::vector<Character*> out;
    // Without an actor list the result is empty, so the callers' loops simply do nothing.
    if (CharacterList* actors = RuleActors()) {
        for (int i = 0; i < actors->count; ++i) {
            Character* c = actors->Get(i);
            if (c != nullptr && c->position == cell) {
                out.push_back(c);
            }
        }
    }
    return out;
}

// The plain block test comes first: such a volume lets the blast in even with a stopping skin,
// because BlastCell is what breaks it. For other volumes one stopping skin in any slot is enough,
// whatever side the blast comes from.
bool StopsBlast(const Volume& volume) {
    if ((volume.volumeFlags & kVolumePlainBlock) != 0) {
        return false;
    }
    for (int slot = 0; slot < kVolumeSlots; ++slot) {
        if (VolumeFindSkin(volume, slot, kBlastStopKey) != nullptr) {
            return true;
        }
    }
    return false;
}

// Half-axes +x, -x, +y, -y, +z, -z.
int HalfAxis(int axis, int sign) {
    // The sign picks the odd or even place of the axis pair: axis 1 (y) with sign -1 gives 1 * 2 +
    // 1 = 3.
    return axis * 2 + (sign < 0 ? 1 : 0);
}

void LayBlastItem(Bomb& bomb, const CellPoint& cell, const BlastEntry& entry) {
    // The cast through the unsigned byte keeps a negative argument from being sign-extended: -1
    // would become 255, not 65535.
    Item* made = CreateItem(kItemKindLinked, static_cast<std::uint16_t>(static_cast<std::uint8_t>(entry.argument)));
    if (made == nullptr) {
        return;
    }
    auto* item = static_cast<LinkedItem*>(made);
    item->tag = bomb.tag;
    // The simulating side links the owner through the setter; the other side writes the owner's id
    // directly and takes the sprite variant from the bomb's index.
    if (Simulating()) {
        LinkedItemSetCharacter(*item, bomb.owner);
    } else {
        item->character = bomb.owner;
        SpriteVariantSet(*item, bomb.index);
    }
    ItemPlace(*item, cell, 0, 0);
    item->SetPlaced(1);
    WorldAddItem(item);
}

} // namespace

// The spans point at tables with static storage, so a caller may keep them.
std::span<const BlastEntry> BlastPattern(std::uint16_t pattern) {
    switch (pattern) {
    case 2:
        return kPattern2;
    case 3:
        return kPattern3;
    case 4:
        return kPattern4;
    case 5:
        return kPattern5;
    case 6:
        return kPattern6;
    default:
        return kPattern1;
    }
}

// Both arrays are per half-axis: reach counts the repeats left, extension the cells already added.
// With pattern 2 and reach 2, the entry at dx -1 is laid at -1, -2 and -3, which leaves extension
// 2 and reach 0; the tip at dx -2 then lands at -2 - 2 = -4. With reach 0 the arm is the cell at
// -1 and the tip at -2.
void BlastScan(Bomb& bomb) {
    const std::span<const BlastEntry> table = BlastPattern(BombPattern(bomb));
    // At the limit of 15 an arm has 16 extending cells and its tip in the 17th.
    const int startReach = bomb.reach > kBlastReachLimit ? kBlastReachLimit : bomb.reach;
    std::array<int, 6> extension{};
    std::array<int, 6> reach;
    reach.fill(startReach);
    const bool simulating = Simulating();
    for (const BlastEntry& entry : table) {
        const int offset[3] = {entry.dx, entry.dy, entry.dz};
        // An entry at the centre keeps -1 and so has no reach to use or lose. An entry off several
        // axes takes the last of them, which has no effect in pattern 1, where nothing extends.
        int half = -1;
        for (int axis = 0; axis < 3; ++axis) {
            if (offset[axis] != 0) {
                half = HalfAxis(axis, offset[axis]);
            }
        }
        // An extending entry is laid again, one cell further out, as long as its half-axis has reach.
        for (;;) {
            int at[3] = {bomb.cell.x, bomb.cell.y, bomb.cell.z};
            for (int axis = 0; axis < 3; ++axis) {
                if (offset[axis] != 0) {
                    const int sign = offset[axis] > 0 ? 1 : -1;
                    at[axis] += offset[axis] + sign * extension[HalfAxis(axis, sign)];
                }
            }
            const CellPoint cell{static_cast<std::int16_t>(at[0]), static_cast<std::int16_t>(at[1]),
                                 static_cast<std::int16_t>(at[2])};
            // A negative reach marks a half-axis closed by a volume. This ends the repeat that was
            // pending and also drops the tip, which comes later in the table.
            if (half >= 0 && reach[half] < 0) {
                break;
            }
            bool again = false;
            // The counters move on after the cell of this pass was worked out, so they apply to
            // the next pass. Reach 0 still lays this cell but asks for no other.
            if (entry.extend != 0 && half >= 0 && reach[half] > 0) {
                ++extension[half];
                --reach[half];
                again = true;
            }
            const Volume* volume = RuleVolumeAt(cell);
            if (volume != nullptr && StopsBlast(*volume)) {
                // Extending entries alone close their half-axis. In pattern 1 a stopping volume
                // therefore loses just its own item, and the cells behind it still get theirs.
                if (entry.extend != 0 && half >= 0) {
                    reach[half] = -1;
                }
            } else if (entry.simulatingOnly == 0 || simulating) {
                LayBlastItem(bomb, cell, entry);
            }
            if (!again) {
                break;
            }
        }
    }
}

void BlastCell(const CellPoint& cell) {
    // A volume held open is left alone, as is one that is not a plain block; the items of the cell
    // are taken in either case.
    if (Volume* volume = RuleVolumeAt(cell); volume != nullptr && (volume->volumeFlags & kVolumePlainBlock) != 0 &&
                                             (volume->volumeFlags & kVolumeHeldOpen) == 0) {
        VolumeQueueAnimation(*volume, kAnimBlasted);
        // Set before VolumeOpen because KillCharactersInCell runs inside it and reads the flag:
        // with it the characters are blown away, without it they are buried or left alone.
        volume->volumeFlags |= kVolumeBlasted;
        VolumeSetTranslucency(*volume, kBlastTranslucency, 0);
        VolumeOpen(*volume);
        // The flag goes before the volume may go: a removed volume is deleted with the level's entry.
        const bool refilling = (volume->volumeFlags & kVolumeRefilling) != 0;
        volume->volumeFlags &= ~kVolumeBlasted;
        if (refilling && GetWorld() != nullptr) {
            WorldRemoveVolume(*GetWorld(), cell);
        }
    }
    World* world = GetWorld();
    if (world == nullptr || world->items == nullptr) {
        return;
    }
    // Taking an item may remove or add items of the list; the cell's items are the ones there now.
    std::vector<Item*> items;
    for (int i = 0; i < world->items->count; ++i) {
        Item* item = world->items->Get(i);
        if (item != nullptr && item->cell == cell) {
            items.push_back(item);
        }
    }
    for (Item* item : items) {
        // Taking an earlier item may have removed this one, so its pointer is used only while the
        // list still holds it.
        if (ItemListIndexOf(*world->items, item) >= 0) {
            item->ItemOnTaken();
            item->ItemAlwaysOne();
        }
    }
}

// The owner comes from a linked item; any other kind passes kNoCharacter to the lookup. The owner
// decides whether a character can be hurt and is named in the death announcement.
void HurtCharactersInCell(const CellPoint& cell, Item& item) {
    const std::uint16_t ownerId =
        item.kind == kItemKindLinked ? static_cast<LinkedItem&>(item).character : kNoCharacter;
    for (Character* c : CharactersIn(cell)) {
        if (!RuleIsActor(c)) {
            continue;
        }
        // Looked up for each: a death before may have taken the owner out.
        Character* owner = RuleCharacterById(ownerId);
        if (!c->CanBeHurtBy(owner)) {
            continue;
        }
        const std::uint32_t state = kStateBlown + CharacterGetFacing(*c, 0);
        ImposeState(*c, state);
        c->AnnounceDeath(state, owner);
    }
}

void OpenVolumeAt(const CellPoint& cell) {
    if (Volume* volume = RuleVolumeAt(cell)) {
        VolumeQueueAnimation(*volume, kAnimOpening);
    }
}

// The volume's cell, flags and pass mask are read once, so all characters are judged by its state
// at entry. The blasted flag wins over the pass mask; with neither the flag nor an empty mask, the
// characters in the cell are untouched.
void KillCharactersInCell(Volume& volume) {
    const CellPoint cell = volume.cell;
    // z grows downwards, so the cell above has the smaller z.
    const CellPoint above{cell.x, cell.y, static_cast<std::int16_t>(cell.z - 1)};
    const std::uint32_t flags = volume.volumeFlags;
    const std::uint8_t passMask = volume.passMask;
    for (Character* c : CharactersIn(cell)) {
        // States 700 to 799 are skipped here and in the loop below, so a character already in one
        // of them is not given another state or announced again.
        if (!RuleIsActor(c) || CharacterStateIn700To799(*c)) {
            continue;
        }
        if ((flags & kVolumeBlasted) != 0) {
            ImposeState(*c, kStateBlown + CharacterGetFacing(*c, 0));
            c->AnnounceDeath(kStateBlown, nullptr);
        } else if (passMask == 0) {
            ImposeState(*c, kStateBuried + CharacterGetFacing(*c, 0));
            c->AnnounceDeath(kStateBuried, nullptr);
        }
    }
    // Gathered after the first loop, so this sees the characters where the deaths left them. Those
    // in a ground state lose their footing and start to fall; others, such as one already falling
    // in another class, keep their state.
    for (Character* c : CharactersIn(above)) {
        if (!RuleIsActor(c) || CharacterStateIn700To799(*c) || c->StateClass(0) != kStateClassGround) {
            continue;
        }
        c->SetAnimation(kStateFalling + CharacterGetFacing(*c, 0), 0, kAnimForward, 0);
        GameObjectRunFrameEvents(*c);
        c->QueueNetState(2, 0);
    }
}

// Each hook table is fetched, changed and written back whole, so the hooks set earlier survive.
// Commands other than 23 and 24 pass through areaEffect without effect.
void InstallAreaEffects() {
    ItemHooks items = GetItemHooks();
    items.blastScan = [](Bomb& bomb) { BlastScan(bomb); };
    items.areaEffect = [](Item& item, std::uint32_t command) {
        if (command == kCommandAreaEffect) {
            BlastCell(item.cell);
        } else if (command == kCommandToggleEffect) {
            HurtCharactersInCell(item.cell, item);
        }
    };
    SetItemHooks(items);
    WorldHooks world = GetWorldHooks();
    world.killCharactersInCell = [](Volume& volume) { KillCharactersInCell(volume); };
    SetWorldHooks(world);
}
