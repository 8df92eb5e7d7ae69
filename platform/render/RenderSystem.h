#pragma once
// The renderer as an engine system. Every frame, after deferred destroys, it
// simulates particles, decides which renderers each camera sees (isVisible)
// and, when a GL context draws every frame (the window), builds the draw lists
// and draws them. Otherwise (the null renderer of headless runs, offscreen GL
// between screenshots) it stops at visibility; a screenshot builds and draws
// the frame on demand.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"

namespace mf {

class Renderer;
class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;
class BlobShadow;
class Outline;
class CullGroup;
class Material;
class Transform;
struct Bounds;
struct Frustum;

// Draws draw lists; implemented by the GL backend.
class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  virtual void Draw(const DrawList& list, int width, int height) = 0;
  // RGBA rows from the top of the image.
  virtual bool ReadPixels(int width, int height, std::vector<uint8_t>& rgba) = 0;
};

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;
  int Priority() const override { return SystemOrder::Render; }
  void EndFrame() override;
  void OnComponentDestroyed(Component& c) override;
  void KeepRoom(size_t percent) override;

  // Registration (components call these from OnEnable/OnDisable).
  void AddRenderer(Renderer* r);
  void RemoveRenderer(Renderer* r);
  void AddCamera(Camera* c);
  void RemoveCamera(Camera* c);
  void AddLight(Light* l);
  void RemoveLight(Light* l);
  void AddParticles(ParticleSystem* p);
  void RemoveParticles(ParticleSystem* p);
  void AddShadow(BlobShadow* s);
  void RemoveShadow(BlobShadow* s);
  void AddOutline(Outline* o);
  void RemoveOutline(Outline* o);
  void AddCullGroup(CullGroup* g);
  void RemoveCullGroup(CullGroup* g);

  const std::vector<Camera*>& Cameras() const { return cameras_; }
  const std::vector<Renderer*>& Renderers() const { return renderers_; }
  // Culling state by a renderer's slot (Renderer::isVisible, mesh changes).
  bool IsVisibleAt(size_t slot) const { return slot < cull_.size() && cull_[slot].visible; }
  void ForgetBounds(size_t slot) {
    if (slot < cull_.size()) {
      cull_[slot].stamp = 0;
      cull_[slot].mesh = nullptr;
    }
  }
  Light* MainLight() const;

  // --- Graphics ------------------------------------------------------------
  void AttachBackend(std::unique_ptr<GraphicsBackend> backend);
  std::unique_ptr<GraphicsBackend> DetachBackend();
  bool HasGraphics() const { return backend_ != nullptr; }
  // Off: frames are drawn only when the screen is read (screenshots,
  // ReadPixels), as headless runs need; the window host draws every frame.
  void SetDrawEveryFrame(bool every) { drawEveryFrame_ = every; }

  // The interface adds its overlay through this (called while building).
  using OverlayBuilder = std::function<void(DynGeometry& overlay)>;
  void SetOverlayBuilder(OverlayBuilder fn) { overlay_ = std::move(fn); }

  // Builds what `camera` sees into `pass` (visibility, batches, dynamic
  // geometry). Public for benchmarks and tests.
  // `firstCamera` clears the isVisible flags the walk then sets (BuildFrame
  // passes it for its first camera; a lone call keeps it).
  void BuildPass(const Camera& camera, CameraPass& pass, bool firstCamera = false);
  // The whole frame: every enabled camera by depth, then the overlay.
  void BuildFrame(DrawList& list);
  const DrawList& LastFrame() const { return frame_; }
  const RenderStats& Stats() const { return stats_; }

  // Writes what the screen shows now as a PNG; false (logged) without graphics.
  bool Screenshot(const std::string& path);
  // Writes a PNG after this frame has been drawn (the P developer key).
  void RequestScreenshot(const std::string& path) { pendingShots_.push_back(path); }
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

 private:
  void SimulateParticles(float dt);
  // What culling reads of each enabled renderer, by its slot, in one array:
  // the walk over it fetches only the transforms' change stamps, and the
  // renderers that are in view. Most of a scene stands still, so the world
  // bounds are kept as of the transform's stamp and the mesh's version.
  static constexpr uint32_t kNoGroup = UINT32_MAX;
  struct CullEntry {
    Renderer* renderer;
    const Transform* transform;
    const Mesh* mesh;  // mesh renderers: the mesh the bounds were made from (null: ask the renderer)
    uint64_t stamp;    // the transform's change stamp then; 0: to be made again
    uint64_t meshVersion;
    Bounds worldBounds;
    // The nearest group up the chain (kNoGroup: none), as of the group's
    // generation; looked up again when the hierarchy changes.
    uint32_t group;
    uint32_t groupGeneration;
    bool groupKnown;
    bool isMesh;
    bool visible;
  };
  std::vector<CullEntry> cull_;
  uint64_t rendererSetStamp_ = 1;  // rises whenever a renderer is added or removed
  // Enabled cull groups by slot. Slots are reused (a freed one's generation
  // rises, so entries that named it look their group up again) and never
  // removed: an entry's group index is always in range.
  struct GroupSlot {
    CullGroup* group;  // null: free
    uint32_t generation;
    bool culled;  // the sphere is out of the current camera's view
    bool broken;  // a renderer below was found outside the sphere: the group no longer culls
    Vector3 center;
    float radius;  // world units, this pass
  };
  std::vector<GroupSlot> groups_;
  std::vector<uint32_t> freeGroups_;
  // The enabled groups by transform, sorted: a renderer finds its group by
  // walking up its chain.
  struct GroupKey {
    const Transform* transform;
    uint32_t slot;
  };
  std::vector<GroupKey> groupIndex_;
  uint64_t groupsHierarchy_ = 0;   // the hierarchy stamp the entries' groups were found at
  bool regroupUngrouped_ = false;  // a group was enabled: entries without one look again
  bool warnedBrokenGroup_ = false;
  uint32_t FindGroup(const Transform* t) const;
  // Before a camera's walk: finds groups again if the hierarchy changed and
  // tests each group's sphere against the camera's view.
  void CullGroups(const Frustum& frustum);
  // What ActiveMaterial answers, without counting a reference (the renderer
  // keeps its material alive).
  static const Material& MaterialOf(const Renderer& r);
  // A grouped renderer's bounds were made: checks they lie inside the sphere.
  void CheckInsideGroup(const CullEntry& e, const Bounds& worldBounds);
  // Culls entry `slot` against `frustum`: marks it visible and counts it in the
  // stats (the first camera of a frame clears the mark first).
  bool InView(size_t slot, const Frustum& frustum, Bounds& worldBounds, bool firstCamera);
  // isVisible for every renderer, without building draw lists.
  void UpdateVisibility();
  Engine& engine_;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particles_;
  std::vector<BlobShadow*> shadows_;
  std::vector<Outline*> outlines_;
  std::unique_ptr<GraphicsBackend> backend_;
  bool drawEveryFrame_ = true;
  OverlayBuilder overlay_;
  DrawList frame_;
  RenderStats stats_;
  std::vector<std::string> pendingShots_;
  struct SortItem {
    uint64_t key;
    uint32_t index;
  };
  // Room the frame's lists keep once the level is loaded (KeepRoom).
  struct Room {
    size_t instances = 0, shadows = 0, quads = 0;  // quads: of sprites, particles and text
  } room_;
  void KeepPassRoom(CameraPass& p) const;
  void KeepGeometryRoom(DynGeometry& g) const;
  std::vector<SortItem> sortScratch_;
  std::vector<InstanceData> instanceScratch_;
  struct BatchInfo {
    const Mesh* mesh;
    const Texture* texture;
    ShaderKind shader;
    BlendMode blend;
    bool doubleSided;
    float distance;
  };
  std::vector<BatchInfo> infoScratch_;
  struct TransparentItem {
    float distance;
    Renderer* renderer;
    const ParticleSystem* particles;
    uint32_t instance;  // for meshes: index into instanceScratch_
    uint32_t order = 0;
  };
  // Per-frame lists kept between frames: no allocation in steady play.
  std::vector<TransparentItem> transparentScratch_;
  std::vector<MeshRenderer*> outlineScratch_;
  // Every outline's mesh renderers, one run per outline, collected again for
  // all of them when the hierarchy or the renderer set changes (both stamps
  // are global): a new outline does not allocate a list of its own.
  std::vector<MeshRenderer*> outlineMeshes_;
  std::vector<Camera*> cameraScratch_;
  std::vector<ParticleSystem*> particleScratch_;
  // Sorts sortScratch_ from `first` by key and appends one batch per run of
  // equal keys, with its instances.
  void AppendBatches(size_t first, std::vector<MeshBatch>& batches, std::vector<InstanceData>& instances);
};

// Screenshots for game code (the P key): the PNG is written after the frame is drawn.
struct ScreenCapture {
  static void CaptureScreenshot(const std::string& path);
};

}  // namespace mf
