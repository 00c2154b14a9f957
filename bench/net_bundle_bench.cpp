// One play step's world records of an 8-player game, sent as bundles: raw (single play) and packed
// (network play), with the bytes per step as counters, against a plain copy of the raw records in the
// same run. The step is scripted: eight players and four Monks moving, items and volumes changing
// state, the gold count, and a handful of sound triggers.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/memory_handles.h"
#include "game/session/net_bundles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/sync_records.h"
#include "game/world/change_record.h"
#include "game/world/net_event_lists.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

// One step's records, kept as templates: Fill copies them into the live lists, and
// BM_CopyRawRecords reads them directly. rawBytes is their total size before any packing.
struct Step {
    std::vector<NetBytes> creations;
    std::vector<NetBytes> states;
    std::vector<ChangeRecord> sounds;
    std::size_t rawBytes = 0;
};

const Step& ScriptedStep() {
    // Built once, on the first call, which both benchmarks make before their timed loops. The
    // values depend only on the loop counters, so every run sends the same step.
    static const Step step = [] {
        Step s;
        // Neighbouring players differ a little in most fields. Player 5, for example, stands at
        // {75, 75, 100} with image 301, frame 10 and gold 50.
        for (std::uint8_t id = 0; id < 8; ++id) {
            fixtures::CharacterSyncSpec p;
            p.id = id;
            p.cell = {std::int16_t(60 + id * 3), std::int16_t(70 + id), 100};
            p.drawCell = p.cell;
            p.imageId = std::uint16_t(300 + id % 4);
            p.frame = std::uint8_t(id * 2);
            p.variant = id;
            p.kindOrStatus = 0x02;
            p.gold = std::uint16_t(id * 10);
            p.counts[0] = 2;
            p.lives = 5;
            s.states.push_back(fixtures::CharacterSyncBytes(p));
        }
        // The ids go on from the players' 0 to 7, so no two characters share one.
        for (std::uint8_t id = 8; id < 12; ++id) {
            fixtures::CharacterSyncSpec m;
            m.monk = true;
            m.id = id;
            m.cell = {std::int16_t(90 + id), 80, 100};
            m.imageId = 410;
            m.frame = id;
            s.states.push_back(fixtures::CharacterSyncBytes(m));
        }
        for (std::int16_t i = 0; i < 10; ++i) {
            s.states.push_back(fixtures::ItemSyncBytes(
                {1, {std::int16_t(60 + i * 4), 75, 100}, 3, 0, std::uint16_t(i), 520, 0, std::uint8_t(i), 0, 0, 0}));
        }
        for (std::int16_t i = 0; i < 6; ++i) {
            s.states.push_back(fixtures::VolumeSyncBytes({2, {std::int16_t(70 + i), 72, 99}, 4, 0x80, 0, 1, 0, 0}));
        }
        // The last of 29 state records: 8 players, 4 Monks, 10 items, 6 volumes and this one.
        s.states.push_back(fixtures::GoldSyncBytes(0, 120, 87));
        s.creations.push_back(fixtures::ItemSyncBytes({0, {66, 71, 100}, 15, 1, 7, 530, 0, 0, 0, 0, 0x21}));
        for (std::int16_t i = 0; i < 8; ++i) {
            ChangeRecord c;
            c.objectClass = kChangeOwnerCharacter;
            c.cell = {std::int16_t(60 + i * 3), std::int16_t(70 + i), 100};
            c.value = std::uint16_t(40 + i);
            c.mode = kChangePlay;
            c.objectWord = std::uint16_t(i);
            s.sounds.push_back(c);
        }
        for (const NetBytes& r : s.creations) {
            s.rawBytes += r.size();
        }
        for (const NetBytes& r : s.states) {
            s.rawBytes += r.size();
        }
        // Sounds are held as structs, so they are counted at their record size in bytes, not at
        // sizeof.
        s.rawBytes += s.sounds.size() * kChangeRecordSize;
        return s;
    }();
    return step;
}

// A global because the handler is a plain function that gets nothing but the message.
std::size_t gSentBytes = 0;

