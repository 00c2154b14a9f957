#pragma once

// The session layer over the loopback transport: this process's session layer is one side, and
// transport objects made by the test are the others.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory_handles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_send.h"
#include "game/session/net_session.h"
#include "platform/net.h"
#include "platform/net_testing.h"
#include "platform/testing.h"

class NetTest : public ::testing::Test {
public:
    // Every message the handler was given: its bytes as they were at the call.
    static std::vector<std::vector<std::uint8_t>>& Seen() {
        static std::vector<std::vector<std::uint8_t>> seen;
        return seen;
    }

protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::UseLoopbackNet(true);
        ASSERT_EQ(MemHandleInit(256, 64), 1);
        NetSessionReset();
        Seen().clear();
    }
    void TearDown() override {
        host_.reset();
        peers_.clear();
        NetSessionReset();
        MemHandleShutdown();
        platform::testing::ResetAll();
    }

    static void Record(NetMessage* m) { Seen().emplace_back(m->bytes, m->bytes + m->length); }
    static std::vector<std::uint32_t> SeenTypes() {
        std::vector<std::uint32_t> types;
        for (auto& bytes : Seen()) {
            NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
            types.push_back(NetGetU32(m, kNetTypeOffset));
        }
        return types;
    }

    static bool Ready(platform::DirectPlay& side) {
        bool ready = false;
        side.EnumConnections(platform::DPCONNECTION_DIRECTPLAY,
                             [&](const platform::Guid& provider, const std::vector<std::uint8_t>& data) {
                                 if (provider == platform::ProviderTcpIp()) {
                                     ready = side.InitializeConnection(data) == platform::DP_OK;
                                     return false;
                                 }
                                 return true;
                             });
        return ready;
    }

    // This side hosts "Room" and has created the server player (not yet announced).
    void HostHere(std::uint16_t maxPlayers = 8) {
        ASSERT_EQ(NetStart(), 0);
        ASSERT_EQ(NetSelectProvider(kProviderTcpIp), 1);
        ASSERT_EQ(NetHostSession("Room", maxPlayers), 1);
        PlayerRecord own;
        PlayerRecordSetName(own, "Host");
        own.character = 1;
        ASSERT_EQ(NetCreatePlayer(own, 1), 1);
    }

    struct Peer {
        std::unique_ptr<platform::DirectPlay> play;
        platform::DPID id = 0;
    };

    // A transport side that found the session of the given host side and joined it as a player.
    Peer& JoinPeer(const std::string& name) {
        peers_.push_back(Peer{platform::CreateDirectPlay(), 0});
        Peer& p = peers_.back();
        EXPECT_TRUE(Ready(*p.play));
        platform::SessionDesc query;
        query.application = NetApplicationGuid();
        platform::Guid instance;
        int found = 0;
        p.play->EnumSessions(
            query, 50,
            [&](const platform::SessionDesc* d, std::uint32_t) {
                if (d != nullptr) {
                    instance = d->instance;
                    ++found;
                }
                return true;
            },
            0);
        EXPECT_EQ(found, 1);
        platform::SessionDesc join;
        join.instance = instance;
        join.application = NetApplicationGuid();
        EXPECT_EQ(p.play->Open(join, platform::DPOPEN_JOIN), platform::DP_OK);
        EXPECT_EQ(p.play->CreatePlayer(p.id, name, 0), platform::DP_OK);
        return p;
    }

    // What a peer has received (system notices left out).
    static std::vector<std::vector<std::uint8_t>> PeerGot(Peer& p) { return Got(*p.play); }
    // What a transport side has received (system notices left out).
    static std::vector<std::vector<std::uint8_t>> Got(platform::DirectPlay& side) {
        platform::testing::NetServiceAll();
        std::vector<std::vector<std::uint8_t>> got;
        for (;;) {
            std::vector<std::uint8_t> bytes(platform::kNetMaxMessage);
            platform::DPID from = 0;
            platform::DPID to = 0;
            std::uint32_t size = std::uint32_t(bytes.size());
            if (side.Receive(from, to, platform::DPRECEIVE_ALL, bytes.data(), size) != platform::DP_OK) {
                return got;
            }
            if (from != platform::DPID_SYSMSG) {
                bytes.resize(size);
                got.push_back(std::move(bytes));
            }
        }
    }

    // A transport side hosts; this side's session layer finds it by a search and joins it.
    void JoinHere() {
        host_ = platform::CreateDirectPlay();
        ASSERT_TRUE(Ready(*host_));
        platform::SessionDesc desc;
        desc.application = NetApplicationGuid();
        desc.maxPlayers = 8;
        desc.name = "Their room";
        ASSERT_EQ(host_->Open(desc, platform::DPOPEN_CREATE), platform::DP_OK);
        ASSERT_EQ(host_->CreatePlayer(hostId_, "Them", platform::DPPLAYER_SERVERPLAYER), platform::DP_OK);

        ASSERT_EQ(NetStart(), 0);
        ASSERT_EQ(NetSelectProvider(kProviderTcpIp), 1);
        NetBeginSessionSearch();
        platform::testing::NetServiceAll(); // the host answers; the answer arrives during a later call
        NetPump();
        ASSERT_EQ(NetGetSessionCount(), 1);
        EXPECT_STREQ(NetGetSessionInfo(0)->name, "Their room");
        NetEndSessionSearch();
        ASSERT_EQ(NetJoinByGuid(NetGetSessionInfo(0)->instance), 1);
        PlayerRecord me;
        PlayerRecordSetName(me, "Me");
        ASSERT_EQ(NetCreatePlayer(me, 0), 1);
        EXPECT_EQ(me.id, NetGetLocalId());
        EXPECT_EQ(NetGetHostId(), platform::DPID_SERVERPLAYER);
        EXPECT_FALSE(NetIsHost());
    }
    void HostSends(const std::vector<std::uint8_t>& bytes, platform::DPID to) {
        ASSERT_EQ(host_->Send(hostId_, to, platform::DPSEND_GUARANTEED, bytes.data(), std::uint32_t(bytes.size())),
                  platform::DP_OK);
    }

    static std::uint32_t TypeOf(const std::vector<std::uint8_t>& bytes) {
        NetMessage m{const_cast<std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())};
        return NetGetU32(m, kNetTypeOffset);
    }

    // A peer puts raw bytes on the wire to this side's host player.
    static void PeerSends(Peer& p, const std::vector<std::uint8_t>& bytes, platform::DPID to = 1) {
        ASSERT_EQ(p.play->Send(p.id, to, platform::DPSEND_GUARANTEED, bytes.data(), std::uint32_t(bytes.size())),
                  platform::DP_OK);
    }

    std::deque<Peer> peers_;
    std::unique_ptr<platform::DirectPlay> host_; // the transport side JoinHere joins
    platform::DPID hostId_ = 0;
};
