#include "platform/content/TreeRefs.h"

#include "platform/core/Reflection.h"

namespace mf {
namespace {

constexpr std::string_view kListOf = "list of ";
constexpr int kMaxDepth = 32;  // a struct holding a list of itself

void VisitFields(const TypeInfo& type, nlohmann::json& fields, const std::string& path, const TreeRefVisitor& visit,
                 int depth);

void VisitValue(std::string_view typeName, nlohmann::json& value, const std::string& path,
                const TreeRefVisitor& visit, int depth) {
  if (depth > kMaxDepth) return;
  if (typeName == "reference") {
    if (value.is_string()) visit(value, path);
    return;
  }
  if (typeName.substr(0, kListOf.size()) == kListOf) {
    if (!value.is_array()) return;
    for (size_t i = 0; i < value.size(); ++i)
      VisitValue(typeName.substr(kListOf.size()), value[i], path + "/" + std::to_string(i), visit, depth + 1);
    return;
  }
  // Nested structs are named by their registered name.
  const TypeInfo* nested = TypeRegistry::Instance().Find(typeName);
  if (nested && !nested->isComponent) VisitFields(*nested, value, path, visit, depth + 1);
}

void VisitFields(const TypeInfo& type, nlohmann::json& fields, const std::string& path, const TreeRefVisitor& visit,
                 int depth) {
  if (!fields.is_object()) return;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* f = type.FindField(it.key());
    if (f) VisitValue(f->typeName, it.value(), path + "/" + it.key(), visit, depth);
  }
}

}  // namespace

void ForEachTreeRef(const TypeInfo& type, nlohmann::json& fields, const std::string& basePath,
                    const TreeRefVisitor& visit) {
  VisitFields(type, fields, basePath, visit, 0);
}

std::string TreeRefPath(std::string_view reference) {
  if (!reference.empty() && reference.front() == '@') reference.remove_prefix(1);
  while (!reference.empty() && reference.front() == '/') reference.remove_prefix(1);
  return std::string(reference);
}

NodeLookup FindNode(TemplateNode& root, std::string_view path) {
  NodeLookup r;
  TemplateNode* cur = &root;
  std::string walked;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    TemplateNode* next = nullptr;
    int count = 0;
    for (auto& c : cur->children)
      if (c.name == part) {
        if (!next) next = &c;
        ++count;
      }
    if (!next) return {};
    if (count > 1 && r.ambiguousName.empty()) {
      r.ambiguousName = std::string(part);
      r.parentPath = walked;
      r.matches = count;
    }
    walked += (walked.empty() ? "" : "/") + std::string(part);
    cur = next;
  }
  r.node = cur;
  return r;
}

}  // namespace mf
