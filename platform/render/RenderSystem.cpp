#include "platform/render/RenderSystem.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/CullGroup.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace mf {

namespace {

template <class T>
void EraseValue(std::vector<T*>& v, T* x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}
template <class T>
void AddUnique(std::vector<T*>& v, T* x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

uint64_t BatchKey(const Mesh* mesh, const Texture* tex, ShaderKind shader, bool doubleSided) {
  return (uint64_t(shader) << 60) | (uint64_t(doubleSided) << 59) | (uint64_t(tex ? tex->Id() & 0x7FFFF : 0) << 40) |
         uint64_t(mesh->Id() & 0xFFFFFFFFFFull);
}

InstanceData MakeInstance(const Matrix4x4& m, const Material& mat) {
  InstanceData d;
  d.model = m;
  Color c = mat.color();
  d.color = {c.r, c.g, c.b, c.a};
  Vector2 o = mat.mainTextureOffset(), s = mat.mainTextureScale();
  d.uvTransform = {o.x, o.y, s.x, s.y};
  d.params = {mat.fill(), 0, 0, 0};
  return d;
}

Vector4 Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }


}  // namespace

RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {}
RenderSystem::~RenderSystem() = default;

// --- registration --------------------------------------------------------------

void RenderSystem::AddRenderer(Renderer* r) {
  if (r->slot_ != SIZE_MAX) return;
  r->slot_ = renderers_.size();
  r->system_ = this;
  ++rendererSetStamp_;
  renderers_.push_back(r);
  cull_.push_back({r, r->transform(), nullptr, 0, 0, {}, kNoGroup, 0, false, r->kind() == RendererKind::Mesh, false});
}
void RenderSystem::RemoveRenderer(Renderer* r) {
  size_t s = r->slot_;
  if (s == SIZE_MAX || s >= renderers_.size() || renderers_[s] != r) return;
  renderers_[s] = renderers_.back();
  renderers_[s]->slot_ = s;
  renderers_.pop_back();
  cull_[s] = cull_.back();
  cull_.pop_back();
  ++rendererSetStamp_;
  r->slot_ = SIZE_MAX;
}
void RenderSystem::AddCamera(Camera* c) { AddUnique(cameras_, c); }
void RenderSystem::RemoveCamera(Camera* c) { EraseValue(cameras_, c); }
void RenderSystem::AddLight(Light* l) { AddUnique(lights_, l); }
void RenderSystem::RemoveLight(Light* l) { EraseValue(lights_, l); }
void RenderSystem::AddParticles(ParticleSystem* p) { AddUnique(particles_, p); }
void RenderSystem::RemoveParticles(ParticleSystem* p) { EraseValue(particles_, p); }
void RenderSystem::AddShadow(BlobShadow* s) { AddUnique(shadows_, s); }
void RenderSystem::RemoveShadow(BlobShadow* s) { EraseValue(shadows_, s); }
void RenderSystem::AddOutline(Outline* o) {
  o->meshesHierarchy_ = 0;  // its run in outlineMeshes_ may be from an older collection
  AddUnique(outlines_, o);
}
void RenderSystem::RemoveOutline(Outline* o) { EraseValue(outlines_, o); }

namespace {
// The first entry of the group index, sorted by transform, not before `t`.
template <class Index>
auto LowerBound(Index& index, const Transform* t) {
  return std::lower_bound(index.begin(), index.end(), t, [](const auto& k, const Transform* x) {
    return std::less<const Transform*>()(k.transform, x);
  });
}
}  // namespace

