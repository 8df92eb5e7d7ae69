#pragma once
// The registry of authored fields: one field table per component or plain
// struct type, registered explicitly at start-up (no static initialisers). It
// reads fields from content JSON (with a JSON path in every error), copies them
// when an object is cloned, and writes them back out for dumps.
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/SpareBuffers.h"

namespace mf {

class GameObject;
struct Template;
struct TypeInfo;

// A content error: what went wrong, at which JSON path (like "/children/2/components/0/speed").
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string path, const std::string& reason)
      : std::runtime_error(reason), path_(std::move(path)), reason_(reason) {}
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// A reference inside the instantiated tree ("@Path/To/Child"), bound after the
// whole tree exists.
struct PendingRef {
  std::string path;                    // "" is the tree's root
  std::string jsonPath;                // for errors
  const TypeInfo* componentType;       // nullptr: a GameObject or Transform is wanted
  std::function<void(GameObject*)> bind;  // receives the node (the binder picks the component)
};

// The references of one build, in the order read. Kept from build to build:
// the entries and their strings keep their capacity.
class PendingRefs {
 public:
  size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  PendingRef& back() { return items_[used_ - 1]; }
  PendingRef* begin() { return items_.data(); }
  PendingRef* end() { return items_.data() + used_; }
  void Add(std::string_view path, std::string_view jsonPath, const TypeInfo* componentType,
           std::function<void(GameObject*)> bind);
  void clear();

 private:
  std::vector<PendingRef> items_;
  size_t used_ = 0;
};

struct ReadContext {
  std::string path;  // JSON path of the value being read
  // Set while validating: references are checked against the template tree
  // instead of being bound.
  bool validateOnly = false;
  PendingRefs* pendingRefs = nullptr;
  // Looks up "template:name"; content installs it.
  std::function<const Template*(std::string_view)> findTemplate;

  [[noreturn]] void Fail(const std::string& reason) const { throw ContentError(path, reason); }
  struct Scope {
    ReadContext& c;
    size_t len;
    Scope(ReadContext& ctx, std::string_view part) : c(ctx), len(ctx.path.size()) {
      c.path += "/";
      c.path += part;
    }
    ~Scope() { c.path.resize(len); }
  };
};

struct CloneContext {
  // Original object (game object or component) -> its copy.
  std::unordered_map<const Object*, Object*> remap;
  template <class T>
  T* Map(T* original) const {
    if (!original) return nullptr;
    auto it = remap.find(original);
    return it == remap.end() ? original : static_cast<T*>(it->second);
  }
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(void* owner, const nlohmann::json& value, ReadContext& ctx)> read;
  std::function<void(void* dst, const void* src, const CloneContext& ctx)> copy;
  std::function<nlohmann::json(const void* owner)> write;
  // Lists only: keeps the list's buffer for the next object read (the owner
  // is being deleted).
  std::function<void(void* owner)> recycle;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  const TypeInfo* base = nullptr;
  bool isComponent = false;
  uint8_t callbacks = 0;
  std::function<std::unique_ptr<Component>()> create;  // components
  std::function<std::shared_ptr<void>()> createPlain;   // plain structs (validation scratch)
  std::vector<FieldInfo> fields;  // own fields and the base's, base first

  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  bool IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == other) return true;
    return false;
  }
  // Reads an object of fields ({"speed": 3, ...}); unknown names are errors.
  void ReadFields(void* owner, const nlohmann::json& obj, ReadContext& ctx) const;
  void CopyFields(void* dst, const void* src, const CloneContext& ctx) const {
    for (auto& f : fields) f.copy(dst, src, ctx);
  }
  // Hands the buffers of the owner's list fields on to later reads; called
  // just before a component is deleted.
  void RecycleFields(void* owner) const {
    for (auto& f : fields)
      if (f.recycle) f.recycle(owner);
  }
  nlohmann::json WriteFields(const void* owner) const {
    nlohmann::json j = nlohmann::json::object();
    for (auto& f : fields) j[f.name] = f.write(owner);
    return j;
  }
};

