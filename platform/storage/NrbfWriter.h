#pragma once
// Writer of MS-NRBF streams in the layout .NET's BinaryFormatter produces for
// the same graph: objects in breadth-first order from the root, ids from one
// counter shared with the libraries, structs (Object::valueType) inline with
// negative ids, a string inline where first met, repeated class metadata as
// ClassWithId, runs of null array elements folded, a BinaryLibrary record just
// before the first record that needs it.
//
// Only objects reachable from the root are written; the ids stored in the
// graph are ignored. A struct referenced from several places (which only a
// graph read from a file has) is written inline once and referenced after. A graph that cannot be written (a member value that does
// not match its declared type, a struct that contains itself, a lone UTF-16
// surrogate) throws NrbfError.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/storage/NrbfGraph.h"

namespace mf::nrbf {

std::vector<std::uint8_t> WriteGraph(const Graph& graph);
// Same, into `out` (cleared first), so a caller that saves often can keep its buffer.
void WriteGraph(const Graph& graph, std::vector<std::uint8_t>& out);

// The same writer with its working tables kept between graphs: once they have
// grown to a graph's size, writing a graph of that size again allocates
// nothing (given an `out` with the capacity).
class GraphWriter {
public:
    GraphWriter();
    ~GraphWriter();
    GraphWriter(const GraphWriter&) = delete;
    GraphWriter& operator=(const GraphWriter&) = delete;

    // Into `out`, cleared first.
    void Write(const Graph& graph, std::vector<std::uint8_t>& out);

private:
    class Writer;
    std::unique_ptr<Writer> writer_;
};

} // namespace mf::nrbf
