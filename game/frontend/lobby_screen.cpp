/*
 * Runs the lobby in three modes: single play, network host and network client. Opened picks the
 * mode from the network mode, and Activate then fills in the level, the options and the player's
 * own settings. UI events and network messages both arrive in HandleEvent. The player's own
 * changes go into the player settings first, then to the widgets, then to the host through
 * PlayerUpdate. The player table comes back through RefreshSlots, and Start copies the slots into
 * the session roster before it posts the start event. Most outgoing traffic passes through
 * gSession, a replaceable set of functions.
 */
#include "game/frontend/lobby_screen.h"

#include <cstdio>
#include <cstring>

#include "engine/ui/main_window.h"
#include "engine/ui/ui_items.h"
#include "engine/ui/ui_labels.h"
#include "engine/ui/ui_manager.h"
#include "engine/ui/ui_scrolling.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/level_choice_screen.h"
#include "game/frontend/main_menu_screen.h"
#include "game/frontend/player_slot_widget.h"
#include "game/frontend/screen_parts.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/player_settings.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/world/level_set.h"
#include "platform/window.h"

namespace {

constexpr std::size_t kLevelTextShown = 15;
constexpr std::size_t kLevelTextCut = 12;
constexpr int kSlideFadeSteps = 10;
constexpr int kTicksPerSecond = 15;

// Seconds are turned into ticks by SlideshowTick: at 15 ticks a second the first slide stands for
// 3 * 15 = 45 ticks and the others for 9 * 15 = 135.
struct Slide {
    std::uint16_t picture;
    int seconds;
};
constexpr Slide kSlides[] = {{981, 3}, {982, 9}, {983, 9}, {984, 9}, {985, 9}, {986, 9}, {987, 9}};
// Both numbers are indexes into kSlides. The regular round runs from 0 to 5, and slide 6 lies
// outside it, so adding or removing a slide means changing these two as well.
constexpr int kLastRegularSlide = 5;
constexpr int kRareSlide = 6;

LobbySession DefaultSession() {
    return LobbySession{NetLockSession, NetCountPlayers, NetBroadcastPlayerTable, NetSendStartGame, NetSend};
}

LobbySession gSession = DefaultSession();
// The slot the host asked about ejecting; the dialog's answer comes without the screen.
int gEjectSlot = -1;
// Set together with gEjectSlot just before the question opens, and cleared when it is answered.
// The destructor clears it too, so an answer that arrives after the lobby has gone does not touch
// a dead screen.
LobbyScreen* gEjectLobby = nullptr;

void BackToMainMenu() {
    if (UiManager* manager = GetUiManager()) {
        manager->ReplaceScreen(kScreenMainMenu);
    }
}

void PopDialog(std::uint16_t, std::uint32_t) {
    if (UiManager* manager = GetUiManager()) {
        manager->PopScreen();
    }
}

void PopDialogToMainMenu(std::uint16_t, std::uint32_t) {
    if (UiManager* manager = GetUiManager()) {
        manager->PopScreen();
    }
    BackToMainMenu();
}

// Button 0 is the yes answer. The record is looked up again here because the player may have left
// while the question stood open; then nothing is ejected and the slot stays as it was. Both
// globals are cleared whatever the answer.
void EjectAnswered(std::uint16_t button, std::uint32_t) {
    if (UiManager* manager = GetUiManager()) {
        manager->PopScreen();
    }
    const PlayerRecord* record = NetGetPlayerRecord(gEjectSlot);
    if (button == 0 && record != nullptr && gEjectLobby != nullptr) {
        NetEjectPlayer(*record);
        NetSetSlotOpen(gEjectSlot, 0);
        gEjectLobby->RefreshSlots();
    }
    gEjectSlot = -1;
    gEjectLobby = nullptr;
}

bool NetworkGame() {
    return NetGetMode() != kNetModeSingle;
}

} // namespace

