#include "platform/storage/NrbfGraph.h"

#include <utility>

namespace mf::nrbf {
namespace {

std::string Unknown(unsigned code) { return "unknown (" + std::to_string(code) + ")"; }

} // namespace

std::string ToString(RecordType type)
{
    switch (type) {
    case RecordType::SerializedStreamHeader: return "SerializationHeaderRecord";
    case RecordType::ClassWithId: return "ClassWithId";
    case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case RecordType::ClassWithMembers: return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString: return "BinaryObjectString";
    case RecordType::BinaryArray: return "BinaryArray";
    case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case RecordType::MemberReference: return "MemberReference";
    case RecordType::ObjectNull: return "ObjectNull";
    case RecordType::MessageEnd: return "MessageEnd";
    case RecordType::BinaryLibrary: return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject: return "ArraySingleObject";
    case RecordType::ArraySingleString: return "ArraySingleString";
    case RecordType::MethodCall: return "MethodCall";
    case RecordType::MethodReturn: return "MethodReturn";
    }
    return Unknown(static_cast<unsigned>(type));
}

std::string ToString(BinaryType type)
{
    switch (type) {
    case BinaryType::Primitive: return "Primitive";
    case BinaryType::String: return "String";
    case BinaryType::Object: return "Object";
    case BinaryType::SystemClass: return "SystemClass";
    case BinaryType::Class: return "Class";
    case BinaryType::ObjectArray: return "ObjectArray";
    case BinaryType::StringArray: return "StringArray";
    case BinaryType::PrimitiveArray: return "PrimitiveArray";
    }
    return Unknown(static_cast<unsigned>(type));
}

std::string ToString(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
    }
    return Unknown(static_cast<unsigned>(type));
}

std::string ToString(BinaryArrayType type)
{
    switch (type) {
    case BinaryArrayType::Single: return "Single";
    case BinaryArrayType::Jagged: return "Jagged";
    case BinaryArrayType::Rectangular: return "Rectangular";
    case BinaryArrayType::SingleOffset: return "SingleOffset";
    case BinaryArrayType::JaggedOffset: return "JaggedOffset";
    case BinaryArrayType::RectangularOffset: return "RectangularOffset";
    }
    return Unknown(static_cast<unsigned>(type));
}

