#include "game/world/object_factory.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/item.h"
#include "game/world/tests/level_data.h"
#include "tools/fixtures/item_record.h"

namespace {

class ObjectFactoryTest : public LevelTestBase {
protected:
    // The stream reads straight from the by-value bytes, so it is good only inside this call. The
    // caller owns the object that comes back. The end position is reported for a null result too,
    // which is how the tests see whether the id was consumed.
    static GameObject* Build(std::vector<std::uint8_t> bytes, std::uint8_t version, std::int32_t* endsAt = nullptr) {
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        GameObject* object = ObjectFactory(s, version);
        if (endsAt != nullptr) {
            *endsAt = ByteStreamTell(s);
        }
        return object;
    }
    static std::vector<std::uint8_t> Record(const fixtures::TaggedWriter& w) { return w.Data(); }
};

TEST_F(ObjectFactoryTest, TheTypeIdChoosesTheReaderAndOtherIdsLeaveTheStreamAtTheId) {
    fixtures::TaggedWriter volume;
    fixtures::WriteVolumeRecord(volume, Block(1, 2, 3), 23);
    fixtures::TaggedWriter item;
    fixtures::WriteItemRecord(item, fixtures::ItemRecordSpec{}, 23);
    // Kind 2 is the second word of the character record below. Without a constructor for it, the
    // ids 200 to 229 would build nothing.
    SetCharacterConstructor(2, NewGameObject);
    fixtures::TaggedWriter character;
    character.U16(203).U16(2);
    // The loop starts one below the first known id and ends one above the last, and passes the
    // gaps at 139, 159 and 199 on the way.
    for (int id = 109; id <= 230; ++id) {
        std::vector<std::uint8_t> bytes;
        std::uint16_t category = kCategoryUnknown;
        if (id >= 110 && id <= 138) {
            bytes = volume.Data();
            category = kCategoryVolume;
        } else if (id >= 140 && id <= 158) {
            // The skin's id picks its class, and so its record; ids of no skin class build nothing.
            fixtures::TaggedWriter skin;
            fixtures::WriteSkinRecord(
                skin, fixtures::SkinRecordSpec{.typeId = static_cast<std::uint16_t>(id), .baseAnimation = 1000}, 23);
            bytes = skin.Data();
            category = id <= 143 ? kCategorySkin : kCategoryUnknown;
        } else if (id >= 160 && id <= 198) {
            bytes = item.Data();
            category = kCategoryItem;
        } else if (id >= 200 && id <= 229) {
            bytes = character.Data();
            category = kCategoryObject; // the stand-in character class
        } else {
            // An id outside the ranges gets a complete volume record, so a null result can only be
            // the doing of the id.
            bytes = volume.Data();
        }
        // The id is a little-endian word and each value here is under 256, so patching the first
        // byte is enough.
        bytes[0] = static_cast<std::uint8_t>(id);
        std::int32_t endsAt = -1;
        GameObject* object = Build(bytes, 23, &endsAt);
        if (category == kCategoryUnknown) {
            EXPECT_EQ(object, nullptr) << id;
            // A null result must leave the stream at 0, on the id. The skin range is excepted:
            // where the stream stops for its unknown ids is not checked.
            if (id < 140 || id > 158) {
                EXPECT_EQ(endsAt, 0) << id;
            }
        } else {
            ASSERT_NE(object, nullptr) << id;
            EXPECT_EQ(object->Category(), category) << id;
            // Ending exactly at the size shows that the reader took the whole record and nothing
            // past it, which matters when records follow one another in a list.
            EXPECT_EQ(endsAt, static_cast<std::int32_t>(bytes.size())) << id;
        }
        delete object;
    }
    // Streams before version 11 have no type ids to choose by.
    EXPECT_EQ(Build(volume.Data(), 10), nullptr);
}

TEST_F(ObjectFactoryTest, RecordHeadsByVersion) {
    // A version-18 item has no argument word in its head: built with 0xFFFF.
    fixtures::ItemRecordSpec linked{.typeId = 168, .kind = 16, .argument = 7};
    ByteStream s;
    for (int version : {18, 19}) {
        std::vector<std::uint8_t> bytes = fixtures::ItemListBytes(std::vector{linked}, version);
        // Removes the four bytes of the list head, so that the stream starts at the item's own
        // record, where ReadItemRecord expects it.
        bytes.erase(bytes.begin(), bytes.begin() + 4);
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Item* item = ReadItemRecord(s, static_cast<std::uint8_t>(version));
        ASSERT_NE(item, nullptr) << version;
        EXPECT_EQ(item->argument, version == 18 ? kItemNoArgument : 7) << version;
        delete item;
    }

    // A version-10 skin has no id and comes back as an emitter skin.
    fixtures::TaggedWriter skin;
    fixtures::WriteSkinRecord(skin, fixtures::SkinRecordSpec{.typeId = 141, .baseAnimation = 1000}, 10);
    std::vector<std::uint8_t> skinBytes = skin.Data();
    ByteStreamOpenMemory(s, skinBytes.data(), static_cast<std::uint32_t>(skinBytes.size()));
    VolumeSkin* read = ReadSkinRecord(s, 10);
    ASSERT_NE(read, nullptr);
    // The 141 in the spec cannot come back, because version 10 stores no id; the reader has to
    // supply the type itself.
    EXPECT_EQ(read->TypeId(), kTypeEmitterSkin);
    delete read;

    // A volume kind of 0xFFFF is kind 1.
    fixtures::VolumeRecordSpec plain = Block(1, 1, 1);
    plain.kind = 0xFFFF;
    std::vector<std::uint8_t> volumeBytes = fixtures::VolumeRecordBytes(plain, 23);
    ByteStreamOpenMemory(s, volumeBytes.data(), static_cast<std::uint32_t>(volumeBytes.size()));
    Volume* volume = ReadVolumeRecord(s, 23);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->kind, 1);
    EXPECT_EQ(volume->TypeId(), kTypeVolume);
    delete volume;
}