// Works on at most 31 characters, so the zero-filled array keeps its terminator, and treats null
// as an empty name. "Abandoned Mine Shaft" has 20 characters, more than 15, and becomes "Abandoned
// Mi...".
std::array<char, 32> LobbyLevelText(const char* name) {
    std::array<char, 32> text{};
    const char* from = name != nullptr ? name : "";
    const std::size_t n = strnlen(from, text.size() - 1);
    if (n > kLevelTextShown) {
        std::memcpy(text.data(), from, kLevelTextCut);
        // Four bytes are copied so that the terminator follows the three dots.
        std::memcpy(text.data() + kLevelTextCut, "...", 4);
    } else {
        std::memcpy(text.data(), from, n);
    }
    return text;
}

// Option 0 at value 0 is co-operative play. Three players are refused there but allowed when the
// option is 1, and single play passes whatever the option says.
bool LobbyStartAllowed(bool networkGame, std::uint16_t option0, int players) {
    return !(networkGame && option0 == 0 && players >= 3);
}

// With 2 ready of 3 counted the button stays hidden, and so it does with 1 of 1; 3 of 3 shows it.
bool LobbyStartShown(int ready, int counted) {
    return ready > 1 && ready == counted;
}

LobbySession& GetLobbySession() {
    return gSession;
}

void LobbySessionReset() {
    gSession = DefaultSession();
}

LobbyScreen::LobbyScreen() = default;

LobbyScreen::~LobbyScreen() {
    if (gEjectLobby == this) {
        gEjectLobby = nullptr;
    }
    // The flag set by a main menu code lasts for one lobby only; the next lobby goes back to the
    // usual slide order.
    SetLobbyPictureFlag(0);
}

// The parts can be looked up only once the base class has read the layout and made the widgets.
std::uint16_t LobbyScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t answer = UiScreen::Read(stream, swap, top);
    FindParts();
    return answer;
}

// Caches the widgets that the other methods use. A part missing from the layout stays null, so
// users of slots_, options_ and chatItems_ test for null before each use.
void LobbyScreen::FindParts() {
    for (int i = 0; i < 8; ++i) {
        slots_[std::size_t(i)] = dynamic_cast<PlayerSlotWidget*>(FindWidget(std::uint16_t(kLobbyFirstSlot + i)));
        // In a network game only the host may work the slots, since clicking one opens, closes or
        // ejects.
        if (slots_[std::size_t(i)] != nullptr && NetGetMode() != kNetModeSingle && !NetIsHost()) {
            slots_[std::size_t(i)]->SetEnabled(0);
        }
    }
    if (FindWidget(kLobbyName) == nullptr) {
        ShowMessage("controlHdl == NULL!");
        ShowMessage("playerNamePtr == NULL!");
    }
    for (int i = 0; i < kGameOptionCount; ++i) {
        options_[std::size_t(i)] = FindWidget(std::uint16_t(kLobbyFirstOption + i));
        if (options_[std::size_t(i)] == nullptr) {
            ShowMessage("controlHdl == NULL!");
        }
    }
    if (auto* entry = dynamic_cast<TextEntry*>(FindWidget(kLobbyChatEntry))) {
        entry->SetEnabled(0);
        entry->SetFontId(kChatEntryFontBase + PlayerSettingsGetColour());
    }
    for (int i = 0; i < kChatLines; ++i) {
        if (chatItems_[std::size_t(i)] == nullptr) {
            auto* item = new TextItem(std::uint16_t(i), Point16{320, std::int16_t(42 + 16 * i)}, Point16{264, 18},
                                      kUiDefaultDrawOrder, kChatFontBase, "");
            chatItems_[std::size_t(i)] = item;
            AddItem(item, kUiMaskAlways);
        }
    }
    // Must come after the loop that fills options_, because it sets positions and visibility
    // through those pointers.
    RefreshOptions();
}

