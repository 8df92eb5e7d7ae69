#include "platform/storage/NrbfReader.h"

// [SECTION] byte cursor
// [SECTION] primitives
// [SECTION] records
// [SECTION] the walk over the stream

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace mf::nrbf {
namespace {

constexpr std::uint32_t kUnresolved = std::numeric_limits<std::uint32_t>::max();
constexpr std::int32_t kMaxRank = 32; // as in .NET

// Smallest encoding of one element of a primitive array, to refuse lengths the
// remaining bytes cannot hold before anything is allocated.
std::size_t MinimumSize(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 1;
    }
}

bool IsObjectRecord(std::uint8_t code)
{
    switch (static_cast<RecordType>(code)) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
    }
}

std::string RecordName(std::uint8_t code)
{
    if (code > 22 || (code >= 18 && code <= 20))
        return "unknown record type " + std::to_string(code);
    return ToString(static_cast<RecordType>(code));
}

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const ReadLimits& limits)
        : bytes_(bytes), limits_(limits)
    {
    }

    Graph Run();

private:
    // An object whose members or elements are still being read.
    struct Frame {
        std::uint32_t object;
        std::size_t count;
    };
    // A MemberReference waiting for the end of the stream.
    struct Fixup {
        std::uint32_t object;
        std::size_t slot;
        std::int32_t id;
        std::size_t offset;
    };

    // [SECTION] byte cursor ---------------------------------------------------
    [[noreturn]] void Fail(const std::string& what, std::size_t at) const { throw NrbfError(what, at); }

    std::string Where() const
    {
        if (stack_.empty())
            return "at the top level";
        const Object& o = graph_.objects[stack_.back().object];
        const std::size_t slot = o.values.size();
        if (o.kind == ObjectKind::Class && slot < o.classInfo->memberNames.size())
            return "in member '" + o.classInfo->memberNames[slot] + "' of class " + o.classInfo->name +
                   " (object id " + std::to_string(o.id) + ")";
        return "in element " + std::to_string(slot) + " of array (object id " + std::to_string(o.id) + ")";
    }

    void Need(std::size_t n, const char* what) const
    {
        if (bytes_.size() - pos_ < n)
            Fail(std::string("stream ends early: ") + what + " needs " + std::to_string(n) +
                     " bytes, " + std::to_string(bytes_.size() - pos_) + " left, " + Where(),
                 pos_);
    }

    std::size_t Remaining() const { return bytes_.size() - pos_; }

    std::uint8_t U8(const char* what)
    {
        Need(1, what);
        return bytes_[pos_++];
    }

    template <typename T> T Little(const char* what)
    {
        Need(sizeof(T), what);
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(bytes_[pos_ + i]) << (8 * i));
        pos_ += sizeof(T);
        return value;
    }

    std::int32_t I32(const char* what) { return static_cast<std::int32_t>(Little<std::uint32_t>(what)); }

    // A non-negative Int32 count no larger than `limit`.
    std::size_t Count(const char* what, std::size_t limit)
    {
        const std::size_t at = pos_;
        const std::int32_t value = I32(what);
        if (value < 0)
            Fail(std::string(what) + " is negative (" + std::to_string(value) + ")", at);
        if (static_cast<std::size_t>(value) > limit)
            Fail(std::string(what) + " " + std::to_string(value) + " exceeds the limit of " +
                     std::to_string(limit),
                 at);
        return static_cast<std::size_t>(value);
    }

    // LengthPrefixedString: a 7-bit encoded length (at most 5 bytes) and UTF-8.
    std::string String(const char* what)
    {
        const std::size_t at = pos_;
        std::uint64_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28)
                Fail(std::string("length of ") + what + " takes more than 5 bytes", at);
            const std::uint8_t b = U8(what);
            length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            Fail(std::string("length of ") + what + " exceeds 2^31 - 1", at);
        if (length > limits_.maxStringBytes)
            Fail(std::string(what) + " of " + std::to_string(length) + " bytes exceeds the limit of " +
                     std::to_string(limits_.maxStringBytes),
                 at);
        Need(static_cast<std::size_t>(length), what);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return text;
    }

    // [SECTION] primitives ------------------------------------------------------
    char32_t CodePoint()
    {
        const std::size_t at = pos_;
        const std::uint8_t lead = U8("Char");
        if (lead < 0x80)
            return lead;
        int follow = 0;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            follow = 1, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            follow = 2, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            follow = 3, cp = lead & 0x07;
        else
            Fail("Char is not valid UTF-8 (lead byte " + std::to_string(lead) + ")", at);
        for (int i = 0; i < follow; ++i) {
            const std::uint8_t b = U8("Char");
            if ((b & 0xC0) != 0x80)
                Fail("Char is not valid UTF-8 (bad continuation byte)", at);
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((follow == 2 && cp < 0x800) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            Fail("Char is not valid UTF-8 (overlong or surrogate)", at);
        return cp;
    }

    char16_t CharUnit()
    {
        const std::size_t at = pos_;
        const char32_t cp = CodePoint();
        if (cp > 0xFFFF)
            Fail("Char holds a code point beyond one UTF-16 unit", at);
        return static_cast<char16_t>(cp);
    }

    Value Primitive(PrimitiveType type)
    {
        const std::size_t at = pos_;
        switch (type) {
        case PrimitiveType::Boolean: return U8("Boolean") != 0;
        case PrimitiveType::Byte: return U8("Byte");
        case PrimitiveType::SByte: return static_cast<std::int8_t>(U8("SByte"));
        case PrimitiveType::Char: return CharUnit();
        case PrimitiveType::Decimal: {
            std::string text = String("Decimal");
            if (!IsDecimalText(text))
                Fail("Decimal text is not a number", at);
            return Decimal{std::move(text)};
        }
        case PrimitiveType::Double: return std::bit_cast<double>(Little<std::uint64_t>("Double"));
        case PrimitiveType::Single: return std::bit_cast<float>(Little<std::uint32_t>("Single"));
        case PrimitiveType::Int16: return static_cast<std::int16_t>(Little<std::uint16_t>("Int16"));
        case PrimitiveType::UInt16: return Little<std::uint16_t>("UInt16");
        case PrimitiveType::Int32: return I32("Int32");
        case PrimitiveType::UInt32: return Little<std::uint32_t>("UInt32");
        case PrimitiveType::Int64: return static_cast<std::int64_t>(Little<std::uint64_t>("Int64"));
        case PrimitiveType::UInt64: return Little<std::uint64_t>("UInt64");
        case PrimitiveType::TimeSpan: return TimeSpan{static_cast<std::int64_t>(Little<std::uint64_t>("TimeSpan"))};
        case PrimitiveType::DateTime: {
            // 62 bits of ticks, 2 bits of kind; kind 3 is a local time in the
            // repeated hour of a DST change, still a local time.
            const std::uint64_t raw = Little<std::uint64_t>("DateTime");
            const auto ticks = static_cast<std::int64_t>(raw & 0x3FFF'FFFF'FFFF'FFFFull);
            if (ticks > DateTime::MaxTicks)
                Fail("DateTime ticks " + std::to_string(ticks) + " lie beyond 9999-12-31", at);
            const unsigned kind = static_cast<unsigned>(raw >> 62);
            return DateTime(ticks, kind == 0   ? DateTimeKind::Unspecified
                                   : kind == 1 ? DateTimeKind::Utc
                                               : DateTimeKind::Local);
        }
        case PrimitiveType::Null: return Null{};
        case PrimitiveType::String: break; // a string is an object; see InlineString
        }
        Fail("primitive type " + ToString(type) + " cannot be read here", at);
    }

    // A String primitive (only MemberPrimitiveTyped and primitive-typed members
    // carry one): an object without an id of its own.
    ObjectRef InlineString(std::size_t at)
    {
        ChargeObject(at);
        Object o;
        o.kind = ObjectKind::String;
        o.record = RecordType::MemberPrimitiveTyped;
        o.text = String("String");
        graph_.objects.push_back(std::move(o));
        return ObjectRef{static_cast<std::uint32_t>(graph_.objects.size() - 1)};
    }

    Value PrimitiveOrString(PrimitiveType type, std::size_t at)
    {
        if (type == PrimitiveType::String)
            return InlineString(at);
        return Primitive(type);
    }

    // Elements of a primitive array; Char arrays count UTF-16 units, so one
    // 4-byte UTF-8 sequence yields two elements.
    void PrimitiveElements(PrimitiveType type, std::size_t count, std::vector<Value>& out)
    {
        out.reserve(count);
        if (type != PrimitiveType::Char) {
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(Primitive(type));
            return;
        }
        while (out.size() < count) {
            const std::size_t at = pos_;
            const char32_t cp = CodePoint();
            if (cp <= 0xFFFF) {
                out.push_back(static_cast<char16_t>(cp));
                continue;
            }
            if (count - out.size() < 2)
                Fail("Char array ends inside a surrogate pair", at);
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }

    PrimitiveType PrimitiveCode(const char* what, bool inArray)
    {
        const std::size_t at = pos_;
        const std::uint8_t code = U8(what);
        if (!IsValidPrimitiveType(code))
            Fail("unknown primitive type " + std::to_string(code) + " for " + what, at);
        const auto type = static_cast<PrimitiveType>(code);
        if (inArray && (type == PrimitiveType::Null || type == PrimitiveType::String))
            Fail("primitive type " + ToString(type) + " cannot be an array element type", at);
        return type;
    }

    // [SECTION] records -------------------------------------------------------------
    void ChargeObject(std::size_t at)
    {
        if (++objectCount_ > limits_.maxObjects)
            Fail("more than " + std::to_string(limits_.maxObjects) + " objects", at);
    }

    void ChargeValues(std::size_t n, std::size_t at)
    {
        if (n > limits_.maxValues - valueCount_)
            Fail("more than " + std::to_string(limits_.maxValues) + " members and elements", at);
        valueCount_ += n;
    }

    void ReadLibrary(std::size_t at)
    {
        ChargeObject(at);
        const std::int32_t id = I32("library id");
        std::string name = String("library name");
        if (!libraries_.emplace(id, name).second)
            Fail("library id " + std::to_string(id) + " is defined twice", at);
        graph_.libraries.push_back({id, std::move(name)});
    }

    const std::string& LibraryName(std::int32_t id, std::size_t at) const
    {
        const auto it = libraries_.find(id);
        if (it == libraries_.end())
            Fail("library id " + std::to_string(id) + " is not defined by an earlier BinaryLibrary record", at);
        return it->second;
    }

    // Binary type and additional information of a member or array element.
    TypeRef AdditionalInfo(BinaryType type, const char* what, bool arrayElement)
    {
        switch (type) {
        case BinaryType::Primitive: return TypeRef::Primitive(PrimitiveCode(what, arrayElement));
        case BinaryType::PrimitiveArray: return TypeRef::PrimitiveArray(PrimitiveCode(what, true));
        case BinaryType::SystemClass: return TypeRef::SystemClass(String("class name"));
        case BinaryType::Class: {
            std::string name = String("class name");
            const std::size_t at = pos_;
            const std::int32_t library = I32("library id");
            return TypeRef::Class(std::move(name), LibraryName(library, at));
        }
        case BinaryType::String: return TypeRef::String();
        case BinaryType::Object: return TypeRef::Object();
        case BinaryType::ObjectArray: return TypeRef::ObjectArray();
        case BinaryType::StringArray: return TypeRef::StringArray();
        }
        return TypeRef::Object();
    }

    BinaryType BinaryTypeCode(const char* what)
    {
        const std::size_t at = pos_;
        const std::uint8_t code = U8(what);
        if (code > 7)
            Fail("unknown binary type " + std::to_string(code) + " for " + what, at);
        return static_cast<BinaryType>(code);
    }

    std::uint32_t AddObject(Object&& o, std::size_t at)
    {
        ChargeObject(at);
        const auto index = static_cast<std::uint32_t>(graph_.objects.size());
        if (!ids_.emplace(o.id, index).second)
            Fail("object id " + std::to_string(o.id) + " is defined twice", at);
        graph_.objects.push_back(std::move(o));
        return index;
    }

    void Push(std::uint32_t object, std::size_t count, std::size_t at)
    {
        if (count == 0)
            return;
        if (stack_.size() >= limits_.maxDepth)
            Fail("records nest deeper than " + std::to_string(limits_.maxDepth) + " levels", at);
        stack_.push_back({object, count});
    }

    std::uint32_t ClassRecord(RecordType type, std::size_t at)
    {
        Object o;
        o.kind = ObjectKind::Class;
        o.record = type;
        o.id = I32("object id");
        o.valueType = o.id < 0; // .NET gives inline structs negative ids

        if (type == RecordType::ClassWithId) {
            const std::size_t metaAt = pos_;
            o.metadataId = I32("metadata id");
            const auto it = metadata_.find(o.metadataId);
            if (it == metadata_.end())
                Fail("ClassWithId reuses metadata of id " + std::to_string(o.metadataId) +
                         ", which no earlier class record defines",
                     metaAt);
            o.classInfo = it->second;
        } else {
            auto info = std::make_shared<ClassInfo>();
            info->name = String("class name");
            const std::size_t count = Count("member count", limits_.maxMembers);
            if (count > Remaining())
                Fail("member count " + std::to_string(count) + " exceeds the bytes left", at);
            info->memberNames.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                info->memberNames.push_back(String("member name"));
            info->typed = type == RecordType::ClassWithMembersAndTypes ||
                          type == RecordType::SystemClassWithMembersAndTypes;
            if (info->typed) {
                std::vector<BinaryType> kinds(count);
                for (auto& kind : kinds)
                    kind = BinaryTypeCode("member type");
                info->memberTypes.reserve(count);
                for (BinaryType kind : kinds)
                    info->memberTypes.push_back(AdditionalInfo(kind, "member type", false));
            }
            if (type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers) {
                const std::size_t libAt = pos_;
                info->library = LibraryName(I32("library id"), libAt);
            }
            o.classInfo = std::move(info);
        }
        const std::size_t count = o.classInfo->memberNames.size();
        ChargeValues(count, at);
        o.values.reserve(count);
        std::shared_ptr<const ClassInfo> info = o.classInfo;
        const std::int32_t id = o.id;
        const std::uint32_t index = AddObject(std::move(o), at);
        if (type != RecordType::ClassWithId)
            metadata_.emplace(id, std::move(info));
        Push(index, count, at);
        return index;
    }

    std::uint32_t StringRecord(std::size_t at)
    {
        Object o;
        o.kind = ObjectKind::String;
        o.record = RecordType::BinaryObjectString;
        o.id = I32("object id");
        o.text = String("string value");
        return AddObject(std::move(o), at);
    }

    std::uint32_t SingleArrayRecord(RecordType type, std::size_t at)
    {
        Object o;
        o.kind = ObjectKind::Array;
        o.record = type;
        o.id = I32("object id");
        const std::size_t length = Count("array length", limits_.maxValues);
        o.lengths = {static_cast<std::int32_t>(length)};
        ChargeValues(length, at);
        if (type == RecordType::ArraySinglePrimitive) {
            const PrimitiveType element = PrimitiveCode("array element type", true);
            o.elementType = TypeRef::Primitive(element);
            CheckPrimitiveRoom(element, length, at);
            PrimitiveElements(element, length, o.values);
            return AddObject(std::move(o), at);
        }
        o.elementType = type == RecordType::ArraySingleString ? TypeRef::String() : TypeRef::Object();
        o.values.reserve(std::min(length, Remaining()));
        const std::uint32_t index = AddObject(std::move(o), at);
        Push(index, length, at);
        return index;
    }

    void CheckPrimitiveRoom(PrimitiveType element, std::size_t count, std::size_t at) const
    {
        if (count > Remaining() / MinimumSize(element))
            Fail("array of " + std::to_string(count) + " " + ToString(element) +
                     " elements is longer than the bytes left",
                 at);
    }

    std::uint32_t BinaryArrayRecord(std::size_t at)
    {
        Object o;
        o.kind = ObjectKind::Array;
        o.record = RecordType::BinaryArray;
        o.id = I32("object id");
        const std::size_t typeAt = pos_;
        const std::uint8_t arrayType = U8("array type");
        if (arrayType > 5)
            Fail("unknown BinaryArray type " + std::to_string(arrayType), typeAt);
        o.arrayType = static_cast<BinaryArrayType>(arrayType);
        const std::size_t rankAt = pos_;
        const std::int32_t rank = I32("array rank");
        const bool rectangular = o.arrayType == BinaryArrayType::Rectangular ||
                                 o.arrayType == BinaryArrayType::RectangularOffset;
        if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1))
            Fail("array rank " + std::to_string(rank) + " is not valid for a " +
                     ToString(o.arrayType) + " array",
                 rankAt);
        std::size_t total = 1;
        for (std::int32_t i = 0; i < rank; ++i) {
            const std::size_t length = Count("array length", limits_.maxValues);
            o.lengths.push_back(static_cast<std::int32_t>(length));
            total = (length == 0 || total == 0) ? 0
                    : total > limits_.maxValues / length ? limits_.maxValues + 1
                                                          : total * length;
        }
        if (total > limits_.maxValues)
            Fail("array of more than " + std::to_string(limits_.maxValues) + " elements", at);
        if (arrayType >= 3)
            for (std::int32_t i = 0; i < rank; ++i)
                o.lowerBounds.push_back(I32("array lower bound"));
        o.elementType = AdditionalInfo(BinaryTypeCode("array element type"), "array element type", true);
        ChargeValues(total, at);
        if (o.elementType.binaryType == BinaryType::Primitive) {
            CheckPrimitiveRoom(o.elementType.primitiveType, total, at);
            PrimitiveElements(o.elementType.primitiveType, total, o.values);
            return AddObject(std::move(o), at);
        }
        o.values.reserve(std::min(total, Remaining()));
        const std::uint32_t index = AddObject(std::move(o), at);
        Push(index, total, at);
        return index;
    }

    std::uint32_t ObjectRecord(std::uint8_t code, std::size_t at)
    {
        const auto type = static_cast<RecordType>(code);
        switch (type) {
        case RecordType::BinaryObjectString: return StringRecord(at);
        case RecordType::BinaryArray: return BinaryArrayRecord(at);
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString: return SingleArrayRecord(type, at);
        default: return ClassRecord(type, at);
        }
    }

    // [SECTION] the walk over the stream -------------------------------------------
    void Header()
    {
        if (bytes_.empty())
            Fail("empty input: not an MS-NRBF stream", 0);
        const std::uint8_t code = U8("record type");
        if (code != 0)
            Fail("not an MS-NRBF stream: the first record is " + RecordName(code) +
                     ", not SerializationHeaderRecord",
                 0);
        rootId_ = I32("root id");
        graph_.headerId = I32("header id");
        const std::size_t versionAt = pos_;
        const std::int32_t major = I32("major version");
        const std::int32_t minor = I32("minor version");
        if (major != 1 || minor != 0)
            Fail("format version " + std::to_string(major) + "." + std::to_string(minor) +
                     " is not 1.0",
                 versionAt);
    }

    // Reads the next member or element of the object on top of the stack.
    void Fill()
    {
        const Frame frame = stack_.back();
        // Reading may add objects and move the vector: always look the parent up anew.
        auto values = [&]() -> std::vector<Value>& { return graph_.objects[frame.object].values; };
        const std::size_t slot = values().size();
        if (slot == frame.count) {
            stack_.pop_back();
            return;
        }
        const Object& o = graph_.objects[frame.object];
        const bool isArray = o.kind == ObjectKind::Array;
        if (!isArray && o.classInfo->typed &&
            o.classInfo->memberTypes[slot].binaryType == BinaryType::Primitive) {
            Value value = PrimitiveOrString(o.classInfo->memberTypes[slot].primitiveType, pos_);
            values().push_back(std::move(value));
            return;
        }

        for (;;) {
            const std::size_t at = pos_;
            const std::uint8_t code = U8("record type");
            switch (static_cast<RecordType>(code)) {
            case RecordType::BinaryLibrary: ReadLibrary(at); continue;
            case RecordType::ObjectNull: values().push_back(Null{}); return;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                if (!isArray)
                    Fail(RecordName(code) + " " + Where() + ": runs of nulls belong in arrays", at);
                const std::size_t run = code == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple)
                                            ? Count("null count", limits_.maxValues)
                                            : U8("null count");
                if (run == 0)
                    Fail(RecordName(code) + " with a count of 0", at);
                if (run > frame.count - slot)
                    Fail("run of " + std::to_string(run) + " nulls overflows the array (" +
                             std::to_string(frame.count - slot) + " elements left)",
                         at);
                values().insert(values().end(), run, Value{Null{}});
                return;
            }
            case RecordType::MemberReference: {
                const std::int32_t id = I32("referenced id");
                fixups_.push_back({frame.object, slot, id, at});
                values().push_back(ObjectRef{kUnresolved});
                return;
            }
            case RecordType::MemberPrimitiveTyped: {
                const PrimitiveType type = PrimitiveCode("MemberPrimitiveTyped", false);
                Value value = PrimitiveOrString(type, at);
                values().push_back(std::move(value));
                return;
            }
            default: {
                if (!IsObjectRecord(code))
                    Fail("unexpected " + RecordName(code) + " record " + Where(), at);
                const std::uint32_t child = ObjectRecord(code, at);
                values().push_back(ObjectRef{child});
                return;
            }
            }
        }
    }

    void Resolve()
    {
        for (const Fixup& fixup : fixups_) {
            const auto it = ids_.find(fixup.id);
            if (it == ids_.end())
                Fail("MemberReference to object id " + std::to_string(fixup.id) +
                         ", which the stream does not define",
                     fixup.offset);
            graph_.objects[fixup.object].values[fixup.slot] = ObjectRef{it->second};
        }
        const auto root = ids_.find(rootId_);
        if (root == ids_.end())
            Fail("root object id " + std::to_string(rootId_) + " is not in the stream", 1);
        graph_.root = ObjectRef{root->second};
    }

    std::span<const std::uint8_t> bytes_;
    const ReadLimits& limits_;
    std::size_t pos_ = 0;
    std::size_t objectCount_ = 0;
    std::size_t valueCount_ = 0;
    std::int32_t rootId_ = 0;
    Graph graph_;
    std::vector<Frame> stack_;
    std::vector<Fixup> fixups_;
    std::unordered_map<std::int32_t, std::uint32_t> ids_;
    std::unordered_map<std::int32_t, std::string> libraries_;
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassInfo>> metadata_;
};

