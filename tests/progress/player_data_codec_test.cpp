/*
 * Checks the codec that turns a PlayerData snapshot into an NRBF byte stream and back, then the
 * save file built on it. The tests share one sample snapshot and a clock pinned to kSaved. One
 * compares the encoder with a hand-built stream; others send snapshots out and back, or edit the
 * object graph before WriteGraph so that the damage reaches the decoder as well-formed bytes. The
 * file tests add a scratch directory and look at what survives a failed save.
 */
#include "progress/PlayerDataCodec.h"

#include <filesystem>
#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/storage/NrbfTestBytes.h"
#include "platform/storage/NrbfWriter.h"
#include "progress/PlayerDataFile.h"

namespace {

namespace fs = std::filesystem;
using namespace mf::nrbf;
using test::Bytes;

const mf::DateTime kSaved = mf::DateTime::FromCalendar({2026, 12, 20, 10, 11, 12, 0}, mf::DateTimeKind::Local);

class PlayerDataCodecTest : public ::testing::Test {
protected:
    // Sample() leaves lastSaveDate alone, so it takes its default from this clock. With a running
    // clock, two samples compared with each other could differ by some ticks.
    void SetUp() override { mf::DateTime::SetNowSource([] { return kSaved; }); }
    void TearDown() override { mf::DateTime::SetNowSource({}); }

    // WritesTheSaveLayoutOfDotNet spells these values out again byte for byte, so change both
    // together.
    static PlayerData Sample()
    {
        PlayerData d;
        d.money = 1234;
        d.level = 7;
        d.score = 3;
        d.currentFuelAmount = 20;
        d.currentKill = 9;
        d.inHandGuns = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{2, 0, -1});
        d.currentGunNumber = 2;
        d.backPackFuelAmount = 15;
        d.healthLevel = 4;
        d.capLevel = 2;
        d.minigunCount = 1;
        *d.gunUpgrades = {{0, GunData{1, 0}}, {1, GunData{2, 1}}};
        *d.openPos = {3};
        *d.fuelPilePos = {{7, 40}};
        d.caveDone = true;
        d.vibration = false;
        d.sfx = true;
        return d;
    }

