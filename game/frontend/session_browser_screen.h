#pragma once

// Hosting a session or joining one of those found: the session's name, the list of sessions refreshed while
// joining, and the way on to the lobby once this side has a slot in the session's table.
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/session/session_name.h"
#include "platform/net.h"

inline constexpr std::uint16_t kBrowserModeHost = 5;
inline constexpr std::uint16_t kBrowserModeJoin = 6;
inline constexpr std::uint16_t kBrowserHostPanel = 1140;
inline constexpr std::uint16_t kBrowserJoin = 1141;
inline constexpr std::uint16_t kBrowserJoinBack = 1142;
inline constexpr std::uint16_t kBrowserSessionName = 1143;
inline constexpr std::uint16_t kBrowserHost = 1144;
inline constexpr std::uint16_t kBrowserHostBack = 1145;
inline constexpr std::uint16_t kBrowserJoinPanel = 1150;
inline constexpr std::uint16_t kBrowserList = 1151;
inline constexpr std::uint16_t kBrowserRefresh = 1152;
inline constexpr int kBrowserRefreshTicks = 10;
inline constexpr const char* kDefaultSessionName = "Glimmerpit 2";

// One session of the list: a copy of its description shown by name.
class SessionListItem : public Widget {
public:
    explicit SessionListItem(const SessionName& session);
    // The frame child shows while the item is selected.
    void SetSelected(std::uint16_t state) override;
    const SessionName& GetSessionName() const { return session_; }
    platform::Guid Guid() const;

private:
    SessionName session_;
};

// What the browser asks of the session layer; tests put their own in.
struct BrowserSession {
    // 0 when no search could start.
    int (*beginSearch)();
    void (*endSearch)();
    int (*sessionCount)();
    // Null past the end.
    const SessionName* (*session)(int index);
    int (*host)(const char* name);
    // 1 when the session is still known and was joined.
    int (*join)(const platform::Guid& guid);
    // 1 when the local player was made; the server flag for the host.
    int (*createPlayer)(bool server);
};
BrowserSession& GetBrowserSession();
void BrowserSessionReset();

class SessionBrowserScreen : public UiScreen {
public:
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override;
    std::uint16_t Close() override;

    void FindParts();
    void Refresh();
    void Host();
    void Join();
    std::uint16_t Leaving() const { return leave_; }
    std::uint16_t Joined() const { return joined_; }
    // The selected session, null when none.
    const SessionListItem* Selected() const;

private:
    Widget* list_ = nullptr;
    std::uint16_t ticks_ = 0;
    std::uint16_t leave_ = 0;
    std::uint16_t joined_ = 0;
};
