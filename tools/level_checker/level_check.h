#pragma once

// The level checker: proves a level completable for one player under the game's own step rules. The level
// is read by the game's reader with its world theme's block table loaded (the table decides which blocks
// let a player through), and a player is walked from the first start position over every cell the rules
// let it reach: walking and turning on support, falling until something holds it (a fall out of the
// level's bottom is lost), climbing through ladder volumes, the Monks standing where the level puts them
// (a Monk's cell cannot be entered, though it holds up a player who lands on it). The level is completable
// when one way through the reachable cells picks up every gold item (one-way drops may cut a later piece
// off) and then steps into an exit.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class Level;

namespace levelcheck {

struct Report {
    bool completable = false;
    int gold = 0;
    int goldReached = 0;
    bool exitReached = false;
    int cellsReached = 0;
    // One line per reason the level is not completable.
    std::vector<std::string> problems;
};

// The engine as the checker needs it: files, handles, resources with the given folders as the search list
// (each ending in a path separator), the image-info registry and the Monks' class. Up answers false on the
// first step that fails; Down takes it all down again.
bool EngineUp(const std::vector<std::string>& searchDirs);
void EngineDown();

// The walk over a level that is read already (with its theme's table loaded, or its blocks pass as the
// table left them).
Report CheckLevel(const Level& level);

// Reads the level file's bytes with its theme's block table ("<theme>G.KVX" from the search list) and
// checks it. A level that does not read, or whose theme's table is missing, is not completable.
Report CheckLevelBytes(const std::vector<std::uint8_t>& bytes);

// A level file, or the 'lvl' resources of a resource file (every one, or the one with that id): one line
// per level on out, and 0 when every level checked is completable, 1 when one is not, 2 when the file
// cannot be read (or holds no such level).
int CheckPath(const std::string& path, std::optional<std::uint16_t> levelId, std::ostream& out);

} // namespace levelcheck