void RenderSystem::AddCullGroup(CullGroup* g) {
  if (g->slot_ != UINT32_MAX) return;
  uint32_t slot;
  if (!freeGroups_.empty()) {
    slot = freeGroups_.back();
    freeGroups_.pop_back();
  } else {
    slot = static_cast<uint32_t>(groups_.size());
    groups_.push_back({nullptr, 1, false, false, {}, 0});
    // Free slots never outnumber slots: their list never grows again.
    if (freeGroups_.capacity() < groups_.capacity()) freeGroups_.reserve(groups_.capacity());
  }
  GroupSlot& s = groups_[slot];
  s.group = g;
  s.culled = s.broken = false;
  g->slot_ = slot;
  const Transform* t = g->transform();
  groupIndex_.insert(LowerBound(groupIndex_, t), {t, slot});
  // Renderers enabled before their group (added to a live object) join it;
  // those made with it look it up anyway.
  regroupUngrouped_ = true;
}

void RenderSystem::RemoveCullGroup(CullGroup* g) {
  const uint32_t slot = g->slot_;
  if (slot == UINT32_MAX || slot >= groups_.size() || groups_[slot].group != g) return;
  GroupSlot& s = groups_[slot];
  s.group = nullptr;
  ++s.generation;
  s.culled = false;
  freeGroups_.push_back(slot);
  for (auto it = groupIndex_.begin(); it != groupIndex_.end(); ++it)
    if (it->slot == slot) {
      groupIndex_.erase(it);
      break;
    }
  g->slot_ = UINT32_MAX;
}

uint32_t RenderSystem::FindGroup(const Transform* t) const {
  if (groupIndex_.empty()) return kNoGroup;
  for (; t; t = t->parent()) {
    auto at = LowerBound(groupIndex_, t);
    if (at != groupIndex_.end() && at->transform == t) return at->slot;
  }
  return kNoGroup;
}

void RenderSystem::CullGroups(const Frustum& frustum) {
  if (groupsHierarchy_ != Transform::HierarchyStamp()) {
    // Something was re-parented somewhere: every renderer finds its group again.
    groupsHierarchy_ = Transform::HierarchyStamp();
    regroupUngrouped_ = false;
    for (CullEntry& e : cull_) e.groupKnown = false;
  } else if (regroupUngrouped_) {
    regroupUngrouped_ = false;
    for (CullEntry& e : cull_)
      if (e.group == kNoGroup) e.groupKnown = false;
  }
  for (GroupSlot& s : groups_) {
    s.culled = false;
    if (!s.group || s.broken) continue;
    const Matrix4x4& m = s.group->transform()->localToWorldMatrix();
    const float scale = std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
    s.center = Vector3(m[3]);
    s.radius = s.group->radius * scale;
    s.culled = !frustum.Intersects(s.center, s.radius);
  }
}

const Material& RenderSystem::MaterialOf(const Renderer& r) {
  if (r.own_) return *r.own_;
  if (r.shared_) return *r.shared_;
  return r.ActiveMaterial();  // resolves the shared one, once
}

void RenderSystem::CheckInsideGroup(const CullEntry& e, const Bounds& wb) {
  GroupSlot& s = groups_[e.group];
  if (s.broken || !s.group) return;
  // The box's farthest point from the centre is at most this far.
  // NaN (a bone placed under a parent scaled to zero) is drawn nowhere: nothing to hold.
  const float reach = glm::length(wb.center - s.center) + glm::length(wb.extents);
  if (!(reach > s.radius)) return;
  s.broken = true;
  if (!warnedBrokenGroup_) {
    warnedBrokenGroup_ = true;
    Log::WarningF("CullGroup '", s.group->transform()->Path(), "': '", e.transform->Path(), "' reaches ", reach,
                  " m from the centre, past the radius of ", s.radius, " m; the group no longer culls");
  }
}

void RenderSystem::OnComponentDestroyed(Component& c) {
  // Disabling already unregistered them; this covers components that never got
  // an OnDisable (destroyed while their object was being built).
  if (auto* r = dynamic_cast<Renderer*>(&c)) RemoveRenderer(r);
  else if (auto* cam = dynamic_cast<Camera*>(&c)) RemoveCamera(cam);
  else if (auto* l = dynamic_cast<Light*>(&c)) RemoveLight(l);
  else if (auto* p = dynamic_cast<ParticleSystem*>(&c)) RemoveParticles(p);
  else if (auto* s = dynamic_cast<BlobShadow*>(&c)) RemoveShadow(s);
  else if (auto* o = dynamic_cast<Outline*>(&c)) RemoveOutline(o);
  else if (auto* g = dynamic_cast<CullGroup*>(&c)) RemoveCullGroup(g);
}

