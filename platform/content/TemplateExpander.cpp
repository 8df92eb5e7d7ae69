#include "platform/content/TemplateExpander.h"

#include <algorithm>
#include <set>

#include "platform/content/ContentDatabase.h"
#include "platform/content/ContentError.h"
#include "platform/content/TreeRefs.h"
#include "platform/core/Reflection.h"

namespace mf {

// [SECTION] helpers

namespace {

using nlohmann::json;

const std::set<std::string> kNodeKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                         "scale", "components", "children"};
const std::set<std::string> kNestedKeys = {"template", "name", "tag", "layer", "active", "position",
                                           "rotation", "scale", "components", "children", "overrides"};
const std::set<std::string> kOverrideKeys = {"active", "tag", "layer", "position", "rotation", "scale", "components"};

[[noreturn]] void Fail(const std::string& pointer, const std::string& reason) { throw ContentError(pointer, reason); }

void CheckKeys(const json& j, const std::set<std::string>& allowed, const std::string& pointer, const char* what) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (allowed.count(it.key())) continue;
    std::string reason = "unknown key \"" + it.key() + "\" in " + what;
    if (it.key() == "overrides") reason += " (overrides need a \"template\")";
    Fail(pointer + "/" + EscapePointer(it.key()), reason);
  }
}

template <class T>
void ReadValue(T& out, const json& j, const std::string& pointer) {
  ReadContext ctx;
  ctx.path = pointer;
  FieldCodec<T>::Read(out, j, ctx);
}

// tag, layer, active and the transform: shared by nodes and overrides.
void ReadNodeProperties(const json& j, TemplateNode& node, const std::string& pointer) {
  if (auto it = j.find("tag"); it != j.end()) ReadValue(node.tag, *it, pointer + "/tag");
  if (auto it = j.find("layer"); it != j.end()) ReadValue(node.layer, *it, pointer + "/layer");
  if (auto it = j.find("active"); it != j.end()) ReadValue(node.active, *it, pointer + "/active");
  if (auto it = j.find("position"); it != j.end()) ReadValue(node.position, *it, pointer + "/position");
  if (auto it = j.find("rotation"); it != j.end()) ReadValue(node.eulerAngles, *it, pointer + "/rotation");
  if (auto it = j.find("scale"); it != j.end()) ReadValue(node.scale, *it, pointer + "/scale");
}

const TypeInfo* FindComponentType(const json& name, const std::string& pointer) {
  if (!name.is_string()) Fail(pointer + "/type", "expected a component type name, found " + detail::JsonTypeName(name));
  std::string n = name.get<std::string>();
  const TypeInfo* type = TypeRegistry::Instance().Find(n);
  if (!type || !type->isComponent) Fail(pointer, "unknown component \"" + n + "\"");
  return type;
}

constexpr int kMaxObjectDepth = ContentDatabase::kMaxObjectDepth;
constexpr int kMaxFieldDepth = ContentDatabase::kMaxFieldDepth;

// Levels of arrays and objects in a value; anything deeper than `limit` counts as limit + 1.
int Depth(const json& j, int limit) {
  if (!j.is_structured()) return 0;
  if (limit <= 0) return 1;
  int deepest = 0;
  for (auto& e : j)
    if ((deepest = std::max(deepest, Depth(e, limit - 1))) >= limit) break;
  return deepest + 1;
}

// Field values are copied with every instance of their template.
void CheckFieldDepth(const json& fields, const std::string& pointer) {
  for (auto it = fields.begin(); it != fields.end(); ++it)
    if (Depth(*it, kMaxFieldDepth) > kMaxFieldDepth)
      Fail(pointer + "/" + EscapePointer(it.key()),
           "a value nested deeper than " + std::to_string(kMaxFieldDepth) + " levels");
}

void AppendComponents(TemplateNode& node, const json& list, const std::string& pointer) {
  if (!list.is_array()) Fail(pointer, "expected a list of components, found " + detail::JsonTypeName(list));
  for (size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    std::string p = pointer + "/" + std::to_string(i);
    if (!entry.is_object()) Fail(p, "expected a component object, found " + detail::JsonTypeName(entry));
    auto type = entry.find("type");
    if (type == entry.end()) Fail(p, "a component needs a \"type\"");
    ComponentDesc desc;
    desc.type = FindComponentType(*type, p);
    if (!desc.type->create) Fail(p, "component \"" + desc.type->name + "\" can't be created (abstract type)");
    CheckFieldDepth(entry, p);
    desc.fields = entry;
    desc.fields.erase("type");
    desc.jsonPath = p;
    node.components.push_back(std::move(desc));
  }
}

void PrefixPaths(TemplateNode& node, const std::string& prefix) {
  node.jsonPath = prefix + node.jsonPath;
  for (auto& c : node.components) c.jsonPath = prefix + c.jsonPath;
  for (auto& child : node.children) PrefixPaths(child, prefix);
}