// Shows the parts that belong to the mode. Single play gets the panel, the slideshow and the start
// button; a network mode gets the slots, the ready button and the chat. Only single play and the
// host may choose a level.
std::uint16_t LobbyScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t previous = UiScreen::SetMode(mode);
    const bool single = mode == kLobbyModeSingle;
    localOnly_ = single ? 1 : 0;
    ShowPart(*this, kLobbySinglePanel, single ? 1 : 0);
    ShowPart(*this, kLobbyFrontPicture, single ? 1 : 0);
    ShowPart(*this, kLobbyBackPicture, 0);
    ShowPart(*this, kLobbyReady, single ? 0 : 1);
    // The chat entry is read disabled; a network lobby has someone to talk to, so it takes text there.
    EnablePart(*this, kLobbyChatEntry, single ? 0 : 1);
    for (PlayerSlotWidget* slot : slots_) {
        if (slot != nullptr) {
            slot->Show(single ? 0 : 1);
        }
    }
    const bool chooses = single || mode == kLobbyModeHost;
    ShowPart(*this, kLobbyChoiceLabel, chooses ? 1 : 0);
    ShowPart(*this, kLobbyChooseLevel, chooses ? 1 : 0);
    // For a host the button starts hidden, and RefreshSlots shows it once enough players are
    // ready.
    ShowPart(*this, kLobbyStart, single ? 1 : 0);
    if (single) {
        // Restarts the slideshow at its first slide with no fade under way. cycles_ is not reset,
        // so the count of finished rounds carries on.
        slide_ = 0;
        slideTicks_ = 0;
        fadeStep_ = 0;
        SetPartPicture(FindWidget(kLobbyFrontPicture), kSlides[0].picture, 0);
    }
    return previous;
}

// Net mode 2 makes a client, single stays single, and any other value is taken as host. SetMode
// must run first because it sets localOnly_, which decides whether the session is unlocked and the
// player table may be shown.
void LobbyScreen::Opened() {
    const std::uint16_t netMode = NetGetMode();
    SetMode(netMode == kNetModeSingle ? kLobbyModeSingle : (netMode == 2 ? kLobbyModeClient : kLobbyModeHost));
    if (localOnly_ == 0) {
        gSession.lockSession(0);
        tableShown_ = 1;
    }
}

std::uint16_t LobbyScreen::Activate() {
    // Comes before the sends below: for a host it also fits the level set to the roster, and the
    // description sent next is built from that roster.
    RefreshLevelTexts();
    if (GetMode() == kLobbyModeHost) {
        RefreshSlots();
        SendLevelDescription();
        SendGameOptions();
    }
    // Each of these three setters ends in PlayerUpdate, so in a network game the host is told of
    // the player's settings every time the lobby is activated.
    SetOwnCharacter(PlayerSettingsGetCharacter());
    SetOwnName(PlayerSettingsGetName());
    SetOwnColour(PlayerSettingsGetColour());
    RefreshOptions();
    return UiScreen::Activate();
}

std::uint16_t LobbyScreen::Close() {
    SaveConfig();
    return UiScreen::Close();
}

// Single play has no network id to look up and uses slot 0. Callers pass the result through
// Slot(), which turns any number outside 0 to 7 into null.
int LobbyScreen::OwnSlot() const {
    return GetMode() == kLobbyModeSingle ? 0 : NetFindPlayerSlot(NetGetLocalId());
}

// Escape leaves the lobby even while the player is typing. The letter keys count only when neither
// text entry has the focus, otherwise a "g" in a name or a chat line would press the start button.
// They go through PressWidget, so that keys and clicks share one path.
std::uint16_t LobbyScreen::Char(const UiEvent& event) {
    const char c = static_cast<char>(event.wParam & 0xFF);
    if (c == 0x1B) {
        PressWidget(kLobbyBack);
        return 1;
    }
    if (typing_ != 0) {
        return UiScreen::Char(event);
    }
    const std::uint16_t mode = GetMode();
    const bool choosing = mode == kLobbyModeSingle || mode == kLobbyModeHost;
    if (c == 'g' && choosing) {
        PressWidget(kLobbyStart);
    } else if (c == 'j' && mode != kLobbyModeSingle) {
        PressWidget(kLobbyReady);
    } else if (c == 's' && choosing) {
        PressWidget(kLobbyChooseLevel);
    } else {
        return UiScreen::Char(event);
    }
    return 1;
}

