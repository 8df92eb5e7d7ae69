#pragma once
// A readable JSON picture of any MS-NRBF graph, for tools and bug reports:
// every object with its stream id, record kind, class and library names,
// members with their declared types, array shapes and elements.
//
// Strings are copied byte for byte; dump with
// nlohmann::json::error_handler_t::replace when they may not be valid UTF-8.

#include <nlohmann/json.hpp>

#include "platform/storage/NrbfGraph.h"

namespace mf::nrbf {

// {"rootId", "headerId", "libraries": [{"id", "name"}], "objects": [...]}.
// A reference shows as {"ref": id}; a primitive in a slot not declared
// primitive carries its type, {"Int32": 5}; Char, Decimal, TimeSpan and
// DateTime always do ({"DateTime": "2026-12-20T10:11:12.0000000", "kind": "Local", "ticks": ...}).
nlohmann::ordered_json GraphToJson(const Graph& graph);

} // namespace mf::nrbf
