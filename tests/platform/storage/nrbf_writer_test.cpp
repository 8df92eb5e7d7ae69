#include "platform/storage/NrbfWriter.h"

#include <gtest/gtest.h>

#include "NrbfTestBytes.h"
#include "platform/storage/NrbfReader.h"

namespace mf::nrbf {
namespace {

using test::Bytes;

std::shared_ptr<ClassInfo> Info(std::string name, std::optional<std::string> library,
                                std::vector<std::string> members, std::vector<TypeRef> types)
{
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(name);
    info->library = std::move(library);
    info->memberNames = std::move(members);
    info->memberTypes = std::move(types);
    return info;
}

const TypeRef kInt32 = TypeRef::Primitive(PrimitiveType::Int32);

std::string WriteError(const Graph& g)
{
    try {
        WriteGraph(g);
    } catch (const NrbfError& e) {
        return e.what();
    }
    return "";
}

// The layout .NET gives such a graph: one id counter for objects and libraries;
// a string inline where first met, a reference to it after; a reference-type
// child queued behind its parent; a struct inline with a negative id; a boxed
// Int32 as MemberPrimitiveTyped; repeated metadata as ClassWithId; a run of
// null elements folded.
TEST(NrbfWriter, WritesTheLayoutOfDotNet)
{
    Graph g;
    const auto child = Info("Child", "L", {"v"}, {kInt32});
    const ObjectRef hi = g.AddString("hi");
    const ObjectRef a = g.AddClass(child, {std::int32_t{1}});
    const ObjectRef b = g.AddClass(child, {std::int32_t{2}});
    const ObjectRef point = g.AddClass(Info("Point", "L", {"x"}, {kInt32}), {std::int32_t{3}}, true);
    const ObjectRef list = g.AddArray(TypeRef::Object(), {b, Null{}, Null{}, Null{}, hi});
    g.root = g.AddClass(Info("Root", "L", {"n", "s", "s2", "child", "pt", "o", "list"},
                             {kInt32, TypeRef::String(), TypeRef::String(), TypeRef::Class("Child", "L"),
                              TypeRef::Class("Point", "L"), TypeRef::Object(), TypeRef::ObjectArray()}),
                        {std::int32_t{5}, hi, hi, a, point, std::int32_t{7}, list});

    Bytes e;
    e.Header(1).Library(2, "L");
    e.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(1, "Root", {"n", "s", "s2", "child", "pt", "o", "list"});
    e.Bin(BinaryType::Primitive).Bin(BinaryType::String).Bin(BinaryType::String).Bin(BinaryType::Class);
    e.Bin(BinaryType::Class).Bin(BinaryType::Object).Bin(BinaryType::ObjectArray);
    e.Prim(PrimitiveType::Int32).Str("Child").I32(2).Str("Point").I32(2).I32(2);
    e.I32(5).String(3, "hi").Ref(3).Ref(4);
    e.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(-5, "Point", {"x"}).Bin(BinaryType::Primitive);
    e.Prim(PrimitiveType::Int32).I32(2).I32(3);
    e.Rec(RecordType::MemberPrimitiveTyped).Prim(PrimitiveType::Int32).I32(7);
    e.Ref(6);
    e.Rec(RecordType::ClassWithMembersAndTypes).ClassInfo(4, "Child", {"v"}).Bin(BinaryType::Primitive);
    e.Prim(PrimitiveType::Int32).I32(2).I32(1);
    e.Rec(RecordType::ArraySingleObject).I32(6).I32(5).Ref(7).Rec(RecordType::ObjectNullMultiple256).U8(3).Ref(3);
    e.Rec(RecordType::ClassWithId).I32(7).I32(4).I32(2);
    e.End();

    EXPECT_EQ(WriteGraph(g), e.data);
}

TEST(NrbfWriter, RoundTripsEveryPrimitiveTypeAndArrayKind)
{
    Graph g;
    const std::vector<Value> primitives = {
        true,  std::uint8_t{255}, std::int8_t{-128}, u'\u20ac', std::int16_t{-32768}, std::uint16_t{65535},
        std::int32_t{INT32_MIN}, std::uint32_t{UINT32_MAX}, std::int64_t{INT64_MIN}, std::uint64_t{UINT64_MAX},
        -0.5f, 1e300, Decimal{"79228162514264337593543950335"}, TimeSpan{-1},
        DateTime(DateTime::MaxTicks, DateTimeKind::Utc), DateTime(12345, DateTimeKind::Local),
        DateTime(0, DateTimeKind::Unspecified)};
    std::vector<std::string> names;
    std::vector<TypeRef> types;
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        names.push_back("m" + std::to_string(i));
        types.push_back(TypeRef::Primitive(*PrimitiveTypeOf(primitives[i])));
    }
    std::vector<Value> members = primitives;
    names.insert(names.end(), {"objects", "chars", "grid", "offset", "strings"});
    types.insert(types.end(), {TypeRef::ObjectArray(), TypeRef::PrimitiveArray(PrimitiveType::Char), TypeRef::Object(),
                               TypeRef::Object(), TypeRef::StringArray()});
    std::vector<Value> boxed = primitives; // every primitive once more, boxed in an object array
    boxed.insert(boxed.end(), 300, Null{});
    members.push_back(g.AddArray(TypeRef::Object(), boxed));
    members.push_back(g.AddArray(TypeRef::Primitive(PrimitiveType::Char), {u'x', char16_t{0xD83D}, char16_t{0xDE00}}));
    members.push_back(g.AddArray(BinaryArrayType::Rectangular, {2, 2}, {}, TypeRef::String(),
                                 {g.AddString("a"), Null{}, Null{}, g.AddString("d")}));
    members.push_back(g.AddArray(BinaryArrayType::SingleOffset, {2}, {-1}, kInt32, {std::int32_t{4}, std::int32_t{5}}));
    members.push_back(g.AddArray(TypeRef::String(), {g.AddString("s"), Null{}}));
    g.root = g.AddClass(Info("All", std::nullopt, names, types), members);

