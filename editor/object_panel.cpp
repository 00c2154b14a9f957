/*
 * Fills the editor's palette list with cells for one display mode at a time. SetDisplayMode
 * empties the flow pane, AddEntries branches on mode_ to one builder, and the builder makes fresh
 * objects or pictures, wraps them in cells and appends them before a single relayout. The volume
 * and skin lists are drawn from the palette records of the skin table; the kind 5 volumes and the
 * brush pieces also depend on the level's theme, which is read while the list is built, so a later
 * theme change shows only after another SetDisplayMode. Selection events leave the panel through
 * HandleEvent, which hands them to the page the hook names.
 */
#include "editor/object_panel.h"

#include <array>
#include <cstdio>
#include <new>

#include "engine/display/sprite_pack.h"
#include "engine/display/tile_layer.h"
#include "engine/ui/app_startup.h"
#include "game/world/character.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/level.h"
#include "game/world/object_factory.h"
#include "game/world/volume_map.h"
#include "game/world/world.h"

namespace {

ObjectPanel* gPanel = nullptr;
ObjectPanelHooks gHooks;

constexpr std::uint16_t kMonkKind = 3;
constexpr int kMonkLooks = 4;
// Look i takes animation 1000 + i, so the four looks use 1000 to 1003.
constexpr std::uint32_t kMonkLookAnimation = 1000;
constexpr CellPoint kPaletteCell{0, 0, 0};

// The item page's kinds in the order the list shows them; the bomb stands for its twelve grades and patterns.
constexpr std::array<std::int16_t, 13> kPaletteItemKinds = {1, 2, 3, 8, 9, 10, 11, 12, 15, 18, 19, 17, 14};
// Two grades with six patterns each give the twelve bomb cells.
constexpr std::array<std::uint16_t, 2> kPaletteBombGrades = {1, 5};
constexpr std::uint16_t kBombPatterns = 6;

// Each value is a set of direction bits: the six single bits, then seven pairs such as 9 = 8 + 1,
// then the empty set. The cells appear in this order.
constexpr std::array<std::uint8_t, 14> kPathPieceDirections = {1, 2, 4, 8, 16, 32, 9, 6, 48, 10, 12, 3, 5, 0};

// The id becomes the widget id of the cell, and the frame picks its picture in kThemeCellPack.
struct ThemeCell {
    std::uint16_t id;
    std::uint16_t frame;
};
// Themes 3, 7, 8 and 9 are not offered.
constexpr std::array<ThemeCell, 6> kThemeCells = {{{736, 5}, {731, 0}, {732, 1}, {733, 2}, {735, 4}, {737, 7}}};

// The index is the theme id, so a row must keep its place even when it is empty. A count of 0
// gives no cells, whatever the other two numbers are.
constexpr std::array<BrushPieceRange, 10> kBrushPieces = {{
    {1000, 39, 670},
    {1025, 30, 671},
    {1050, 6, 672},
    {0, 0, 0},
    {1075, 16, 674},
    {1075, 0, 675},
    {1100, 13, 673},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
}};

constexpr std::uint8_t kFull = 255;
constexpr std::uint16_t kSelectedFrameId = 2;
constexpr std::uint16_t kHoverFrameId = 1;
constexpr std::uint32_t kSkinFlagHidden = 0x8000;

// Palette groups of the skin records.
constexpr std::uint16_t kGroupVariant = 9;
constexpr std::uint16_t kGroupFirstPath = 11;
constexpr std::uint16_t kGroupLastPath = 14;
constexpr std::uint16_t kGroupFirstBase = 4; // below: single base skins

// Tells whether a pack can be had by fetching it and giving it back at once, so the test keeps no
// hold on it. Pack ids have 16 bits; without the range check an id of 65541 would be cut to 5 and
// the wrong pack tested.
bool PictureLoads(std::uint32_t pictureId) {
    if (pictureId > 0xFFFF) {
        return false;
    }
    SpritePackHandle pack = SpritePackGet(static_cast<std::uint16_t>(pictureId));
    if (pack == 0) {
        return false;
    }
    SpritePackRelease(&pack);
    return true;
}

// Without a world or a level the answer is 0, which callers cannot tell from theme 0.
std::uint16_t LevelTheme() {
    const World* world = GetWorld();
    return world != nullptr && world->level != nullptr ? VolumeMapGetTheme(*world->level) : 0;
}

// The flags are split into halves only because MakeTileResourceId takes them so; it joins them
// again unchanged and adds the kSkinVisible bit.
std::uint32_t TileFlags(const PaletteSkinRecord& record) {
    return MakeTileResourceId(static_cast<std::uint16_t>(record.skinFlags & 0xFFFF),
                              static_cast<std::uint16_t>(record.skinFlags >> 16));
}

// Kind 4 and kind 5 volumes: the record's skin in slot 0 and the extra word.
Volume* MakeWordVolume(std::uint16_t kind, std::uint16_t word, const PaletteSkinRecord& record) {
    Volume* volume = CreateVolume(word, kind, 0);
    if (volume == nullptr) {
        return nullptr;
    }
    VolumeAddSkin(*volume, CreateSkin(0, record.recordId, 0, TileFlags(record)));
    // The hub's variant skin takes its look from the word, so it is set again now that the skin is there.
    VolumeSetExtraWord(*volume, word);
    return volume;
}

// Only slot 0 gets the record's skin and flags; the zeros leave slots 1 and 2 without a base.
Volume* MakePlainVolume(std::uint16_t kind, const PaletteSkinRecord& record) {
    return NewVolume(kind, 0, {record.recordId, 0, 0}, {TileFlags(record), 0, 0});
}

// The frame copies the cell's size when it is made, so the cell must have its final size before
// this call. With the other two colours full, blue 255 gives a white frame and blue 0 a yellow
// one.
void AddFrame(Widget& cell, std::uint16_t id, std::uint16_t mask, std::uint8_t blue) {
    auto* frame =
        new (std::nothrow) FrameItem(id, Point16{}, cell.GetOwnSize(), kUiDefaultDrawOrder, kFull, kFull, blue);
    if (frame != nullptr) {
        cell.AddItem(frame, mask);
    }
}

// A cell whose allocation failed leaves its object behind; it is deleted here.
template <class Cell, class Object> Cell* MakeCell(Object* object) {
    auto* cell = new (std::nothrow) Cell(object);
    if (cell == nullptr) {
        ImageElement* lost = object;
        DeleteImageElementRef(lost);
    }
    return cell;
}

// Calls take(record) for each palette record of the skin table, in table order.
template <class Take> void ForEachPaletteRecord(Take take) {
    // A missing table simply means no calls. Records that ReadPaletteSkinRecord refuses are passed
    // over, so take sees only filled records; the reference it gets is to a local and must not be
    // kept.
    const ImageInfoTable* table = PaletteSkinTable();
    for (int i = 0; table != nullptr && i < table->count; ++i) {
        PaletteSkinRecord record;
        if (ReadPaletteSkinRecord(&table->records[static_cast<std::size_t>(i)], record)) {
            take(record);
        }
    }
}

} // namespace

