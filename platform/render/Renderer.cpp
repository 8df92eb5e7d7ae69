#include "platform/render/Renderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/SpareBuffers.h"
#include "platform/core/Transform.h"
#include "platform/render/Font.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSystem.h"

namespace mf {

// --- Renderer ------------------------------------------------------------------

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  if (!shared_) {
    if (!materialRef_.empty()) {
      shared_ = MaterialLibrary::Find(materialRef_.name);
      if (!shared_) Log::ErrorF("renderer of '", name(), "': no material named \"", materialRef_.name, "\"");
    }
    if (!shared_) shared_ = MaterialLibrary::Find(DefaultMaterialName());
    if (!shared_) shared_ = std::make_shared<Material>(DefaultMaterialName());
  }
  return shared_;
}

void Renderer::sharedMaterial(std::shared_ptr<Material> m) {
  // A library material keeps its name, so copies of this object and dumps name it too.
  materialRef_.name = m && MaterialLibrary::Find(m->name()) == m ? m->name() : "";
  shared_ = std::move(m);
  own_.reset();
}

std::shared_ptr<Material> Renderer::material() {
  if (!own_) {
    own_ = std::make_shared<Material>(*sharedMaterial());
    own_->name(sharedMaterial()->name() + " (Instance)");
  }
  return own_;
}

const Material& Renderer::ActiveMaterial() const { return own_ ? *own_ : *sharedMaterial(); }

bool Renderer::isVisible() const { return system_ && slot_ != SIZE_MAX && system_->IsVisibleAt(slot_); }
void Renderer::MeshReplaced() {
  if (system_ && slot_ != SIZE_MAX) system_->ForgetBounds(slot_);
}

Bounds Renderer::bounds() const { return localBounds().Transformed(transform()->localToWorldMatrix()); }

void Renderer::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddRenderer(this); }
void Renderer::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveRenderer(this); }

void Renderer::RegisterType() {
  TypeRegistry::Instance()
      .Component<Renderer>("Renderer")
      .Field("material", &Renderer::materialRef_)
      .Field("sortingOrder", &Renderer::sortingOrder_);
}

// --- MeshRenderer ---------------------------------------------------------------

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
  if (!mesh_ && !meshName_.empty() && !missing_) {
    mesh_ = MeshLibrary::Get(meshName_, vertexColor_);
    if (!mesh_) {
      Log::ErrorF("mesh renderer of '", name(), "': no mesh named \"", meshName_, "\"");
      missing_ = true;
    }
  }
  return mesh_;
}

void MeshRenderer::mesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  MeshReplaced();
}

void MeshRenderer::SetMesh(const std::string& n, const Color& vc) {
  meshName_ = n;
  vertexColor_ = vc;
  mesh_.reset();
  MeshReplaced();
  missing_ = false;
}

Bounds MeshRenderer::localBounds() const {
  auto m = mesh();
  return m ? m->bounds() : Bounds{};
}

void MeshRenderer::RegisterType() {
  auto b = TypeRegistry::Instance().Component<MeshRenderer>("MeshRenderer").Base<Renderer>();
  b.Field("mesh", &MeshRenderer::meshName_).Field("vertexColor", &MeshRenderer::vertexColor_);
  // Check mesh names when content is read.
  for (auto& f : b.Info().fields)
    if (f.name == "mesh") {
      auto read = f.read;
      f.read = [read](void* owner, const nlohmann::json& j, ReadContext& c) {
        read(owner, j, c);
        if (j.is_string() && !j.get<std::string>().empty() && !MeshLibrary::Exists(j.get<std::string>()))
          c.Fail("no mesh named \"" + j.get<std::string>() +
                 "\" (box, quad, cylinder, cone, sphere, capsule, prism, ring or a registered mesh)");
      };
    }
}

// --- SpriteRenderer --------------------------------------------------------------

std::shared_ptr<Sprite> SpriteRenderer::sprite() const {
  if (!sprite_ && !spriteRef_.empty() && !missing_) {
    sprite_ = SpriteLibrary::Find(spriteRef_.name);
    if (!sprite_) {
      Log::ErrorF("sprite renderer of '", name(), "': no sprite named \"", spriteRef_.name, "\"");
      missing_ = true;
    }
  }
  return sprite_;
}

Bounds SpriteRenderer::localBounds() const { return {{0, 0, 0}, {size_.x * 0.5f, size_.y * 0.5f, 0.01f}}; }

void SpriteRenderer::RegisterType() {
  TypeRegistry::Instance()
      .Component<SpriteRenderer>("SpriteRenderer")
      .Base<Renderer>()
      .Field("sprite", &SpriteRenderer::spriteRef_)
      .Field("color", &SpriteRenderer::color_)
      .Field("size", &SpriteRenderer::size_)
      .Field("flipX", &SpriteRenderer::flipX_)
      .Field("flipY", &SpriteRenderer::flipY_);
}

// --- LineRenderer ----------------------------------------------------------------

