#include "platform/storage/NrbfCollections.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <unordered_set>

namespace mf::nrbf {
namespace {

// .NET's HashHelpers.primes.
constexpr std::int32_t kPrimes[] = {
    3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353, 431, 521, 631, 761,
    919, 1103, 1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143, 14591,
    17519, 21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631, 130363, 156437,
    187751, 225307, 270371, 324449, 389357, 467237, 560689, 672827, 807403, 968897, 1162687, 1395263,
    1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

bool IsPrime(std::int64_t n)
{
    if (n % 2 == 0)
        return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

std::int64_t GetPrime(std::int64_t min)
{
    for (std::int32_t p : kPrimes)
        if (p >= min)
            return p;
    for (std::int64_t i = min | 1; i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0)
            return i;
    return min;
}

std::string Where(std::string_view what) { return std::string(what); }

} // namespace

std::string QualifiedName(std::string_view type, std::string_view library)
{
    std::string name(type);
    name += ", ";
    name += library;
    return name;
}

std::string GenericName(std::string_view definition, std::initializer_list<std::string_view> qualifiedArguments)
{
    std::string name(definition);
    name += '[';
    bool first = true;
    for (std::string_view argument : qualifiedArguments) {
        if (!first)
            name += ',';
        first = false;
        name += '[';
        name += argument;
        name += ']';
    }
    name += ']';
    return name;
}

std::int32_t DictionaryHashSize(std::size_t count)
{
    if (count == 0)
        return 0;
    std::int64_t size = GetPrime(0);
    while (static_cast<std::int64_t>(count) > size)
        size = GetPrime(2 * size);
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
}

DotNetCollections::DotNetCollections(Graph& graph, DotNetNames names)
    : graph_(graph), names_(std::move(names)), int32Qualified_(QualifiedName(names_.int32, names_.coreLibrary))
{
}

DictionaryValueType DotNetCollections::Int32Value() const
{
    return {TypeRef::Primitive(PrimitiveType::Int32), int32Qualified_};
}

DictionaryValueType DotNetCollections::ClassValue(const std::string& className, const std::string& library) const
{
    return {TypeRef::Class(className, library), QualifiedName(className, library)};
}

TypeRef DotNetCollections::Int32DictionaryType(const DictionaryValueType& value) const
{
    return TypeRef::SystemClass(GenericName(names_.dictionary, {int32Qualified_, value.qualifiedName}));
}

TypeRef DotNetCollections::Int32ListType() const
{
    return TypeRef::SystemClass(GenericName(names_.list, {int32Qualified_}));
}

ObjectRef DotNetCollections::AddInt32Dictionary(const DictionaryValueType& value,
                                                std::span<const std::pair<std::int32_t, Value>> entries)
{
    if (!comparer_) {
        auto info = std::make_shared<ClassInfo>();
        info->name = GenericName(names_.equalityComparer, {int32Qualified_});
        comparer_ = graph_.AddClass(std::move(info), {});
    }
    const std::string pairName = GenericName(names_.keyValuePair, {int32Qualified_, value.qualifiedName});

    auto info = std::make_shared<ClassInfo>();
    info->name = Int32DictionaryType(value).className;
    info->memberNames = {"Version", "Comparer", "HashSize"};
    info->memberTypes = {TypeRef::Primitive(PrimitiveType::Int32),
                         TypeRef::SystemClass(graph_.Get(*comparer_).classInfo->name),
                         TypeRef::Primitive(PrimitiveType::Int32)};
    std::vector<Value> members{static_cast<std::int32_t>(entries.size()), *comparer_,
                               DictionaryHashSize(entries.size())};
    if (!entries.empty()) {
        auto pairInfo = std::make_shared<ClassInfo>();
        pairInfo->name = pairName;
        pairInfo->memberNames = {"key", "value"};
        pairInfo->memberTypes = {TypeRef::Primitive(PrimitiveType::Int32), value.memberType};
        std::vector<Value> pairs;
        pairs.reserve(entries.size());
        for (const auto& [key, v] : entries)
            pairs.push_back(graph_.AddClass(pairInfo, {key, v}, true));
        info->memberNames.push_back("KeyValuePairs");
        info->memberTypes.push_back(TypeRef::SystemClass(pairName + "[]"));
        members.push_back(graph_.AddArray(TypeRef::SystemClass(pairName), std::move(pairs)));
    }
    return graph_.AddClass(std::move(info), std::move(members));
}

ObjectRef DotNetCollections::AddInt32List(std::span<const std::int32_t> items)
{
    const std::size_t capacity = items.empty() ? 0 : std::max<std::size_t>(4, std::bit_ceil(items.size()));
    std::vector<Value> storage(capacity, Value{std::int32_t{0}});
    std::copy(items.begin(), items.end(), storage.begin());
    auto info = std::make_shared<ClassInfo>();
    info->name = Int32ListType().className;
    info->memberNames = {"_items", "_size", "_version"};
    info->memberTypes = {TypeRef::PrimitiveArray(PrimitiveType::Int32), TypeRef::Primitive(PrimitiveType::Int32),
                         TypeRef::Primitive(PrimitiveType::Int32)};
    const ObjectRef array = graph_.AddArray(TypeRef::Primitive(PrimitiveType::Int32), std::move(storage));
    const auto size = static_cast<std::int32_t>(items.size());
    return graph_.AddClass(std::move(info), {array, size, size});
}

const Value& ExpectMember(const Object& object, std::string_view member, std::string_view what)
{
    if (const Value* value = object.Member(member))
        return *value;
    throw NrbfError(Where(what) + " has no member '" + std::string(member) + "'");
}

const Object* ExpectObject(const Graph& graph, const Value& value, ObjectKind kind, std::string_view what,
                           bool allowNull)
{
    static constexpr const char* kKinds[] = {"a class object", "an array", "a string"};
    if (std::holds_alternative<Null>(value)) {
        if (allowNull)
            return nullptr;
        throw NrbfError(Where(what) + " is null, " + kKinds[static_cast<int>(kind)] + " was expected");
    }
    const Object* object = graph.Referenced(value);
    if (!object || object->kind != kind)
        throw NrbfError(Where(what) + " should be " + kKinds[static_cast<int>(kind)] + " but is " +
                        (object ? kKinds[static_cast<int>(object->kind)] : "a primitive"));
    return object;
}

std::vector<std::int32_t> ReadInt32Array(const Object& array, std::string_view what)
{
    if (array.kind != ObjectKind::Array || array.lengths.size() != 1 ||
        array.elementType != TypeRef::Primitive(PrimitiveType::Int32))
        throw NrbfError(Where(what) + " should be a one-dimensional Int32 array but is " +
                        (array.kind == ObjectKind::Array ? "an array of " + array.elementType.ToString() : "no array"));
    std::vector<std::int32_t> items;
    items.reserve(array.values.size());
    for (const Value& v : array.values)
        items.push_back(Expect<std::int32_t>(v, what));
    return items;
}

std::vector<std::pair<std::int32_t, Value>> ReadInt32Dictionary(const Graph& graph, const Object& dictionary,
                                                                std::string_view what, const DotNetNames& names)
{
    const std::string name = Where(what);
    if (dictionary.kind != ObjectKind::Class || !dictionary.classInfo->name.starts_with(names.dictionary))
        throw NrbfError(name + " should be a " + names.dictionary + " but is " +
                        (dictionary.kind == ObjectKind::Class ? dictionary.classInfo->name : std::string("no class")));
    Expect<std::int32_t>(ExpectMember(dictionary, "Version", name), name + ".Version");
    ExpectObject(graph, ExpectMember(dictionary, "Comparer", name), ObjectKind::Class, name + ".Comparer", true);
    const std::int32_t hashSize = Expect<std::int32_t>(ExpectMember(dictionary, "HashSize", name), name + ".HashSize");
    if (hashSize < 0)
        throw NrbfError(name + ".HashSize is negative");
    const Value* pairsValue = dictionary.Member("KeyValuePairs");
    std::vector<std::pair<std::int32_t, Value>> entries;
    if (!pairsValue || std::holds_alternative<Null>(*pairsValue)) {
        if (hashSize != 0)
            throw NrbfError(name + " has a HashSize of " + std::to_string(hashSize) + " but no KeyValuePairs");
        return entries;
    }
    const Object& pairs = *ExpectObject(graph, *pairsValue, ObjectKind::Array, name + ".KeyValuePairs");
    if (pairs.lengths.size() != 1)
        throw NrbfError(name + ".KeyValuePairs is not a one-dimensional array");
    entries.reserve(pairs.values.size());
    std::unordered_set<std::int32_t> keys;
    for (std::size_t i = 0; i < pairs.values.size(); ++i) {
        const std::string where = name + ".KeyValuePairs[" + std::to_string(i) + "]";
        const Object& pair = *ExpectObject(graph, pairs.values[i], ObjectKind::Class, where);
        if (!pair.classInfo->name.starts_with(names.keyValuePair))
            throw NrbfError(where + " should be a " + names.keyValuePair + " but is " + pair.classInfo->name);
        const std::int32_t key = Expect<std::int32_t>(ExpectMember(pair, "key", where), where + ".key");
        if (!keys.insert(key).second)
            throw NrbfError(name + " holds the key " + std::to_string(key) + " twice");
        entries.emplace_back(key, ExpectMember(pair, "value", where));
    }
    return entries;
}

std::vector<std::int32_t> ReadInt32List(const Graph& graph, const Object& list, std::string_view what,
                                        const DotNetNames& names)
{
    const std::string name = Where(what);
    if (list.kind != ObjectKind::Class || !list.classInfo->name.starts_with(names.list))
        throw NrbfError(name + " should be a " + names.list + " but is " +
                        (list.kind == ObjectKind::Class ? list.classInfo->name : std::string("no class")));
    const std::int32_t size = Expect<std::int32_t>(ExpectMember(list, "_size", name), name + "._size");
    Expect<std::int32_t>(ExpectMember(list, "_version", name), name + "._version");
    const Object* items = ExpectObject(graph, ExpectMember(list, "_items", name), ObjectKind::Array, name + "._items", size == 0);
    std::vector<std::int32_t> all = items ? ReadInt32Array(*items, name + "._items") : std::vector<std::int32_t>{};
    if (size < 0 || static_cast<std::size_t>(size) > all.size())
        throw NrbfError(name + "._size is " + std::to_string(size) + " but _items holds " + std::to_string(all.size()));
    all.resize(static_cast<std::size_t>(size));
    return all;
}

} // namespace mf::nrbf