// A theme of 10 or more gets the default range, whose count of 0 adds no cells.
BrushPieceRange BrushPiecesOfTheme(std::uint16_t theme) {
    return theme < kBrushPieces.size() ? kBrushPieces[theme] : BrushPieceRange{};
}

ObjectPanelHooks& GetObjectPanelHooks() {
    return gHooks;
}

ObjectPanel* GetObjectPanel() {
    return gPanel;
}

const ImageInfoTable* PaletteSkinTable() {
    const ImageInfoRegistry* registry = GetImageInfoRegistry();
    if (registry == nullptr || registry->count == 0) {
        return nullptr;
    }
    const ImageInfoTable* first = registry->Get(0);
    return first != nullptr && first->tableId == kImageTableSkins ? first : nullptr;
}

ObjectPanel::ObjectPanel(std::uint16_t id) : ScrollList(id) {
    gPanel = this;
}

ObjectPanel::ObjectPanel(ByteStream& stream, std::uint16_t swap) : ScrollList(stream, swap) {
    gPanel = this;
    // A list with only a y bar scrolls down, so its cells flow in rows.
    if (FlowPane* flow = GetFlow(); flow != nullptr && GetBar(kUiAxisY) != nullptr && GetBar(kUiAxisX) == nullptr) {
        flow->SetAxis(kUiAxisY);
    }
}

