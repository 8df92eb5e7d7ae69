#include "platform/storage/NrbfCollections.h"

#include <gtest/gtest.h>

#include "NrbfTestBytes.h"
#include "platform/storage/NrbfReader.h"
#include "platform/storage/NrbfWriter.h"

namespace mf::nrbf {
namespace {

std::string Error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const NrbfError& e) {
        return e.what();
    }
    return "";
}

TEST(NrbfCollections, HashSizeFollowsTheGrowthOfADotNetDictionary)
{
    const std::pair<std::size_t, std::int32_t> cases[] = {{0, 0},  {1, 3},  {3, 3},   {4, 7},   {7, 7},
                                                          {8, 17}, {17, 17}, {18, 37}, {38, 89}, {90, 197}};
    for (const auto& [count, size] : cases)
        EXPECT_EQ(DictionaryHashSize(count), size) << count << " entries";
}

// Two maps and a list through bytes and back: the shapes .NET writes and what
// the readers take from them.
TEST(NrbfCollections, DictionariesAndListsRoundTrip)
{
    Graph g;
    DotNetCollections c(g);
    const std::vector<std::pair<std::int32_t, Value>> entries = {{4, std::int32_t{40}}, {-1, std::int32_t{7}}};
    const ObjectRef full = c.AddInt32Dictionary(c.Int32Value(), entries);
    const ObjectRef empty = c.AddInt32Dictionary(c.Int32Value(), {});
    const std::vector<std::int32_t> items = {9, 8, 7, 6, 5};
    const ObjectRef list = c.AddInt32List(items);
    g.root = g.AddArray(TypeRef::Object(), {full, empty, list});

    const Graph back = ReadGraph(WriteGraph(g));
    const auto& top = back.Root().values;
    const Object& map = *back.Referenced(top[0]);
    EXPECT_EQ(map.classInfo->name,
              "System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
              "PublicKeyToken=b77a5c561934e089],[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
              "PublicKeyToken=b77a5c561934e089]]");
    EXPECT_EQ(map.classInfo->memberNames, (std::vector<std::string>{"Version", "Comparer", "HashSize", "KeyValuePairs"}));
    EXPECT_EQ(ReadInt32Dictionary(back, map, "map"), entries);

    const Object& none = *back.Referenced(top[1]);
    EXPECT_EQ(none.classInfo->memberNames.size(), 3u) << "an unused .NET dictionary has no KeyValuePairs";
    EXPECT_TRUE(ReadInt32Dictionary(back, none, "empty").empty());
    // EqualityComparer<int>.Default is one object in .NET: both maps share it.
    EXPECT_EQ(*map.Member("Comparer"), *none.Member("Comparer"));

    const Object& l = *back.Referenced(top[2]);
    EXPECT_EQ(back.Referenced(*l.Member("_items"))->values.size(), 8u) << "capacity grows 4, 8, 16";
    EXPECT_EQ(*l.Member("_version"), Value{std::int32_t{5}});
    EXPECT_EQ(ReadInt32List(back, l, "list"), items);
}

TEST(NrbfCollections, ReadersCheckTheShape)
{
    Graph g;
    DotNetCollections c(g);
    const ObjectRef map = c.AddInt32Dictionary(c.Int32Value(), std::vector<std::pair<std::int32_t, Value>>{{1, std::int32_t{2}}});
    const ObjectRef list = c.AddInt32List(std::vector<std::int32_t>{1, 2});
    auto object = [&](ObjectRef r) -> Object& { return g.objects[r.index]; };
    auto pairs = [&]() -> Object& { return object(std::get<ObjectRef>(*object(map).Member("KeyValuePairs"))); };

    // _items longer than _size: only the items in use count.
    EXPECT_EQ(ReadInt32List(g, object(list), "list"), (std::vector<std::int32_t>{1, 2}));
    object(list).values[1] = std::int32_t{5};
    EXPECT_NE(Error([&] { ReadInt32List(g, object(list), "list"); }).find("list._size is 5 but _items holds 4"),
              std::string::npos);

    pairs().values.push_back(pairs().values[0]);
    pairs().lengths[0] = 2;
    EXPECT_NE(Error([&] { ReadInt32Dictionary(g, object(map), "map"); }).find("holds the key 1 twice"), std::string::npos);
    pairs().values[1] = Null{};
    EXPECT_NE(Error([&] { ReadInt32Dictionary(g, object(map), "map"); }).find("map.KeyValuePairs[1] is null"),
              std::string::npos);
    object(map).values[3] = Null{};
    EXPECT_NE(Error([&] { ReadInt32Dictionary(g, object(map), "map"); }).find("HashSize of 3 but no KeyValuePairs"),
              std::string::npos);
    EXPECT_NE(Error([&] { ReadInt32Dictionary(g, object(list), "map"); }).find("should be a System.Collections.Generic.Dictionary`2"),
              std::string::npos);
}

} // namespace
} // namespace mf::nrbf
