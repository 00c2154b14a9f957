// The network and in-game screens in "UI.KVX": the session browser, lobby, level choice, pause menu, level
// end, standings and best-time layouts, their caption, dialog and slot packs, the lobby's slideshow and the
// level-end pictures, the chat fonts, the code and level-end samples, and the four level-end movies.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_ui.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/lobby_layouts.h"
#include "tools/media/movie_writer.h"

namespace demo {
namespace {

constexpr const char* kFile = "Resource/UI.KVX";
constexpr int kSlideW = 290;
constexpr int kSlideH = 240;

void AddPack(DemoData& data, std::uint32_t id, const fixtures::XpkPack& pack) {
    data.AddResource(kFile, fixtures::MakeResource("XPK", std::uint16_t(id), fixtures::WriteXpk(pack)));
}

// Frame n holds texts[n]; frames not named stay blank.
fixtures::XpkPack Frames(int count, const std::vector<std::pair<int, std::string>>& named, int w, int h) {
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (const auto& [frame, text] : named) {
        texts[std::size_t(frame)] = text;
    }
    return DemoCaptionPack(texts, w, h);
}

bool BuildLobby(DemoData& data) {
    const fixtures::LobbyLayoutIds ids;
    const std::pair<int, std::vector<std::uint8_t>> layouts[] = {
        {504, fixtures::XuiSessionBrowser(ids)}, {506, fixtures::XuiLobby(ids)},
        {507, fixtures::XuiLevelChoice(ids)},    {511, fixtures::XuiPauseMenu(ids)},
        {512, fixtures::XuiLevelEnd(ids)},       {516, fixtures::XuiStandings(ids)},
        {517, fixtures::XuiBestTimes(ids)},
    };
    for (const auto& [id, bytes] : layouts) {
        data.AddResource(kFile, fixtures::MakeResource("xui", std::uint16_t(id), bytes));
    }
    AddPack(data, ids.captionPack, DemoCaptionPack(fixtures::LobbyCaptionTexts(), 150, 24));
    AddPack(data, ids.dialogPack,
            Frames(36,
                   {{20, "QUIT THE GAME?"}, {30, "YES"}, {31, "YES"}, {32, "YES"}, {33, "NO"}, {34, "NO"}, {35, "NO"}},
                   150, 24));
    std::vector<std::pair<int, std::string>> slot = {{0, "1"}, {1, "2"}, {2, "3"}, {17, "-"}, {18, "X"}};
    for (int c = 0; c < 8; ++c) {
        slot.emplace_back(1 + c, "C" + std::to_string(c));
    }
    slot.emplace_back(19, "OK");
    AddPack(data, ids.slotPack, Frames(20, slot, 24, 24));
    for (int i = 0; i < 7; ++i) {
        AddPack(data, 981 + std::uint32_t(i),
                Frames(1, {{0, "GLIMMERPIT " + std::to_string(i + 1)}}, kSlideW, kSlideH));
    }
    // The lobby's chat log and entry draw in font 760 + colour while no world and its fonts are loaded.
    const fixtures::XpkPack chatFont = fixtures::FontPack(fixtures::DefaultFontSpec());
    for (std::uint32_t n = 0; n < 9; ++n) {
        AddPack(data, 760 + n, chatFont);
    }
    AddPack(data, 670, Frames(1, {{0, "WELL DONE"}}, 200, 150));
    AddPack(data, 671, Frames(1, {{0, "ALL DONE"}}, 200, 150));
    data.AddResource(kFile, fixtures::MakeResource("AIF", 8900, DemoBlip(660.0, 0.3)));
    data.AddResource(kFile, fixtures::MakeResource("AIF", 950, DemoBlip(220.0, 0.6)));
    data.AddResource(kFile, fixtures::MakeResource("AIF", 920, DemoBlip(990.0, 0.4)));
    if (!data.MakeFolder("Resource/Movies")) {
        return false;
    }
    for (const char* name : {"Victory.mov", "JumpM.mov", "JumpF.mov", "Extra1.mov"}) {
        fixtures::MovieSpec movie; // 5 s
        std::string error;
        if (!fixtures::WriteMovieFile(data.Root() + "/Resource/Movies/" + name, movie, &error)) {
            std::fprintf(stderr, "demo_data: %s: %s\n", name, error.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("ui-lobby", BuildLobby);

} // namespace demo
