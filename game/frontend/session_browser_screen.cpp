/*
 * Drives the step between choosing network play and entering the lobby. Everything it asks of the
 * session layer goes through the function table gSession, whose default entries call the network
 * code. Refresh copies the found sessions into list items, and Host or Join then opens one and
 * creates the local player. Success sets joined_, which stops the list refresh and lets
 * HandleEvent act on network messages until a player table with this player in it brings up the
 * lobby. Failures that end the visit and the back buttons set leave_, which Timer carries out.
 */
#include "game/frontend/session_browser_screen.h"

#include <cstring>
#include <vector>

#include "engine/ui/main_window.h"
#include "engine/ui/ui_buttons.h"
#include "engine/ui/ui_items.h"
#include "engine/ui/ui_labels.h"
#include "engine/ui/ui_manager.h"
#include "engine/ui/ui_scrolling.h"
#include "game/session/game_events.h"
#include "game/session/net_directplay.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/player_settings.h"
#include "game/session/player_table.h"

namespace {

constexpr std::uint32_t kSessionFont = 750;
constexpr Point16 kItemSize{252, 43};
constexpr std::uint16_t kFrameChild = 2;

// The 16 instance bytes are packed into four words, lowest byte first: bytes 11 22 33 44 (hex)
// become the word 44332211.
SessionName FromInfo(const SessionInfo& info) {
    SessionName s;
    std::uint32_t words[4] = {};
    for (int i = 0; i < 16; ++i) {
        words[i / 4] |= std::uint32_t(info.instance.bytes[std::size_t(i)]) << (8 * (i % 4));
    }
    s.SetGuid(words[0], words[1], words[2], words[3]);
    // The buffer is zeroed and one byte longer than the longest name, so a name that fills all
    // kNameSize bytes still ends in a null.
    char name[SessionName::kNameSize + 1] = {};
    std::memcpy(name, info.name, strnlen(info.name, SessionName::kNameSize));
    s.SetName(name);
    s.SetMaxPlayers(info.maxPlayers);
    s.SetPlayerCount(info.currentPlayers);
    return s;
}

// The player's name, character and colour come from the saved settings. Host and Join treat a
// result of 0 as failure.
int CreateLocalPlayer(bool server) {
    PlayerRecord record;
    PlayerRecordSetName(record, PlayerSettingsGetName());
    record.character = PlayerSettingsGetCharacter();
    record.colour = PlayerSettingsGetColour();
    return NetCreatePlayer(record, server ? 1 : 0);
}

BrowserSession DefaultSession() {
    BrowserSession s;
    s.beginSearch = [] {
        if (!NetDirectPlayOpen()) {
            return 0;
        }
        NetBeginSessionSearch();
        return 1;
    };
    s.endSearch = NetEndSessionSearch;
    s.sessionCount = [] { return int(NetGetSessionCount()); };
    s.session = [](int index) -> const SessionName* {
        // One static copy serves all calls, so the returned pointer shows another session after
        // the next call. SessionListItem therefore takes its own copy before Refresh asks for the
        // next index.
        static SessionName copy;
        const SessionInfo* info = NetGetSessionInfo(index);
        if (info == nullptr) {
            return nullptr;
        }
        copy = FromInfo(*info);
        return &copy;
    };
    s.host = [](const char* name) { return NetHostSession(name, kDefaultMaxPlayers); };
    // A session gone since the list was made is not joined.
    s.join = [](const platform::Guid& guid) {
        return NetFindSessionInfo(guid) != nullptr && NetJoinByGuid(guid) != 0 ? 1 : 0;
    };
    s.createPlayer = CreateLocalPlayer;
    return s;
}

BrowserSession gSession = DefaultSession();

} // namespace

BrowserSession& GetBrowserSession() {
    return gSession;
}

void BrowserSessionReset() {
    gSession = DefaultSession();
}