TEST_F(ObjectFactoryTest, CharactersAreUnknownKindsUntilTheirClassesComeIn) {
    // Two little-endian words: type id 202, then character kind 1.
    const std::vector<std::uint8_t> bytes = {202, 0, 1, 0};
    for (std::uint16_t kind = 0; kind <= 4; ++kind) {
        // This relies on no constructor being registered when the test starts; one left over from
        // another test would break it.
        EXPECT_EQ(CreateCharacter(kind), nullptr) << kind;
    }
    EXPECT_EQ(Build(bytes, 23), nullptr);
    SetCharacterConstructor(1, NewGameObject);
    SetCharacterConstructor(4, NewGameObject); // not a character kind: ignored
    GameObject* character = Build(bytes, 23);
    EXPECT_NE(character, nullptr);
    delete character;
    EXPECT_EQ(CreateCharacter(4), nullptr);
    // The empty list forms read, and write back as they were.
    for (const std::vector<std::uint8_t>& form :
         {std::vector<std::uint8_t>{0xFF, 0xFF}, std::vector<std::uint8_t>{0, 0, 5, 0}}) {
        std::vector<std::uint8_t> in = form;
        ByteStream s;
        ByteStreamOpenMemory(s, in.data(), static_cast<std::uint32_t>(in.size()));
        // The pointer starts as a non-null dummy, so a reader that forgot to set it would not pass
        // for one that read an empty list.
        PtrArray* list = reinterpret_cast<PtrArray*>(1);
        ASSERT_EQ(ReadCharacterList(s, 23, list), 1);
        std::vector<std::uint8_t> out(8);
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        ASSERT_EQ(WriteCharacterList(list, s, 23), 1);
        // Cut to the bytes really written, so the comparison also catches a form that grew or
        // shrank. The second form has count 0 and growth 5: the growth of an empty list survives
        // the round trip.
        out.resize(s.position);
        EXPECT_EQ(out, form);
        DeleteCharacterList(list);
    }
    // Count 1, growth 3, then one character of kind 1. Although that kind has a constructor by
    // now, the read answers 0 and leaves the list null.
    std::vector<std::uint8_t> one = {1, 0, 3, 0, 202, 0, 1, 0};
    ByteStream s;
    ByteStreamOpenMemory(s, one.data(), static_cast<std::uint32_t>(one.size()));
    PtrArray* list = nullptr;
    EXPECT_EQ(ReadCharacterList(s, 23, list), 0);
    EXPECT_EQ(list, nullptr);
}

} // namespace
