#include "platform/core/Instantiate.h"

#include <memory>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace mf {
namespace {

GameObject* BuildNode(Engine& engine, const TemplateNode& node, Transform* parent, ReadContext& ctx,
                      GameObject** rootOut = nullptr) {
  GameObject* go = engine.CreateGameObject(node.name, parent, node.components.size() + 1, node.children.size());
  if (rootOut) *rootOut = go;  // known before any field can fail, so a failed build is undone
  go->tag = node.tag;
  go->layer = node.layer;
  if (!node.active) go->SetActive(false);  // still under construction: only the flag changes
  Transform* t = go->transform();
  t->localPosition(node.position);
  t->localEulerAngles(node.eulerAngles);
  t->localScale(node.scale);
  for (auto& desc : node.components) {
    ctx.path = desc.jsonPath;
    if (!desc.type || !desc.type->create) ctx.Fail("component type can't be created");
    Component* c = go->AddComponent(*desc.type);
    desc.type->ReadFields(c, desc.fields, ctx);
  }
  for (auto& child : node.children) BuildNode(engine, child, t, ctx);
  return go;
}

}  // namespace

// The reference list and the read context of a build, kept from build to
// build with their capacity; a build begun inside another takes fresh ones.
struct BuildBuffers {
  PendingRefs refs;
  ReadContext ctx;
  bool inUse = false;
};

GameObject* BuildTemplateTree(Engine& engine, const Template& t, Transform* parent) {
  thread_local BuildBuffers kept;
  std::unique_ptr<BuildBuffers> nested;
  BuildBuffers* buffers = &kept;
  if (kept.inUse) {
    nested = std::make_unique<BuildBuffers>();
    buffers = nested.get();
  }
  struct Use {
    BuildBuffers& b;
    explicit Use(BuildBuffers& buffers) : b(buffers) {
      b.inUse = true;
      b.refs.clear();
    }
    ~Use() {
      b.refs.clear();
      b.inUse = false;
    }
  } use(*buffers);
  PendingRefs& refs = buffers->refs;
  ReadContext& ctx = buffers->ctx;
  ctx.validateOnly = false;
  ctx.pendingRefs = &refs;
  if (!ctx.findTemplate) ctx.findTemplate = [](std::string_view n) { return Assets::FindTemplate(n); };
  engine.BeginConstruction();
  GameObject* root = nullptr;
  try {
    ctx.path = t.root.jsonPath;
    BuildNode(engine, t.root, parent, ctx, &root);
    for (auto& r : refs) {
      ctx.path = r.jsonPath;
      Transform* target = root->transform()->Find(r.path);
      if (!target) ctx.Fail("unresolved reference \"@" + r.path + "\": no such child in template \"" + t.name + "\"");
      if (r.componentType) {
        bool found = false;
        for (auto& c : target->gameObject()->components())
          if (c->Type() && c->Type()->IsA(r.componentType)) found = true;
        if (!found)
          ctx.Fail("unresolved reference \"@" + r.path + "\": the object has no " + r.componentType->name);
      }
      r.bind(target->gameObject());
    }
  } catch (...) {
    engine.EndConstruction();
    if (root) engine.DestroyImmediate(root);
    throw;
  }
  engine.EndConstruction();
  return root;
}

namespace {
GameObject* InstantiateImpl(const Template& t, const Vector3* position, const Quaternion* rotation,
                            Transform* parent) {
  Engine& engine = Engine::Get();
  GameObject* root = nullptr;
  try {
    root = BuildTemplateTree(engine, t, parent);
  } catch (const ContentError& e) {
    Log::ErrorF(t.file.empty() ? t.name : t.file, ": ", e.path(), ": ", e.reason());
    return nullptr;
  }
  if (position) root->transform()->position(*position);
  if (rotation) root->transform()->rotation(*rotation);
  engine.ActivateTree(root);
  return root;
}

GameObject* CloneNode(Engine& engine, const GameObject& orig, Transform* parent, CloneContext& ctx,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  GameObject* go = engine.CreateGameObject(orig.name, parent);
  go->tag = orig.tag;
  go->layer = orig.layer;
  if (!orig.activeSelf()) go->SetActive(false);
  const Transform* ot = orig.transform();
  Transform* t = go->transform();
  t->localPosition(ot->localPosition());
  t->localRotation(ot->localRotation());
  t->localScale(ot->localScale());
  ctx.remap[&orig] = go;
  ctx.remap[ot] = t;
  for (auto& c : orig.components()) {
    if (c.get() == ot) continue;
    const TypeInfo* type = c->Type();
    if (!type || !type->create) {
      Log::ErrorF("Instantiate: a component of '", orig.name, "' has no registered type and was not copied");
      continue;
    }
    Component* nc = go->AddComponent(*type);
    ctx.remap[c.get()] = nc;
    pairs.emplace_back(c.get(), nc);
  }
  for (auto* child : ot->children()) CloneNode(engine, *child->gameObject(), t, ctx, pairs);
  return go;
}

GameObject* CloneImpl(const GameObject& original, const Vector3* position, const Quaternion* rotation,
                      Transform* parent) {
  Engine& engine = Engine::Get();
  engine.BeginConstruction();
  CloneContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* root = CloneNode(engine, original, parent, ctx, pairs);
  for (auto& [from, to] : pairs) from->Type()->CopyFields(to, from, ctx);
  engine.EndConstruction();
  if (position) root->transform()->position(*position);
  else if (parent == nullptr) root->transform()->position(original.transform()->position());
  if (rotation) root->transform()->rotation(*rotation);
  else if (parent == nullptr) root->transform()->rotation(original.transform()->rotation());
  engine.ActivateTree(root);
  return root;
}
}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent) { return InstantiateImpl(t, nullptr, nullptr, parent); }
GameObject* Instantiate(const Template& t, const Vector3& p, const Quaternion& r, Transform* parent) {
  return InstantiateImpl(t, &p, &r, parent);
}
GameObject* Instantiate(const TemplateRef& t, Transform* parent) {
  if (!t.ptr) {
    Log::ErrorF("Instantiate: template \"", t.name, "\" is not loaded");
    return nullptr;
  }
  return Instantiate(*t.ptr, parent);
}
GameObject* Instantiate(const TemplateRef& t, const Vector3& p, const Quaternion& r, Transform* parent) {
  if (!t.ptr) {
    Log::ErrorF("Instantiate: template \"", t.name, "\" is not loaded");
    return nullptr;
  }
  return Instantiate(*t.ptr, p, r, parent);
}
GameObject* Instantiate(const GameObject& original, Transform* parent) {
  return CloneImpl(original, nullptr, nullptr, parent);
}
GameObject* Instantiate(const GameObject& original, const Vector3& p, const Quaternion& r, Transform* parent) {
  return CloneImpl(original, &p, &r, parent);
}

}  // namespace mf