std::uint16_t LobbyScreen::KeyDown(const UiEvent& event) {
    if (event.wParam == platform::VK_RETURN) {
        Widget* focus = GetFocus();
        if (focus != nullptr && focus->GetId() == kLobbyChatEntry) {
            auto* entry = dynamic_cast<TextEntry*>(focus);
            if (entry != nullptr) {
                // The colour goes out one higher than it is stored, so colour 3 is sent as 4. The
                // entry is emptied afterwards, ready for the next line.
                NetSendText(std::uint8_t(PlayerSettingsGetColour() + 1), entry->GetText());
                entry->SetText("");
            }
            return 1;
        }
        if (focus != nullptr && focus->GetId() == kLobbyName) {
            if (auto* entry = dynamic_cast<TextEntry*>(focus)) {
                // Enter takes the name without moving the focus here, so typing_ stays set and the
                // letter keys keep going to the entry.
                SetOwnName(entry->GetText());
            }
            return 1;
        }
    }
    return UiScreen::KeyDown(event);
}

// Stores the choice before anything else, because PlayerUpdate builds its record from the player
// settings and not from the argument. Character 1 gets picture 830, any other value 831.
void LobbyScreen::SetOwnCharacter(std::uint16_t character) {
    PlayerSettingsSetCharacter(std::uint8_t(character));
    if (Widget* holder = FindWidget(kLobbyCharacter)) {
        SetPartPicture(holder->GetChild(0), 0, character == 1 ? kCharacterPicture1 : kCharacterPicture2);
    }
    if (PlayerSlotWidget* own = Slot(OwnSlot())) {
        own->SetCharacter(character);
    }
    PlayerUpdate();
}

void LobbyScreen::SetOwnColour(std::uint16_t colour) {
    PlayerSettingsSetColour(std::uint8_t(colour));
    if (PlayerSlotWidget* own = Slot(OwnSlot())) {
        own->SetColour(colour);
    }
    if (Widget* holder = FindWidget(kLobbyCharacter)) {
        Widget* picture = holder->GetChild(0);
        // The frame in use is read and handed back, so a new colour changes only the pack and
        // keeps the character shown. Colour 3 gives pack 28003 and, below, chat font 764.
        if (auto* image =
                picture != nullptr ? dynamic_cast<ImageItem*>(picture->FindItemByKind(kUiKindImageItem)) : nullptr) {
            SetPartPicture(picture, kCharacterPackBase + colour, image->GetFrame());
        }
    }
    if (auto* entry = dynamic_cast<TextEntry*>(FindWidget(kLobbyChatEntry))) {
        entry->SetFontId(kChatEntryFontBase + colour);
    }
    PlayerUpdate();
}

void LobbyScreen::SetOwnName(const char* name) {
    PlayerSettingsSetName(name);
    if (auto* entry = dynamic_cast<TextEntry*>(FindWidget(kLobbyName))) {
        // Everything after the store uses the name as the settings return it, so the entry, the
        // slot and the message agree. The entry is rewritten only if its text differs.
        if (std::strcmp(entry->GetText(), PlayerSettingsGetName()) != 0) {
            entry->SetText(PlayerSettingsGetName());
        }
    }
    if (PlayerSlotWidget* own = Slot(OwnSlot())) {
        own->SetName(PlayerSettingsGetName());
    }
    PlayerUpdate();
}

// Tells the host about this player, and does nothing in single play. Name, character and colour
// come from the settings, but the ready flag comes from the player's own slot widget, so a caller
// must change the slot before calling this. Without a slot the player counts as not ready.
void LobbyScreen::PlayerUpdate() {
    if (GetMode() != kLobbyModeHost && GetMode() != kLobbyModeClient) {
        return;
    }
    PlayerRecord record;
    record.id = NetGetLocalId();
    PlayerRecordSetName(record, PlayerSettingsGetName());
    record.character = PlayerSettingsGetCharacter();
    record.colour = PlayerSettingsGetColour();
    const PlayerSlotWidget* own = Slot(OwnSlot());
    record.ready = own != nullptr ? own->Info().GetReady() : 0;
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgPlayerUpdate, NetGetLocalId(), NetGetHostId(), kPlayerMessageSize);
    NetMessage m = buffer.View();
    NetPutPlayerRecord(m, kNetHeaderSize, record);
    gSession.send(m, kNetGuaranteed);
}