Light* RenderSystem::MainLight() const {
  Light* best = nullptr;
  for (Light* l : lights_)
    if (!best || l->gameObject()->CreationSequence() < best->gameObject()->CreationSequence()) best = l;
  return best;
}

void RenderSystem::AttachBackend(std::unique_ptr<GraphicsBackend> backend) { backend_ = std::move(backend); }
std::unique_ptr<GraphicsBackend> RenderSystem::DetachBackend() { return std::move(backend_); }

// --- frame -----------------------------------------------------------------------

void RenderSystem::SimulateParticles(float dt) {
  // Copy: an emitter's Play/Stop may enable others.
  particleScratch_.assign(particles_.begin(), particles_.end());
  for (ParticleSystem* p : particleScratch_) p->Simulate(dt);
}

void RenderSystem::EndFrame() {
  SimulateParticles(Time::deltaTime);
  if (backend_ && drawEveryFrame_) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    BuildFrame(frame_);
    const auto t1 = Clock::now();
    backend_->Draw(frame_, Screen::width, Screen::height);
    const auto t2 = Clock::now();
    stats_.buildMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    stats_.drawMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
  } else {
    // Nothing draws this frame (the null renderer, or offscreen until a
    // screenshot): game code still reads isVisible.
    UpdateVisibility();
  }
  auto shots = std::move(pendingShots_);
  pendingShots_.clear();
  for (auto& path : shots) Screenshot(path);
}

namespace {
void KeepAtLeast(auto& v, size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}
}  // namespace

// The frame's lists are cleared and refilled every frame; a fight that draws
// more than it ever has would grow them then. Room for the level's whole
// scene, and a share more: every renderer, outline hull and particle in view.
// The passes take it as they are built (they may not exist yet).
void RenderSystem::KeepRoom(size_t percent) {
  if (!backend_) return;  // nothing is drawn: the lists stay empty
  auto more = [&](size_t n) { return n + (n * percent + 99) / 100; };
  size_t particles = 0;
  for (const ParticleSystem* ps : particles_) particles += ps->particles().capacity();
  const size_t instances = more(cull_.size() + outlineMeshes_.size() + particles);
  KeepAtLeast(instanceScratch_, instances);
  KeepAtLeast(infoScratch_, instances);
  KeepAtLeast(sortScratch_, instances);
  KeepAtLeast(outlines_, more(std::max(outlines_.size(), groups_.size())));
  KeepAtLeast(outlineMeshes_, more(renderers_.size()));
  KeepAtLeast(transparentScratch_, more(renderers_.size() + particles_.size()));
  room_.instances = std::max(room_.instances, instances);
  room_.shadows = std::max(room_.shadows, more(shadows_.size()));
  room_.quads = std::max<size_t>({room_.quads, 512, more(particles)});
}

namespace {
// Batches of a pass and of dynamic geometry: a frame has a few dozen.
constexpr size_t kBatchRoom = 256, kDynBatchRoom = 64;
}  // namespace

void RenderSystem::KeepPassRoom(CameraPass& p) const {
  if (!room_.instances) return;  // no room asked for yet
  KeepAtLeast(p.instances, room_.instances);
  KeepAtLeast(p.shadows, room_.shadows);
  for (auto* batches : {&p.opaque, &p.outlines, &p.transparent}) KeepAtLeast(*batches, kBatchRoom);
  KeepGeometryRoom(p.dynamic);
}

