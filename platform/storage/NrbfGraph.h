#pragma once
// The object graph of an MS-NRBF stream (.NET binary serialisation): what the
// reader produces and the writer consumes.
//
// Every record that carries an object id (class, array, string) is one Object
// of the Graph; a member or element that refers to another object holds an
// ObjectRef, the index of that object in Graph::objects. References are resolved:
// an ObjectRef always names an object of the same graph, whether the stream put
// the object inline, before, or after the reference.
//
// [SECTION] enumerations of the format
// [SECTION] values
// [SECTION] types and class metadata
// [SECTION] objects and the graph

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/storage/DateTime.h"
#include "platform/storage/NrbfError.h"

namespace mf::nrbf {

// [SECTION] enumerations of the format --------------------------------------

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// Names as the format documents them, for messages and dumps. Unknown numbers
// come back as "unknown (N)".
std::string ToString(RecordType type);
std::string ToString(BinaryType type);
std::string ToString(PrimitiveType type);
std::string ToString(BinaryArrayType type);

bool IsValidPrimitiveType(std::uint8_t code);

// [SECTION] values -------------------------------------------------------------

struct Null {
    bool operator==(const Null&) const = default;
};

// Decimal travels as its invariant-culture text ("-12.50"); kept as that text.
// IsDecimalText: optional sign, digits, optional fraction, as .NET writes it.
bool IsDecimalText(std::string_view text);
struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
};

struct TimeSpan {
    std::int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};

// Index of an object in Graph::objects.
struct ObjectRef {
    std::uint32_t index = 0;
    bool operator==(const ObjectRef&) const = default;
};

// A member or element: null, a primitive (Char is one UTF-16 code unit, as in
// .NET), or a reference to an object of the graph (strings are objects).
using Value = std::variant<Null, bool, std::uint8_t, std::int8_t, char16_t, std::int16_t,
                           std::uint16_t, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t,
                           float, double, Decimal, TimeSpan, DateTime, ObjectRef>;

// The primitive type a value holds; nullopt for Null and object references.
std::optional<PrimitiveType> PrimitiveTypeOf(const Value& value);

// [SECTION] types and class metadata ------------------------------------------

// A member or element type: the binary type and its additional information.
struct TypeRef {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitiveType = PrimitiveType::Int32; // Primitive and PrimitiveArray
    std::string className;                              // SystemClass and Class
    std::string libraryName;                            // Class

    static TypeRef Primitive(PrimitiveType type);
    static TypeRef PrimitiveArray(PrimitiveType type);
    static TypeRef String();
    static TypeRef Object();
    static TypeRef ObjectArray();
    static TypeRef StringArray();
    static TypeRef SystemClass(std::string name);
    static TypeRef Class(std::string name, std::string library);

    // "Int32", "String", "Int32[]", "SystemClass System.Version", ...
    std::string ToString() const;
    bool operator==(const TypeRef&) const = default;
};

// Metadata of a class record, shared by every object that reuses it.
struct ClassInfo {
    std::string name;
    std::optional<std::string> library;  // nullopt: a system class (mscorlib)
    std::vector<std::string> memberNames;
    std::vector<TypeRef> memberTypes;    // one per member when typed
    bool typed = true;                   // false: the record carried no member types

    std::optional<std::size_t> IndexOf(std::string_view member) const;
    bool operator==(const ClassInfo&) const = default;
};

// [SECTION] objects and the graph --------------------------------------------------

enum class ObjectKind : std::uint8_t { Class, Array, String };

struct Object {
    ObjectKind kind = ObjectKind::Class;
    std::int32_t id = 0;      // id in the stream it was read from; the writer assigns its own
    RecordType record = RecordType::ClassWithMembersAndTypes; // record it came from

    // Class
    std::shared_ptr<const ClassInfo> classInfo;
    std::int32_t metadataId = 0; // ClassWithId: the record whose metadata it reuses
    bool valueType = false;      // a .NET struct: written inline where it is referenced

    // Array
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds; // the Offset array types only
    TypeRef elementType;

    // Class members in classInfo order, or array elements in row-major order.
    std::vector<Value> values;

    // String
    std::string text;

    // The member of that name, or nullptr (also for arrays and strings).
    const Value* Member(std::string_view name) const;
};

class Graph {
public:
    struct Library {
        std::int32_t id = 0;
        std::string name;
    };

    std::vector<Object> objects;
    ObjectRef root;
    std::int32_t headerId = -1;     // as read; the writer writes -1
    std::vector<Library> libraries; // as read, in stream order

    // Throws NrbfError for an index outside the graph.
    const Object& Get(ObjectRef ref) const;
    const Object& Root() const { return Get(root); }
    // The object a value refers to, or nullptr for null and primitives.
    const Object* Referenced(const Value& value) const;

    ObjectRef AddString(std::string text);
    ObjectRef AddClass(std::shared_ptr<const ClassInfo> info, std::vector<Value> members,
                       bool valueType = false);
    // A single-dimension array with lower bound 0.
    ObjectRef AddArray(TypeRef elementType, std::vector<Value> elements);
    ObjectRef AddArray(BinaryArrayType type, std::vector<std::int32_t> lengths,
                       std::vector<std::int32_t> lowerBounds, TypeRef elementType,
                       std::vector<Value> elements);
};

} // namespace mf::nrbf
