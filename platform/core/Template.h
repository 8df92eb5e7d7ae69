#pragma once
// A template: a described object tree, ready to be instantiated. Content files
// are parsed into templates (nested templates and overrides already applied);
// Instantiate builds objects from them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace mf {

struct TypeInfo;

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  nlohmann::json fields = nlohmann::json::object();  // field name -> authored value
  std::string jsonPath;                               // where it was authored, for errors
};

struct TemplateNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vector3 position{0, 0, 0};
  Vector3 eulerAngles{0, 0, 0};
  Vector3 scale{1, 1, 1};
  std::vector<ComponentDesc> components;
  std::vector<TemplateNode> children;
  std::string jsonPath;

  // Node at a slash path of child names, or nullptr.
  const TemplateNode* Find(std::string_view path) const;
};

struct Template {
  std::string name;
  std::string file;  // the content file it came from
  TemplateNode root;
};

}  // namespace mf