ObjectPanel::~ObjectPanel() {
    // The newest panel is the registered one. If a second panel is built before the first is
    // deleted, the first must not clear the pointer that now belongs to the second.
    if (gPanel == this) {
        gPanel = nullptr;
    }
}

std::uint16_t ObjectPanel::HandleEvent(const UiEvent& event) {
    // Only the choosing of a cell is redirected; all other events keep the scroll list's own
    // handling.
    if (event.code != kUiSelected) {
        return ScrollList::HandleEvent(event);
    }
    // A chosen cell concerns the page that asked for the list, not the panel's parent. A page that holds
    // the panel would pass the event back up to it, round and round, so such a page (or the panel itself) hears it as a
    // parent.
    Widget* page = gHooks.currentPage != nullptr ? gHooks.currentPage() : nullptr;
    // The walk starts at the panel itself. With the chain panel, holder, page it finds the page
    // and lets the event travel up as usual; a page in another branch is not found, and the event
    // is handed to it directly below.
    for (const Widget* up = this; up != nullptr && page != nullptr; up = up->GetParent()) {
        if (up == page) {
            return ScrollList::HandleEvent(event);
        }
    }
    return page != nullptr ? page->HandleEvent(event) : 0;
}

// Mode 0 keeps mode_ and builds it anew. A mode that AddEntries does not know is stored all the
// same and leaves an empty list.
void ObjectPanel::SetDisplayMode(std::uint32_t mode) {
    if (mode != 0) {
        mode_ = mode;
    }
    // Must come before AddEntries, or the new cells would follow the old ones. Cells added from
    // outside through AddVolumeCell go too, and a rebuild does not bring them back. Pointers to
    // objects of the old cells must not be used after this.
    if (FlowPane* flow = GetFlow(); flow != nullptr) {
        flow->RemoveAll();
    }
    AddEntries();
    Relayout();
    // A traced run tells what each list offered, so a scripted session can tell an empty palette.
    std::array<char, 48> line{};
    // The longest text, with a ten-digit mode and an eleven-character count, has 42 characters, so
    // 48 bytes hold it and its terminator.
    std::snprintf(line.data(), line.size(), "palette mode %u: %d cells", static_cast<unsigned>(mode_), EntryCount());
    AppTrace("editor", line.data());
}

// The three values are stored first because SetDisplayMode runs AddSkins, and with it SkinPasses,
// before it returns. They stay in force for later rebuilds of the skin list.
void ObjectPanel::SetSkinFilter(std::uint16_t key, std::uint32_t mask, std::uint16_t invert) {
    filterKey_ = key;
    filterMask_ = mask;
    filterInvert_ = invert;
    SetDisplayMode(kPanelSkins);
}

// Takes ownership in every case: the volume ends up in the cell or is deleted when the cell cannot
// be made. Null is accepted, so the builders can pass on a failed creation without a test of their
// own.
void ObjectPanel::AddVolumeCell(Volume* volume) {
    if (volume == nullptr) {
        return;
    }
    PreparePaletteVolume(*volume);
    auto* cell = new (std::nothrow) VolumeCell(volume);
    if (cell == nullptr) {
        DeleteVolumeRef(volume);
        return;
    }
    AddEntry(cell, 0);
}

void ObjectPanel::AddEntries() {
    switch (mode_) {
    case kPanelMonks:
        AddMonks();
        break;
    case kPanelItems:
        AddItems();
        break;
    case kPanelKind4Volumes:
        AddKind4Volumes();
        break;
    case kPanelKind5Volumes:
        AddKind5Volumes();
        break;
    case kPanelSkins:
        AddSkins();
        break;
    case kPanelBackgrounds:
        AddBackgrounds();
        break;
    case kPanelPathPieces:
        AddPathPieces();
        break;
    case kPanelThemes:
        AddThemes();
        break;
    case kPanelBrushPieces:
        AddBrushPieces();
        break;
    // Modes without a list, such as 6, end here and add nothing.
    default:
        break;
    }
}

