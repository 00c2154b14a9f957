#pragma once

// Characters over a small level: a plain test character whose animation id is its 'Sdt' id and which
// needs no picture, registered in the factory for kinds 1-3, and a grid of real volumes with chosen kinds,
// pass masks, flags and skin edges around it, answering the cell probes. The behaviour and player tests
// reuse it.
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/object_factory.h"
#include "game/world/volume.h"
#include "game/world/world_hooks.h"

class TestCharacter : public Character {
public:
    TestCharacter() = default;
    TestCharacter(const TestCharacter&) = default;

    std::uint16_t RefreshImage() override {
        imageKind = kImageKindClock;
        return 1;
    }
    std::uint32_t SequenceId(std::uint32_t animation) override { return animation; }
    Character* Clone() const override { return CloneCharacterStarted(*this); }
};

template <std::uint8_t Kind> GameObject* MakeTestCharacter() {
    auto* c = new (std::nothrow) TestCharacter;
    if (c != nullptr) {
        c->kind = Kind;
    }
    return c;
}

inline void RegisterTestCharacters() {
    SetCharacterConstructor(1, MakeTestCharacter<1>);
    SetCharacterConstructor(2, MakeTestCharacter<2>);
    SetCharacterConstructor(3, MakeTestCharacter<3>);
}

struct VolumeSpec {
    std::uint16_t kind = 1;
    std::uint8_t passMask = 0;
    std::uint32_t flags = 0;
    std::uint16_t extra = 1;
};

// A level box and the volumes in it; owns the volumes. Installed as the probe level while it lives.
class MoveGrid : public CellQuery {
public:
    MoveGrid(const CellPoint& a, const CellPoint& b) : a_(a), b_(b) { SetCellQuery(this); }
    ~MoveGrid() override { SetCellQuery(nullptr); }

    Volume& Add(const CellPoint& cell, const VolumeSpec& spec) {
        std::unique_ptr<Volume> v(CreateVolume(spec.extra, spec.kind, spec.flags));
        v->kind = spec.kind;
        v->volumeFlags = spec.flags;
        v->passMask = spec.passMask;
        v->extraWord = spec.extra;
        v->cell = cell;
        Volume& out = *v;
        volumes_[Key(cell)] = std::move(v);
        return out;
    }
    // A floor of closed blocks under the cells of one layer.
    void Floor(std::int16_t z, std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1) {
        for (std::int16_t x = x0; x <= x1; ++x) {
            for (std::int16_t y = y0; y <= y1; ++y) {
                Add({x, y, z}, {});
            }
        }
    }
    // The volume at the cell answers a skin edge toward the direction.
    void Edge(const CellPoint& cell, std::uint8_t direction) { edges_.insert({Key(cell), direction}); }
    void PutCharacter(const CellPoint& cell, GameObject* character) { characters_[Key(cell)] = character; }

    void LevelBounds(CellPoint& a, CellPoint& b) const override {
        a = a_;
        b = b_;
    }
    GameObject* VolumeAt(const CellPoint& cell) const override {
        auto it = volumes_.find(Key(cell));
        return it != volumes_.end() ? it->second.get() : nullptr;
    }
    GameObject* CharacterAt(const CellPoint& cell) const override {
        auto it = characters_.find(Key(cell));
        return it != characters_.end() ? it->second : nullptr;
    }
    std::uint32_t VolumeFlags(const GameObject& v) const override { return static_cast<const Volume&>(v).volumeFlags; }
    std::uint8_t VolumePassMask(const GameObject& v) const override { return static_cast<const Volume&>(v).passMask; }
    bool IsKind4(const GameObject& v) const override { return static_cast<const Volume&>(v).IsKind4() != 0; }
    bool IsKind5(const GameObject& v) const override { return static_cast<const Volume&>(v).IsKind5() != 0; }
    bool VolumeHasKey8Toward(const GameObject& v, std::uint8_t direction) const override {
        return edges_.count({Key(static_cast<const Volume&>(v).cell), direction}) != 0;
    }
    bool VolumeHasKey8Skin(const GameObject&, int) const override { return false; }

private:
    using CellKeyT = std::tuple<int, int, int>;
    static CellKeyT Key(const CellPoint& c) { return {c.x, c.y, c.z}; }
    CellPoint a_;
    CellPoint b_;
    std::map<CellKeyT, std::unique_ptr<Volume>> volumes_;
    std::map<CellKeyT, GameObject*> characters_;
    std::set<std::pair<CellKeyT, std::uint8_t>> edges_;
};