void LineRenderer::SetPosition(int i, const Vector3& p) {
  if (i < 0 || i >= positionCount()) {
    Log::ErrorF("LineRenderer.SetPosition: index ", i, " is outside 0..", positionCount() - 1);
    return;
  }
  positions_[size_t(i)] = p;
}

Vector3 LineRenderer::GetPosition(int i) const {
  if (i < 0 || i >= positionCount()) return {0, 0, 0};
  return positions_[size_t(i)];
}

Vector3 LineRenderer::WorldPoint(int i) const {
  Vector3 p = GetPosition(i);
  return useWorldSpace_ ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::localBounds() const {
  // World-space points: the box is computed in world space and mapped back.
  if (positions_.empty()) return {};
  Vector3 lo = WorldPoint(0), hi = lo;
  for (int i = 1; i < positionCount(); ++i) {
    lo = glm::min(lo, WorldPoint(i));
    hi = glm::max(hi, WorldPoint(i));
  }
  float w = std::max(startWidth_, endWidth_);
  Bounds world{(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3(w)};
  return world.Transformed(transform()->worldToLocalMatrix());
}

void LineRenderer::RegisterType() {
  TypeRegistry::Instance()
      .Component<LineRenderer>("LineRenderer")
      .Base<Renderer>()
      .Field("positions", &LineRenderer::positions_)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace_)
      .Field("startWidth", &LineRenderer::startWidth_)
      .Field("endWidth", &LineRenderer::endWidth_)
      .Field("startColor", &LineRenderer::startColor_)
      .Field("endColor", &LineRenderer::endColor_)
      .Field("loop", &LineRenderer::loop_);
}

// --- TextMesh --------------------------------------------------------------------

void TextMesh::text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  dirty_ = true;
}
void TextMesh::color(const Color& c) { color_ = c; }
void TextMesh::fontSize(float s) {
  fontSize_ = s;
  dirty_ = true;
}
void TextMesh::alignment(TextAnchor a) {
  alignment_ = a;
  dirty_ = true;
}
void TextMesh::richText(bool r) {
  richText_ = r;
  dirty_ = true;
}

namespace {
constexpr size_t kGlyphRoom = 16;
}  // namespace

// The glyph list takes a kept buffer of a destroyed text as the text is made
// (a pool of floating texts is made as the level loads), not at its first
// layout, in play; floating texts come and go all through a fight.
TextMesh::TextMesh() : Renderer(RendererKind::Text) { TakeSpare(layout_.quads, kGlyphRoom); }

TextMesh::~TextMesh() { GiveSpare(layout_.quads); }

const TextLayoutResult& TextMesh::Layout() const {
  // Authored fields are written without the setters: compare the text too.
  if (dirty_ || laidOut_ != text_) {
    TextStyle st;
    st.fontSize = fontSize_;
    st.alignment = alignment_;
    st.richText = richText_;
    st.color = color_;
    LayoutText(text_, st, {0, 0}, layout_);
    laidOut_ = text_;
    dirty_ = false;
  }
  return layout_;
}

Bounds TextMesh::localBounds() const {
  const auto& l = Layout();
  if (l.quads.empty()) return {};
  Vector2 lo = l.quads[0].min, hi = l.quads[0].max;
  for (auto& q : l.quads) {
    lo = glm::min(lo, q.min);
    hi = glm::max(hi, q.max);
  }
  return {Vector3((lo + hi) * 0.5f, 0), Vector3((hi - lo) * 0.5f, 0.01f)};
}

void TextMesh::RegisterType() {
  TypeRegistry::Instance()
      .Component<TextMesh>("TextMesh")
      .Base<Renderer>()
      .Field("text", &TextMesh::text_)
      .Field("color", &TextMesh::color_)
      .Field("fontSize", &TextMesh::fontSize_)
      .Field("alignment", &TextMesh::alignment_)
      .Field("richText", &TextMesh::richText_);
}

// --- BlobShadow, Outline, Light ----------------------------------------------------

void BlobShadow::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddShadow(this); }
void BlobShadow::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveShadow(this); }
void BlobShadow::RegisterType() {
  TypeRegistry::Instance()
      .Component<BlobShadow>("BlobShadow")
      .Field("radius", &BlobShadow::radius_)
      .Field("opacity", &BlobShadow::opacity_)
      .Field("groundY", &BlobShadow::groundY_);
}

void Outline::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddOutline(this); }
void Outline::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveOutline(this); }
void Outline::RegisterType() {
  TypeRegistry::Instance()
      .Component<Outline>("Outline")
      .Field("color", &Outline::color_)
      .Field("width", &Outline::width_);
}

void Light::OnEnable() { gameObject()->engine().GetSystem<RenderSystem>().AddLight(this); }
void Light::OnDisable() { gameObject()->engine().GetSystem<RenderSystem>().RemoveLight(this); }
void Light::RegisterType() {
  TypeRegistry::Instance()
      .Component<Light>("Light")
      .Field("color", &Light::color_)
      .Field("intensity", &Light::intensity_)
      .Field("ambient", &Light::ambient_);
}

}  // namespace mf