// Redraws the slots from the player table. It does nothing before a network lobby has opened or
// after Start has cleared tableShown_. A closed slot is tested first and skips the record; an open
// slot without a record is reset. Only slots with a record add to the ready count.
void LobbyScreen::RefreshSlots() {
    if (tableShown_ == 0) {
        return;
    }
    int ready = 0;
    for (int i = 0; i < 8; ++i) {
        PlayerSlotWidget* slot = Slot(i);
        if (slot == nullptr) {
            continue;
        }
        if (NetIsSlotOpen(i) == 0) {
            slot->SetOpen(0);
            slot->SetName("CLOSED");
            continue;
        }
        const PlayerRecord* record = NetGetPlayerRecord(i);
        if (record == nullptr) {
            slot->Reset();
            continue;
        }
        slot->SetOpen(1);
        slot->SetName(record->name);
        slot->SetCharacter(record->character);
        slot->SetColour(record->colour);
        slot->SetReady(record->ready);
        ready += record->ready != 0 ? 1 : 0;
    }
    if (GetMode() == kLobbyModeHost) {
        // The ready count comes from the slots and the other number from the session, so a player
        // counted by the session but not yet ready keeps the button hidden.
        ShowPart(*this, kLobbyStart, LobbyStartShown(ready, gSession.countPlayers()) ? 1 : 0);
    }
}

void LobbyScreen::RefreshLevelTexts() {
    SessionRoster& roster = GetSessionRoster();
    // A client does not fit the set itself; it shows what the host's level description put into
    // the roster.
    if (GetMode() == kLobbyModeSingle || GetMode() == kLobbyModeHost) {
        SessionRosterFitLevelSet(roster);
    }
    const LevelSet* set = SessionRosterUsesLevelSet(roster) != 0 ? SessionRosterGetLevelSet(roster) : nullptr;
    SetPartText(*this, kLobbySetTitle, set != nullptr ? LevelSetGetTitle(*set) : "User Level");
    std::array<char, 32> name{};
    SessionRosterGetLevelName(roster, name.data(), name.size());
    SetPartText(*this, kLobbyLevelName, LobbyLevelText(name.data()).data());
}

// Starts from the default limits and replaces those for which a scroll bar exists.
// HandleNetMessage checks received options against the result, so a lobby lacking a bar still has
// a range for it.
OptionRanges LobbyScreen::Ranges() const {
    OptionRanges ranges = DefaultOptionRanges();
    for (int i = 0; i < kGameOptionCount; ++i) {
        if (auto* bar = dynamic_cast<ScrollBar*>(options_[std::size_t(i)])) {
            bar->GetRange(ranges[std::size_t(i)].minimum, ranges[std::size_t(i)].maximum);
        }
    }
    return ranges;
}

// Option 0 chooses between co-operative and versus play: it shows in a network game and only the
// host can move it. The other options show only in versus, where clients see the values but cannot
// change them.
void LobbyScreen::RefreshOptions() {
    const SessionRoster& roster = GetSessionRoster();
    const bool network = NetworkGame();
    const bool host = network && NetIsHost();
    const bool versus = roster.options[0] == 1;
    for (int i = 0; i < kGameOptionCount; ++i) {
        Widget* w = options_[std::size_t(i)];
        if (w == nullptr) {
            continue;
        }
        if (auto* bar = dynamic_cast<ScrollBar*>(w)) {
            bar->SetPos(std::int16_t(roster.options[std::size_t(i)]));
        }
        w->SetEnabled(i == 0 ? (host ? 1 : 0) : (host && versus ? 1 : 0));
        w->Show(i == 0 ? (network ? 1 : 0) : (versus ? 1 : 0));
    }
}

// Copies the bars into the roster and sends all options, whichever bar moved. The old option 0 is
// kept to notice a change of play: then other options appear or vanish, and the level set may need
// refitting, in which case the new level is sent before the options.
void LobbyScreen::TakeOptions() {
    if (!NetworkGame()) {
        return;
    }
    SessionRoster& roster = GetSessionRoster();
    const std::uint16_t before = roster.options[0];
    for (int i = 0; i < kGameOptionCount; ++i) {
        if (auto* bar = dynamic_cast<ScrollBar*>(options_[std::size_t(i)])) {
            roster.options[std::size_t(i)] = std::uint16_t(bar->GetPos());
        }
    }
    if (roster.options[0] != before) {
        RefreshOptions();
        if (SessionRosterUsesLevelSet(roster) != 0 && SessionRosterFitLevelSet(roster) != 0) {
            RefreshLevelTexts();
            SendLevelDescription();
        }
    }
    SendGameOptions();
}