    // Gives the decoder's message, or an empty string when the bytes were accepted. Exceptions
    // other than NrbfError are let through and fail the calling test.
    static std::string DecodeError(const std::vector<std::uint8_t>& bytes)
    {
        try {
            DecodePlayerData(bytes);
        } catch (const NrbfError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(PlayerDataCodecTest, NewSnapshotHoldsTheDefaults)
{
    const PlayerData d;
    EXPECT_EQ(d.level, 0);
    EXPECT_EQ(d.healthLevel, 1);
    EXPECT_EQ(d.capLevel, 1);
    EXPECT_EQ(*d.inHandGuns, (std::vector<std::int32_t>{0, -1, -1}));
    EXPECT_TRUE(d.gunUpgrades->empty() && d.openPos->empty() && d.fuelPilePos->empty());
    EXPECT_TRUE(d.vibration && d.sfx && !d.caveDone);
    EXPECT_EQ(d.lastSaveDate.Ticks(), kSaved.Ticks());
    EXPECT_EQ(d.lastSaveDate.Kind(), mf::DateTimeKind::Local);
}

// The save file byte for byte, in the layout .NET's BinaryFormatter gives this
// record (see docs/save-format.md).
TEST_F(PlayerDataCodecTest, WritesTheSaveLayoutOfDotNet)
{
    // Type names are part of the stream, so spaces and brackets count. A type argument carries its
    // own assembly name inside an inner pair of brackets.
    const std::string lib = "Marrowfell, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    const std::string int32 = "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    const std::string gun = "GunData, " + lib;
    const std::string dictGun = "System.Collections.Generic.Dictionary`2[[" + int32 + "],[" + gun + "]]";
    const std::string dictInt = "System.Collections.Generic.Dictionary`2[[" + int32 + "],[" + int32 + "]]";
    const std::string list = "System.Collections.Generic.List`1[[" + int32 + "]]";
    const std::string comparer = "System.Collections.Generic.GenericEqualityComparer`1[[" + int32 + "]]";
    const std::string pairGun = "System.Collections.Generic.KeyValuePair`2[[" + int32 + "],[" + gun + "]]";
    const std::string pairInt = "System.Collections.Generic.KeyValuePair`2[[" + int32 + "],[" + int32 + "]]";
    const auto P = BinaryType::Primitive;
    const auto S = BinaryType::SystemClass;
    const auto I = PrimitiveType::Int32;

    // Id 1 is the root object and id 2 the library; the objects below go on from 3. The library id
    // returns wherever a class of the game is described.
    Bytes e;
    e.Header(1).Library(2, lib);
    e.Rec(RecordType::ClassWithMembersAndTypes)
        .ClassInfo(1, "PlayerData",
                   {"money", "level", "score", "currentFuelAmount", "currentKill", "inHandGuns", "currentGunNumber",
                    "backPackFuelAmount", "healthLevel", "capLevel", "minigunCount", "gunUpgrades", "openPos",
                    "fuelPilePos", "caveDone", "vibration", "sfx", "lastSaveDate"});
    // A class record lists the kinds of its members first, then extra detail for them in the same
    // order: a primitive code for a primitive or primitive array, a type name for a system class.
    // Ten numbers and one array give the eleven Int32 codes, then come three collection names and
    // the codes of the last four primitives.
    e.Bin(P).Bin(P).Bin(P).Bin(P).Bin(P).Bin(BinaryType::PrimitiveArray).Bin(P).Bin(P).Bin(P).Bin(P).Bin(P);
    e.Bin(S).Bin(S).Bin(S).Bin(P).Bin(P).Bin(P).Bin(P);
    e.Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I).Prim(I);
    e.Str(dictGun).Str(list).Str(dictInt);
    e.Prim(PrimitiveType::Boolean).Prim(PrimitiveType::Boolean).Prim(PrimitiveType::Boolean).Prim(PrimitiveType::DateTime);
    e.I32(2);
    // Values in member order. Numbers sit in place, while collections are references to later
    // records: 3 for the held guns, 4 to 6 for the upgrades, crates and piles.
    e.I32(1234).I32(7).I32(3).I32(20).I32(9).Ref(3).I32(2).I32(15).I32(4).I32(2).I32(1).Ref(4).Ref(5).Ref(6);
    // The flags are one byte each. The date is one 64-bit number, ticks in the low 62 bits and the
    // kind in the top two, where 2 means Local, the kind of kSaved.
    e.U8(1).U8(0).U8(1).Le(static_cast<std::uint64_t>(kSaved.Ticks()) | (2ull << 62));
    e.Rec(RecordType::ArraySinglePrimitive).I32(3).I32(3).Prim(I).I32(2).I32(0).I32(-1);
    // gunUpgrades; ids 7 and 8 go to its comparer and pairs, queued behind the list and the other map.
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(4, dictGun, {"Version", "Comparer", "HashSize", "KeyValuePairs"});
    e.Bin(P).Bin(S).Bin(P).Bin(S).Prim(I).Str(comparer).Prim(I).Str(pairGun + "[]");
    // Two entries give Version 2 and HashSize 3; the map of piles, with one entry, has Version 1
    // and the same HashSize.
    e.I32(2).Ref(7).I32(3).Ref(8);
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(5, list, {"_items", "_size", "_version"});
    e.Bin(BinaryType::PrimitiveArray).Bin(P).Bin(P).Prim(I).Prim(I).Prim(I);
    // _items is the backing array, written at its capacity: one crate has _size 1, but array 9
    // further down holds four numbers, 3 and three zeros.
    e.Ref(9).I32(1).I32(1);
    // fuelPilePos shares the comparer (one object in .NET); the look-up still spends id 10.
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(6, dictInt, {"Version", "Comparer", "HashSize", "KeyValuePairs"});
    e.Bin(P).Bin(S).Bin(P).Bin(S).Prim(I).Str(comparer).Prim(I).Str(pairInt + "[]");
    e.I32(1).Ref(7).I32(3).Ref(11);
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(7, comparer, {});
    e.Rec(RecordType::BinaryArray).I32(8).U8(0).I32(1).I32(2).Bin(S).Str(pairGun);
    // Pairs are structs and lie inside the array instead of behind a reference, so they take
    // negative ids. They still use up numbers from the common counter: -12 for the first pair, 13
    // for its GunData, then -14 and 15.
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(-12, pairGun, {"key", "value"});
    e.Bin(P).Bin(BinaryType::Class).Prim(I).Str("GunData").I32(2).I32(0).Ref(13);
    e.Rec(RecordType::ClassWithId).I32(-14).I32(-12).I32(1).Ref(15);
    e.Rec(RecordType::ArraySinglePrimitive).I32(9).I32(4).Prim(I).I32(3).I32(0).I32(0).I32(0);
    e.Rec(RecordType::BinaryArray).I32(11).U8(0).I32(1).I32(1).Bin(S).Str(pairInt);
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(-16, pairInt, {"key", "value"});
    e.Bin(P).Bin(P).Prim(I).Prim(I).I32(7).I32(40);
    // The GunData objects come last because they were queued while the pairs were being written,
    // when arrays 9 and 11 were already waiting.
    e.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(13, "GunData", {"power", "craft"});
    e.Bin(P).Bin(P).Prim(I).Prim(I).I32(2).I32(1).I32(0);
    e.Rec(RecordType::ClassWithId).I32(15).I32(13).I32(2).I32(1);
    e.End();

    // Encoding is held to the hand-built bytes and decoding starts from them too, so a mistake
    // made alike in both directions can't cancel out, as it could in a plain round trip.
    EXPECT_EQ(EncodePlayerData(Sample()), e.data);
    EXPECT_EQ(DecodePlayerData(e.data), Sample());
}

TEST_F(PlayerDataCodecTest, RoundTripsEveryField)
{
    const std::vector<std::pair<const char*, std::function<void(PlayerData&)>>> variants = {
        {"sample", [](PlayerData&) {}},
        {"new snapshot", [](PlayerData& d) { d = PlayerData(); }},
        {"extremes",
         [](PlayerData& d) {
             // Values that need the whole 32 bits: 65536 reaches the third byte, 1 << 30 the
             // fourth, and the negative numbers need the top bit.
             d.money = INT32_MAX;
             d.level = INT32_MIN;
             d.score = -1;
             d.currentFuelAmount = 1 << 30;
             d.currentKill = 65536;
             *d.inHandGuns = {6, 5, 4};
             d.currentGunNumber = 6;
             d.backPackFuelAmount = -7;
             d.healthLevel = 99;
             d.capLevel = 100;
             d.minigunCount = 12;
             d.caveDone = false;
             d.vibration = true;
             d.sfx = false;
         }},
        {"ten guns, crates and piles",
         [](PlayerData& d) {
             for (int gun = 0; gun < 10; ++gun)
                 (*d.gunUpgrades)[gun] = GunData{gun + 1, gun % 3};
             *d.openPos = {1, 2, 3, 4, 5, 6, 7, 8, 9};
             *d.fuelPilePos = {{0, 100}, {1, 0}, {2, 55}, {-3, 1}};
         }},
        {"null maps",
         [](PlayerData& d) {
             // Null maps are legal in a save and must come back; a null crate list or null held
             // guns are refused, as later tests show.
             d.gunUpgrades = nullptr;
             d.fuelPilePos = nullptr;
         }},
        {"empty collections",
         [](PlayerData& d) {
             d.gunUpgrades->clear();
             d.openPos->clear();
             d.fuelPilePos->clear();
         }},
        {"minimum date", [](PlayerData& d) { d.lastSaveDate = mf::DateTime(); }},
        {"utc date", [](PlayerData& d) { d.lastSaveDate = mf::DateTime(kSaved.Ticks() + 1, mf::DateTimeKind::Utc); }},
    };
    for (const auto& [name, change] : variants) {
        PlayerData d = Sample();
        change(d);
        EXPECT_EQ(DecodePlayerData(EncodePlayerData(d)), d) << name;
    }
}

// Edits of a valid graph that make it something other than a PlayerData of
// the expected shape.
TEST_F(PlayerDataCodecTest, AnythingButAPlayerDataIsDamaged)
{
    using Edit = std::function<void(Graph&, Object&)>;
    // Copies the ClassInfo before changing it. The description is held through a shared pointer,
    // so editing it in place would also reach whatever else holds it.
    auto rename = [](Object& o, std::size_t member, std::string name) {
        auto info = std::make_shared<ClassInfo>(*o.classInfo);
        info->memberNames[member] = std::move(name);
        o.classInfo = info;
    };
    // Follows a reference member to the object it points at in the graph. std::get throws if the
    // member holds a null or a plain value.
    auto member = [](Graph& g, Object& o, const char* name) -> Object& {
        return g.objects[std::get<ObjectRef>(*o.Member(name)).index];
    };
    // A case has a name, an edit and a piece of the expected message. Member positions follow the
    // field order of the layout test: 0 is money, 5 inHandGuns, 12 openPos, 16 sfx, 17
    // lastSaveDate.
    const std::vector<std::tuple<const char*, Edit, const char*>> cases = {
        {"root is another class",
         [](Graph&, Object& root) {
             auto info = std::make_shared<ClassInfo>(*root.classInfo);
             info->name = "GunData";
             root.classInfo = info;
         },
         "the root object is a GunData, not a PlayerData"},
        {"root is a string", [](Graph& g, Object&) { g.root = g.AddString("PlayerData"); }, "the root object is a string"},
        {"member missing", [&](Graph&, Object& root) { rename(root, 16, "sound"); }, "has no member 'sfx'"},
        {"extra member",
         [](Graph&, Object& root) {
             // Name, type and value are added together, to keep the three lists the same length
             // and the record writable.
             auto info = std::make_shared<ClassInfo>(*root.classInfo);
             info->memberNames.push_back("extra");
             info->memberTypes.push_back(TypeRef::Primitive(PrimitiveType::Int32));
             root.classInfo = info;
             root.values.push_back(std::int32_t{1});
         },
         "has an unknown member 'extra'"},
        {"wrong primitive type",
         [](Graph&, Object& root) {
             // Type and value change as a pair, so the stream says Int64 and holds one; what is
             // left to object to is the type itself.
             auto info = std::make_shared<ClassInfo>(*root.classInfo);
             info->memberTypes[0] = TypeRef::Primitive(PrimitiveType::Int64);
             root.classInfo = info;
             root.values[0] = std::int64_t{5};
         },
         "PlayerData.money should be Int32 but is Int64"},
        {"held guns null", [](Graph&, Object& root) { root.values[5] = Null{}; }, "PlayerData.inHandGuns is null"},
        {"gun upgrade null",
         [&](Graph& g, Object& root) {
             // The way down is root, gunUpgrades, its KeyValuePairs array, the second pair and
             // there values[1], the pair's value; values[0] is the key.
             Object& pairs = member(g, member(g, root, "gunUpgrades"), "KeyValuePairs");
             g.objects[std::get<ObjectRef>(pairs.values[1]).index].values[1] = Null{};
         },
         "PlayerData.gunUpgrades[1] is null"},
        {"gun upgrade of another class",
         [&](Graph& g, Object& root) {
             Object& pairs = member(g, member(g, root, "gunUpgrades"), "KeyValuePairs");
             // A valid reference to an object of the wrong class. Pointing back at the root also
             // makes a cycle, which the writer and decoder have to get past.
             g.objects[std::get<ObjectRef>(pairs.values[0]).index].values[1] = g.root;
         },
         "PlayerData.gunUpgrades[0] should be a GunData but is a PlayerData"},
        {"list of another size",
         [&](Graph& g, Object& root) { member(g, root, "openPos").values[1] = std::int32_t{9}; },
         "PlayerData.openPos._size is 9 but _items holds 4"},
        {"open crates null", [](Graph&, Object& root) { root.values[12] = Null{}; }, "PlayerData.openPos is null"},
        {"date as a number",
         [](Graph&, Object& root) {
             auto info = std::make_shared<ClassInfo>(*root.classInfo);
             info->memberTypes[17] = TypeRef::Primitive(PrimitiveType::Int64);
             root.classInfo = info;
             root.values[17] = std::int64_t{0};
         },
         "PlayerData.lastSaveDate should be DateTime but is Int64"},
    };
    for (const auto& [name, edit, message] : cases) {
        Graph g = PlayerDataToGraph(Sample());
        edit(g, g.objects[g.root.index]);
        // WriteGraph runs before DecodeError is entered, so an exception from the writer isn't
        // taken for the decoder's. If the bytes are accepted, the error is empty and the search
        // below fails.
        const std::string error = DecodeError(WriteGraph(g));
        EXPECT_NE(error.find(message), std::string::npos) << name << ": \"" << error << "\"";
    }
}

// Other writers may keep more or fewer holders: the record is read, held as
// three holders (the missing ones empty), and the change is noted.
TEST_F(PlayerDataCodecTest, OtherHolderCountsAreReadAsThreeHolders)
{
    // Missing holders are filled up with -1 and extra ones are cut from the end: {5, 1} reads as
    // {5, 1, -1}, and {2, 0, 3, 1} loses its last gun.
    const std::vector<std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>>> cases = {
        {{5, 1}, {5, 1, -1}}, {{2, 0, 3, 1}, {2, 0, 3}}, {{}, {-1, -1, -1}}, {{4, -1, 2}, {4, -1, 2}}};
    for (const auto& [stored, read] : cases) {
        Graph g = PlayerDataToGraph(Sample());
        Object& held = g.objects[std::get<ObjectRef>(*g.Root().Member("inHandGuns")).index];
        held.values.assign(stored.begin(), stored.end());
        held.lengths = {static_cast<std::int32_t>(stored.size())};
        std::vector<std::string> notes;
        const PlayerData d = DecodePlayerData(WriteGraph(g), {}, &notes);
        EXPECT_EQ(*d.inHandGuns, read) << stored.size() << " holders";
        EXPECT_EQ(d.money, Sample().money);
        // A note is due just when the count was changed. ASSERT_EQ stops before notes[0] would be
        // read from an empty vector.
        if (stored.size() == 3) {
            EXPECT_TRUE(notes.empty());
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find("holds " + std::to_string(stored.size()) + " gun numbers"), std::string::npos)
                << notes[0];
        }
    }
}

TEST_F(PlayerDataCodecTest, ItemsBeyondTheListSizeAreIgnored)
{
    Graph g = PlayerDataToGraph(Sample());
    Object& list = g.objects[std::get<ObjectRef>(*g.Root().Member("openPos")).index];
    Object& items = g.objects[std::get<ObjectRef>(list.values[0]).index];
    // Five slots with _size 2: 3 and 5 belong to the list and the rest is spare capacity. A _size
    // above the slot count is refused instead.
    items.values = {std::int32_t{3}, std::int32_t{5}, std::int32_t{77}, std::int32_t{88}, std::int32_t{99}};
    items.lengths = {5};
    list.values[1] = std::int32_t{2};
    EXPECT_EQ(*DecodePlayerData(WriteGraph(g)).openPos, (std::vector<std::int32_t>{3, 5}));
}

TEST_F(PlayerDataCodecTest, CutOrFlippedFilesGiveErrorsNotCrashes)
{
    const std::vector<std::uint8_t> file = EncodePlayerData(Sample());
    for (std::size_t n = 0; n < file.size(); ++n)
        EXPECT_NE(DecodeError({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)}), "") << n << " bytes";
    std::size_t rejected = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::vector<std::uint8_t> flipped = file;
        flipped[i] ^= 0x5A;
        try {
            DecodePlayerData(flipped); // some flips only change a value or a name
        } catch (const NrbfError&) {
            ++rejected;
        }
    }
    // Guards against a decoder that accepts nearly anything: for a 1600-byte file more than 200
    // flips have to be refused. The bar is low because flips inside values can decode normally.
    EXPECT_GT(rejected, file.size() / 8);
}