void ObjectPanel::AddMonks() {
    for (int i = 0; i < kMonkLooks; ++i) {
        GameObject* made = CreateCharacter(kMonkKind);
        auto* monk = dynamic_cast<Character*>(made);
        // Covers both a failed creation and an object that is no Character; deleting null does
        // nothing, so one branch serves both.
        if (monk == nullptr) {
            delete made;
            continue;
        }
        // The placing sets the look. The cell made next takes the Monk out of the placed state
        // again, because its item draws at a screen point.
        CharacterPlace(*monk, kPaletteCell, kMonkLookAnimation + static_cast<std::uint32_t>(i),
                       static_cast<std::uint16_t>(i));
        AddEntry(MakeCell<TileCell>(monk), 0);
    }
}

void ObjectPanel::AddItems() {
    const auto add = [this](Item* item) {
        if (item != nullptr) {
            ItemPlace(*item, kPaletteCell, 0, 0);
            AddEntry(MakeCell<ItemCell>(item), 0);
        }
    };
    for (const std::int16_t kind : kPaletteItemKinds) {
        // Every kind but the bomb gives one cell with no argument.
        if (kind != kItemKindBomb) {
            add(CreateItem(kind, kItemNoArgument));
            continue;
        }
        // Grade 1 with patterns 1 to 6 comes first, then grade 5 with the same six.
        for (const std::uint16_t grade : kPaletteBombGrades) {
            for (std::uint16_t pattern = 1; pattern <= kBombPatterns; ++pattern) {
                Item* item = CreateItem(kItemKindBomb, pattern);
                // When creation fails the cast gives null too, the grade is skipped and add drops
                // the null item.
                if (auto* bomb = dynamic_cast<Bomb*>(item); bomb != nullptr) {
                    BombSetGrade(*bomb, grade);
                }
                add(item);
            }
        }
    }
}

void ObjectPanel::AddKind4Volumes() {
    ForEachPaletteRecord([this](const PaletteSkinRecord& record) {
        // Only records for slot 0 with key 0 stand for a volume here; the others would repeat a
        // volume or give it a partial look.
        if (record.slot != 0 || record.key != 0 || !PictureLoads(record.pictureId)) {
            return;
        }
        const std::uint16_t group = record.group;
        // The word follows from the group: 4 to 6 give 1 to 3, and 24 to 31 give 4 to 11, so the
        // two ranges join without a gap. Group 20 becomes a plain volume of kind 1 instead.
        if (group >= 4 && group <= 6) {
            AddVolumeCell(MakeWordVolume(4, static_cast<std::uint16_t>(group - 3), record));
        } else if (group >= 24 && group <= 31) {
            AddVolumeCell(MakeWordVolume(4, static_cast<std::uint16_t>(group - 20), record));
        } else if (group == 20) {
            AddVolumeCell(MakePlainVolume(1, record));
        }
    });
}

void ObjectPanel::AddKind5Volumes() {
    const std::uint16_t theme = LevelTheme();
    ForEachPaletteRecord([this, theme](const PaletteSkinRecord& record) {
        if (record.slot != 0 || record.key != 0) {
            return;
        }
        switch (record.group) {
        case kGroupVariant:
            // The word is always the variant plus 2. In the hub theme one record gives five cells
            // with the words 2, 3, 4, 6 and 8; in any other theme it gives one cell for that
            // theme, for example word 7 in theme 5.
            if (theme == kHubTheme) {
                for (const std::uint16_t variant : {0, 1, 2, 4, 6}) {
                    AddVolumeCell(MakeWordVolume(5, static_cast<std::uint16_t>(variant + 2), record));
                }
            } else {
                AddVolumeCell(MakeWordVolume(5, static_cast<std::uint16_t>(theme + 2), record));
            }
            break;
        case 10:
            if (PictureLoads(record.pictureId)) {
                AddVolumeCell(MakePlainVolume(1, record));
            }
            break;
        case 22:
            AddVolumeCell(MakePlainVolume(9, record));
            break;
        case 82:
        case 84:
            AddVolumeCell(MakePlainVolume(1, record));
            break;
        default:
            break;
        }
    });
}