Graph Reader::Run()
{
    if (bytes_.size() > limits_.maxInputBytes)
        Fail("stream of " + std::to_string(bytes_.size()) + " bytes exceeds the limit of " +
                 std::to_string(limits_.maxInputBytes),
             0);
    Header();
    for (;;) {
        if (!stack_.empty()) {
            Fill();
            continue;
        }
        const std::size_t at = pos_;
        const std::uint8_t code = U8("record type");
        if (code == static_cast<std::uint8_t>(RecordType::MessageEnd))
            break;
        if (code == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
            ReadLibrary(at);
            continue;
        }
        if (code == static_cast<std::uint8_t>(RecordType::MethodCall) ||
            code == static_cast<std::uint8_t>(RecordType::MethodReturn))
            Fail(RecordName(code) + " records (remoting calls) are not supported", at);
        if (!IsObjectRecord(code))
            Fail("unexpected " + RecordName(code) + " record at the top level", at);
        ObjectRecord(code, at);
    }
    if (pos_ != bytes_.size() && !limits_.allowTrailingBytes)
        Fail(std::to_string(bytes_.size() - pos_) + " bytes follow the MessageEnd record", pos_);
    Resolve();
    return std::move(graph_);
}

} // namespace

Graph ReadGraph(std::span<const std::uint8_t> bytes, const ReadLimits& limits)
{
    Reader reader(bytes, limits);
    return reader.Run();
}

} // namespace mf::nrbf