void RenderSystem::KeepGeometryRoom(DynGeometry& g) const {
  if (!room_.quads) return;
  KeepAtLeast(g.vertices, 4 * room_.quads);
  KeepAtLeast(g.indices, 6 * room_.quads);
  KeepAtLeast(g.batches, kDynBatchRoom);
}

void RenderSystem::BuildFrame(DrawList& list) {
  if (cameras_.empty())
    for (CullEntry& e : cull_) e.visible = false;
  std::vector<Camera*>& cams = cameraScratch_;
  cams.assign(cameras_.begin(), cameras_.end());
  // Creation sequences are unique: a plain sort is stable here, without a buffer.
  std::sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    if (a->depth() != b->depth()) return a->depth() < b->depth();
    return a->gameObject()->CreationSequence() < b->gameObject()->CreationSequence();
  });
  list.passes.resize(cams.size());
  stats_ = {};
  for (size_t i = 0; i < cams.size(); ++i) {
    KeepPassRoom(list.passes[i]);
    BuildPass(*cams[i], list.passes[i], i == 0);
    list.passes[i].clear = i == 0;
  }
  KeepGeometryRoom(list.overlay);
  list.overlay.Clear();
  if (overlay_) overlay_(list.overlay);
  stats_.drawCalls = list.DrawCalls();
}

bool RenderSystem::InView(size_t slot, const Frustum& frustum, Bounds& worldBounds, bool firstCamera) {
  // The transforms are spread over the heap and the walk is bound by fetching
  // their stamps: ask for one a few entries ahead (unless its group skips it).
  if (slot + 8 < cull_.size()) {
    const CullEntry& ahead = cull_[slot + 8];
    if (ahead.group == kNoGroup || !groups_[ahead.group].culled) ahead.transform->Prefetch();
  }
  CullEntry& e = cull_[slot];
  // The first camera's walk sets every flag, the others only add to them.
  if (firstCamera) e.visible = false;
  if (!e.groupKnown || (e.group != kNoGroup && groups_[e.group].generation != e.groupGeneration)) {
    e.group = FindGroup(e.transform);
    e.groupGeneration = e.group != kNoGroup ? groups_[e.group].generation : 0;
    e.groupKnown = true;
  }
  if (e.group != kNoGroup && groups_[e.group].culled) {
    ++stats_.culledRenderers;
    return false;
  }
  if (e.isMesh) {
    // A stamp only changes with the world pose, so equal stamps mean equal
    // bounds; a replaced mesh clears the stamp and the mesh (before the old
    // one goes), so a kept mesh is still the renderer's.
    const Transform& t = *e.transform;
    const uint64_t stamp = t.ChangeStamp();
    if (e.stamp != stamp || e.mesh->Version() != e.meshVersion) {
      const Mesh* mesh = e.mesh ? e.mesh : static_cast<MeshRenderer*>(e.renderer)->MeshPtr();
      if (!mesh) {
        e.stamp = 0;
        return false;
      }
      e.worldBounds = mesh->bounds().Transformed(t.localToWorldMatrix());
      e.stamp = stamp;
      e.mesh = mesh;
      e.meshVersion = mesh->Version();
      if (e.group != kNoGroup) CheckInsideGroup(e, e.worldBounds);
    }
    worldBounds = e.worldBounds;
  } else {
    worldBounds = e.renderer->bounds();
    if (e.group != kNoGroup) CheckInsideGroup(e, worldBounds);
  }
  if (!frustum.Intersects(worldBounds)) {
    ++stats_.culledRenderers;
    return false;
  }
  e.visible = true;
  ++stats_.visibleRenderers;
  return true;
}

void RenderSystem::UpdateVisibility() {
  if (cameras_.empty())
    for (CullEntry& e : cull_) e.visible = false;
  stats_ = {};
  Bounds wb;
  bool first = true;
  for (Camera* c : cameras_) {
    const Frustum frustum = Frustum::FromMatrix(c->projectionMatrix() * c->worldToCameraMatrix());
    CullGroups(frustum);
    for (size_t i = 0; i < cull_.size(); ++i) InView(i, frustum, wb, first);
    first = false;
  }
}