// Enum names for authored enum fields ("rifle" or the number).
class EnumRegistry {
 public:
  template <class E>
  static void Register(std::vector<std::pair<std::string, E>> names) {
    auto& e = Table()[typeid(E)];
    e.clear();
    for (auto& [n, v] : names) e.emplace_back(n, static_cast<long long>(v));
  }
  static const std::vector<std::pair<std::string, long long>>* Find(std::type_index t) {
    auto it = Table().find(t);
    return it == Table().end() ? nullptr : &it->second;
  }

 private:
  static std::unordered_map<std::type_index, std::vector<std::pair<std::string, long long>>>& Table();
};

template <class T, class = void>
struct FieldCodec;  // specialised below for every authorable type

class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  template <class Owner>
  class Builder {
   public:
    Builder(TypeRegistry& r, TypeInfo& t) : reg_(r), info_(t) {}
    template <class F>
    Builder& Field(std::string name, F Owner::*member);
    // Inherits the fields of an already registered base type.
    template <class Base>
    Builder& Base();
    TypeInfo& Info() { return info_; }

   private:
    TypeRegistry& reg_;
    TypeInfo& info_;
  };

  // Registers (or re-opens) a component type.
  template <class T>
  Builder<T> Component(std::string name);
  // Registers a plain struct used as a nested authored value.
  template <class T>
  Builder<T> Struct(std::string name);

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index t) const;
  std::vector<const TypeInfo*> All() const;

 private:
  TypeInfo& Slot(std::string name, std::type_index t);
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// --- codecs ------------------------------------------------------------------

namespace detail {
std::string JsonTypeName(const nlohmann::json& j);
template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;
template <class T>
inline constexpr bool kIsRef = false;
template <class T>
inline constexpr bool kIsRef<Ref<T>> = true;
}  // namespace detail

namespace detail {
// Numbers that don't fit the field are errors: a cast would silently wrap or
// turn into infinity.
template <class T>
bool FitsInteger(const nlohmann::json& j) {
  using L = std::numeric_limits<T>;
  if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(L::max());
  const int64_t v = j.get<int64_t>();
  if constexpr (std::is_signed_v<T>) return v >= static_cast<int64_t>(L::min()) && v <= static_cast<int64_t>(L::max());
  else return v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(L::max());
}
template <class T>
std::string RangeOf() {
  using L = std::numeric_limits<T>;
  return std::to_string(static_cast<long long>(L::min())) + ".." +
         (std::is_signed_v<T> ? std::to_string(static_cast<long long>(L::max()))
                              : std::to_string(static_cast<unsigned long long>(L::max())));
}
// A JSON number (checked by the caller) as a float field.
float ToFloat(const nlohmann::json& j, ReadContext& c, const std::string& what);
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return std::is_integral_v<T> ? "int" : "float"; }
  static void Read(T& out, const nlohmann::json& j, ReadContext& c) {
    if (std::is_integral_v<T> ? !j.is_number_integer() && !j.is_number_unsigned()
                              : !j.is_number())
      c.Fail("expected " + Name() + ", found " + detail::JsonTypeName(j));
    if constexpr (std::is_integral_v<T>) {
      if (!detail::FitsInteger<T>(j)) c.Fail(j.dump() + " is out of range for an int (" + detail::RangeOf<T>() + ")");
      out = j.get<T>();
    } else if constexpr (std::is_same_v<T, float>) {
      out = detail::ToFloat(j, c, "");
    } else {
      out = j.get<T>();
    }
  }
  static void Copy(T& d, const T& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const T& v) { return v; }
};