TEST_F(PlayerDataCodecTest, SnapshotsNoReaderWouldTakeBackAreNotWritten)
{
    PlayerData d = Sample();
    // A fourth holder is refused when writing, though a file with four is read with a note.
    d.inHandGuns->push_back(3);
    EXPECT_THROW(EncodePlayerData(d), NrbfError);
    d = Sample();
    d.openPos = nullptr;
    EXPECT_THROW(EncodePlayerData(d), NrbfError);
}

// One encoder through a run of saves: the same bytes as a fresh encode after
// every change, whether the shape holds (values patched) or not (rebuilt).
TEST_F(PlayerDataCodecTest, KeptEncoderWritesWhatAFreshEncodeWrites)
{
    // Steps build on one another: d isn't reset between them, so their order counts.
    const std::vector<std::pair<const char*, std::function<void(PlayerData&)>>> steps = {
        {"first save", [](PlayerData&) {}},
        {"values change", [](PlayerData& d) {
             d.money = -5;
             d.caveDone = false;
             (*d.inHandGuns)[2] = 4;
             (*d.gunUpgrades)[1].power = 9;
             (*d.openPos)[0] = 11;
             (*d.fuelPilePos)[7] = 1;
             d.lastSaveDate = kSaved.AddDays(1);
         }},
        {"keys change, counts hold", [](PlayerData& d) {
             // Still two guns and one pile, but under other keys: guns 0 and 1 become 1 and 5. An
             // encoder that compared counts alone could leave stale keys behind.
             d.gunUpgrades->erase(0);
             (*d.gunUpgrades)[5] = GunData{3, 3};
             d.fuelPilePos->clear();
             (*d.fuelPilePos)[2] = 8;
         }},
        {"collections grow", [](PlayerData& d) {
             d.openPos->push_back(4);
             d.openPos->push_back(6);
             (*d.fuelPilePos)[9] = 60;
             (*d.gunUpgrades)[8] = GunData{};
         }},
        {"collections empty", [](PlayerData& d) {
             d.openPos->clear();
             d.fuelPilePos->clear();
             d.gunUpgrades->clear();
         }},
        {"maps null", [](PlayerData& d) {
             d.gunUpgrades = nullptr;
             d.fuelPilePos = nullptr;
         }},
        {"maps back", [](PlayerData& d) {
             d.gunUpgrades = std::make_shared<GunUpgradeMap>(GunUpgradeMap{{0, GunData{1, 2}}});
             d.fuelPilePos = std::make_shared<FuelPileMap>(FuelPileMap{{3, 30}});
         }},
        {"unchanged", [](PlayerData&) {}},
    };
    // The output buffer is kept along with the encoder. When a shorter save follows a longer one,
    // bytes left over from the earlier save would break the comparison.
    PlayerDataEncoder encoder;
    PlayerData d = Sample();
    std::vector<std::uint8_t> kept;
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change(d);
        encoder.Encode(d, kept);
        EXPECT_EQ(kept, EncodePlayerData(d));
        EXPECT_EQ(DecodePlayerData(kept), d);
    }

    // A snapshot no reader would take back throws as a fresh encode does,
    // and the encoder goes on with the next good one.
    d.inHandGuns->push_back(3);
    EXPECT_THROW(encoder.Encode(d, kept), NrbfError);
    d.inHandGuns->pop_back();
    (*d.inHandGuns)[0] = 7;
    // Back to three holders, with the first changed from 2 to 7, so bytes of the last good save
    // wouldn't pass for this one.
    encoder.Encode(d, kept);
    EXPECT_EQ(kept, EncodePlayerData(d));
}

