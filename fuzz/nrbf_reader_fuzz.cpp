// libFuzzer target: the MS-NRBF reader and the PlayerData decoder on any bytes.
// Besides not crashing under ASan/UBSan, whatever reads must hold together:
// every reference resolves, a graph read and written reads back and writes to
// the same bytes, and a decoded PlayerData survives a round trip unchanged.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/storage/NrbfReader.h"
#include "platform/storage/NrbfWriter.h"
#include "progress/PlayerDataCodec.h"

namespace {

mf::nrbf::ReadLimits FuzzLimits()
{
    // Small enough to keep runs fast; the bounds themselves are what is tested.
    mf::nrbf::ReadLimits limits;
    limits.maxInputBytes = std::size_t{1} << 20;
    limits.maxValues = std::size_t{1} << 16;
    limits.maxObjects = std::size_t{1} << 14;
    limits.maxDepth = 64;
    return limits;
}

void CheckGraph(std::span<const std::uint8_t> bytes)
{
    mf::nrbf::Graph graph;
    try {
        graph = mf::nrbf::ReadGraph(bytes, FuzzLimits());
    } catch (const mf::nrbf::NrbfError&) {
        return;
    }
    for (const auto& object : graph.objects)
        for (const auto& value : object.values)
            if (const auto* ref = std::get_if<mf::nrbf::ObjectRef>(&value); ref && ref->index >= graph.objects.size())
                std::abort();
    std::vector<std::uint8_t> once;
    try {
        once = mf::nrbf::WriteGraph(graph);
    } catch (const mf::nrbf::NrbfError&) {
        return; // a graph the writer refuses (member values that contradict their declared types)
    }
    const auto again = mf::nrbf::ReadGraph(once, FuzzLimits()); // must not throw
    if (mf::nrbf::WriteGraph(again) != once)
        std::abort();
}

void CheckPlayerData(std::span<const std::uint8_t> bytes)
{
    PlayerData data;
    try {
        data = DecodePlayerData(bytes);
    } catch (const mf::nrbf::NrbfError&) {
        return;
    }
    if (!(DecodePlayerData(EncodePlayerData(data)) == data))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    CheckGraph(bytes);
    CheckPlayerData(bytes);
    return 0;
}
