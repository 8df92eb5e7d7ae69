#pragma once
// Renderers: what draws an object. Each has a shared material (authored as
// "material": "material:Name") and, once material() is called, its own copy.
//
//   MeshRenderer    a procedural mesh ("box", "cylinder", ...) with a vertex colour
//   SpriteRenderer  a sprite on a quad in the object's XY plane, facing -z
//   LineRenderer    a camera-facing ribbon through a list of points
//   TextMesh        3D text (rich-text size tags), in the XY plane, facing -z
//   BlobShadow      a soft dark disc on the ground under the object
//   Outline         while enabled, the mesh renderers of its object and its
//                   children are drawn with an outline
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextLayout.h"

namespace mf {

class RenderSystem;

enum class RendererKind : uint8_t { Mesh, Sprite, Line, Text };

class Renderer : public Behaviour {
 public:
  RendererKind kind() const { return kind_; }

  // The material as authored (shared by every renderer that names it).
  // Setting it drops this renderer's own copy.
  std::shared_ptr<Material> sharedMaterial() const;
  void sharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy, made from the shared material on first access.
  std::shared_ptr<Material> material();
  void material(std::shared_ptr<Material> m) { own_ = std::move(m); }
  // What is drawn: the own copy if there is one, else the shared material.
  const Material& ActiveMaterial() const;

  // Whether the renderer was inside a camera's view when the last frame was
  // drawn (also computed by the null renderer).
  bool isVisible() const;
  // World-space box around what is drawn.
  Bounds bounds() const;
  virtual Bounds localBounds() const = 0;

  int sortingOrder() const { return sortingOrder_; }
  void sortingOrder(int o) { sortingOrder_ = o; }

  void OnEnable() override;
  void OnDisable() override;

  static void RegisterType();

 protected:
  explicit Renderer(RendererKind k) : kind_(k) {}
  virtual const char* DefaultMaterialName() const { return "Default"; }
  MaterialRef materialRef_;
  RendererKind kind_;
  int sortingOrder_ = 0;

 private:
  friend class RenderSystem;
  mutable std::shared_ptr<Material> shared_;
  std::shared_ptr<Material> own_;
  // Where the render system keeps this renderer's culling state (while enabled).
  RenderSystem* system_ = nullptr;
  size_t slot_ = SIZE_MAX;

 protected:
  // The mesh was replaced: the system's cached bounds no longer hold.
  void MeshReplaced();
};

class MeshRenderer : public Renderer {
 public:
  MeshRenderer() : Renderer(RendererKind::Mesh) {}
  std::shared_ptr<Mesh> mesh() const;
  void mesh(std::shared_ptr<Mesh> m);
  // The same without a reference count (per-frame readers; valid while the renderer keeps it).
  const Mesh* MeshPtr() const { return mesh_ ? mesh_.get() : mesh().get(); }
  // Selects a library mesh by name ("box", "sphere", ...) with a vertex colour.
  void SetMesh(const std::string& name, const Color& vertexColor = Color::White());
  Bounds localBounds() const override;

  static void RegisterType();

 private:
  std::string meshName_ = "box";
  Color vertexColor_ = Color::White();
  mutable std::shared_ptr<Mesh> mesh_;
  mutable bool missing_ = false;
};

class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer() : Renderer(RendererKind::Sprite) {}
  std::shared_ptr<Sprite> sprite() const;
  void sprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  Vector2 size() const { return size_; }  // world units
  void size(const Vector2& s) { size_ = s; }
  bool flipX() const { return flipX_; }
  void flipX(bool f) { flipX_ = f; }
  bool flipY() const { return flipY_; }
  void flipY(bool f) { flipY_ = f; }
  Bounds localBounds() const override;

  static void RegisterType();

 protected:
  const char* DefaultMaterialName() const override { return "Sprite"; }

 private:
  SpriteRef spriteRef_;
  mutable std::shared_ptr<Sprite> sprite_;
  mutable bool missing_ = false;
  Color color_ = Color::White();
  Vector2 size_{1, 1};
  bool flipX_ = false, flipY_ = false;
};

