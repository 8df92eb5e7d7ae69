#pragma once
// Tree references ("@Path/To/Child") among authored component fields. The field
// table tells a reference from a string that merely starts with '@', so nested
// templates can move their references under the node they were placed at.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/Template.h"

namespace mf {

struct TypeInfo;

// Called for every reference value (a JSON string) under a component's fields,
// with the JSON path the field reader reports for it (basePath/field/index...).
using TreeRefVisitor = std::function<void(nlohmann::json& value, const std::string& path)>;
void ForEachTreeRef(const TypeInfo& type, nlohmann::json& fields, const std::string& basePath,
                    const TreeRefVisitor& visit);

// The child path of a reference: "@Head/Eye" -> "Head/Eye", "@" -> "".
std::string TreeRefPath(std::string_view reference);

// A node by a slash path of child names. When a step matches more than one
// child, `ambiguousName` names it and `matches` counts them (the node returned is
// then the first match, as the engine would bind it).
struct NodeLookup {
  TemplateNode* node = nullptr;
  std::string ambiguousName;
  std::string parentPath;  // of the ambiguous step ("" : the root)
  int matches = 0;
};
NodeLookup FindNode(TemplateNode& root, std::string_view path);

}  // namespace mf