void RenderSystem::AppendBatches(size_t first, std::vector<MeshBatch>& batches, std::vector<InstanceData>& instances) {
  auto begin = sortScratch_.begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(begin, sortScratch_.end(), [](const SortItem& a, const SortItem& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  for (auto it = begin; it != sortScratch_.end(); ++it) {
    if (it == begin || it->key != (it - 1)->key) {
      const BatchInfo& info = infoScratch_[it->index];
      MeshBatch b;
      b.mesh = info.mesh;
      b.texture = info.texture;
      b.shader = info.shader;
      b.blend = info.blend;
      b.doubleSided = info.doubleSided;
      b.firstInstance = static_cast<uint32_t>(instances.size());
      batches.push_back(b);
    }
    instances.push_back(instanceScratch_[it->index]);
    ++batches.back().instanceCount;
  }
}

void RenderSystem::BuildPass(const Camera& camera, CameraPass& pass, bool firstCamera) {
  pass.Clear();
  pass.view = camera.worldToCameraMatrix();
  pass.projection = camera.projectionMatrix();
  pass.clearColor = camera.backgroundColor();
  const Transform* camT = camera.transform();
  pass.cameraPosition = camT->position();
  const Vector3 camForward = camT->forward();
  const Vector3 camRight = camT->right(), camUp = camT->up();
  if (Light* l = MainLight()) {
    pass.lightDirection = l->transform()->forward();
    pass.lightColor = l->color() * l->intensity();
    pass.lightColor.a = 1;
    pass.ambient = l->ambient();
  } else {
    pass.lightDirection = glm::normalize(Vector3{0.3f, -1.f, 0.45f});
    pass.lightColor = {0.9f, 0.9f, 0.9f, 1};
    pass.ambient = {0.45f, 0.45f, 0.5f, 1};
  }
  const Frustum frustum = Frustum::FromMatrix(pass.projection * pass.view);

  sortScratch_.clear();
  instanceScratch_.clear();
  infoScratch_.clear();
  std::vector<TransparentItem>& dyn = transparentScratch_;
  dyn.clear();

  auto addMeshInstance = [&](const Mesh* mesh, const Matrix4x4& m, const Material& mat, const Bounds& wb,
                             Renderer* owner, const Vector4* colorOverride) {
    const Texture* tex = mat.mainTexture().get();
    auto idx = static_cast<uint32_t>(instanceScratch_.size());
    instanceScratch_.push_back(MakeInstance(m, mat));
    if (colorOverride) instanceScratch_.back().color *= *colorOverride;
    infoScratch_.push_back({mesh, tex, mat.shader, mat.blend, mat.doubleSided, 0});
    if (mat.blend == BlendMode::Opaque) {
      sortScratch_.push_back({BatchKey(mesh, tex, mat.shader, mat.doubleSided), idx});
    } else {
      infoScratch_.back().distance = glm::dot(wb.center - pass.cameraPosition, camForward);
      dyn.push_back({infoScratch_.back().distance, owner, nullptr, idx});
    }
    stats_.triangles += static_cast<int>(mesh->triangleCount());
  };

  CullGroups(frustum);
  for (size_t i = 0; i < cull_.size(); ++i) {
    Bounds wb;
    if (!InView(i, frustum, wb, firstCamera)) continue;
    // The entry already holds what InView read: its mesh and transform.
    const CullEntry& e = cull_[i];
    Renderer* r = e.renderer;
    if (e.isMesh) {
      addMeshInstance(e.mesh, e.transform->localToWorldMatrix(), MaterialOf(*r), wb, r, nullptr);
    } else {
      dyn.push_back({glm::dot(wb.center - pass.cameraPosition, camForward), r, nullptr, UINT32_MAX});
    }
  }

  // Particles: small meshes join the instanced batches, billboards the dynamic geometry.
  for (ParticleSystem* ps : particles_) {
    if (ps->particles().empty()) continue;
    std::shared_ptr<Material> mat = ps->ResolvedMaterial();
    if (!mat) continue;
    if (std::shared_ptr<Mesh> mesh = ps->ResolvedMesh()) {
      for (const Particle& p : ps->particles()) {
        Vector3 wp = ps->WorldPosition(p);
        float s = ps->SizeOf(p);
        Matrix4x4 m = glm::translate(Matrix4x4(1), wp) * glm::scale(Matrix4x4(1), Vector3(s));
        Bounds wb = mesh->bounds().Transformed(m);
        if (!frustum.Intersects(wb)) continue;
        Color c = ps->ColorOf(p);
        Vector4 tint{c.r, c.g, c.b, c.a};
        addMeshInstance(mesh.get(), m, *mat, wb, nullptr, &tint);
      }
    } else {
      Vector3 centre = ps->transform()->position();
      dyn.push_back({glm::dot(centre - pass.cameraPosition, camForward), nullptr, ps, UINT32_MAX});
    }
  }

  // Opaque batches: sorted by state, one draw per run of equal keys.
  pass.instances.reserve(instanceScratch_.size() + 64);
  AppendBatches(0, pass.opaque, pass.instances);

  // Outline hulls of the mesh renderers under each enabled Outline.
  const bool outlinesStale = std::any_of(outlines_.begin(), outlines_.end(), [&](const Outline* o) {
    return o->meshesHierarchy_ != Transform::HierarchyStamp() || o->meshesSet_ != rendererSetStamp_;
  });
  if (outlinesStale) {
    outlineMeshes_.clear();
    for (Outline* o : outlines_) {
      o->gameObject()->GetComponentsInChildren(outlineScratch_);
      o->meshesBegin_ = static_cast<uint32_t>(outlineMeshes_.size());
      for (MeshRenderer* mr : outlineScratch_)
        if (mr->slot_ != SIZE_MAX) outlineMeshes_.push_back(mr);  // disabled ones draw nothing
      o->meshesCount_ = static_cast<uint32_t>(outlineMeshes_.size()) - o->meshesBegin_;
      o->meshesHierarchy_ = Transform::HierarchyStamp();
      o->meshesSet_ = rendererSetStamp_;
    }
  }
  // One run for every outline: each instance carries its colour and width,
  // so hulls of one mesh draw together whichever outline they belong to.
  const size_t outlineStart = sortScratch_.size();
  for (Outline* o : outlines_) {
    for (uint32_t k = 0; k < o->meshesCount_; ++k) {
      MeshRenderer* mr = outlineMeshes_[o->meshesBegin_ + k];
      if (!mr->isVisible()) continue;
      const Mesh* mesh = mr->MeshPtr();
      if (!mesh) continue;
      // A flat mesh has no hull: seen from its front nothing shows, from
      // behind a solid patch of the outline's colour.
      const Vector3& e = mesh->bounds().extents;
      if (std::min({e.x, e.y, e.z}) <= 0) continue;
      InstanceData d;
      d.model = mr->transform()->localToWorldMatrix();
      Color c = o->color();
      d.color = {c.r, c.g, c.b, c.a};
      d.uvTransform = {0, 0, 1, 1};
      d.params = {1, o->width(), 0, 0};
      auto idx = static_cast<uint32_t>(instanceScratch_.size());
      instanceScratch_.push_back(d);
      infoScratch_.push_back({mesh, nullptr, ShaderKind::Unlit, BlendMode::Opaque, false, 0});
      sortScratch_.push_back({uint64_t(mesh->Id()), idx});
    }
  }
  AppendBatches(outlineStart, pass.outlines, pass.instances);

  // Blob shadows.
  for (BlobShadow* s : shadows_) {
    Vector3 p = s->transform()->position();
    float height = p.y - s->groundY();
    float fade = std::clamp(1.f - height / 4.f, 0.f, 1.f);
    if (fade <= 0 || s->opacity() <= 0) continue;
    float d = s->radius() * 2;
    Matrix4x4 m = glm::translate(Matrix4x4(1), Vector3{p.x, s->groundY() + 0.02f, p.z}) *
                  glm::scale(Matrix4x4(1), Vector3{d, 1, d});
    Bounds b{{p.x, s->groundY(), p.z}, {s->radius(), 0.05f, s->radius()}};
    if (!frustum.Intersects(b)) continue;
    InstanceData inst;
    inst.model = m;
    inst.color = {0, 0, 0, s->opacity() * fade};
    inst.uvTransform = {0, 0, 1, 1};
    inst.params = {1, 0, 0, 0};
    pass.shadows.push_back(inst);
  }

  // Transparent meshes and dynamic geometry, far to near.
  // Ties keep the order of collection (a stable sort, without its buffer).
  for (size_t i = 0; i < dyn.size(); ++i) dyn[i].order = static_cast<uint32_t>(i);
  std::sort(dyn.begin(), dyn.end(), [](const TransparentItem& a, const TransparentItem& b) {
    return a.distance != b.distance ? a.distance > b.distance : a.order < b.order;
  });
  const std::shared_ptr<Sprite> white = SpriteLibrary::White();
  Font* font = Font::Default();
  for (const TransparentItem& item : dyn) {
    if (item.instance != UINT32_MAX) {
      const BatchInfo& info = infoScratch_[item.instance];
      bool merge = !pass.transparent.empty() && pass.transparent.back().mesh == info.mesh &&
                   pass.transparent.back().texture == info.texture && pass.transparent.back().shader == info.shader &&
                   pass.transparent.back().blend == info.blend &&
                   pass.transparent.back().firstInstance + pass.transparent.back().instanceCount ==
                       pass.instances.size();
      if (!merge) {
        MeshBatch b;
        b.mesh = info.mesh;
        b.texture = info.texture;
        b.shader = info.shader;
        b.blend = info.blend;
        b.doubleSided = info.doubleSided;
        b.firstInstance = static_cast<uint32_t>(pass.instances.size());
        pass.transparent.push_back(b);
      }
      pass.instances.push_back(instanceScratch_[item.instance]);
      ++pass.transparent.back().instanceCount;
      continue;
    }
    if (const ParticleSystem* ps = item.particles) {
      std::shared_ptr<Sprite> sp = ps->ResolvedSprite();
      std::shared_ptr<Material> mat = ps->ResolvedMaterial();
      if (!sp || !mat) continue;
      const Color mc = mat->color();
      const BlendMode blend = mat->blend == BlendMode::Opaque ? BlendMode::Transparent : mat->blend;
      const Vector2 uv[4] = {sp->uvMin, {sp->uvMax.x, sp->uvMin.y}, sp->uvMax, {sp->uvMin.x, sp->uvMax.y}};
      for (const Particle& p : ps->particles()) {
        Vector3 c = ps->WorldPosition(p);
        float h = ps->SizeOf(p) * 0.5f;
        Vector3 r = camRight * h, u = camUp * h;
        const Vector3 q[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
        pass.dynamic.Quad(sp->texture.get(), blend, q, uv, Mul(ps->ColorOf(p), mc), 0);
      }
      continue;
    }
    Renderer* r = item.renderer;
    const Material& mat = MaterialOf(*r);
    const BlendMode blend = mat.blend == BlendMode::Opaque ? BlendMode::Transparent : mat.blend;
    const Matrix4x4& m = r->transform()->localToWorldMatrix();
    auto world = [&](float x, float y) { return Vector3(m * Vector4(x, y, 0, 1)); };
    switch (r->kind()) {
      case RendererKind::Sprite: {
        auto* sr = static_cast<SpriteRenderer*>(r);
        std::shared_ptr<Sprite> sp = sr->sprite();
        if (!sp) sp = white;
        Vector2 h = sr->size() * 0.5f;
        const Vector3 q[4] = {world(-h.x, -h.y), world(h.x, -h.y), world(h.x, h.y), world(-h.x, h.y)};
        float u0 = sr->flipX() ? sp->uvMax.x : sp->uvMin.x, u1 = sr->flipX() ? sp->uvMin.x : sp->uvMax.x;
        float v0 = sr->flipY() ? sp->uvMax.y : sp->uvMin.y, v1 = sr->flipY() ? sp->uvMin.y : sp->uvMax.y;
        const Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        pass.dynamic.Quad(sp->texture.get(), blend, q, uv, Mul(sr->color(), mat.color()), 0);
        break;
      }
      case RendererKind::Text: {
        if (!font) break;
        auto* tm = static_cast<TextMesh*>(r);
        const Texture* atlas = font->Atlas().get();
        for (const GlyphQuad& g : tm->Layout().quads) {
          const Vector3 q[4] = {world(g.min.x, g.min.y), world(g.max.x, g.min.y), world(g.max.x, g.max.y),
                                world(g.min.x, g.max.y)};
          const Vector2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
          pass.dynamic.Quad(atlas, blend, q, uv, Mul(g.Tint(tm->color()), mat.color()), 1);
        }
        break;
      }
      case RendererKind::Line: {
        auto* lr = static_cast<LineRenderer*>(r);
        const int n = lr->positionCount();
        if (n < 2) break;
        const int segs = lr->loop() ? n : n - 1;
        const Vector2 uvw = (white->uvMin + white->uvMax) * 0.5f;
        const Vector2 uv[4] = {uvw, uvw, uvw, uvw};
        for (int s = 0; s < segs; ++s) {
          Vector3 a = lr->WorldPoint(s), b = lr->WorldPoint((s + 1) % n);
          float ta = float(s) / float(std::max(segs, 1)), tb = float(s + 1) / float(std::max(segs, 1));
          Vector3 dir = b - a;
          if (glm::dot(dir, dir) < 1e-12f) continue;
          Vector3 mid = (a + b) * 0.5f;
          Vector3 side = glm::cross(dir, mid - pass.cameraPosition);
          float len = glm::length(side);
          if (len < 1e-9f) continue;
          side /= len;
          float wa = math::Lerp(lr->startWidth(), lr->endWidth(), ta) * 0.5f;
          float wb = math::Lerp(lr->startWidth(), lr->endWidth(), tb) * 0.5f;
          const Vector3 q[4] = {a - side * wa, b - side * wb, b + side * wb, a + side * wa};
          Color c = Color::Lerp(lr->startColor(), lr->endColor(), (ta + tb) * 0.5f);
          pass.dynamic.Quad(white->texture.get(), blend, q, uv, Mul(c, mat.color()), 0);
        }
        break;
      }
      case RendererKind::Mesh:
        break;
    }
  }
  stats_.instances += static_cast<int>(pass.instances.size());
}

// --- screenshots -------------------------------------------------------------------

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!backend_) return false;
  width = Screen::width;
  height = Screen::height;
  if (!drawEveryFrame_) {
    // Drawn on demand from the scene as it is now (particles are not advanced).
    BuildFrame(frame_);
    backend_->Draw(frame_, width, height);
  }
  return backend_->ReadPixels(width, height, rgba);
}

bool RenderSystem::Screenshot(const std::string& path) {
  if (!backend_) {
    Log::ErrorF("screenshot ", path, ": nothing is drawn in this run (no graphics); not written");
    return false;
  }
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    Log::ErrorF("screenshot ", path, ": could not read the screen; not written");
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
    Log::ErrorF("screenshot ", path, ": could not write the file");
    return false;
  }
  Log::InfoF("screenshot written: ", path, " (", w, "x", h, ")");
  return true;
}

void ScreenCapture::CaptureScreenshot(const std::string& path) {
  Engine::Get().GetSystem<RenderSystem>().RequestScreenshot(path);
}

}  // namespace mf
