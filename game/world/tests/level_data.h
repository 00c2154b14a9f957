#pragma once

// What the level tests share: image-info table 6 with a few skin records, so that stored skins are kept,
// and readers and writers of level files through memory streams.
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "game/world/image_info.h"
#include "game/world/level.h"
#include "game/world/object_factory.h"
#include "game/world/tests/volume_data.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/level_file.h"

class LevelTestBase : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        using namespace volume_data;
        OpenResources({fixtures::MakeResource("Rdt", kTable,
                                              fixtures::WriteRdt(6, {SkinRecord(1000, kPicture, 0x10 | 0x40, 0x3F),
                                                                     SkinRecord(1001, kPicture, 0x8, 0x0F),
                                                                     SkinRecord(5001, kPicture, 0x10, 0x3F)})),
                       fixtures::MakeResource("XPK", kPicture, OnePixelPack())});
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(kTable), 1);
    }
    void TearDown() override {
        ResetCharacterListHooks();
        ResetCharacterConstructors();
        ResetLevelHooks();
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    // A volume of one skin whose flags (and the volume's) are what the skin's record derives, so it writes
    // back as stored.
    static fixtures::VolumeRecordSpec Block(std::int16_t x, std::int16_t y, std::int16_t z, std::uint32_t base = 1000) {
        fixtures::VolumeRecordSpec v;
        v.cell = {x, y, z};
        fixtures::SkinRecordSpec skin;
        skin.baseAnimation = base;
        v.slots[0] = {skin};
        Volume* read = volume_data::ReadVolumeBytes(fixtures::VolumeRecordBytes(v, 23), 23);
        if (read != nullptr) {
            v.flags = read->volumeFlags;
            v.slots[0][0].flags = VolumeGetSkin(*read, 0, 0)->skinFlags;
            DeleteVolumeRef(read);
        }
        return v;
    }

    static Level* Read(std::vector<std::uint8_t> bytes) {
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return ReadLevel(s);
    }
    // What WriteMap gives with the level's own lists; empty when it answers a failure.
    static std::vector<std::uint8_t> Write(Level& level) {
        std::vector<std::uint8_t> out(1 << 22);
        ByteStream s;
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        if (level.WriteMap(s, level.characters, level.items) != 0) {
            return {};
        }
        out.resize(s.position);
        return out;
    }
};