bool IsDecimalText(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (digits() == 0)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

bool IsValidPrimitiveType(std::uint8_t code) { return code >= 1 && code <= 18 && code != 4; }

std::optional<PrimitiveType> PrimitiveTypeOf(const Value& value)
{
    struct Visitor {
        std::optional<PrimitiveType> operator()(const Null&) const { return std::nullopt; }
        std::optional<PrimitiveType> operator()(const ObjectRef&) const { return std::nullopt; }
        std::optional<PrimitiveType> operator()(bool) const { return PrimitiveType::Boolean; }
        std::optional<PrimitiveType> operator()(std::uint8_t) const { return PrimitiveType::Byte; }
        std::optional<PrimitiveType> operator()(std::int8_t) const { return PrimitiveType::SByte; }
        std::optional<PrimitiveType> operator()(char16_t) const { return PrimitiveType::Char; }
        std::optional<PrimitiveType> operator()(std::int16_t) const { return PrimitiveType::Int16; }
        std::optional<PrimitiveType> operator()(std::uint16_t) const { return PrimitiveType::UInt16; }
        std::optional<PrimitiveType> operator()(std::int32_t) const { return PrimitiveType::Int32; }
        std::optional<PrimitiveType> operator()(std::uint32_t) const { return PrimitiveType::UInt32; }
        std::optional<PrimitiveType> operator()(std::int64_t) const { return PrimitiveType::Int64; }
        std::optional<PrimitiveType> operator()(std::uint64_t) const { return PrimitiveType::UInt64; }
        std::optional<PrimitiveType> operator()(float) const { return PrimitiveType::Single; }
        std::optional<PrimitiveType> operator()(double) const { return PrimitiveType::Double; }
        std::optional<PrimitiveType> operator()(const Decimal&) const { return PrimitiveType::Decimal; }
        std::optional<PrimitiveType> operator()(const TimeSpan&) const { return PrimitiveType::TimeSpan; }
        std::optional<PrimitiveType> operator()(const DateTime&) const { return PrimitiveType::DateTime; }
    };
    return std::visit(Visitor{}, value);
}

TypeRef TypeRef::Primitive(PrimitiveType type)
{
    TypeRef t;
    t.binaryType = BinaryType::Primitive;
    t.primitiveType = type;
    return t;
}

TypeRef TypeRef::PrimitiveArray(PrimitiveType type)
{
    TypeRef t;
    t.binaryType = BinaryType::PrimitiveArray;
    t.primitiveType = type;
    return t;
}

TypeRef TypeRef::String()
{
    TypeRef t;
    t.binaryType = BinaryType::String;
    return t;
}

TypeRef TypeRef::Object() { return TypeRef{}; }

TypeRef TypeRef::ObjectArray()
{
    TypeRef t;
    t.binaryType = BinaryType::ObjectArray;
    return t;
}

TypeRef TypeRef::StringArray()
{
    TypeRef t;
    t.binaryType = BinaryType::StringArray;
    return t;
}

TypeRef TypeRef::SystemClass(std::string name)
{
    TypeRef t;
    t.binaryType = BinaryType::SystemClass;
    t.className = std::move(name);
    return t;
}

TypeRef TypeRef::Class(std::string name, std::string library)
{
    TypeRef t;
    t.binaryType = BinaryType::Class;
    t.className = std::move(name);
    t.libraryName = std::move(library);
    return t;
}

std::string TypeRef::ToString() const
{
    switch (binaryType) {
    case BinaryType::Primitive: return nrbf::ToString(primitiveType);
    case BinaryType::PrimitiveArray: return nrbf::ToString(primitiveType) + "[]";
    case BinaryType::String: return "String";
    case BinaryType::Object: return "Object";
    case BinaryType::ObjectArray: return "Object[]";
    case BinaryType::StringArray: return "String[]";
    case BinaryType::SystemClass: return "SystemClass " + className;
    case BinaryType::Class: return "Class " + className + " (" + libraryName + ")";
    }
    return nrbf::ToString(binaryType);
}

std::optional<std::size_t> ClassInfo::IndexOf(std::string_view member) const
{
    for (std::size_t i = 0; i < memberNames.size(); ++i)
        if (memberNames[i] == member)
            return i;
    return std::nullopt;
}

const Value* Object::Member(std::string_view name) const
{
    if (kind != ObjectKind::Class || !classInfo)
        return nullptr;
    const auto index = classInfo->IndexOf(name);
    if (!index || *index >= values.size())
        return nullptr;
    return &values[*index];
}

const Object& Graph::Get(ObjectRef ref) const
{
    if (ref.index >= objects.size())
        throw NrbfError("object reference " + std::to_string(ref.index) + " lies outside the graph (" +
                        std::to_string(objects.size()) + " objects)");
    return objects[ref.index];
}

const Object* Graph::Referenced(const Value& value) const
{
    const auto* ref = std::get_if<ObjectRef>(&value);
    return ref ? &Get(*ref) : nullptr;
}

ObjectRef Graph::AddString(std::string text)
{
    Object object;
    object.kind = ObjectKind::String;
    object.record = RecordType::BinaryObjectString;
    object.text = std::move(text);
    objects.push_back(std::move(object));
    return ObjectRef{static_cast<std::uint32_t>(objects.size() - 1)};
}

ObjectRef Graph::AddClass(std::shared_ptr<const ClassInfo> info, std::vector<Value> members,
                          bool valueType)
{
    Object object;
    object.kind = ObjectKind::Class;
    object.record = info->library ? RecordType::ClassWithMembersAndTypes
                                  : RecordType::SystemClassWithMembersAndTypes;
    object.classInfo = std::move(info);
    object.valueType = valueType;
    object.values = std::move(members);
    objects.push_back(std::move(object));
    return ObjectRef{static_cast<std::uint32_t>(objects.size() - 1)};
}

ObjectRef Graph::AddArray(TypeRef elementType, std::vector<Value> elements)
{
    const auto length = static_cast<std::int32_t>(elements.size());
    return AddArray(BinaryArrayType::Single, {length}, {}, std::move(elementType),
                    std::move(elements));
}

ObjectRef Graph::AddArray(BinaryArrayType type, std::vector<std::int32_t> lengths,
                          std::vector<std::int32_t> lowerBounds, TypeRef elementType,
                          std::vector<Value> elements)
{
    Object object;
    object.kind = ObjectKind::Array;
    object.record = RecordType::BinaryArray;
    object.arrayType = type;
    object.lengths = std::move(lengths);
    object.lowerBounds = std::move(lowerBounds);
    object.elementType = std::move(elementType);
    object.values = std::move(elements);
    objects.push_back(std::move(object));
    return ObjectRef{static_cast<std::uint32_t>(objects.size() - 1)};
}

} // namespace mf::nrbf
