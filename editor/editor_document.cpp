/*
 * Holds the editor's one level path and one table of file commands for the whole program. The
 * command functions forward to the table, while the modified state is kept in the World's current
 * level, not here.
 */
#include "editor/editor_document.h"

#include <array>
#include <cstring>

#include "game/world/world.h"

namespace {

EditorFileHooks gHooks;
// Spelt out to match kEditorUnknownPath; the remaining bytes are zero, which ends the string.
std::array<char, kEditorPathSize> gPath = {'u', 'n', 'k', 'n', 'o', 'w', 'n'};

} // namespace

EditorFileHooks& GetEditorFileHooks() {
    return gHooks;
}

std::uint16_t NewLevel() {
    return gHooks.newLevel ? gHooks.newLevel() : std::uint16_t{0};
}

std::uint16_t OpenLevel() {
    return gHooks.openLevel ? gHooks.openLevel() : std::uint16_t{0};
}

std::uint16_t SaveLevel(std::uint16_t ask) {
    return gHooks.saveLevel ? gHooks.saveLevel(ask) : std::uint16_t{0};
}

void ShowLevelStatistics() {
    if (gHooks.showLevelStatistics) {
        gHooks.showLevelStatistics();
    }
}

const char* EditorGetLevelPath() {
    return gPath.data();
}

int EditorSetLevelPath(const char* path) {
    // The longest accepted path is 259 characters, leaving room for the terminator that strcpy
    // writes.
    if (path == nullptr || std::strlen(path) >= gPath.size()) {
        return 0;
    }
    std::strcpy(gPath.data(), path);
    return 1;
}

bool EditorLevelChanged() {
    const World* world = GetWorld();
    // The flag is inverted: made is 0 once the level has changed.
    return world != nullptr && world->level != nullptr && world->level->made == 0;
}

void EditorMarkLevelChanged(bool changed) {
    World* world = GetWorld();
    if (world != nullptr && world->level != nullptr) {
        world->level->made = changed ? 0 : 1;
    }
}

void EditorDocumentReset() {
    gHooks = EditorFileHooks{};
    EditorSetLevelPath(kEditorUnknownPath);
}