class PlayerDataFileTest : public PlayerDataCodecTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so it has to call it; otherwise the clock
        // wouldn't be pinned.
        PlayerDataCodecTest::SetUp();
        // The process id keeps test processes running side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("mf_save_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        PlayerDataCodecTest::TearDown();
    }
    fs::path dir_;
};

TEST_F(PlayerDataFileTest, SavesAndLoads)
{
    const fs::path path = dir_ / "Marrowfell.dat";
    ASSERT_TRUE(SavePlayerDataFile(path, Sample()));
    EXPECT_EQ(LoadPlayerDataFile(path), Sample());
    try {
        LoadPlayerDataFile(dir_ / "MarrowfellBackup.dat");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const mf::StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("MarrowfellBackup.dat"), std::string::npos) << e.what();
    }
}

// A save interrupted before the rename, a save that cannot be written and a
// snapshot that cannot be encoded all leave the last good file readable.
TEST_F(PlayerDataFileTest, FailedSavesKeepTheOldFile)
{
    const fs::path path = dir_ / "Marrowfell.dat";
    ASSERT_TRUE(SavePlayerDataFile(path, Sample()));

    PlayerData newer = Sample();
    newer.money = 999999;
    {
        // The inner scope ends the writer before the load, so whatever its destructor does has
        // happened by then.
        mf::AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.WriteTemp(EncodePlayerData(newer)));
        writer.Abandon(); // the process dies here
    }
    EXPECT_EQ(LoadPlayerDataFile(path), Sample());

    PlayerData broken = newer;
    broken.inHandGuns = nullptr;
    const mf::WriteResult refused = SavePlayerDataFile(path, broken);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("inHandGuns"), std::string::npos) << refused.error;
    EXPECT_FALSE(SavePlayerDataFile(dir_ / "gone" / "Marrowfell.dat", newer));
    EXPECT_EQ(LoadPlayerDataFile(path), Sample());

    ASSERT_TRUE(SavePlayerDataFile(path, newer));
    EXPECT_EQ(LoadPlayerDataFile(path), newer);
}

TEST_F(PlayerDataFileTest, DamagedFileErrorsNameTheFile)
{
    const fs::path path = dir_ / "Marrowfell.dat";
    std::vector<std::uint8_t> bytes = EncodePlayerData(Sample());
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(mf::WriteFileAtomically(path, bytes));
    try {
        LoadPlayerDataFile(path);
        ADD_FAILURE() << "a cut file loaded";
    } catch (const mf::StorageError& e) {
        const std::string text = e.what();
        // rfind from position 0 tests for a prefix: the message has to begin with the path, then
        // give the reader's own reason.
        EXPECT_EQ(text.rfind(path.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find("stream ends early"), std::string::npos) << text;
    }
}

} // namespace