// Takes the place of a real receiver: it adds up the message lengths and leaves the contents
// alone.
void Count(NetMessage* m) {
    gSentBytes += m->length;
}

// Loads a copy of the step into the live lists, leaving the templates unchanged for the next pass.
// The lists must already exist, so a Session has to be up.
void Fill(const Step& step) {
    NetEventLists& lists = *GetNetEventLists();
    auto put = [](SyncRecordSet* set, const NetBytes& bytes) {
        SyncRecord* r = SyncRecordTake(set, 0);
        // The record taken from the set must have room for all the template's bytes, since nothing
        // here checks the size.
        std::memcpy(r->bytes.data(), bytes.data(), bytes.size());
        SyncRecordInsert(set, r);
    };
    for (const NetBytes& r : step.creations) {
        put(lists.creations, r);
    }
    for (const NetBytes& r : step.states) {
        put(lists.stateChanges, r);
    }
    for (const ChangeRecord& c : step.sounds) {
        // The list is given a pointer, so each sound needs a new record of its own rather than the
        // address of the template.
        ChangeRecord* copy = NewChangeRecord();
        *copy = c;
        lists.changes->Insert(copy);
    }
}

// Brings up what NetSendBundles works with and routes its messages to Count. The handle table
// comes first and goes last, and the lists are made before they are started.
struct Session {
    Session() {
        MemHandleInit(256, 64);
        InstallSyncRecordSets();
        NewNetEventLists();
        NetEventListsStart(GetNetEventLists());
        NetSetIds(1, 1);
        NetSetHandler(Count);
    }
    ~Session() {
        NetSetHandler(nullptr);
        DeleteNetEventLists();
        // The benchmark may have chosen network mode. Going back to single play keeps that from
        // leaking into whatever runs next.
        NetSetMode(kNetModeSingle);
        MemHandleShutdown();
    }
};

void BM_NetSendBundles(benchmark::State& state) {
    Session session;
    const bool packed = state.range(0) != 0;
    NetSetMode(packed ? 3 : kNetModeSingle);
    const Step& step = ScriptedStep();
    std::size_t sent = 0;
    for (auto _ : state) {
        // Filling the lists is kept out of the measured time, leaving only NetSendBundles in it.
        state.PauseTiming();
        GetNetEventLists()->stateChanges->RemoveAll(); // every step starts from its own records
        Fill(step);
        gSentBytes = 0;
        state.ResumeTiming();
        NetSendBundles();
        // Overwritten on each pass, so the counter shows the bytes of one step, the last, rather
        // than a sum.
        sent = gSentBytes;
    }
    state.counters["bytes_per_step"] = double(sent);
    state.counters["raw_record_bytes"] = double(step.rawBytes);
}
BENCHMARK(BM_NetSendBundles)->Arg(0)->Arg(1)->ArgName("packed");

// The peer: copying the same raw records into one buffer.
void BM_CopyRawRecords(benchmark::State& state) {
    const Step& step = ScriptedStep();
    // Exactly the size of the three groups copied below, which are the ones rawBytes was summed
    // from. A record kind added to one place must be added to the other, or the copy runs past the
    // end.
    std::vector<std::uint8_t> out(step.rawBytes);
    for (auto _ : state) {
        std::uint8_t* at = out.data();
        for (const NetBytes& r : step.creations) {
            std::memcpy(at, r.data(), r.size());
            at += r.size();
        }
        for (const NetBytes& r : step.states) {
            std::memcpy(at, r.data(), r.size());
            at += r.size();
        }
        for (const ChangeRecord& c : step.sounds) {
            // Turning the struct into its record bytes is part of the timed work here.
            const auto b = ChangeRecordBytes(c);
            std::memcpy(at, b.data(), b.size());
            at += b.size();
        }
        // Together these two make the buffer count as used, so the copies cannot be optimised
        // away.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["raw_record_bytes"] = double(step.rawBytes);
}
BENCHMARK(BM_CopyRawRecords);

} // namespace
