// The lobby's character picture in "UI.KVX": the lobby shows frame 830 (the first character) or 831 (the
// second) of pack 28000 + the player's colour, and no World's files are open there. The same ids in the
// World's player file take over once a level's files are open. Frames below 830 hold nothing.
#include "tools/demo/demo_data.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr const char* kFile = "Resource/UI.KVX";
constexpr std::uint16_t kCharacterPackBase = 28000;
constexpr int kColours = 8;
constexpr int kFirstPicture = 830;
constexpr int kPictureSize = 40;

// A standing figure filling most of the picture: the second character wears a wide skirt below its waist.
fixtures::XpkFrame Figure(bool second) {
    using P = fixtures::XpkPixel;
    std::vector<std::vector<P>> rows;
    for (int y = 0; y < kPictureSize; ++y) {
        std::vector<P> row;
        for (int x = 0; x < kPictureSize; ++x) {
            const int dx = x - kPictureSize / 2;
            const bool head = y >= 2 && y < 12 && dx * dx + (y - 7) * (y - 7) <= 20;
            const bool body = y >= 12 && y < 26 && dx >= -6 && dx <= 5;
            const bool skirt = second && y >= 22 && y < 32 && dx >= -6 - (y - 22) && dx <= 5 + (y - 22);
            const bool legs = y >= 26 && y < 38 && (dx == -4 || dx == -3 || dx == 2 || dx == 3);
            if (head) {
                row.push_back({P::kOpaque, 2, 0});
            } else if (skirt || body) {
                row.push_back({P::kOpaque, std::uint16_t(dx > 2 ? 3 : 1), 0});
            } else if (legs) {
                row.push_back({P::kOpaque, 4, 0});
            } else {
                row.push_back({P::kSkip, 0, 0});
            }
        }
        rows.push_back(row);
    }
    return fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows);
}

bool AddLobbyCharacters(DemoData& data) {
    // The eight player colours of the lobby's colour buttons, in 5-5-5.
    constexpr std::uint16_t kBodies[kColours] = {0x5000, 0x0014, 0x0280, 0x5280, 0x5014, 0x0294, 0x7E00, 0x4210};
    for (int c = 0; c < kColours; ++c) {
        fixtures::XpkPack pack;
        const auto lit = std::uint16_t(kBodies[c] | 0x2108);
        pack.colours = {0x0000, kBodies[c], 0x7E94, lit, 0x1084};
        fixtures::XpkFrame empty;
        empty.noData = true;
        pack.frames.resize(kFirstPicture, empty);
        pack.frames.push_back(Figure(false));
        pack.frames.push_back(Figure(true));
        data.AddResource(
            kFile, fixtures::MakeResource("XPK", std::uint16_t(kCharacterPackBase + c), fixtures::WriteXpk(pack)));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("ui-lobby-characters", AddLobbyCharacters);

} // namespace demo