template <>
struct FieldCodec<bool> {
  static std::string Name() { return "bool"; }
  static void Read(bool& out, const nlohmann::json& j, ReadContext& c) {
    if (!j.is_boolean()) c.Fail("expected bool, found " + detail::JsonTypeName(j));
    out = j.get<bool>();
  }
  static void Copy(bool& d, const bool& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(bool v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static std::string Name() { return "string"; }
  static void Read(std::string& out, const nlohmann::json& j, ReadContext& c) {
    if (!j.is_string()) c.Fail("expected string, found " + detail::JsonTypeName(j));
    out = j.get<std::string>();
  }
  static void Copy(std::string& d, const std::string& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const std::string& v) { return v; }
};

namespace detail {
template <int N>
void ReadFloats(float* out, const nlohmann::json& j, ReadContext& c, const char* name) {
  if (!j.is_array() || j.size() != N) c.Fail(std::string("expected ") + name + " as an array of " + std::to_string(N) + " numbers");
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number()) c.Fail(std::string("expected ") + name + ": element " + std::to_string(i) + " is not a number");
    out[i] = ToFloat(j[i], c, "element " + std::to_string(i) + ": ");
  }
}
}  // namespace detail

template <>
struct FieldCodec<Vector2> {
  static std::string Name() { return "vector2"; }
  static void Read(Vector2& o, const nlohmann::json& j, ReadContext& c) { detail::ReadFloats<2>(&o.x, j, c, "vector2"); }
  static void Copy(Vector2& d, const Vector2& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const Vector2& v) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vector3> {
  static std::string Name() { return "vector3"; }
  static void Read(Vector3& o, const nlohmann::json& j, ReadContext& c) { detail::ReadFloats<3>(&o.x, j, c, "vector3"); }
  static void Copy(Vector3& d, const Vector3& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const Vector3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Vector4> {
  static std::string Name() { return "vector4"; }
  static void Read(Vector4& o, const nlohmann::json& j, ReadContext& c) { detail::ReadFloats<4>(&o.x, j, c, "vector4"); }
  static void Copy(Vector4& d, const Vector4& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
};
// Colours: [r, g, b(, a)] in 0..1 or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
  static std::string Name() { return "colour"; }
  static void Read(Color& o, const nlohmann::json& j, ReadContext& c);
  static void Copy(Color& d, const Color& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Name() { return "enum"; }
  static void Read(E& out, const nlohmann::json& j, ReadContext& c) {
    auto* names = EnumRegistry::Find(typeid(E));
    if (j.is_number_integer()) {
      // Only the numbers of named values: any other would be a value the code has no case for.
      if (names && (!detail::FitsInteger<long long>(j) ||
                    std::none_of(names->begin(), names->end(), [&](auto& n) { return n.second == j.get<long long>(); })))
        c.Fail("no enum value " + j.dump() + " (one of: " + Known(*names) + ")");
      out = static_cast<E>(j.get<long long>());
      return;
    }
    if (!j.is_string()) c.Fail("expected an enum name, found " + detail::JsonTypeName(j));
    std::string s = j.get<std::string>();
    if (names)
      for (auto& [n, v] : *names)
        if (n == s) {
          out = static_cast<E>(v);
          return;
        }
    std::string known = names ? Known(*names) : "";
    c.Fail("unknown enum value \"" + s + "\"" + (known.empty() ? "" : " (one of: " + known + ")"));
  }
  static std::string Known(const std::vector<std::pair<std::string, long long>>& names) {
    std::string known;
    for (auto& [n, v] : names) known += (known.empty() ? "" : ", ") + n;
    return known;
  }
  static void Copy(E& d, const E& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const E& v) {
    if (auto* names = EnumRegistry::Find(typeid(E)))
      for (auto& [n, val] : *names)
        if (val == static_cast<long long>(v)) return n;
    return static_cast<long long>(v);
  }
};

// Buffers of deleted components' list fields, by element type (objects live
// on the engine's thread only).
template <class T>
SpareBuffers<T>& FieldSpares() {
  static auto* spares = new SpareBuffers<T>();  // never destroyed: deletions may come late in exit
  return *spares;
}

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string Name() { return "list of " + FieldCodec<T>::Name(); }
  static void Read(std::vector<T>& out, const nlohmann::json& j, ReadContext& c) {
    if (!j.is_array()) c.Fail("expected a list, found " + detail::JsonTypeName(j));
    out.clear();
    FieldSpares<T>().Take(out, j.size());
    out.resize(j.size());  // stable addresses for deferred reference binding
    for (size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope s(c, std::to_string(i));
      FieldCodec<T>::Read(out[i], j[i], c);
    }
  }
  static void Copy(std::vector<T>& d, const std::vector<T>& s, const CloneContext& ctx) {
    FieldSpares<T>().Take(d, s.size());
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(d[i], s[i], ctx);
  }
  static nlohmann::json Write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& e : v) a.push_back(FieldCodec<T>::Write(e));
    return a;
  }
};

// Asset references by name: "template:x", "material:x", "sprite:x", "sound:x".
template <class A>
struct FieldCodec<A, std::enable_if_t<std::is_base_of_v<AssetRefBase, A>>> {
  static std::string Name() { return std::string(A::kKind) + " reference"; }
  static void Read(A& out, const nlohmann::json& j, ReadContext& c) {
    if (j.is_null()) {
      out = A{};
      return;
    }
    if (!j.is_string()) c.Fail("expected \"" + std::string(A::kKind) + ":name\", found " + detail::JsonTypeName(j));
    const std::string& s = j.get_ref<const std::string&>();
    const std::string_view kind = A::kKind;
    if (s.size() <= kind.size() || s.compare(0, kind.size(), kind) != 0 || s[kind.size()] != ':')
      c.Fail("expected \"" + std::string(kind) + ":name\", found \"" + s + "\"");
    out.name.assign(s, kind.size() + 1);
    if constexpr (std::is_same_v<A, TemplateRef>) {
      out.ptr = c.findTemplate ? c.findTemplate(out.name) : nullptr;
      if (!out.ptr) c.Fail("unresolved reference: no template named \"" + out.name + "\"");
    } else {
      if (!Assets::Exists(A::kKind, out.name)) c.Fail("unresolved reference: no " + std::string(A::kKind) + " named \"" + out.name + "\"");
    }
  }
  static void Copy(A& d, const A& s, const CloneContext&) { d = s; }
  static nlohmann::json Write(const A& v) {
    return v.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(std::string(A::kKind) + ":" + v.name);
  }
};

// References inside the tree: "@Path/To/Child" ("@" alone is the root) or null.
void ReadTreeRef(const nlohmann::json& j, ReadContext& c, const TypeInfo* componentType,
                 std::function<void(GameObject*)> bind);

template <class T>
struct FieldCodec<Ref<T>> {
  static std::string Name() { return "reference"; }
  static void Read(Ref<T>& out, const nlohmann::json& j, ReadContext& c) {
    out.Reset();
    const TypeInfo* want = nullptr;
    if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>) {
      want = TypeRegistry::Instance().Find(typeid(T));
      if (!want) c.Fail("reference to an unregistered component type");
    }
    Ref<T>* slot = &out;
    ReadTreeRef(j, c, want, [slot](GameObject* node) {
      if (!node) *slot = Ref<T>();
      else if constexpr (std::is_same_v<T, GameObject>) *slot = Ref<T>(node);
      else if constexpr (std::is_same_v<T, Transform>) *slot = Ref<T>(node->transform());
      else *slot = Ref<T>(node->template GetComponent<T>());
    });
  }
  static void Copy(Ref<T>& d, const Ref<T>& s, const CloneContext& ctx) { d = Ref<T>(ctx.Map(s.Get())); }
  static nlohmann::json Write(const Ref<T>& v);
};