void LobbyScreen::SendLevelDescription() {
    NetMessageBuffer buffer = EncodeLevelDescription(NetGetHostId(), DescribeRosterLevel(GetSessionRoster()));
    NetMessage m = buffer.View();
    gSession.send(m, kNetGuaranteed);
}

void LobbyScreen::SendGameOptions() {
    NetMessageBuffer buffer = EncodeGameOptions(NetGetHostId(), GetSessionRoster().options);
    NetMessage m = buffer.View();
    gSession.send(m, kNetGuaranteed);
}

// Runs on the start button and, for clients, on the host's start message. A refused start returns
// before anything is changed, so the lobby simply goes on.
void LobbyScreen::Start() {
    SessionRoster& roster = GetSessionRoster();
    const std::uint16_t mode = GetMode();
    const bool network = mode != kLobbyModeSingle;
    if (!LobbyStartAllowed(network, roster.options[0], network ? gSession.countPlayers() : 1)) {
        OpenNoticeDialog("Cooperative Play Requires", "2 Players Only!", PopDialog);
        return;
    }
    // From here on RefreshSlots returns at once, so a player table arriving now leaves the slots
    // alone while they are copied into the roster.
    tableShown_ = 0;
    int count = 1;
    if (network) {
        gSession.lockSession(1);
        // Counted again after the lock instead of reusing the number from the check above.
        count = gSession.countPlayers();
        if (mode == kLobbyModeHost) {
            for (int i = 0; i < 8; ++i) {
                if (const PlayerRecord* record = NetGetPlayerRecord(i)) {
                    // The record is read-only here, so a copy is changed and put back. This must
                    // precede sendPlayerTable, so that the table sent to the others already has
                    // the ready flags cleared.
                    PlayerRecord cleared = *record;
                    cleared.ready = 0;
                    PlayerTableUpdate(cleared);
                }
            }
            gSession.sendPlayerTable();
            gSession.sendStartGame();
        }
    }
    SessionRosterSetPlayerCount(roster, std::uint16_t(count));
    for (int i = 0; i < 8; ++i) {
        if (const PlayerSlotWidget* slot = Slot(i)) {
            PlayerInfo info = slot->Info();
            SessionRosterSetPlayerInfo(roster, i, info);
        }
    }
    // Posted last, when the roster already holds the player count and the slot information.
    PostGameEvent(kGameEventStartGame);
}

// What a click does depends on the slot. The host's own slot is refused, a closed slot opens, an
// empty open slot closes, and an occupied one raises a question. Clicking an empty slot twice
// therefore brings it back to where it was.
void LobbyScreen::Eject(int slot) {
    PlayerSlotWidget* widget = Slot(slot);
    if (widget == nullptr) {
        return;
    }
    if (slot == OwnSlot()) {
        OpenNoticeDialog("You cannot eject", "yourself from the game!", PopDialog);
        return;
    }
    if (NetIsSlotOpen(slot) == 0) {
        NetSetSlotOpen(slot, 1);
    } else if (const PlayerRecord* record = NetGetPlayerRecord(slot)) {
        std::array<char, kPlayerNameSize + 24> line{};
        std::snprintf(line.data(), line.size(), "%s from the game?", record->name);
        gEjectSlot = slot;
        gEjectLobby = this;
        OpenYesNoDialog("Do you wish to eject", line.data(), EjectAnswered);
        // Nothing has changed yet, so there is no table to send; EjectAnswered does the rest.
        return;
    } else {
        NetSetSlotOpen(slot, 0);
    }
    NetHostSendPlayerTable();
    RefreshSlots();
}

