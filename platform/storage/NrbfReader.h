#pragma once
// Reader of MS-NRBF streams: bytes from outside (a save file) to a Graph.
//
// Every length, count, nesting level and the total size is bounded by
// ReadLimits; the stream is walked with an explicit stack, so no input can make
// the reader recurse. Anything malformed throws NrbfError naming what was wrong
// and the byte offset of the record or field at fault.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/storage/NrbfGraph.h"

namespace mf::nrbf {

struct ReadLimits {
    std::size_t maxInputBytes = std::size_t{64} << 20;  // whole stream
    std::size_t maxStringBytes = std::size_t{16} << 20; // one string, name or value
    std::size_t maxMembers = std::size_t{1} << 16;      // members of one class record
    std::size_t maxObjects = std::size_t{1} << 20;      // objects and libraries together
    std::size_t maxValues = std::size_t{1} << 22;       // members and elements of all objects
    std::size_t maxDepth = 256;                         // records nested inline in records
    bool allowTrailingBytes = false;                    // bytes after the MessageEnd record
};

// Accepts the records of .NET object graphs: header, BinaryLibrary, the five
// class records, BinaryObjectString, the four array records, MemberReference
// (to objects before or after it), MemberPrimitiveTyped, the three null records
// and MessageEnd. Remoting records (MethodCall, MethodReturn) are refused.
Graph ReadGraph(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

} // namespace mf::nrbf