// Plain structs registered with TypeRegistry::Struct.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<AssetRefBase, T> &&
                                      !std::is_same_v<T, std::string> && !detail::kIsVector<T> &&
                                      !detail::kIsRef<T>>> {
  static const TypeInfo& Info(ReadContext* c) {
    const TypeInfo* t = TypeRegistry::Instance().Find(typeid(T));
    if (!t) {
      if (c) c->Fail("nested value of an unregistered struct type");
      throw std::logic_error("unregistered struct type");
    }
    return *t;
  }
  static std::string Name() {
    const TypeInfo* t = TypeRegistry::Instance().Find(typeid(T));
    return t ? t->name : "struct";
  }
  static void Read(T& out, const nlohmann::json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("expected an object, found " + detail::JsonTypeName(j));
    Info(&c).ReadFields(&out, j, c);
  }
  static void Copy(T& d, const T& s, const CloneContext& ctx) { Info(nullptr).CopyFields(&d, &s, ctx); }
  static nlohmann::json Write(const T& v) { return Info(nullptr).WriteFields(&v); }
};

// --- builder -----------------------------------------------------------------

namespace detail {
template <class Owner>
Owner* OwnerOf(void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>) return static_cast<Owner*>(static_cast<Component*>(p));
  else return static_cast<Owner*>(p);
}
template <class Owner>
const Owner* OwnerOf(const void* p) {
  if constexpr (std::is_base_of_v<Component, Owner>) return static_cast<const Owner*>(static_cast<const Component*>(p));
  else return static_cast<const Owner*>(p);
}
}  // namespace detail

