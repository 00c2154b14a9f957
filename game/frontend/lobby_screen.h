#pragma once

// The lobby of a session, and of single play: the eight player slots, the player's own name, character and
// colour, the chosen level, the five game options, the chat log, and the start of the game. In single play
// a slideshow takes the slots' place.
#include <array>
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/frontend/lobby_messages.h"
#include "game/session/net_message.h"

class PlayerSlotWidget;
class TextItem;

inline constexpr std::uint16_t kLobbyModeSingle = 7;
inline constexpr std::uint16_t kLobbyModeHost = 8;
inline constexpr std::uint16_t kLobbyModeClient = 9;

// Parts of the lobby's layout.
inline constexpr std::uint16_t kLobbyReady = 1311;
inline constexpr std::uint16_t kLobbyChoiceLabel = 1314;
inline constexpr std::uint16_t kLobbyChooseLevel = 1315;
inline constexpr std::uint16_t kLobbyStart = 1317;
inline constexpr std::uint16_t kLobbyBack = 1319;
inline constexpr std::uint16_t kLobbySinglePanel = 1300;
inline constexpr std::uint16_t kLobbyFrontPicture = 1301;
inline constexpr std::uint16_t kLobbyBackPicture = 1302;
inline constexpr std::uint16_t kLobbyName = 1330;
inline constexpr std::uint16_t kLobbyCharacter = 1331;
inline constexpr std::uint16_t kLobbyCharacter1 = 1333;
inline constexpr std::uint16_t kLobbyCharacter2 = 1334;
inline constexpr std::uint16_t kLobbyColours = 1340;
inline constexpr std::uint16_t kLobbyFirstColour = 1341; // 1341-1348
inline constexpr std::uint16_t kLobbyFirstSlot = 1361;   // 1361-1368
inline constexpr std::uint16_t kLobbyChatEntry = 1380;
inline constexpr std::uint16_t kLobbyFirstOption = 1390; // 1390-1394
inline constexpr std::uint16_t kLobbySetTitle = 1238;
inline constexpr std::uint16_t kLobbyLevelName = 1233;

inline constexpr std::uint16_t kCharacterPicture1 = 830;
inline constexpr std::uint16_t kCharacterPicture2 = 831;
inline constexpr std::uint32_t kCharacterPackBase = 28000; // + colour
inline constexpr std::uint32_t kChatEntryFontBase = 761;   // + colour

// The level name as the lobby shows it: past 15 characters, the first 12 and "...".
std::array<char, 32> LobbyLevelText(const char* name);
// Whether a game may start: a co-operative network game takes two players at most.
bool LobbyStartAllowed(bool networkGame, std::uint16_t option0, int players);
// The host's start button: more than one player ready, and every counted player.
bool LobbyStartShown(int ready, int counted);

// What the lobby sends and asks of the session; tests put their own in.
struct LobbySession {
    int (*lockSession)(int lock);
    int (*countPlayers)();
    int (*sendPlayerTable)();
    int (*sendStartGame)();
    int (*send)(NetMessage& message, std::uint16_t flags);
};
LobbySession& GetLobbySession();
void LobbySessionReset();

class LobbyScreen : public UiScreen {
public:
    LobbyScreen();
    ~LobbyScreen() override;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override;
    void Opened() override;
    std::uint16_t Activate() override;
    std::uint16_t Close() override;

    // Layouts built in code call this after adding their parts.
    void FindParts();

    // Step by step, as the lobby's events run them.
    void RefreshSlots();
    void RefreshLevelTexts();
    void RefreshOptions();
    void Start();
    void SetOwnCharacter(std::uint16_t character);
    void SetOwnColour(std::uint16_t colour);
    void SetOwnName(const char* name);
    void HandleNetMessage(NetMessage& message);
    void SendLevelDescription();
    void SendGameOptions();

    int OwnSlot() const;
    PlayerSlotWidget* Slot(int n) const { return n >= 0 && n < 8 ? slots_[std::size_t(n)] : nullptr; }
    const ChatLog& Chat() const { return chat_; }
    std::uint16_t TableShown() const { return tableShown_; }
    std::uint16_t LocalOnly() const { return localOnly_; }
    int SlideIndex() const { return slide_; }

private:
    void PlayerUpdate();
    void ShowChat();
    void SlideshowTick();
    void TakeOptions();
    void Eject(int slot);
    OptionRanges Ranges() const;

    std::array<PlayerSlotWidget*, 8> slots_{};
    std::array<Widget*, kGameOptionCount> options_{};
    std::array<TextItem*, kChatLines> chatItems_{};
    ChatLog chat_;
    std::uint16_t localOnly_ = 0;
    std::uint16_t typing_ = 0;
    std::uint16_t tableShown_ = 0;
    int slide_ = 0;
    int slideTicks_ = 0;
    int fadeStep_ = 0;
    std::uint8_t cycles_ = 0;
};