SessionListItem::SessionListItem(const SessionName& session) : Widget(0), session_(session) {
    SetSizeMode(kUiSizeOwn);
    SetSize(kItemSize);
    auto* text = new TextLabel(1);
    text->SetSizeMode(kUiSizeOwn);
    text->SetOrigin(Point16{20, 12});
    text->SetSize(Point16{200, 24});
    auto* item = new TextItem(0, kSessionFont, session_.Name());
    text->AddItem(item, kUiMaskAlways);
    text->Text().Hold(item);
    AddChild(text);
    // An outline, so the name inside stays readable; it follows the item's selection (SetSelected).
    auto* frame = new Widget(kFrameChild);
    frame->AddItem(new FrameItem(0, Point16{0, 0}, kItemSize, kUiDefaultDrawOrder, 255, 255, 255), kUiMaskSelected);
    AddChild(frame);
}

void SessionListItem::SetSelected(std::uint16_t state) {
    Widget::SetSelected(state);
    // The outline is an item of the child widget and is drawn by the child's selection state, so
    // the state must be passed on; setting it on the row alone would not bring the outline up.
    if (Widget* frame = FindWidget(kFrameChild)) {
        frame->SetSelected(state);
    }
}

platform::Guid SessionListItem::Guid() const {
    platform::Guid guid;
    session_.GetGuid(guid.bytes.data());
    return guid;
}

std::uint16_t SessionBrowserScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    // The base class reads the layout first, because FindParts looks up the widgets that come from
    // it.
    const std::uint16_t answer = UiScreen::Read(stream, swap, top);
    FindParts();
    return answer;
}

void SessionBrowserScreen::FindParts() {
    list_ = FindWidget(kBrowserList);
    if (auto* name = dynamic_cast<TextEntry*>(FindWidget(kBrowserSessionName))) {
        name->SetText(kDefaultSessionName);
    }
    // The simulating flag decides which side this is: nonzero opens the host panel, zero the list
    // of sessions.
    SetMode(SimulatingFlag() != 0 ? kBrowserModeHost : kBrowserModeJoin);
}

// Exactly one panel shows for each of the two modes; any other mode hides both.
std::uint16_t SessionBrowserScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t previous = UiScreen::SetMode(mode);
    if (Widget* host = FindWidget(kBrowserHostPanel)) {
        host->Show(mode == kBrowserModeHost ? 1 : 0);
    }
    if (Widget* join = FindWidget(kBrowserJoinPanel)) {
        join->Show(mode == kBrowserModeJoin ? 1 : 0);
    }
    return previous;
}

std::uint16_t SessionBrowserScreen::Char(const UiEvent& event) {
    const char c = static_cast<char>(event.wParam & 0xFF);
    const bool host = GetMode() == kBrowserModeHost;
    if (c == '\r') {
        // Enter and Escape press the button of the panel in use, so a key takes the same way as a
        // click on that button.
        PressWidget(host ? kBrowserHost : kBrowserJoin);
        return 1;
    }
    if (c == 0x1B) {
        PressWidget(host ? kBrowserHostBack : kBrowserJoinBack);
        return 1;
    }
    return UiScreen::Char(event);
}

std::uint16_t SessionBrowserScreen::Timer(const UiEvent& event) {
    const std::uint16_t answer = UiScreen::Timer(event);
    if (event.wParam != kUiTickTimer) {
        return answer;
    }
    // The count only runs in join mode and before joining, as the earlier conditions cut it off.
    // With 10 refresh ticks the list is rebuilt on the 10th, 20th and 30th tick.
    if (GetMode() == kBrowserModeJoin && joined_ == 0 && ++ticks_ % kBrowserRefreshTicks == 0) {
        Refresh();
    }
    // Setting leave_ closes nothing at once: the main menu comes up here, on the next tick.
    // Without a manager the flag stays set and is tried again on a later tick.
    if (leave_ != 0) {
        if (UiManager* manager = GetUiManager()) {
            manager->ReplaceScreen(kScreenMainMenu);
        }
    }
    return answer;
}

// Null when the list widget is absent or of another class, when it has no pane, or when nothing is
// selected.
const SessionListItem* SessionBrowserScreen::Selected() const {
    auto* list = dynamic_cast<ScrollList*>(list_);
    ButtonGroup* pane = list != nullptr ? list->GetListPane() : nullptr;
    return pane != nullptr ? dynamic_cast<const SessionListItem*>(pane->GetSelected(0)) : nullptr;
}

