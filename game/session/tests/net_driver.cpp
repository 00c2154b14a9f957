// One side of a real session on this machine, for the multi-process tests. Every run is bounded.
//   net_driver host <stop-file>      hosts "Room", reports joins, leaves, texts and controls; on seeing
//                                    three players greets them; writes a summary once the file exists
//   net_driver client <name>         finds the session, joins, sends a text (plain) and a level-loaded
//                                    (guaranteed), reports what the host sends, ends on message 60
//   net_driver hostile <seconds>     joins, then sends malformed and forbidden messages for that long,
//                                    some in floods of a hundred at once
//   net_driver flood <seconds>       joins, then sends plain texts as fast as the wire takes them (a test
//                                    kills it part-way)
//   net_driver nonet                 what a machine without a network makes of every entry
// Lines on stdout, flushed at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory_handles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/net_session.h"
#include "game/session/player_table.h"
#include "platform/net.h"
#include "platform/system.h"

namespace {

bool gHostGone = false;
bool gStarted = false;
int gTexts = 0;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Handler(NetMessage* m) {
    NetHeader h = NetGetHeader(*m);
    NetDispatchLobby(m);
    switch (h.type) {
    case kNetMsgPlayerJoined:
        Say("joined " + std::to_string(NetGetU32(*m, kNetHeaderSize)));
        break;
    case kNetMsgPlayerLeft:
        Say("left " + std::to_string(NetGetU32(*m, kNetHeaderSize)));
        break;
    case kNetMsgPlayerTable:
        Say("table " + std::to_string(NetCountPlayers()));
        break;
    case kNetMsgHostGone:
        gHostGone = true;
        Say("hostgone");
        break;
    case kNetMsgText:
        ++gTexts;
        Say("text " + std::to_string(h.from) + " " + reinterpret_cast<const char*>(m->bytes + kTextOffset));
        break;
    case kNetMsgLevelLoaded:
        Say("loaded " + std::to_string(h.from));
        // The answer tells a sender that everything it sent before has been taken.
        if (NetIsHost()) {
            NetSendTextTo(NetGetHostId(), h.from, NetGetHostId(), 0, "taken");
        }
        break;
    case kNetMsgStartGame:
        gStarted = true;
        Say("start");
        break;
    default:
        Say("message " + std::to_string(h.type));
        break;
    }
}

// Pumps until done answers true or the time runs out.
template <class Done> bool PumpUntil(std::uint32_t ms, Done done) {
    std::uint32_t start = platform::TimeMs();
    while (!done()) {
        NetPump();
        if (platform::TimeMs() - start >= ms) {
            return done();
        }
        usleep(5000);
    }
    return true;
}

bool Open() {
    if (NetStart() != 0 || NetSelectProvider(kProviderTcpIp) == 0) {
        Say("no transport");
        return false;
    }
    NetSetMode(2);
    return true;
}

bool Join(const char* name) {
    NetBeginSessionSearch();
    if (!PumpUntil(5000, [] { return NetGetSessionCount() > 0; })) {
        Say("no session");
        return false;
    }
    NetEndSessionSearch();
    Say(std::string("found ") + NetGetSessionInfo(0)->name);
    if (NetJoinByGuid(NetGetSessionInfo(0)->instance) == 0) {
        Say("join failed");
        return false;
    }
    PlayerRecord me;
    PlayerRecordSetName(me, name);
    me.character = 2;
    if (NetCreatePlayer(me, 0) == 0) {
        Say("player refused");
        return false;
    }
    Say("id " + std::to_string(me.id));
    return true;
}

int Host(const char* stopFile) {
    if (!Open() || NetHostSession("Room", 8) == 0) {
        Say("cannot host");
        return 1;
    }
    PlayerRecord own;
    PlayerRecordSetName(own, "Host");
    own.character = 1;
    if (NetCreatePlayer(own, 1) == 0) {
        return 1;
    }
    Say("hosting");
    bool greeted = false;
    std::uint32_t start = platform::TimeMs();
    while (access(stopFile, F_OK) != 0 && platform::TimeMs() - start < 60000) {
        NetPump();
        if (!greeted && NetCountPlayers() == 4 && gTexts == 3) {
            greeted = true;
            NetSendTextTo(NetGetHostId(), kNetToOthers, NetGetHostId(), 0, "welcome");
            NetSendStartGame();
            Say("greeted");
        }
        usleep(5000);
    }
    std::string names;
    for (int slot = 0; slot < 8; ++slot) {
        if (const PlayerRecord* r = NetGetPlayerRecord(slot)) {
            names += std::string(" ") + r->name;
        }
    }
    Say("summary drops " + std::to_string(NetDroppedMessages()) + " refused " + std::to_string(NetIsRefused()) +
        " active " + std::to_string(NetIsActive()) + " players" + names);
    NetStop();
    return 0;
}

int Client(const char* name) {
    if (!Open() || !Join(name)) {
        return 1;
    }
    if (!PumpUntil(5000, [] { return NetFindPlayerSlot(NetGetLocalId()) >= 0; })) {
        Say("not in the table");
        return 1;
    }
    NetSendText(3, (std::string("hello from ") + name).c_str());
    NetSendLevelLoaded();
    Say("ready");
    // Until the host goes; bounded so a lost host never leaves a process behind.
    PumpUntil(30000, [] { return gHostGone; });
    NetStop();
    return gHostGone ? 0 : 1;
}

std::vector<std::uint8_t> Message(std::uint32_t type, std::uint32_t from, std::uint32_t to, std::uint32_t size,
                                  std::uint32_t sequence = 9) {
    NetMessageBuffer b = NetMakeMessage(type, from, to, size);
    NetMessage m = b.View();
    NetPutU32(m, kNetSequenceOffset, sequence);
    return b.bytes;
}

// Takes what the host sends; true when a text came.
bool Drain(platform::DirectPlay& play) {
    bool text = false;
    std::vector<std::uint8_t> buffer(platform::kNetMaxMessage);
    platform::DPID from = 0;
    platform::DPID to = 0;
    std::uint32_t size = std::uint32_t(buffer.size());
    while (play.Receive(from, to, 0, buffer.data(), size) == platform::DP_OK) {
        text = text || (from != 0 && size >= kNetHeaderSize && buffer[0] == std::uint8_t(kNetMsgText) &&
                        buffer[1] == std::uint8_t(kNetMsgText >> 8));
        size = std::uint32_t(buffer.size());
    }
    return text;
}

// Joins the first session found through the raw interface, as a peer that need not play by the rules;
// answers the player id, 0 when it could not join.
platform::DPID JoinRaw(platform::DirectPlay& play, const char* name) {
    std::vector<std::uint8_t> connection;
    play.EnumConnections(platform::DPCONNECTION_DIRECTPLAY,
                         [&](const platform::Guid& g, const std::vector<std::uint8_t>& data) {
                             if (g == platform::ProviderTcpIp()) {
                                 connection = data;
                             }
                             return true;
                         });
    if (play.InitializeConnection(connection) != platform::DP_OK) {
        return 0;
    }
    platform::SessionDesc query;
    query.application = NetApplicationGuid();
    platform::Guid instance;
    bool found = false;
    play.EnumSessions(
        query, 3000,
        [&](const platform::SessionDesc* d, std::uint32_t) {
            if (d != nullptr) {
                instance = d->instance;
                found = true;
            }
            return !found;
        },
        platform::DPENUMSESSIONS_AVAILABLE);
    platform::SessionDesc join;
    join.instance = instance;
    join.application = query.application;
    platform::DPID me = 0;
    if (!found || play.Open(join, platform::DPOPEN_JOIN) != platform::DP_OK ||
        play.CreatePlayer(me, name, 0) != platform::DP_OK) {
        return 0;
    }
    return me;
}

int Hostile(int seconds) {
    auto play = platform::CreateDirectPlay();
    const platform::DPID me = play != nullptr ? JoinRaw(*play, "Mallory") : 0;
    if (me == 0) {
        Say("hostile could not join");
        return 1;
    }
    Say("hostile " + std::to_string(me));
    const std::uint32_t host = platform::DPID_SERVERPLAYER;
    std::vector<std::vector<std::uint8_t>> kinds;
    kinds.push_back(std::vector<std::uint8_t>(11, 0x36));             // truncated
    kinds.push_back(Message(kNetMsgText, me, host, 4000));            // oversized
    kinds.push_back(Message(kNetMsgLevelLoaded, me, host, 21));       // size field past the bytes
    kinds.push_back(Message(kNetMsgLevelLoaded, me + 1, host, 20));   // forged sender
    kinds.push_back(Message(31337, me, host, 20));                    // unknown type
    kinds.push_back(Message(kNetMsgRefused, me, host, 20));           // host only
    kinds.push_back(Message(kNetMsgStartGame, me, kNetToOthers, 20)); // host only
    kinds.push_back(Message(kNetMsgPlayerTable, me, 0, 54));          // host only
    kinds.push_back(Message(kNetMsgPlayerLeft, me, host, 96));        // made on the host only
    kinds.push_back(Message(kNetMsgControls, me, host, 28, 0));       // wildcard sequence
    std::vector<std::uint8_t> update = Message(kNetMsgPlayerUpdate, me, host, 96);
    update[20] = std::uint8_t(host); // the host's own record
    kinds.push_back(update);
    kinds.push_back(Message(kNetMsgFileChunk, me, host, 64)); // a level chunk, which only the host sends
    std::uint32_t sent = 0;
    const auto send = [&](const std::vector<std::uint8_t>& k) {
        if (play->Send(me, host, platform::DPSEND_GUARANTEED, k.data(), std::uint32_t(k.size())) == platform::DP_OK) {
            ++sent;
        }
    };
    std::uint32_t start = platform::TimeMs();
    for (int round = 0; platform::TimeMs() - start < std::uint32_t(seconds) * 1000; ++round) {
        for (const auto& k : kinds) {
            send(k);
        }
        // Every fifth round a flood: a hundred of one kind without a pause.
        for (int i = 0; round % 5 == 0 && i < 100; ++i) {
            send(kinds[std::size_t(round / 5) % kinds.size()]);
        }
        // A chunk acknowledged that was never sent, and leaving-play messages out of turn: taken, and
        // nothing comes of them in the lobby.
        std::vector<std::uint8_t> ack = Message(kNetMsgChunkAck, me, host, 20);
        play->Send(me, host, platform::DPSEND_GUARANTEED, ack.data(), std::uint32_t(ack.size()));
        Drain(*play);
        usleep(50000);
    }
    // A valid message last: the reliable channel keeps order, so the host's answer to it means that
    // everything before it has been taken.
    std::vector<std::uint8_t> loaded = Message(kNetMsgLevelLoaded, me, host, 20);
    play->Send(me, host, platform::DPSEND_GUARANTEED, loaded.data(), std::uint32_t(loaded.size()));
    bool answered = false;
    for (int i = 0; i < 300 && !answered; ++i) {
        answered = Drain(*play);
        usleep(20000);
    }
    if (!answered) {
        Say("no answer");
        return 1;
    }
    Say("sent " + std::to_string(sent));
    return 0;
}

int Flood(int seconds) {
    if (!Open() || !Join("Flood")) {
        return 1;
    }
    Say("flooding " + std::to_string(NetGetLocalId()));
    std::uint32_t start = platform::TimeMs();
    while (platform::TimeMs() - start < std::uint32_t(seconds) * 1000) {
        for (int i = 0; i < 200; ++i) {
            NetSendText(3, "flood");
        }
        NetPump();
        usleep(1000);
    }
    NetStop();
    return 0;
}

int NoNetwork() {
    if (NetStart() != 0) {
        Say("start failed");
        return 0;
    }
    Say("start ok");
    if (NetSelectProvider(kProviderTcpIp) == 0) {
        Say("provider failed");
    }
    Say(std::string("host ") + (NetHostSession("Room", 8) != 0 ? "ok" : "failed"));
    NetStop();
    if (NetStart() != 0 || NetSelectProvider(kProviderTcpIp) == 0) {
        return 1;
    }
    NetBeginSessionSearch();
    PumpUntil(500, [] { return false; });
    Say("sessions " + std::to_string(NetGetSessionCount()));
    platform::Guid nowhere;
    Say(std::string("join ") + (NetJoinByGuid(nowhere) != 0 ? "ok" : "failed"));
    NetStop();
    // Single play goes on.
    NetSetHandler([](NetMessage*) { Say("delivered"); });
    NetSendControls(1);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || MemHandleInit(256, 64) != 1) {
        return 2;
    }
    NetSessionReset();
    NetSetHandler(Handler);
    std::string role = argv[1];
    int result = 2;
    if (role == "host" && argc == 3) {
        result = Host(argv[2]);
    } else if (role == "client" && argc == 3) {
        result = Client(argv[2]);
    } else if (role == "hostile" && argc == 3) {
        result = Hostile(std::atoi(argv[2]));
    } else if (role == "flood" && argc == 3) {
        result = Flood(std::atoi(argv[2]));
    } else if (role == "nonet") {
        result = NoNetwork();
    }
    NetSessionReset();
    MemHandleShutdown();
    return result;
}