    const std::vector<std::uint8_t> bytes = WriteGraph(g);
    const Graph back = ReadGraph(bytes);
    const Object& root = back.Root();
    for (std::size_t i = 0; i < primitives.size(); ++i)
        EXPECT_EQ(root.values[i], primitives[i]) << names[i];
    EXPECT_EQ(back.Get(std::get<ObjectRef>(root.values[primitives.size()])).values.size(), primitives.size() + 300);
    const Object& chars = back.Get(std::get<ObjectRef>(*root.Member("chars")));
    EXPECT_EQ(chars.values, (std::vector<Value>{u'x', char16_t{0xD83D}, char16_t{0xDE00}}));
    const Object& grid = back.Get(std::get<ObjectRef>(*root.Member("grid")));
    EXPECT_EQ(grid.lengths, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(back.Get(std::get<ObjectRef>(grid.values[3])).text, "d");
    EXPECT_EQ(back.Get(std::get<ObjectRef>(*root.Member("offset"))).lowerBounds, std::vector<std::int32_t>{-1});
    // Written again, the graph read back gives the same bytes.
    EXPECT_EQ(WriteGraph(back), bytes);
}

TEST(NrbfWriter, FoldsNullRunsOnlyInOneDimensionalArrays)
{
    Graph g;
    std::vector<Value> many(300, Null{});
    const ObjectRef single = g.AddArray(TypeRef::Object(), many);
    const ObjectRef grid = g.AddArray(BinaryArrayType::Rectangular, {1, 2}, {}, TypeRef::Object(), {Null{}, Null{}});
    g.root = g.AddArray(TypeRef::Object(), {single, grid});

    Bytes e;
    e.Header(1).Rec(RecordType::ArraySingleObject).I32(1).I32(2).Ref(2).Ref(3);
    e.Rec(RecordType::ArraySingleObject).I32(2).I32(300).Rec(RecordType::ObjectNullMultiple).I32(300);
    e.Rec(RecordType::BinaryArray).I32(3).U8(2).I32(2).I32(1).I32(2).Bin(BinaryType::Object);
    e.Rec(RecordType::ObjectNull).Rec(RecordType::ObjectNull).End();
    EXPECT_EQ(WriteGraph(g), e.data);
}

// Only graphs read from files share a struct; copying it at every use could
// grow the output without bound, so later uses refer to the first.
TEST(NrbfWriter, WritesASharedStructOnce)
{
    Graph g;
    const ObjectRef point = g.AddClass(Info("P", std::nullopt, {"x"}, {kInt32}), {std::int32_t{3}}, true);
    g.root = g.AddClass(Info("R", std::nullopt, {"a", "b"}, {TypeRef::SystemClass("P"), TypeRef::SystemClass("P")}),
                        {point, point});
    Bytes e;
    e.Header(1).Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(1, "R", {"a", "b"});
    e.Bin(BinaryType::SystemClass).Bin(BinaryType::SystemClass).Str("P").Str("P");
    e.Rec(RecordType::SystemClassWithMembersAndTypes).ClassInfo(-2, "P", {"x"}).Bin(BinaryType::Primitive);
    e.Prim(PrimitiveType::Int32).I32(3).Ref(-2).End();
    EXPECT_EQ(WriteGraph(g), e.data);
    const Graph back = ReadGraph(e.data);
    EXPECT_EQ(*back.Root().Member("a"), *back.Root().Member("b"));
}

TEST(NrbfWriter, RefusesGraphsItCannotWrite)
{
    {
        Graph g;
        g.root = g.AddClass(Info("C", std::nullopt, {"a"}, {kInt32}), {true});
        EXPECT_NE(WriteError(g).find("declared Int32 holds Boolean"), std::string::npos);
    }
    {
        Graph g;
        g.root = g.AddClass(Info("C", std::nullopt, {"a", "b"}, {kInt32, kInt32}), {std::int32_t{1}});
        EXPECT_NE(WriteError(g).find("2 members but 1 values"), std::string::npos);
    }
    {
        Graph g;
        const auto info = Info("S", std::nullopt, {"self"}, {TypeRef::SystemClass("S")});
        g.AddClass(info, {ObjectRef{0}}, true);
        g.root = g.AddClass(Info("R", std::nullopt, {"s"}, {TypeRef::SystemClass("S")}), {ObjectRef{0}});
        EXPECT_NE(WriteError(g).find("contains itself"), std::string::npos);
    }
    {
        Graph g;
        g.root = g.AddArray(TypeRef::Primitive(PrimitiveType::Char), {char16_t{0xD800}});
        EXPECT_NE(WriteError(g).find("lone UTF-16 surrogate"), std::string::npos);
    }
    {
        Graph g;
        g.root = ObjectRef{3};
        EXPECT_NE(WriteError(g).find("outside the graph"), std::string::npos);
    }
}

} // namespace
} // namespace mf::nrbf
