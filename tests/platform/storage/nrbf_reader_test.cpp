#include "platform/storage/NrbfReader.h"

#include <gtest/gtest.h>

#include "NrbfTestBytes.h"

namespace mf::nrbf {
namespace {

using test::Bytes;

// The message of the NrbfError the bytes raise, or "" when they read.
std::string ReadError(const std::vector<std::uint8_t>& bytes, const ReadLimits& limits = {})
{
    try {
        ReadGraph(bytes, limits);
    } catch (const NrbfError& e) {
        return e.what();
    }
    return "";
}

const Object& Deref(const Graph& g, const Value& v) { return g.Get(std::get<ObjectRef>(v)); }

constexpr std::int64_t kTicks = 639333582720000000; // 2026-12-20T10:11:12

// A class record with one member of every primitive type and a string.
Bytes AllTypesStream()
{
    Bytes b;
    b.Header().Library(2, "Lib, Version=1.0.0.0");
    b.Rec(RecordType::ClassWithMembersAndTypes)
        .ClassInfo(1, "AllTypes",
                   {"b", "u8", "ch", "ch3", "dec", "d", "i16", "i32", "i64", "s8", "f", "ts", "local", "ambiguous",
                    "utc", "u16", "u32", "u64", "text"});
    const PrimitiveType types[] = {PrimitiveType::Boolean, PrimitiveType::Byte,     PrimitiveType::Char,
                                   PrimitiveType::Char,    PrimitiveType::Decimal,  PrimitiveType::Double,
                                   PrimitiveType::Int16,   PrimitiveType::Int32,    PrimitiveType::Int64,
                                   PrimitiveType::SByte,   PrimitiveType::Single,   PrimitiveType::TimeSpan,
                                   PrimitiveType::DateTime, PrimitiveType::DateTime, PrimitiveType::DateTime,
                                   PrimitiveType::UInt16,  PrimitiveType::UInt32,   PrimitiveType::UInt64};
    for (std::size_t i = 0; i < std::size(types); ++i)
        b.Bin(BinaryType::Primitive);
    b.Bin(BinaryType::String);
    for (PrimitiveType t : types)
        b.Prim(t);
    b.I32(2); // library
    b.U8(1).U8(200).Raw({0xC3, 0xA9}).Raw({0xE2, 0x82, 0xAC}).Str("-12.50").Le(2.5).Le(std::int16_t{-3});
    b.I32(-70000).Le(std::int64_t{-5'000'000'000}).U8(0xFE).Le(1.25f).Le(std::int64_t{-600'000'000});
    b.Le(static_cast<std::uint64_t>(kTicks) | (2ull << 62));
    b.Le(static_cast<std::uint64_t>(kTicks) | (3ull << 62));
    b.Le(static_cast<std::uint64_t>(kTicks) | (1ull << 62));
    b.Le(std::uint16_t{65535}).Le(std::uint32_t{4'000'000'000u}).Le(std::uint64_t{18'000'000'000'000'000'000ull});
    b.String(3, "h\xC3\xA9");
    b.End();
    return b;
}

TEST(NrbfReader, ReadsEveryPrimitiveTypeOfATypedClass)
{
    const Graph g = ReadGraph(AllTypesStream().data);
    const Object& o = g.Root();
    ASSERT_EQ(o.kind, ObjectKind::Class);
    EXPECT_EQ(o.id, 1);
    EXPECT_EQ(o.classInfo->name, "AllTypes");
    EXPECT_EQ(o.classInfo->library, "Lib, Version=1.0.0.0");
    EXPECT_EQ(*o.Member("b"), Value{true});
    EXPECT_EQ(*o.Member("u8"), Value{std::uint8_t{200}});
    EXPECT_EQ(*o.Member("ch"), Value{u'\u00e9'});
    EXPECT_EQ(*o.Member("ch3"), Value{u'\u20ac'});
    EXPECT_EQ(*o.Member("dec"), Value{Decimal{"-12.50"}});
    EXPECT_EQ(*o.Member("d"), Value{2.5});
    EXPECT_EQ(*o.Member("i16"), Value{std::int16_t{-3}});
    EXPECT_EQ(*o.Member("i32"), Value{std::int32_t{-70000}});
    EXPECT_EQ(*o.Member("i64"), Value{std::int64_t{-5'000'000'000}});
    EXPECT_EQ(*o.Member("s8"), Value{std::int8_t{-2}});
    EXPECT_EQ(*o.Member("f"), Value{1.25f});
    EXPECT_EQ(*o.Member("ts"), Value{TimeSpan{-600'000'000}});
    EXPECT_EQ(*o.Member("u16"), Value{std::uint16_t{65535}});
    EXPECT_EQ(*o.Member("u32"), Value{std::uint32_t{4'000'000'000u}});
    EXPECT_EQ(*o.Member("u64"), Value{std::uint64_t{18'000'000'000'000'000'000ull}});
    for (const char* name : {"local", "ambiguous", "utc"}) {
        const auto& t = std::get<DateTime>(*o.Member(name));
        EXPECT_EQ(t.Ticks(), kTicks) << name;
        EXPECT_EQ(t.Kind(), std::string_view(name) == "utc" ? DateTimeKind::Utc : DateTimeKind::Local) << name;
    }
    const Object& text = Deref(g, *o.Member("text"));
    EXPECT_EQ(text.kind, ObjectKind::String);
    EXPECT_EQ(text.id, 3);
    EXPECT_EQ(text.text, "h\xC3\xA9");
    ASSERT_EQ(g.libraries.size(), 1u);
    EXPECT_EQ(g.libraries[0].id, 2);
}

TEST(NrbfReader, UntypedClassRecordsAndLibrariesBetweenElements)
{
    Bytes b;
    b.Header().Rec(RecordType::ArraySingleObject).I32(1).I32(2);
    b.Rec(RecordType::SystemClassWithMembers).ClassInfo(2, "Sys", {"a", "s", "t"});
    b.Rec(RecordType::MemberPrimitiveTyped).Prim(PrimitiveType::Int32).I32(5);
    b.String(3, "x");
    b.Rec(RecordType::MemberPrimitiveTyped).Prim(PrimitiveType::String).Str("inline");
    b.Library(4, "Other"); // .NET writes a library just before its first use, even between elements
    b.Rec(RecordType::ClassWithMembers).ClassInfo(5, "User", {"c"}).I32(4);
    b.Rec(RecordType::MemberPrimitiveTyped).Prim(PrimitiveType::Boolean).U8(1);
    b.End();

    const Graph g = ReadGraph(b.data);
    const Object& array = g.Root();
    ASSERT_EQ(array.values.size(), 2u);
    const Object& sys = Deref(g, array.values[0]);
    EXPECT_FALSE(sys.classInfo->typed);
    EXPECT_FALSE(sys.classInfo->library);
    EXPECT_EQ(*sys.Member("a"), Value{std::int32_t{5}});
    EXPECT_EQ(Deref(g, *sys.Member("s")).text, "x");
    EXPECT_EQ(Deref(g, *sys.Member("t")).text, "inline");
    const Object& user = Deref(g, array.values[1]);
    EXPECT_EQ(user.record, RecordType::ClassWithMembers);
    EXPECT_EQ(user.classInfo->library, "Other");
    EXPECT_EQ(*user.Member("c"), Value{true});
}

TEST(NrbfReader, ClassWithIdReusesEarlierMetadata)
{
    Bytes b;
    b.Header().Library(10, "L").Rec(RecordType::ArraySingleObject).I32(1).I32(3);
    b.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(2, "P", {"x"}).Bin(BinaryType::Primitive).Prim(PrimitiveType::Int32).I32(10).I32(7);
    b.Rec(RecordType::ClassWithId).I32(3).I32(2).I32(8);
    b.Rec(RecordType::ClassWithId).I32(-4).I32(2).I32(9);
    b.End();

    const Graph g = ReadGraph(b.data);
    const Object& first = Deref(g, g.Root().values[0]);
    const Object& second = Deref(g, g.Root().values[1]);
    const Object& third = Deref(g, g.Root().values[2]);
    EXPECT_EQ(second.record, RecordType::ClassWithId);
    EXPECT_EQ(second.metadataId, 2);
    EXPECT_EQ(second.classInfo, first.classInfo);
    EXPECT_EQ(*second.Member("x"), Value{std::int32_t{8}});
    EXPECT_EQ(*third.Member("x"), Value{std::int32_t{9}});
    EXPECT_FALSE(second.valueType);
    EXPECT_TRUE(third.valueType); // negative ids are inline structs
}

TEST(NrbfReader, ResolvesReferencesBackwardAndForward)
{
    Bytes b;
    b.Header().Library(2, "L");
    b.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(1, "Node", {"next", "name", "same"});
    b.Bin(BinaryType::Class).Bin(BinaryType::String).Bin(BinaryType::String).Str("Node").I32(2).I32(2);
    b.Ref(3);           // forward: the object comes later
    b.String(4, "n");
    b.Ref(4);           // backward, to the string just read
    b.Rec(RecordType::ClassWithId).I32(3).I32(1);
    b.Ref(1);           // back to the root: a cycle
    b.Rec(RecordType::ObjectNull);
    b.Ref(5);           // forward to a string at the top level
    b.String(5, "late");
    b.End();

    const Graph g = ReadGraph(b.data);
    const Object& root = g.Root();
    const Object& next = Deref(g, *root.Member("next"));
    EXPECT_EQ(next.id, 3);
    EXPECT_EQ(&Deref(g, *next.Member("next")), &root);
    EXPECT_EQ(&Deref(g, *root.Member("same")), &Deref(g, *root.Member("name")));
    EXPECT_EQ(*next.Member("name"), Value{Null{}});
    EXPECT_EQ(Deref(g, *next.Member("same")).text, "late");
}

TEST(NrbfReader, ExpandsTheNullRecordsOfArrays)
{
    Bytes b;
    b.Header().Rec(RecordType::ArraySingleObject).I32(1).I32(300);
    b.Rec(RecordType::ObjectNull);
    b.Rec(RecordType::ObjectNullMultiple256).U8(3);
    b.Rec(RecordType::MemberPrimitiveTyped).Prim(PrimitiveType::Int32).I32(1);
    b.Rec(RecordType::ObjectNullMultiple).I32(295);
    b.End();

    const Graph g = ReadGraph(b.data);
    const auto& values = g.Root().values;
    ASSERT_EQ(values.size(), 300u);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], i == 4 ? Value{std::int32_t{1}} : Value{Null{}}) << i;
}

TEST(NrbfReader, ReadsSingleArraysOfPrimitivesCharsAndStrings)
{
    Bytes b;
    b.Header().Library(9, "L");
    b.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(1, "Arrays", {"ints", "chars", "strs"});
    b.Bin(BinaryType::PrimitiveArray).Bin(BinaryType::PrimitiveArray).Bin(BinaryType::StringArray);
    b.Prim(PrimitiveType::Int32).Prim(PrimitiveType::Char).I32(9);
    b.Ref(2).Ref(3).Ref(4);
    b.Rec(RecordType::ArraySinglePrimitive).I32(2).I32(3).Prim(PrimitiveType::Int32).I32(1).I32(-2).I32(3);
    // Three UTF-16 units: 'a' and a surrogate pair, one 4-byte UTF-8 sequence.
    b.Rec(RecordType::ArraySinglePrimitive).I32(3).I32(3).Prim(PrimitiveType::Char).U8('a').Raw({0xF0, 0x9F, 0x98, 0x80});
    b.Rec(RecordType::ArraySingleString).I32(4).I32(3).String(5, "x").Rec(RecordType::ObjectNull).Ref(5);
    b.End();

    const Graph g = ReadGraph(b.data);
    const Object& root = g.Root();
    EXPECT_EQ(Deref(g, *root.Member("ints")).values,
              (std::vector<Value>{std::int32_t{1}, std::int32_t{-2}, std::int32_t{3}}));
    EXPECT_EQ(Deref(g, *root.Member("chars")).values, (std::vector<Value>{u'a', char16_t{0xD83D}, char16_t{0xDE00}}));
    const Object& strs = Deref(g, *root.Member("strs"));
    EXPECT_EQ(strs.elementType, TypeRef::String());
    EXPECT_EQ(Deref(g, strs.values[0]).text, "x");
    EXPECT_EQ(strs.values[1], Value{Null{}});
    EXPECT_EQ(strs.values[2], strs.values[0]);
}

TEST(NrbfReader, ReadsRectangularOffsetJaggedAndStructArrays)
{
    Bytes b;
    b.Header().Rec(RecordType::ArraySingleObject).I32(1).I32(4);
    b.Rec(RecordType::BinaryArray).I32(2).U8(2).I32(2).I32(2).I32(3).Bin(BinaryType::Primitive).Prim(PrimitiveType::Int32);
    for (int i = 0; i < 6; ++i)
        b.I32(i * 10);
    b.Rec(RecordType::BinaryArray).I32(3).U8(3).I32(1).I32(2).I32(5).Bin(BinaryType::String);
    b.String(6, "a").Rec(RecordType::ObjectNull);
    b.Rec(RecordType::BinaryArray).I32(4).U8(1).I32(1).I32(2).Bin(BinaryType::PrimitiveArray).Prim(PrimitiveType::Int32);
    b.Ref(7).Rec(RecordType::ObjectNull);
    b.Rec(RecordType::BinaryArray).I32(5).U8(0).I32(1).I32(2).Bin(BinaryType::SystemClass).Str("Pair");
    b.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(-8, "Pair", {"k"}).Bin(BinaryType::Primitive).Prim(PrimitiveType::Int32).I32(1);
    b.Rec(RecordType::ClassWithId).I32(-9).I32(-8).I32(2);
    b.Rec(RecordType::ArraySinglePrimitive).I32(7).I32(1).Prim(PrimitiveType::Int32).I32(42);
    b.End();

    const Graph g = ReadGraph(b.data);
    const auto& items = g.Root().values;
    const Object& grid = Deref(g, items[0]);
    EXPECT_EQ(grid.arrayType, BinaryArrayType::Rectangular);
    EXPECT_EQ(grid.lengths, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(grid.values.back(), Value{std::int32_t{50}});
    const Object& offset = Deref(g, items[1]);
    EXPECT_EQ(offset.lowerBounds, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(Deref(g, offset.values[0]).text, "a");
    const Object& jagged = Deref(g, items[2]);
    EXPECT_EQ(Deref(g, jagged.values[0]).values, (std::vector<Value>{std::int32_t{42}}));
    const Object& pairs = Deref(g, items[3]);
    EXPECT_EQ(pairs.elementType, TypeRef::SystemClass("Pair"));
    EXPECT_EQ(*Deref(g, pairs.values[1]).Member("k"), Value{std::int32_t{2}});
    EXPECT_TRUE(Deref(g, pairs.values[1]).valueType);
}

TEST(NrbfReader, EveryTruncationIsAnErrorWithItsOffset)
{
    const std::vector<std::uint8_t> full = AllTypesStream().data;
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            ReadGraph(cut);
            ADD_FAILURE() << "a stream cut to " << n << " bytes was read";
        } catch (const NrbfError& e) {
            ASSERT_TRUE(e.Offset()) << e.what();
            EXPECT_LE(*e.Offset(), n) << e.what();
        }
    }
}

Bytes NestedStructs(int depth)
{
    // Each struct's only member, of type Object, holds the next one inline.
    Bytes b;
    b.Header().Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(1, "N", {"c"}).Bin(BinaryType::Object);
    for (int i = 2; i <= depth; ++i)
        b.Rec(RecordType::ClassWithId).I32(i).I32(1);
    b.Rec(RecordType::ObjectNull).End();
    return b;
}

TEST(NrbfReader, NestingIsBoundedWithoutRecursion)
{
    EXPECT_EQ(ReadError(NestedStructs(200).data), "");
    // Far deeper than any call stack would survive if the reader recursed.
    EXPECT_NE(ReadError(NestedStructs(200'000).data).find("nest deeper than 256"), std::string::npos);
}

struct DamagedCase {
    const char* name;
    Bytes bytes;
    const char* message;
};

Bytes Hdr() { return Bytes().Header(); }

std::vector<DamagedCase> DamagedCases()
{
    std::vector<DamagedCase> cases;
    cases.push_back({"empty", Bytes(), "empty input"});
    cases.push_back({"not NRBF", Bytes().Raw({'P', 'K', 3, 4}), "not an MS-NRBF stream"});
    cases.push_back({"version 2.0", Bytes().Rec(RecordType::SerializedStreamHeader).I32(1).I32(-1).I32(2).I32(0), "version 2.0"});
    cases.push_back({"no message end", Hdr().String(1, "x"), "stream ends early"});
    cases.push_back({"trailing bytes", Hdr().String(1, "x").End().U8(0), "1 bytes follow the MessageEnd"});
    cases.push_back({"root missing", Hdr().String(2, "x").End(), "root object id 1"});
    cases.push_back({"unknown record", Hdr().U8(19), "unknown record type 19"});
    cases.push_back({"remoting call", Hdr().Rec(RecordType::MethodCall), "not supported"});
    cases.push_back({"reference at top level", Hdr().Ref(1), "unexpected MemberReference record at the top level"});
    cases.push_back({"dangling reference",
                     Hdr().Rec(RecordType::ArraySingleObject).I32(1).I32(1).Ref(7).End(), "object id 7"});
    cases.push_back({"duplicate id", Hdr().String(1, "a").String(1, "b").End(), "defined twice"});
    cases.push_back({"undefined library",
                     Hdr().Rec(RecordType::ClassWithMembers).ClassInfo(1, "C", {}).I32(5).End(), "library id 5"});
    cases.push_back({"unknown metadata", Hdr().Rec(RecordType::ClassWithId).I32(1).I32(9).End(), "metadata of id 9"});
    cases.push_back({"negative member count",
                     Hdr().Rec(RecordType::SystemClassWithMembers).I32(1).Str("C").I32(-1), "member count is negative"});
    cases.push_back({"huge member count",
                     Hdr().Rec(RecordType::SystemClassWithMembers).I32(1).Str("C").I32(1'000'000'000), "exceeds the limit"});
    cases.push_back({"unknown binary type",
                     Hdr().Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(1, "C", {"a"}).U8(9), "unknown binary type 9"});
    cases.push_back({"unknown primitive type",
                     Hdr().Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(1, "C", {"a"}).Bin(BinaryType::Primitive).U8(4),
                     "unknown primitive type 4"});
    cases.push_back({"string length of 6 bytes",
                     Hdr().Rec(RecordType::BinaryObjectString).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
                     "more than 5 bytes"});
    cases.push_back({"string longer than the stream",
                     Hdr().Rec(RecordType::BinaryObjectString).I32(1).Raw({0x90, 0x4E}).Raw({'a', 'b'}), "stream ends early"});
    cases.push_back({"negative array length", Hdr().Rec(RecordType::ArraySingleObject).I32(1).I32(-3), "array length is negative"});
    cases.push_back({"primitive array longer than the bytes",
                     Hdr().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1'000'000).Prim(PrimitiveType::Int64).Le(std::int64_t{1}),
                     "longer than the bytes left"});
    cases.push_back({"null bomb",
                     Hdr().Rec(RecordType::ArraySingleObject).I32(1).I32(100'000'000).Rec(RecordType::ObjectNullMultiple).I32(100'000'000),
                     "array length 100000000 exceeds the limit"});
    cases.push_back({"null run overflows",
                     Hdr().Rec(RecordType::ArraySingleObject).I32(1).I32(2).Rec(RecordType::ObjectNullMultiple256).U8(3), "overflows the array"});
    cases.push_back({"null run in a class",
                     Hdr().Rec(RecordType::SystemClassWithMembers).ClassInfo(1, "C", {"a"}).Rec(RecordType::ObjectNullMultiple256).U8(1),
                     "runs of nulls belong in arrays"});
    cases.push_back({"string element type for primitives",
                     Hdr().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).Prim(PrimitiveType::String), "cannot be an array element"});
    cases.push_back({"rank 0", Hdr().Rec(RecordType::BinaryArray).I32(1).U8(2).I32(0), "rank 0"});
    cases.push_back({"single array of rank 2", Hdr().Rec(RecordType::BinaryArray).I32(1).U8(0).I32(2), "rank 2"});
    cases.push_back({"rectangular bomb",
                     Hdr().Rec(RecordType::BinaryArray).I32(1).U8(2).I32(3).I32(100'000).I32(100'000).I32(100'000),
                     "array of more than"});
    cases.push_back({"DateTime beyond year 9999",
                     Hdr().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).Prim(PrimitiveType::DateTime).Le(0x3FFF'FFFF'FFFF'FFFFull),
                     "beyond 9999-12-31"});
    cases.push_back({"Char not UTF-8",
                     Hdr().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).Prim(PrimitiveType::Char).U8(0xFF), "not valid UTF-8"});
    cases.push_back({"Decimal not a number",
                     Hdr().Rec(RecordType::ArraySinglePrimitive).I32(1).I32(1).Prim(PrimitiveType::Decimal).Str("1e5"), "not a number"});
    return cases;
}

TEST(NrbfReader, DamagedStreamsGiveClearErrors)
{
    for (const DamagedCase& c : DamagedCases()) {
        const std::string message = ReadError(c.bytes.data);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": \"" << message << "\"";
        EXPECT_NE(message.find("byte offset"), std::string::npos) << c.name << ": " << message;
    }
}

TEST(NrbfReader, LimitsAreSettings)
{
    ReadLimits tight;
    tight.maxInputBytes = 10;
    EXPECT_NE(ReadError(AllTypesStream().data, tight).find("exceeds the limit of 10"), std::string::npos);
    // Values are counted across objects: two runs of 600 nulls overrun 1000.
    tight = {};
    tight.maxValues = 1000;
    Bytes two;
    two.Header().Rec(RecordType::ArraySingleObject).I32(1).I32(2);
    for (int id : {2, 3})
        two.Rec(RecordType::ArraySingleObject).I32(id).I32(600).Rec(RecordType::ObjectNullMultiple).I32(600);
    two.End();
    EXPECT_NE(ReadError(two.data, tight).find("more than 1000 members and elements"), std::string::npos);
    tight = {};
    tight.allowTrailingBytes = true;
    EXPECT_EQ(ReadError(Hdr().String(1, "x").End().U8(7).data, tight), "");
}

} // namespace
} // namespace mf::nrbf
