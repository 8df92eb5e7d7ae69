#include "platform/core/Reflection.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace mf {

namespace detail {
std::string JsonTypeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "int";
    case nlohmann::json::value_t::number_float: return "float";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::object: return "object";
    default: return "value";
  }
}
float ToFloat(const nlohmann::json& j, ReadContext& c, const std::string& what) {
  const float f = j.get<float>();
  if (!std::isfinite(f)) c.Fail(what + j.dump() + " is out of range for a float");
  return f;
}
}  // namespace detail

std::unordered_map<std::type_index, std::vector<std::pair<std::string, long long>>>& EnumRegistry::Table() {
  static std::unordered_map<std::type_index, std::vector<std::pair<std::string, long long>>> t;
  return t;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry r;
  return r;
}

TypeInfo& TypeRegistry::Slot(std::string name, std::type_index t) {
  auto byType = byType_.find(t);
  if (byType != byType_.end()) return *byType->second;
  if (byName_.count(name)) throw std::logic_error("type name registered twice: " + name);
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = t;
  TypeInfo* raw = info.get();
  byName_[name] = std::move(info);
  byType_[t] = raw;
  return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> v;
  for (auto& [n, t] : byName_) v.push_back(t.get());
  std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return v;
}

const TypeInfo* FindTypeInfo(const std::type_info& t) { return TypeRegistry::Instance().Find(std::type_index(t)); }

void TypeInfo::ReadFields(void* owner, const nlohmann::json& obj, ReadContext& ctx) const {
  if (!obj.is_object()) ctx.Fail("expected an object of " + name + " fields, found " + detail::JsonTypeName(obj));
  for (auto& [key, value] : obj.items()) {
    ReadContext::Scope scope(ctx, key);
    const FieldInfo* f = FindField(key);
    if (!f) ctx.Fail("unknown field \"" + key + "\" of " + name);
    f->read(owner, value, ctx);
  }
}

void FieldCodec<Color>::Read(Color& o, const nlohmann::json& j, ReadContext& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [&](size_t at) -> float {
      int v = 0;
      for (size_t i = at; i < at + 2; ++i) {
        char ch = s[i];
        int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) c.Fail("bad colour \"" + s + "\": expected #RRGGBB or #RRGGBBAA");
        v = v * 16 + d;
      }
      return v / 255.f;
    };
    if (s.size() != 7 && s.size() != 9) c.Fail("bad colour \"" + s + "\": expected #RRGGBB or #RRGGBBAA");
    if (s[0] != '#') c.Fail("bad colour \"" + s + "\": expected #RRGGBB or #RRGGBBAA");
    o = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) c.Fail("expected a colour: [r, g, b(, a)] or \"#RRGGBB\"");
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) c.Fail("expected a colour: element " + std::to_string(i) + " is not a number");
    v[i] = detail::ToFloat(j[i], c, "element " + std::to_string(i) + ": ");
  }
  o = {v[0], v[1], v[2], v[3]};
}

void ReadTreeRef(const nlohmann::json& j, ReadContext& c, const TypeInfo* componentType,
                 std::function<void(GameObject*)> bind) {
  if (j.is_null()) return;
  if (!j.is_string()) c.Fail("expected a reference \"@Path/To/Child\", found " + detail::JsonTypeName(j));
  const std::string& s = j.get_ref<const std::string&>();
  if (s.empty() || s[0] != '@') c.Fail("expected a reference \"@Path/To/Child\", found \"" + s + "\"");
  std::string_view path(s);
  path.remove_prefix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (c.pendingRefs) c.pendingRefs->Add(path, c.path, componentType, std::move(bind));
}

void PendingRefs::Add(std::string_view path, std::string_view jsonPath, const TypeInfo* componentType,
                      std::function<void(GameObject*)> bind) {
  if (used_ == items_.size()) items_.emplace_back();
  PendingRef& r = items_[used_++];
  r.path.assign(path);
  r.jsonPath.assign(jsonPath);
  r.componentType = componentType;
  r.bind = std::move(bind);
}

void PendingRefs::clear() {
  for (size_t i = 0; i < used_; ++i) items_[i].bind = nullptr;  // lets go of what binders captured
  used_ = 0;
}

}  // namespace mf
