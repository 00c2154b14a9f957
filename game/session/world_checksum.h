#pragma once

// A digest of what every side of a game holds of its World: the level's volumes and their skins, the items,
// the characters and the level's gold. A client that has applied the host's records up to a step holds the
// same value as the host after that step, so two sides that drift apart show it at once.
//
// A character counts by the last record of it that this side shares with the others: the one the side that
// runs the world sent, the one a client applied. Its state record goes out only when its animation changes,
// so during a walk the host's character stands on cells its copies learn of with the next record; the live
// cell, frame and rule state between records are each side's own. What each side plays for itself (the
// frames of items between their records, a blast's pieces, which each side lays and ends itself) and what
// only the simulating side keeps (the players' hidden markers) stay out too.
#include <cstdint>

struct SyncRecord;
struct World;

// 0 without a level.
std::uint64_t WorldChecksum(World& world);

// The shared character records, by character id: the simulating side notes each one it sent, a client each
// one it applied; a removal forgets it. Records of other kinds are ignored. The notes go with the level's
// end (its object lists freed).
void WorldChecksumNoteCharacter(const SyncRecord& record);
void WorldChecksumForgetCharacter(std::uint16_t id);
void WorldChecksumForgetCharacters();

// With GP2_WORLD_TRACE set in the environment, lines "world <step> <checksum in hex>" on stdout. A step is
// named by a sequence number of the host's bundles, which both sides know.
// The side that runs the world, after each play step: keyed by the last bundle it sent, a line whenever the
// key or the value changed.
void TraceHostWorld(std::uint32_t lastBundleSent);
// A client, after each network step: keyed by the highest bundle sequence it has applied; `lowestApplied`
// is the lowest sequence among the parts this step applied (0: none). A guaranteed bundle can arrive after
// the plain one that followed it, so a line waits for the next step and is dropped when that step applies a
// part older than its key: the state it named lacked that part. A line is written when the key or the
// value changed since the last one kept.
void TraceClientWorld(std::uint32_t highestApplied, std::uint32_t lowestApplied);
// Test reset: the environment read again, no last value, no notes.
void WorldChecksumTraceReset();
