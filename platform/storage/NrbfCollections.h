#pragma once
// .NET collections in an MS-NRBF graph: Dictionary<int, TValue> and List<int>
// in the shape BinaryFormatter gives them, built into a Graph and read back,
// plus shape checks for readers of graphs of a known form.
//
// [SECTION] names
// [SECTION] building
// [SECTION] reading and shape checks

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/NrbfGraph.h"

namespace mf::nrbf {

// [SECTION] names ---------------------------------------------------------------------

// Type and library names written for .NET's own types; the defaults are those of
// the .NET Framework 4 runtime library. Readers accept any library names.
struct DotNetNames {
    std::string coreLibrary = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    std::string int32 = "System.Int32";
    std::string dictionary = "System.Collections.Generic.Dictionary`2";
    std::string equalityComparer = "System.Collections.Generic.GenericEqualityComparer`1";
    std::string keyValuePair = "System.Collections.Generic.KeyValuePair`2";
    std::string list = "System.Collections.Generic.List`1";
};

// "Type, Library".
std::string QualifiedName(std::string_view type, std::string_view library);
// "Definition[[Argument1],[Argument2]]", the arguments assembly-qualified.
std::string GenericName(std::string_view definition, std::initializer_list<std::string_view> qualifiedArguments);

// Bucket count of a .NET Dictionary after `count` additions to an empty one
// (0 while nothing was added: the buckets are made on the first addition).
std::int32_t DictionaryHashSize(std::size_t count);

// [SECTION] building -----------------------------------------------------------------------

// TValue of a dictionary: how a value is declared in the key/value records and
// the assembly-qualified name used in the generic type names.
struct DictionaryValueType {
    TypeRef memberType;
    std::string qualifiedName;
};

class DotNetCollections {
public:
    explicit DotNetCollections(Graph& graph, DotNetNames names = {});

    const DotNetNames& Names() const { return names_; }

    DictionaryValueType Int32Value() const;
    DictionaryValueType ClassValue(const std::string& className, const std::string& library) const;

    // Declared types of fields holding the collections.
    TypeRef Int32DictionaryType(const DictionaryValueType& value) const;
    TypeRef Int32ListType() const;

    // Dictionary<int, TValue> as if built by adding `entries` in order to a new
    // one: "Version" counts the additions, "HashSize" is its bucket count,
    // "KeyValuePairs" is left out while it is empty (as .NET does). Every
    // dictionary with Int32 keys shares one comparer object, as in .NET.
    ObjectRef AddInt32Dictionary(const DictionaryValueType& value,
                                 std::span<const std::pair<std::int32_t, Value>> entries);
    // List<int> as if built by adding `items` in order to a new one: "_items"
    // has the capacity .NET would have grown to (0, 4, 8, 16, ...), zero-padded.
    ObjectRef AddInt32List(std::span<const std::int32_t> items);

private:
    Graph& graph_;
    DotNetNames names_;
    std::string int32Qualified_;
    std::optional<ObjectRef> comparer_;
};

// [SECTION] reading and shape checks -------------------------------------------------------
// Each throws NrbfError naming `what` (say "PlayerData.gunUpgrades") and the fault.

// Entries of a Dictionary<int, TValue>, in stored order; duplicate keys, a missing
// "KeyValuePairs" with a non-zero "HashSize", or null pairs are faults.
std::vector<std::pair<std::int32_t, Value>> ReadInt32Dictionary(const Graph& graph, const Object& dictionary,
                                                                std::string_view what,
                                                                const DotNetNames& names = {});
// Items in use of a List<int>: the first "_size" of "_items".
std::vector<std::int32_t> ReadInt32List(const Graph& graph, const Object& list, std::string_view what,
                                        const DotNetNames& names = {});
// Elements of a one-dimensional Int32 array.
std::vector<std::int32_t> ReadInt32Array(const Object& array, std::string_view what);

const Value& ExpectMember(const Object& object, std::string_view member, std::string_view what);
// The object a value refers to; null is a fault unless allowed (then nullptr).
const Object* ExpectObject(const Graph& graph, const Value& value, ObjectKind kind, std::string_view what,
                           bool allowNull = false);

template <typename T> T Expect(const Value& value, std::string_view what)
{
    if (const T* v = std::get_if<T>(&value))
        return *v;
    const auto found = PrimitiveTypeOf(value);
    throw NrbfError(std::string(what) + " should be " + ToString(*PrimitiveTypeOf(Value{T{}})) + " but is " +
                    (found                                   ? ToString(*found)
                     : std::holds_alternative<Null>(value) ? std::string("null")
                                                             : std::string("an object")));
}

} // namespace mf::nrbf