void LobbyScreen::ShowChat() {
    for (int i = 0; i < kChatLines; ++i) {
        if (TextItem* item = chatItems_[std::size_t(i)]) {
            const ChatLine& line = chat_.lines[std::size_t(i)];
            item->SetFontId(line.font);
            // Items past the used lines are blanked, so a short log leaves no old text on the
            // screen.
            item->SetText(i < chat_.used ? line.text.data() : "");
        }
    }
    Invalidate();
}

void LobbyScreen::HandleNetMessage(NetMessage& message) {
    const NetHeader header = NetGetHeader(message);
    const std::uint16_t mode = GetMode();
    // Level and option messages are taken only by a client whose lobby is on display. A host
    // ignores them, since its own roster is what it sends out.
    const bool displayingClient = mode == kLobbyModeClient && DisplayFlag() != 0;
    switch (header.type) {
    case kNetMsgPlayerJoined:
        if (mode == kLobbyModeHost) {
            // Level and options are otherwise sent only on activation or change, so the host
            // repeats both for the newcomer.
            SendLevelDescription();
            SendGameOptions();
        }
        break;
    case kNetMsgRefused:
        OpenNoticeDialog("The host has ejected", "you from the game!", PopDialogToMainMenu);
        break;
    case kNetMsgPlayerTable:
        RefreshSlots();
        break;
    case kNetMsgHostGone:
        if (mode == kLobbyModeHost) {
            BackToMainMenu();
        } else {
            OpenNoticeDialog("Host has cancelled", "the game.", PopDialogToMainMenu);
        }
        break;
    case kNetMsgLevelInfo:
        if (displayingClient) {
            ApplyLevelDescription(message, GetSessionRoster());
            RefreshLevelTexts();
        }
        break;
    case kNetMsgStartGame:
        Start();
        break;
    case kNetMsgText: {
        ChatText text;
        if (DecodeChatText(message, text) != 0) {
            const int slot = NetFindPlayerSlot(text.firstSender);
            const PlayerSlotWidget* widget = Slot(slot);
            const PlayerRecord* record = NetGetPlayerRecord(slot);
            // The slot widget's name is preferred and the table record serves when there is no
            // widget. A sender without a slot is passed on with a null name.
            const char* name = widget != nullptr ? widget->Info().GetName() : (record ? record->name : nullptr);
            if (ChatLogAddText(chat_, slot >= 0 ? name : nullptr, text) != 0) {
                ShowChat();
            }
        }
        break;
    }
    case kNetMsgGameOptions:
        if (displayingClient) {
            std::array<std::uint16_t, kGameOptionCount> options{};
            // Decoded into a local array first, so refused options leave the roster untouched and
            // accepted ones replace the whole set.
            if (DecodeGameOptions(message, Ranges(), options) == LobbyRefusal::kNone) {
                GetSessionRoster().options = options;
                RefreshOptions();
            }
        }
        break;
    default:
        break;
    }
}