void SessionBrowserScreen::Refresh() {
    auto* list = dynamic_cast<ScrollList*>(list_);
    if (list == nullptr) {
        return;
    }
    const SessionListItem* selected = Selected();
    const bool hadSelection = selected != nullptr;
    // The selection is remembered by guid, copied before the entries are removed, because neither
    // the old item nor its position can be relied on after the rebuild.
    const platform::Guid remembered = hadSelection ? selected->Guid() : platform::Guid{};
    list->RemoveAllEntries();
    // When no search can start, the list stays empty and the back button is pressed, which leads
    // out of the screen.
    if (gSession.beginSearch() == 0) {
        ticks_ = 0;
        PressWidget(kBrowserJoinBack);
        return;
    }
    // Falls back to the first entry when the remembered session is gone. If it was third and is
    // now found at index 1, keep becomes 1 and the selection follows it.
    int keep = 0;
    for (int i = 0; i < gSession.sessionCount(); ++i) {
        const SessionName* s = gSession.session(i);
        // The count is asked again on each pass, and a null session ends the list early, so a
        // session lost meanwhile adds no empty row.
        if (s == nullptr) {
            break;
        }
        auto* item = new SessionListItem(*s);
        if (hadSelection && item->Guid() == remembered) {
            keep = i;
        }
        list->AddEntry(item, 0);
    }
    list->Relayout();
    if (list->EntryCount() > 0) {
        list->SelectEntry(keep, 0, 0);
    }
}

// Creates the session first and its host player second. If either step fails, a message is shown
// and the screen is left on the next tick.
void SessionBrowserScreen::Host() {
    const auto* name = dynamic_cast<TextEntry*>(FindWidget(kBrowserSessionName));
    if (gSession.host(name != nullptr ? name->GetText() : kDefaultSessionName) == 0) {
        ShowMessage("Failed Creating Session");
        leave_ = 1;
        return;
    }
    if (gSession.createPlayer(true) == 0) {
        ShowMessage("Failed Creating Host Player");
        leave_ = 1;
        return;
    }
    // Set before the handler is installed, since HandleEvent drops network messages while joined_
    // is 0.
    joined_ = 1;
    NetInstallGameHandler();
}

void SessionBrowserScreen::Join() {
    const SessionListItem* selected = Selected();
    if (selected == nullptr) {
        return;
    }
    // A failed join leaves leave_ alone, so the player stays on the list and can pick another
    // session.
    if (gSession.join(selected->Guid()) == 0) {
        ShowMessage("Failed Joining Session.");
        return;
    }
    if (gSession.createPlayer(false) == 0) {
        ShowMessage("Failed Creating Client Player");
        return;
    }
    joined_ = 1;
    NetInstallGameHandler();
}

std::uint16_t SessionBrowserScreen::HandleEvent(const UiEvent& event) {
    if (event.code == kUiBroadcastMessage) {
        const auto* message = reinterpret_cast<const NetMessage*>(event.lParam);
        // Messages that arrive before this side has joined are swallowed here, so a stray table
        // cannot open the lobby.
        if (message == nullptr || joined_ == 0) {
            return 1;
        }
        const std::uint32_t type = NetGetU32(*message, kNetTypeOffset);
        if (type == kNetMsgRefused) {
            // A table alone is not enough: the local id must have a slot in it (0 or higher).
            // Until then the screen waits for a later table.
            ShowMessage("No more players allowed in this game!");
            leave_ = 1;
        } else if (type == kNetMsgPlayerTable && NetFindPlayerSlot(NetGetLocalId()) >= 0) {
            if (UiManager* manager = GetUiManager()) {
                manager->ReplaceScreen(kScreenNetworkMenu);
            }
        }
        return 1;
    }
    if (event.code != kUiClicked || event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    switch (event.widget->GetId()) {
    case kBrowserHost:
        Host();
        return 1;
    case kBrowserJoin:
        Join();
        return 1;
    case kBrowserHostBack:
    case kBrowserJoinBack:
        leave_ = 1;
        return 1;
    case kBrowserRefresh:
        Refresh();
        return 1;
    default:
        return UiScreen::HandleEvent(event);
    }
}

std::uint16_t SessionBrowserScreen::Close() {
    // The search is ended on each close, also when Refresh never ran.
    gSession.endSearch();
    return UiScreen::Close();
}