// A nested template's "@" paths start at its root; in the including tree they
// start at the including tree's root, `at` being the instance's path there.
void RebaseReferences(TemplateNode& node, const std::string& at) {
  for (auto& c : node.components)
    ForEachTreeRef(*c.type, c.fields, c.jsonPath, [&](json& value, const std::string&) {
      std::string s = value.get<std::string>();
      if (s.empty() || s.front() != '@') return;  // malformed: the reader reports it
      std::string rest = TreeRefPath(s);
      value = "@" + at + (rest.empty() ? "" : "/" + rest);
    });
  for (auto& child : node.children) RebaseReferences(child, at);
}

// Objects merge key by key (nested structs keep what the override leaves out);
// anything else is replaced. Records where each replaced value came from.
void MergeFields(json& dst, const json& src, const std::string& dstPath, const std::string& srcPath,
                 std::map<std::string, std::string>& overridden) {
  for (auto it = src.begin(); it != src.end(); ++it) {
    std::string d = dstPath + "/" + it.key();
    std::string s = srcPath + "/" + EscapePointer(it.key());
    auto existing = dst.find(it.key());
    if (existing != dst.end() && existing->is_object() && it->is_object()) {
      MergeFields(*existing, *it, d, s, overridden);
      continue;
    }
    dst[it.key()] = *it;
    // Earlier overrides below this value no longer apply.
    for (auto o = overridden.lower_bound(d + "/"); o != overridden.end() && o->first.rfind(d + "/", 0) == 0;)
      o = overridden.erase(o);
    overridden[d] = s;
  }
}

}  // namespace

std::string EscapePointer(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// [SECTION] expansion

struct TemplateExpander::Tree {
  const std::string& file;
  ExpandedTemplate& out;
  int deepest = 1;  // object levels reached so far
};

TemplateExpander::TemplateExpander(std::map<std::string, const SourceDoc*> templates)
    : sources_(std::move(templates)) {}

ExpandedTemplate& TemplateExpander::Expand(const std::string& name) {
  if (auto it = done_.find(name); it != done_.end()) return *it->second;
  const SourceDoc& src = *sources_.at(name);
  auto out = std::make_unique<ExpandedTemplate>();
  out->tmpl.name = name;
  out->tmpl.file = src.file;
  stack_.push_back(name);
  Tree tree{src.file, *out};
  out->tmpl.root = ExpandTree(tree, src.doc, "", name);
  out->height = tree.deepest;
  stack_.pop_back();
  auto& slot = done_[name];
  slot = std::move(out);
  return *slot;
}

std::unique_ptr<ExpandedTemplate> TemplateExpander::ExpandSceneRoot(const SourceDoc& scene, const json& node,
                                                                    const std::string& pointer) {
  auto out = std::make_unique<ExpandedTemplate>();
  out->tmpl.file = scene.file;
  Tree tree{scene.file, *out};
  out->tmpl.root = ExpandTree(tree, node, pointer, "");
  out->tmpl.name = scene.name + ":" + out->tmpl.root.name;
  return out;
}

TemplateNode TemplateExpander::ExpandTree(Tree& tree, const json& j, const std::string& pointer,
                                          const std::string& defaultName) {
  try {
    ExpandIncludes(j, pointer, 1);
    return ExpandNode(tree, j, pointer, "", 1, defaultName);
  } catch (const ContentError& e) {
    throw ContentLoadError(tree.file, e.path(), e.reason());
  }
}

// Nested templates are expanded before the walk over the tree that places
// them, from a shallow stack: expanding each at its place would pile the depth
// of every tree onto the one that includes it. The walk reports malformed nodes.
void TemplateExpander::ExpandIncludes(const json& j, const std::string& pointer, int depth) {
  if (!j.is_object() || depth > kMaxObjectDepth) return;
  if (auto t = j.find("template"); t != j.end() && t->is_string()) Nested(t->get<std::string>(), pointer + "/template");
  if (auto c = j.find("children"); c != j.end() && c->is_array())
    for (size_t i = 0; i < c->size(); ++i) ExpandIncludes((*c)[i], pointer + "/children/" + std::to_string(i), depth + 1);
}

ExpandedTemplate& TemplateExpander::Nested(const std::string& name, const std::string& pointer) {
  auto open = std::find(stack_.begin(), stack_.end(), name);
  if (open != stack_.end()) {
    std::string chain;
    for (auto it = open; it != stack_.end(); ++it) chain += *it + " -> ";
    Fail(pointer, "template cycle: " + chain + name);
  }
  if (!sources_.count(name)) Fail(pointer, "no template named \"" + name + "\"");
  if (!done_.count(name) && stack_.size() >= static_cast<size_t>(kMaxObjectDepth))
    Fail(pointer, "templates nested more than " + std::to_string(kMaxObjectDepth) + " levels deep (" + stack_.front() +
                      " -> ... -> " + stack_.back() + " -> " + name + ")");
  return Expand(name);
}

TemplateNode TemplateExpander::ExpandNode(Tree& tree, const json& j, const std::string& pointer,
                                          const std::string& parentPath, int depth,
                                          const std::string& defaultName) {
  const bool isRoot = depth == 1;
  if (depth > kMaxObjectDepth)
    Fail(pointer, "objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  tree.deepest = std::max(tree.deepest, depth);
  if (!j.is_object()) Fail(pointer, "expected an object node, found " + detail::JsonTypeName(j));
  auto templateKey = j.find("template");
  const bool nested = templateKey != j.end();
  CheckKeys(j, nested ? kNestedKeys : kNodeKeys, pointer, "an object node");

  // Unnamed: a template's root takes the template's name, a nested instance its
  // template root's name, any other node "GameObject".
  std::string name = defaultName;
  const bool named = j.contains("name");
  if (named) ReadValue(name, j["name"], pointer + "/name");

  TemplateNode node;
  std::string path;  // of this node from the tree's root, by names
  auto pathOf = [&](const std::string& n) {
    return isRoot ? std::string() : parentPath.empty() ? n : parentPath + "/" + n;
  };
  if (nested) {
    std::string templateName;
    ReadValue(templateName, *templateKey, pointer + "/template");
    ExpandedTemplate& sub = Nested(templateName, pointer + "/template");
    const int reach = depth - 1 + sub.height;
    if (reach > kMaxObjectDepth)
      Fail(pointer + "/template", "template \"" + templateName + "\" placed here nests objects " +
                                      std::to_string(reach) + " levels deep (at most " +
                                      std::to_string(kMaxObjectDepth) + ")");
    tree.deepest = std::max(tree.deepest, reach);
    node = sub.tmpl.root;
    if (!name.empty()) node.name = name;
    path = pathOf(node.name);

    const std::string prefix = pointer + "[" + templateName + "]";
    tree.out.includes.push_back({prefix, sub.tmpl.file, tree.file, pointer});
    for (auto& inc : sub.includes)
      tree.out.includes.push_back({prefix + inc.prefix, inc.file, inc.siteFile, inc.sitePointer});
    for (auto& [at, from] : sub.overridden) tree.out.overridden[prefix + at] = prefix + from;
    PrefixPaths(node, prefix);
    if (!path.empty()) RebaseReferences(node, path);
    if (auto it = j.find("overrides"); it != j.end())
      ApplyOverrides(tree, node, *it, pointer + "/overrides", templateName);
  } else {
    node.name = name.empty() ? "GameObject" : name;
    node.jsonPath = pointer;
    path = pathOf(node.name);
  }

  ReadNodeProperties(j, node, pointer);
  if (auto it = j.find("components"); it != j.end()) AppendComponents(node, *it, pointer + "/components");
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) Fail(pointer + "/children", "expected a list of object nodes, found " + detail::JsonTypeName(*it));
    for (size_t i = 0; i < it->size(); ++i)
      node.children.push_back(
          ExpandNode(tree, (*it)[i], pointer + "/children/" + std::to_string(i), path, depth + 1, ""));
  }
  return node;
}