// Decides by group, key and flags first and fetches the picture last, so packs are tried only for
// records that pass everything else.
bool ObjectPanel::SkinPasses(const PaletteSkinRecord& record) const {
    const bool listed =
        record.group < kGroupFirstBase || (record.group >= kGroupFirstPath && record.group <= kGroupLastPath);
    if (!listed) {
        return false;
    }
    // Key 0 takes only records without a key, key 5 only those with key 5, and kSkinFilterAnyKey
    // all with a key other than 0.
    const bool keyMatches = (filterKey_ == kSkinFilterAnyKey && record.key != 0) || record.key == filterKey_;
    if (!keyMatches || (record.skinFlags & kSkinFlagHidden) != 0) {
        return false;
    }
    // One shared bit is enough for a hit: flags 0x10 pass mask 0x30, and with invert set they are
    // refused. A mask of 0 switches the test off, and invert then has no effect.
    if (filterMask_ != 0) {
        bool hit = (record.skinFlags & filterMask_) != 0;
        if (filterInvert_ != 0) {
            hit = !hit;
        }
        if (!hit) {
            return false;
        }
    }
    return PictureLoads(record.pictureId);
}

void ObjectPanel::AddSkins() {
    ForEachPaletteRecord([this](const PaletteSkinRecord& record) {
        if (SkinPasses(record)) {
            AddEntry(new (std::nothrow) SkinCell(record), 0);
        }
    });
}

void ObjectPanel::AddBackgrounds() {
    const std::uint16_t count = TileBackdropCount();
    for (std::uint16_t i = 0; i < count; ++i) {
        // The full-size pack is tested but the thumbnail is shown. The frame stays the
        // background's own number: if the pack for number 2 is missing, the third cell shows frame
        // 3, so a cell's position is not its background number.
        if (PictureLoads(kBackgroundPackBase + i)) {
            AddEntry(new (std::nothrow) PictureCell(kBackgroundThumbnailPack, i), 0);
        }
    }
}

void ObjectPanel::AddPathPieces() {
    for (const std::uint8_t directions : kPathPieceDirections) {
        Item* item = CreateItem(kItemKindPathMark, kItemNoArgument);
        auto* piece = dynamic_cast<PathMarkItem*>(item);
        if (piece == nullptr) {
            DeleteItemRef(item);
            continue;
        }
        piece->directions = directions;
        ItemPlace(*piece, kPaletteCell, 0, 0);
        // The cell brings its own hover frame; the frame added here marks the chosen piece.
        // MakeCell has already deleted the piece if there is no cell.
        if (ItemCell* cell = MakeCell<ItemCell>(item); cell != nullptr) {
            AddFrame(*cell, kSelectedFrameId, kUiMaskSelected, 0);
            AddEntry(cell, 0);
        }
    }
}

// Builds a plain widget that holds no world object, so its id is what tells one choice from
// another. A size with x of 0 asks for the size of the picture.
void ObjectPanel::AddPictureEntry(std::uint16_t id, std::uint32_t packId, std::uint16_t frame, Point16 size) {
    auto* cell = new (std::nothrow) Widget(id);
    if (cell == nullptr) {
        return;
    }
    cell->SetSelectAction(kUiActOnDown);
    cell->SetSizeMode(kUiSizeOwn);
    auto* image = new (std::nothrow) ImageItem(0, packId, frame);
    if (image != nullptr) {
        if (size.x == 0) {
            // A brush piece is sized to its picture.
            size = FramePicture(*image);
        }
        cell->AddItem(image, kUiMaskAlways);
    }
    // Comes before the two frames, since AddFrame reads the size from the cell.
    cell->SetSize(size);
    AddFrame(*cell, kHoverFrameId, kUiMaskHover, kFull);
    AddFrame(*cell, kSelectedFrameId, kUiMaskSelected, 0);
    AddEntry(cell, 0);
}

void ObjectPanel::AddThemes() {
    for (const ThemeCell& theme : kThemeCells) {
        AddPictureEntry(theme.id, kThemeCellPack, theme.frame, kThemeCellSize);
    }
}

void ObjectPanel::AddBrushPieces() {
    const BrushPieceRange range = BrushPiecesOfTheme(LevelTheme());
    for (std::uint16_t i = 0; i < range.count; ++i) {
        // Id and frame count up together: theme 2 gives the ids 1050 to 1055 with frames 0 to 5 of
        // pack 672. The empty size lets each cell fit its picture.
        AddPictureEntry(static_cast<std::uint16_t>(range.firstId + i), range.packId, i, Point16{});
    }
}