class LineRenderer : public Renderer {
 public:
  LineRenderer() : Renderer(RendererKind::Line) {}
  int positionCount() const { return static_cast<int>(positions_.size()); }
  void positionCount(int n) { positions_.resize(static_cast<size_t>(std::max(n, 0))); }
  void SetPosition(int i, const Vector3& p);
  Vector3 GetPosition(int i) const;
  void SetPositions(const std::vector<Vector3>& ps) { positions_ = ps; }
  const std::vector<Vector3>& positions() const { return positions_; }
  bool useWorldSpace() const { return useWorldSpace_; }
  void useWorldSpace(bool w) { useWorldSpace_ = w; }
  float startWidth() const { return startWidth_; }
  void startWidth(float w) { startWidth_ = w; }
  float endWidth() const { return endWidth_; }
  void endWidth(float w) { endWidth_ = w; }
  Color startColor() const { return startColor_; }
  void startColor(const Color& c) { startColor_ = c; }
  Color endColor() const { return endColor_; }
  void endColor(const Color& c) { endColor_ = c; }
  bool loop() const { return loop_; }
  void loop(bool l) { loop_ = l; }
  // Points in world space (useWorldSpace false: through the transform).
  Vector3 WorldPoint(int i) const;
  Bounds localBounds() const override;

  static void RegisterType();

 protected:
  const char* DefaultMaterialName() const override { return "Line"; }

 private:
  std::vector<Vector3> positions_;
  bool useWorldSpace_ = true;
  float startWidth_ = 0.1f, endWidth_ = 0.1f;
  Color startColor_ = Color::White(), endColor_ = Color::White();
  bool loop_ = false;
};

class TextMesh : public Renderer {
 public:
  TextMesh();
  ~TextMesh() override;
  const std::string& text() const { return text_; }
  void text(std::string t);
  Color color() const { return color_; }
  void color(const Color& c);
  float fontSize() const { return fontSize_; }  // world units per em
  void fontSize(float s);
  TextAnchor alignment() const { return alignment_; }
  void alignment(TextAnchor a);
  bool richText() const { return richText_; }
  void richText(bool r);
  // The laid-out glyphs in the object's local XY plane (cached).
  const TextLayoutResult& Layout() const;
  Bounds localBounds() const override;

  static void RegisterType();

 protected:
  const char* DefaultMaterialName() const override { return "Text"; }

 private:
  std::string text_;
  Color color_ = Color::White();
  float fontSize_ = 1;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool richText_ = true;
  mutable TextLayoutResult layout_;
  mutable bool dirty_ = true;
  mutable std::string laidOut_;
};

class BlobShadow : public Behaviour {
 public:
  float radius() const { return radius_; }
  void radius(float r) { radius_ = r; }
  float opacity() const { return opacity_; }
  void opacity(float o) { opacity_ = o; }
  // The ground height the shadow lies on; it fades as the object rises above it.
  float groundY() const { return groundY_; }
  void groundY(float y) { groundY_ = y; }

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  float radius_ = 0.5f;
  float opacity_ = 0.35f;
  float groundY_ = 0;
};

class Outline : public Behaviour {
 public:
  Color color() const { return color_; }
  void color(const Color& c) { color_ = c; }
  float width() const { return width_; }  // world units
  void width(float w) { width_ = w; }

  void OnEnable() override;
  void OnDisable() override;
  static void RegisterType();

 private:
  friend class RenderSystem;
  Color color_ = Color::Black();
  float width_ = 0.05f;
  // Where the enabled mesh renderers under the object sit in the render
  // system's outline list, and the hierarchy and renderer-set stamps that list
  // holds for. Removing an enabled renderer changes the set's stamp, so none dangles.
  uint32_t meshesBegin_ = 0, meshesCount_ = 0;
  uint64_t meshesHierarchy_ = 0, meshesSet_ = 0;
};

}  // namespace mf
