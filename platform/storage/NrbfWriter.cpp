#include "platform/storage/NrbfWriter.h"

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mf::nrbf {
namespace {

// Structs nested in structs deeper than this are refused; .NET types never come close.
constexpr std::size_t kMaxInlineDepth = 256;
constexpr std::uint32_t kNoObject = UINT32_MAX;

} // namespace

// The writer's tables live as long as it does: writing again clears them and
// keeps their storage, so a caller that saves often allocates nothing here.
class GraphWriter::Writer {
public:
    void Run(const Graph& graph, std::vector<std::uint8_t>& out)
    {
        graph_ = &graph;
        out_ = &out;
        ids_.assign(graph.objects.size(), 0);
        inlineActive_.assign(graph.objects.size(), false);
        queue_.clear();
        head_ = 0;
        counter_ = 1;
        previous_ = kNoObject;
        previousId_ = 0;
        depth_ = 0;
        libraryIds_.clear();
        metadata_.clear();
        Body();
    }

private:
    void Body()
    {
        const std::uint32_t root = Check(graph_->root).index;
        const std::int32_t rootId = Id(root).id;
        U8(RecordType::SerializedStreamHeader);
        I32(rootId);
        I32(-1); // no headers
        I32(1);  // format version 1.0
        I32(0);
        queue_.push_back(root);
        while (head_ < queue_.size()) {
            const std::uint32_t index = queue_[head_++];
            const Object& o = graph_->objects[index];
            EnsureLibrary(LibraryOf(o));
            switch (o.kind) {
            case ObjectKind::String:
                U8(RecordType::BinaryObjectString);
                I32(ids_[index]);
                String(o.text);
                break;
            case ObjectKind::Array: WriteArray(o, ids_[index]); break;
            case ObjectKind::Class: WriteClass(index, ids_[index]); break;
            }
        }
        U8(RecordType::MessageEnd);
    }

    struct Assigned {
        std::int32_t id;
        bool isNew;
    };
    struct Metadata {
        std::int32_t id;
        const ClassInfo* info;
    };
    struct LibraryId_ {
        const std::string* name;
        std::int32_t id;
    };

    [[noreturn]] static void Fail(const std::string& what) { throw NrbfError("cannot write the graph: " + what); }

    ObjectRef Check(ObjectRef ref) const
    {
        if (ref.index >= graph_->objects.size())
            Fail("object reference " + std::to_string(ref.index) + " lies outside the graph");
        return ref;
    }

    // -- bytes ---------------------------------------------------------------------
    void U8(std::uint8_t b) { out_->push_back(b); }
    void U8(RecordType type) { out_->push_back(static_cast<std::uint8_t>(type)); }
    template <typename T> void Little(T value)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out_->push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void I32(std::int32_t value) { Little(static_cast<std::uint32_t>(value)); }

    void String(const std::string& text)
    {
        if (text.size() > static_cast<std::size_t>(INT32_MAX))
            Fail("string longer than 2^31 - 1 bytes");
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            const auto low = static_cast<std::uint8_t>(length & 0x7F);
            length >>= 7;
            U8(static_cast<std::uint8_t>(length ? low | 0x80 : low));
        } while (length);
        out_->insert(out_->end(), text.begin(), text.end());
    }

    void CodePoint(char32_t cp)
    {
        if (cp < 0x80) {
            U8(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            U8(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            U8(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            U8(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }

    static bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
    static bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

    void Char(char16_t unit)
    {
        if (IsHigh(unit) || IsLow(unit))
            Fail("a lone UTF-16 surrogate cannot be written as a Char");
        CodePoint(unit);
    }

    // A primitive without record header (MemberPrimitiveUnTyped).
    void Raw(const Value& value, PrimitiveType declared)
    {
        const auto type = PrimitiveTypeOf(value);
        if (declared == PrimitiveType::Null && std::holds_alternative<Null>(value))
            return;
        if (!type || *type != declared)
            Fail("a value declared " + ToString(declared) + " holds " +
                 (type ? ToString(*type) : std::string(std::holds_alternative<Null>(value) ? "null" : "a reference")));
        switch (declared) {
        case PrimitiveType::Boolean: U8(std::get<bool>(value) ? 1 : 0); break;
        case PrimitiveType::Byte: U8(std::get<std::uint8_t>(value)); break;
        case PrimitiveType::SByte: U8(static_cast<std::uint8_t>(std::get<std::int8_t>(value))); break;
        case PrimitiveType::Char: Char(std::get<char16_t>(value)); break;
        case PrimitiveType::Decimal: {
            const std::string& text = std::get<Decimal>(value).text;
            if (!IsDecimalText(text))
                Fail("Decimal text '" + text + "' is not a number");
            String(text);
            break;
        }
        case PrimitiveType::Double: Little(std::bit_cast<std::uint64_t>(std::get<double>(value))); break;
        case PrimitiveType::Single: Little(std::bit_cast<std::uint32_t>(std::get<float>(value))); break;
        case PrimitiveType::Int16: Little(static_cast<std::uint16_t>(std::get<std::int16_t>(value))); break;
        case PrimitiveType::UInt16: Little(std::get<std::uint16_t>(value)); break;
        case PrimitiveType::Int32: I32(std::get<std::int32_t>(value)); break;
        case PrimitiveType::UInt32: Little(std::get<std::uint32_t>(value)); break;
        case PrimitiveType::Int64: Little(static_cast<std::uint64_t>(std::get<std::int64_t>(value))); break;
        case PrimitiveType::UInt64: Little(std::get<std::uint64_t>(value)); break;
        case PrimitiveType::TimeSpan: Little(static_cast<std::uint64_t>(std::get<TimeSpan>(value).ticks)); break;
        case PrimitiveType::DateTime: {
            const DateTime& t = std::get<DateTime>(value);
            const std::uint64_t kind = t.Kind() == DateTimeKind::Utc     ? 1
                                       : t.Kind() == DateTimeKind::Local ? 2
                                                                         : 0;
            Little(static_cast<std::uint64_t>(t.Ticks()) | (kind << 62));
            break;
        }
        case PrimitiveType::Null:
        case PrimitiveType::String: break;
        }
    }

    // -- ids and libraries, counted the way .NET's ObjectWriter counts them ----------
    Assigned Id(std::uint32_t index)
    {
        if (previous_ == index)
            return {previousId_, false};
        const std::int32_t candidate = counter_++;
        const bool isNew = ids_[index] == 0;
        if (isNew)
            ids_[index] = candidate;
        previous_ = index;
        previousId_ = ids_[index];
        return {ids_[index], isNew};
    }

    std::int32_t InlineId() { return -(counter_++); }

    // A reference-type object met as a member or element: queued when new.
    std::int32_t Schedule(std::uint32_t index)
    {
        const Assigned assigned = Id(index);
        if (assigned.isNew)
            queue_.push_back(index);
        return assigned.id;
    }

    // nullptr: no library (a system class, a primitive, a string).
    static const std::string* LibraryOf(const Object& o)
    {
        if (o.kind == ObjectKind::Class)
            return o.classInfo && o.classInfo->library ? &*o.classInfo->library : nullptr;
        if (o.kind == ObjectKind::Array)
            return LibraryOf(o.elementType);
        return nullptr;
    }

    static const std::string* LibraryOf(const TypeRef& type)
    {
        return type.binaryType == BinaryType::Class ? &type.libraryName : nullptr;
    }

    // A stream names a handful of libraries: a list beats a map.
    const LibraryId_* FindLibrary(const std::string& library) const
    {
        for (const LibraryId_& known : libraryIds_)
            if (*known.name == library)
                return &known;
        return nullptr;
    }

    void EnsureLibrary(const std::string* library)
    {
        if (!library || FindLibrary(*library))
            return;
        // .NET numbers a library like an object of its own.
        const std::int32_t id = counter_++;
        previous_ = kNoObject;
        libraryIds_.push_back({library, id});
        U8(RecordType::BinaryLibrary);
        I32(id);
        String(*library);
    }

    // Libraries are written before the record that names them; see WriteClass.
    std::int32_t LibraryId(const std::string& library) const
    {
        const LibraryId_* known = FindLibrary(library);
        if (!known)
            Fail("library '" + library + "' is used before it is written");
        return known->id;
    }

    // -- class records -------------------------------------------------------------------
    void TypeInfo(const TypeRef& type)
    {
        switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: U8(static_cast<std::uint8_t>(type.primitiveType)); break;
        case BinaryType::SystemClass: String(type.className); break;
        case BinaryType::Class:
            String(type.className);
            I32(LibraryId(type.libraryName));
            break;
        default: break;
        }
    }

    void ClassHeader(const Object& o, std::int32_t id)
    {
        const ClassInfo& info = *o.classInfo;
        // Metadata is known by class and library name (no library reads as an
        // empty one); the first record of a name is the one reused.
        const auto libraryText = [](const ClassInfo& c) {
            return c.library ? std::string_view(*c.library) : std::string_view();
        };
        const Metadata* known = nullptr;
        for (const Metadata& m : metadata_)
            if (m.info->name == info.name && libraryText(*m.info) == libraryText(info)) {
                known = &m;
                break;
            }
        if (known && *known->info == info) {
            U8(RecordType::ClassWithId);
            I32(id);
            I32(known->id);
            return;
        }
        if (info.typed && info.memberTypes.size() != info.memberNames.size())
            Fail("class " + info.name + " has " + std::to_string(info.memberNames.size()) +
                 " member names but " + std::to_string(info.memberTypes.size()) + " member types");
        if (info.library)
            U8(info.typed ? RecordType::ClassWithMembersAndTypes : RecordType::ClassWithMembers);
        else
            U8(info.typed ? RecordType::SystemClassWithMembersAndTypes : RecordType::SystemClassWithMembers);
        I32(id);
        String(info.name);
        I32(static_cast<std::int32_t>(info.memberNames.size()));
        for (const std::string& name : info.memberNames)
            String(name);
        if (info.typed) {
            for (const TypeRef& type : info.memberTypes)
                U8(static_cast<std::uint8_t>(type.binaryType));
            for (const TypeRef& type : info.memberTypes)
                TypeInfo(type);
        }
        if (info.library)
            I32(LibraryId(*info.library));
        if (!known)
            metadata_.push_back(Metadata{id, &info});
    }

    void WriteClass(std::uint32_t index, std::int32_t id)
    {
        const Object& o = graph_->objects[index];
        if (!o.classInfo)
            Fail("class object without metadata");
        const ClassInfo& info = *o.classInfo;
        if (o.values.size() != info.memberNames.size())
            Fail("class " + info.name + " has " + std::to_string(info.memberNames.size()) +
                 " members but " + std::to_string(o.values.size()) + " values");
        // Libraries of the member objects come before the record that uses them.
        for (std::size_t i = 0; i < o.values.size(); ++i) {
            const TypeRef* declared = info.typed && i < info.memberTypes.size() ? &info.memberTypes[i] : nullptr;
            if (declared && (declared->binaryType == BinaryType::Primitive || declared->binaryType == BinaryType::String))
                continue;
            if (const auto* ref = std::get_if<ObjectRef>(&o.values[i]))
                EnsureLibrary(LibraryOf(graph_->objects[Check(*ref).index]));
            else if (declared && std::holds_alternative<Null>(o.values[i]))
                EnsureLibrary(LibraryOf(*declared));
            if (declared)
                EnsureLibrary(LibraryOf(*declared));
        }
        ClassHeader(o, id);
        for (std::size_t i = 0; i < o.values.size(); ++i) {
            const TypeRef* declared = info.typed ? &info.memberTypes[i] : nullptr;
            if (declared && declared->binaryType == BinaryType::Primitive) {
                if (declared->primitiveType == PrimitiveType::String)
                    RawString(o.values[i]);
                else
                    Raw(o.values[i], declared->primitiveType);
                continue;
            }
            const bool boxes = !declared || declared->binaryType == BinaryType::Object;
            ValueRecord(o.values[i], boxes, declared == nullptr || declared->binaryType != BinaryType::Object);
        }
    }

    void RawString(const Value& value)
    {
        const auto* ref = std::get_if<ObjectRef>(&value);
        if (!ref || graph_->objects[Check(*ref).index].kind != ObjectKind::String)
            Fail("a value declared as a String primitive holds no string");
        String(graph_->objects[ref->index].text);
    }

    // A member or element written as a record. `typedPrimitives`: primitives carry
    // their type (boxed in an Object slot). `inlineStructs`: a struct goes inline
    // rather than boxed and referenced.
    void ValueRecord(const Value& value, bool typedPrimitives, bool inlineStructs)
    {
        if (std::holds_alternative<Null>(value)) {
            U8(RecordType::ObjectNull);
            return;
        }
        const auto* ref = std::get_if<ObjectRef>(&value);
        if (!ref) {
            if (!typedPrimitives)
                Fail("a primitive " + ToString(*PrimitiveTypeOf(value)) + " where an object is declared");
            const PrimitiveType type = *PrimitiveTypeOf(value);
            U8(RecordType::MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(type));
            Raw(value, type);
            return;
        }
        const std::uint32_t index = Check(*ref).index;
        const Object& target = graph_->objects[index];
        if (target.kind == ObjectKind::String) {
            const Assigned assigned = Id(index);
            if (assigned.isNew) {
                U8(RecordType::BinaryObjectString);
                I32(assigned.id);
                String(target.text);
            } else {
                U8(RecordType::MemberReference);
                I32(assigned.id);
            }
            return;
        }
        if (target.kind == ObjectKind::Class && target.valueType && inlineStructs) {
            if (inlineActive_[index])
                Fail("struct " + target.classInfo->name + " contains itself");
            // A struct met again (only graphs read from files share them) is
            // referenced, not copied: copies of shared structs can grow without bound.
            if (ids_[index] != 0) {
                U8(RecordType::MemberReference);
                I32(ids_[index]);
                return;
            }
            if (depth_ >= kMaxInlineDepth)
                Fail("structs nest deeper than " + std::to_string(kMaxInlineDepth) + " levels");
            EnsureLibrary(LibraryOf(target));
            const std::int32_t id = InlineId();
            ids_[index] = id;
            inlineActive_[index] = true;
            ++depth_;
            WriteClass(index, id);
            --depth_;
            inlineActive_[index] = false;
            return;
        }
        U8(RecordType::MemberReference);
        I32(Schedule(index));
    }

    // -- arrays ------------------------------------------------------------------------------
    void Nulls(std::size_t& pending)
    {
        if (pending == 1) {
            U8(RecordType::ObjectNull);
        } else if (pending > 1 && pending < 256) {
            U8(RecordType::ObjectNullMultiple256);
            U8(static_cast<std::uint8_t>(pending));
        } else if (pending >= 256) {
            U8(RecordType::ObjectNullMultiple);
            I32(static_cast<std::int32_t>(pending));
        }
        pending = 0;
    }

    void PrimitiveElements(const Object& a)
    {
        const PrimitiveType type = a.elementType.primitiveType;
        if (type == PrimitiveType::Null || type == PrimitiveType::String)
            Fail("arrays of primitive type " + ToString(type) + " do not exist");
        if (type != PrimitiveType::Char) {
            for (const Value& v : a.values)
                Raw(v, type);
            return;
        }
        // A Char array is one UTF-8 text: a surrogate pair becomes one 4-byte sequence.
        for (std::size_t i = 0; i < a.values.size(); ++i) {
            const auto* unit = std::get_if<char16_t>(&a.values[i]);
            if (!unit)
                Fail("a Char array holds something other than a Char");
            if (IsHigh(*unit) && i + 1 < a.values.size()) {
                const auto* next = std::get_if<char16_t>(&a.values[i + 1]);
                if (next && IsLow(*next)) {
                    CodePoint(0x10000 + ((static_cast<char32_t>(*unit) - 0xD800) << 10) + (*next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            Char(*unit);
        }
    }

    void WriteArray(const Object& a, std::int32_t id)
    {
        const bool offset = a.arrayType == BinaryArrayType::SingleOffset ||
                            a.arrayType == BinaryArrayType::JaggedOffset ||
                            a.arrayType == BinaryArrayType::RectangularOffset;
        const bool rectangular = a.arrayType == BinaryArrayType::Rectangular ||
                                 a.arrayType == BinaryArrayType::RectangularOffset;
        if (a.lengths.empty() || a.lengths.size() > 32 || (!rectangular && a.lengths.size() != 1))
            Fail("array of rank " + std::to_string(a.lengths.size()) + " is not a valid " + ToString(a.arrayType) + " array");
        if (offset ? a.lowerBounds.size() != a.lengths.size() : !a.lowerBounds.empty())
            Fail("array lower bounds do not match its type");
        std::uint64_t total = 1;
        for (std::int32_t length : a.lengths) {
            if (length < 0)
                Fail("negative array length");
            total *= static_cast<std::uint64_t>(length);
            if (total > a.values.size())
                break;
        }
        if (total != a.values.size())
            Fail("array lengths do not match its " + std::to_string(a.values.size()) + " elements");

        const TypeRef& element = a.elementType;
        if (element.binaryType != BinaryType::Primitive)
            EnsureLibrary(LibraryOf(element));
        const auto length = a.lengths[0];
        if (a.arrayType == BinaryArrayType::Single && element.binaryType == BinaryType::Primitive) {
            U8(RecordType::ArraySinglePrimitive);
            I32(id);
            I32(length);
            U8(static_cast<std::uint8_t>(element.primitiveType));
        } else if (a.arrayType == BinaryArrayType::Single && element.binaryType == BinaryType::String) {
            U8(RecordType::ArraySingleString);
            I32(id);
            I32(length);
        } else if (a.arrayType == BinaryArrayType::Single && element.binaryType == BinaryType::Object) {
            U8(RecordType::ArraySingleObject);
            I32(id);
            I32(length);
        } else {
            U8(RecordType::BinaryArray);
            I32(id);
            U8(static_cast<std::uint8_t>(a.arrayType));
            I32(static_cast<std::int32_t>(a.lengths.size()));
            for (std::int32_t l : a.lengths)
                I32(l);
            for (std::int32_t b : a.lowerBounds)
                I32(b);
            U8(static_cast<std::uint8_t>(element.binaryType));
            TypeInfo(element);
        }

        if (element.binaryType == BinaryType::Primitive) {
            PrimitiveElements(a);
            return;
        }
        // .NET folds runs of nulls in one-dimensional arrays only.
        const bool foldNulls = a.arrayType == BinaryArrayType::Single || a.arrayType == BinaryArrayType::SingleOffset;
        const bool boxes = element.binaryType == BinaryType::Object;
        std::size_t pending = 0;
        for (const Value& v : a.values) {
            if (std::holds_alternative<Null>(v) && foldNulls) {
                ++pending;
                continue;
            }
            Nulls(pending);
            ValueRecord(v, boxes, !boxes);
        }
        Nulls(pending);
    }

    const Graph* graph_ = nullptr;
    std::vector<std::uint8_t>* out_ = nullptr;
    std::vector<std::int32_t> ids_;
    std::vector<bool> inlineActive_;
    std::vector<std::uint32_t> queue_; // breadth-first: taken from head_ on
    std::size_t head_ = 0;
    std::int32_t counter_ = 1;
    std::uint32_t previous_ = kNoObject; // the last object given an id, as .NET remembers it
    std::int32_t previousId_ = 0;
    std::size_t depth_ = 0;
    std::vector<LibraryId_> libraryIds_;
    std::vector<Metadata> metadata_;
};

GraphWriter::GraphWriter() : writer_(std::make_unique<Writer>()) {}
GraphWriter::~GraphWriter() = default;

void GraphWriter::Write(const Graph& graph, std::vector<std::uint8_t>& out)
{
    out.clear();
    writer_->Run(graph, out);
}

void WriteGraph(const Graph& graph, std::vector<std::uint8_t>& out)
{
    GraphWriter().Write(graph, out);
}

std::vector<std::uint8_t> WriteGraph(const Graph& graph)
{
    std::vector<std::uint8_t> out;
    out.reserve(1024);
    WriteGraph(graph, out);
    return out;
}

} // namespace mf::nrbf
