#pragma once
// Hand-built MS-NRBF byte streams for tests, written field by field so a test
// states the exact layout it expects rather than trusting the writer.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/storage/NrbfGraph.h"

namespace mf::nrbf::test {

class Bytes {
public:
    Bytes& U8(std::uint8_t b)
    {
        data.push_back(b);
        return *this;
    }
    Bytes& Rec(RecordType type) { return U8(static_cast<std::uint8_t>(type)); }
    Bytes& Bin(BinaryType type) { return U8(static_cast<std::uint8_t>(type)); }
    Bytes& Prim(PrimitiveType type) { return U8(static_cast<std::uint8_t>(type)); }
    Bytes& Raw(std::initializer_list<std::uint8_t> bytes)
    {
        data.insert(data.end(), bytes);
        return *this;
    }
    template <typename T> Bytes& Le(T value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    Bytes& I32(std::int32_t v) { return Le(v); }
    // LengthPrefixedString.
    Bytes& Str(std::string_view text)
    {
        std::size_t n = text.size();
        do {
            const auto low = static_cast<std::uint8_t>(n & 0x7F);
            n >>= 7;
            U8(static_cast<std::uint8_t>(n ? low | 0x80 : low));
        } while (n);
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }

    Bytes& Header(std::int32_t root = 1)
    {
        return Rec(RecordType::SerializedStreamHeader).I32(root).I32(-1).I32(1).I32(0);
    }
    Bytes& Library(std::int32_t id, std::string_view name) { return Rec(RecordType::BinaryLibrary).I32(id).Str(name); }
    // ClassInfo: id, name, member count, member names.
    Bytes& ClassInfo(std::int32_t id, std::string_view name, std::initializer_list<std::string_view> members)
    {
        I32(id).Str(name).I32(static_cast<std::int32_t>(members.size()));
        for (std::string_view m : members)
            Str(m);
        return *this;
    }
    Bytes& String(std::int32_t id, std::string_view text) { return Rec(RecordType::BinaryObjectString).I32(id).Str(text); }
    Bytes& Ref(std::int32_t id) { return Rec(RecordType::MemberReference).I32(id); }
    Bytes& End() { return Rec(RecordType::MessageEnd); }

    std::vector<std::uint8_t> data;
};

} // namespace mf::nrbf::test