void TemplateExpander::ApplyOverrides(Tree& tree, TemplateNode& instance, const json& overrides,
                                      const std::string& pointer, const std::string& templateName) {
  if (!overrides.is_object())
    Fail(pointer, "expected an object of overrides by child path, found " + detail::JsonTypeName(overrides));
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    const std::string& childPath = it.key();
    const std::string p = pointer + "/" + EscapePointer(childPath);
    NodeLookup found = FindNode(instance, childPath);
    if (!found.node) Fail(p, "no child \"" + childPath + "\" in template \"" + templateName + "\"");
    if (!found.ambiguousName.empty())
      Fail(p, "ambiguous child path \"" + childPath + "\": " + std::to_string(found.matches) + " objects named \"" +
                  found.ambiguousName + "\"");
    TemplateNode& target = *found.node;
    const json& entry = *it;
    if (!entry.is_object()) Fail(p, "expected an object of overridden values, found " + detail::JsonTypeName(entry));
    if (entry.contains("name"))
      Fail(p + "/name",
           "an override can't rename an object (references inside the template use its name); "
           "rename the instance with \"name\" on the template node");
    CheckKeys(entry, kOverrideKeys, p, "an override");
    ReadNodeProperties(entry, target, p);

    auto comps = entry.find("components");
    if (comps == entry.end()) continue;
    if (!comps->is_object())
      Fail(p + "/components", "expected an object of component fields by type name, found " +
                                  detail::JsonTypeName(*comps));
    for (auto c = comps->begin(); c != comps->end(); ++c) {
      const std::string cp = p + "/components/" + EscapePointer(c.key());
      const TypeInfo* type = TypeRegistry::Instance().Find(c.key());
      if (!type || !type->isComponent) Fail(cp, "unknown component \"" + c.key() + "\"");
      auto desc = std::find_if(target.components.begin(), target.components.end(),
                               [&](const ComponentDesc& d) { return d.type && d.type->IsA(type); });
      if (desc == target.components.end())
        Fail(cp, "no " + c.key() + " component on " + (childPath.empty() ? "the root" : "\"" + childPath + "\"") +
                     " of template \"" + templateName + "\"");
      if (!c->is_object()) Fail(cp, "expected an object of " + c.key() + " fields, found " + detail::JsonTypeName(*c));
      CheckFieldDepth(*c, cp);
      MergeFields(desc->fields, *c, desc->jsonPath, cp, tree.out.overridden);
    }
  }
}

}  // namespace mf