std::uint16_t LobbyScreen::HandleEvent(const UiEvent& event) {
    // Network messages come as broadcasts with the message pointer in lParam. They are handled
    // before the widget test below, which would otherwise pass those without a widget to the base
    // class.
    if (event.code == kUiBroadcastMessage) {
        if (auto* message = reinterpret_cast<NetMessage*>(event.lParam)) {
            HandleNetMessage(*message);
        }
        return 1;
    }
    if (event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    const std::uint16_t id = event.widget->GetId();
    if (event.code == kUiFocusGained && (id == kLobbyName || id == kLobbyChatEntry)) {
        typing_ = 1;
        return 1;
    }
    if (event.code == kUiFocusLost && id == kLobbyName) {
        if (auto* entry = dynamic_cast<TextEntry*>(event.widget)) {
            // Leaving the entry takes the name just as Enter does, so a name typed and then
            // clicked away from is not lost.
            SetOwnName(entry->GetText());
        }
        typing_ = 0;
        return 1;
    }
    if (event.code == kUiFocusLost && id == kLobbyChatEntry) {
        typing_ = 0;
        return 1;
    }
    if (event.code == kUiScrolled && id >= kLobbyFirstOption && id < kLobbyFirstOption + kGameOptionCount) {
        TakeOptions();
        return 1;
    }
    if (event.code == kUiSelected && id >= kLobbyFirstColour && id < kLobbyFirstColour + 8) {
        // The eight colour buttons have consecutive ids, so 1344 - 1341 gives colour 3.
        SetOwnColour(std::uint16_t(id - kLobbyFirstColour));
        return 1;
    }
    if (event.code != kUiClicked) {
        return UiScreen::HandleEvent(event);
    }
    switch (id) {
    case kLobbyReady:
        // The slot is marked before PlayerUpdate, which reads the flag from it. A second click
        // leaves it at 1.
        if (PlayerSlotWidget* own = Slot(OwnSlot())) {
            own->SetReady(1);
        }
        PlayerUpdate();
        return 1;
    case kLobbyChooseLevel:
        if (UiManager* manager = GetUiManager()) {
            if (UiScreen* choice = manager->ReplaceScreen(kScreenLevelChoice)) {
                choice->SetMode(kLevelChoiceChoosing);
            }
        }
        return 1;
    case kLobbyStart:
        Start();
        return 1;
    case kLobbyBack:
        BackToMainMenu();
        return 1;
    case kLobbyCharacter1:
    case kLobbyCharacter2:
        SetOwnCharacter(id == kLobbyCharacter1 ? 1 : 2);
        return 1;
    case kSlotPictureButton:
        if (GetMode() == kLobbyModeHost) {
            // The slots' buttons share one id, so the clicked slot is found by comparing the
            // button's parent, or the button itself, with each slot.
            for (int i = 0; i < 8; ++i) {
                const PlayerSlotWidget* slot = Slot(i);
                if (slot != nullptr &&
                    (slot == event.widget->GetParent() || slot->FindWidget(kSlotPictureButton) == event.widget)) {
                    Eject(i);
                    break;
                }
            }
        }
        return 1;
    default:
        return UiScreen::HandleEvent(event);
    }
}

std::uint16_t LobbyScreen::Timer(const UiEvent& event) {
    const std::uint16_t answer = UiScreen::Timer(event);
    if (event.wParam == kUiTickTimer && localOnly_ != 0) {
        SlideshowTick();
    }
    return answer;
}

// Advances the slideshow by one tick, either fading or waiting. While a fade runs slideTicks_
// stands still, so the ten fade ticks come on top of a slide's own time.
void LobbyScreen::SlideshowTick() {
    Widget* front = FindWidget(kLobbyFrontPicture);
    Widget* back = FindWidget(kLobbyBackPicture);
    if (fadeStep_ > 0) {
        auto* image = front != nullptr ? dynamic_cast<ImageItem*>(front->FindItemByKind(kUiKindImageItem)) : nullptr;
        if (image != nullptr) {
            // Steps 1 to 10 give 10, 20 and so on up to 100, uncovering the back picture. After
            // the last step the front takes over the new slide at translucency 0 and the back is
            // hidden, ready for the next change.
            image->SetTranslucency(std::uint8_t(10 * fadeStep_));
            front->Invalidate();
        }
        if (++fadeStep_ > kSlideFadeSteps) {
            fadeStep_ = 0;
            if (image != nullptr) {
                image->SetTranslucency(0);
            }
            SetPartPicture(front, kSlides[slide_].picture, 0);
            if (back != nullptr) {
                back->Show(0);
            }
        }
        return;
    }
    if (++slideTicks_ < kSlides[slide_].seconds * kTicksPerSecond) {
        return;
    }
    slideTicks_ = 0;
    int next = slide_ + 1;
    if (slide_ == kLastRegularSlide) {
        // Rounds 1 to 9 go back to slide 0 and the tenth goes to slide 6, which then leads back to
        // 0.
        next = (++cycles_ % 10 == 0) ? kRareSlide : 0;
    } else if (slide_ == kRareSlide) {
        next = 0;
    }
    if (GetLobbyPictureFlag() != 0) {
        // With the flag set every change leads to slide 6, overriding the choice made above.
        next = kRareSlide;
    }
    slide_ = next;
    // The new slide goes on the back picture while the front still shows the old one; the fade
    // starts on the next tick.
    SetPartPicture(back, kSlides[slide_].picture, 0);
    if (back != nullptr) {
        back->Show(1);
    }
    fadeStep_ = 1;
}