template <class Owner>
template <class F>
typename TypeRegistry::Builder<Owner>& TypeRegistry::Builder<Owner>::Field(std::string name, F Owner::*member) {
  FieldInfo f;
  f.name = name;
  f.typeName = FieldCodec<F>::Name();
  f.read = [member](void* o, const nlohmann::json& j, ReadContext& c) {
    FieldCodec<F>::Read(detail::OwnerOf<Owner>(o)->*member, j, c);
  };
  f.copy = [member](void* d, const void* s, const CloneContext& c) {
    FieldCodec<F>::Copy(detail::OwnerOf<Owner>(d)->*member, detail::OwnerOf<Owner>(s)->*member, c);
  };
  f.write = [member](const void* o) { return FieldCodec<F>::Write(detail::OwnerOf<Owner>(o)->*member); };
  if constexpr (detail::kIsVector<F> && std::is_base_of_v<mf::Component, Owner>) {
    if constexpr (std::is_same_v<F, std::vector<typename F::value_type>>)
      f.recycle = [member](void* o) { FieldSpares<typename F::value_type>().Give(detail::OwnerOf<Owner>(o)->*member); };
  }
  for (auto& existing : info_.fields)
    if (existing.name == name) {
      existing = std::move(f);
      return *this;
    }
  info_.fields.push_back(std::move(f));
  return *this;
}

template <class Owner>
template <class B>
typename TypeRegistry::Builder<Owner>& TypeRegistry::Builder<Owner>::Base() {
  static_assert(std::is_base_of_v<B, Owner>);
  const TypeInfo* b = reg_.Find(typeid(B));
  if (!b) throw std::logic_error("register the base type " + std::string(typeid(B).name()) + " first");
  info_.base = b;
  // Base fields first; the base's accessors take the same Component* / struct pointer.
  std::vector<FieldInfo> merged = b->fields;
  for (auto& f : info_.fields)
    if (!b->FindField(f.name)) merged.push_back(f);
  info_.fields = std::move(merged);
  return *this;
}

template <class T>
TypeRegistry::Builder<T> TypeRegistry::Component(std::string name) {
  static_assert(std::is_base_of_v<mf::Component, T>);
  TypeInfo& t = Slot(std::move(name), typeid(T));
  t.isComponent = true;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    t.create = [] { return std::unique_ptr<mf::Component>(new T()); };
  }
  t.callbacks = CallbackMaskOf<T>();
  return Builder<T>(*this, t);
}

template <class T>
TypeRegistry::Builder<T> TypeRegistry::Struct(std::string name) {
  TypeInfo& t = Slot(std::move(name), typeid(T));
  t.createPlain = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
  return Builder<T>(*this, t);
}

}  // namespace mf

namespace mf {
template <class T>
nlohmann::json FieldCodec<Ref<T>>::Write(const Ref<T>& v) {
  T* p = v.Get();
  if (!p) return nullptr;
  return "@" + p->transform()->Path();
}
}  // namespace mf
