#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace mf {

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  auto& input = engine.GetSystem<InputSystem>();
  downToken_ = input.OnFingerDown([this](const Finger& f) { OnFingerDown(f); });
  upToken_ = input.OnFingerUp([this](const Finger& f) { OnFingerUp(f); });
  engine.GetSystem<RenderSystem>().SetOverlayBuilder([this](DynGeometry& g) { BuildOverlay(g); });
}

UiSystem::~UiSystem() {
  // Systems go in reverse priority order: the renderer is already gone (it
  // held our overlay builder), the input system is still here.
  if (auto* input = engine_.FindSystem<InputSystem>()) {
    input->Unsubscribe(downToken_);
    input->Unsubscribe(upToken_);
  }
}

void UiSystem::AddCanvas(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}
void UiSystem::RemoveCanvas(Canvas* c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end()); }
void UiSystem::AddButton(Button* b) {
  if (std::find(buttons_.begin(), buttons_.end(), b) == buttons_.end()) buttons_.push_back(b);
}
void UiSystem::RemoveButton(Button* b) { buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), b), buttons_.end()); }

std::vector<Canvas*> UiSystem::CanvasesInOrder() const {
  std::vector<Canvas*> out;
  SortCanvases(out);
  return out;
}

void UiSystem::SortCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (Canvas* c : canvases_)
    if (c->isRootCanvas()) out.push_back(c);
  // Creation sequences are unique: a plain sort is stable here, without a buffer.
  std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    return a->gameObject()->CreationSequence() < b->gameObject()->CreationSequence();
  });
}

namespace {
void Walk(GameObject* go, const Affine2& m, const Rect& r, std::vector<UiSystem::DrawnGraphic>& out) {
  if (go->GetComponent<RectTransform>())
    for (auto& c : go->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back({g, m, r});
  for (Transform* child : go->transform()->children()) {
    GameObject* cg = child->gameObject();
    if (!cg->activeInHierarchy()) continue;
    Affine2 cm = m;
    Rect cr = r;
    if (auto* rt = cg->GetComponent<RectTransform>()) rt->Layout(m, r, cm, cr);
    Walk(cg, cm, cr, out);
  }
}
}  // namespace

void UiSystem::CollectGraphics(std::vector<DrawnGraphic>& out) const {
  out.clear();
  SortCanvases(canvasScratch_);
  for (Canvas* c : canvasScratch_) {
    if (!c->isActiveAndEnabled()) continue;
    Walk(c->gameObject(), c->RootToScreen(), c->rootRect(), out);
  }
}

std::vector<UiHit> UiSystem::RaycastAll(const Vector2& screen) const {
  std::vector<UiHit> hits;
  CollectGraphics(scratch_);
  for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
    if (!it->graphic->raycastTarget()) continue;
    float det = glm::determinant(it->toScreen);
    if (std::abs(det) < 1e-12f) continue;
    if (it->rect.Contains(Apply(glm::inverse(it->toScreen), screen)))
      hits.push_back({it->graphic->gameObject(), it->graphic});
  }
  return hits;
}

bool UiSystem::IsPointerOverUI() const {
  auto* input = engine_.FindSystem<InputSystem>();
  return input && IsPointerOverUI(input->pointerPosition());
}

Button* UiSystem::ButtonUnder(const Vector2& screen) const {
  std::vector<UiHit> hits = RaycastAll(screen);
  if (hits.empty()) return nullptr;
  // The topmost target decides; a button above it in the hierarchy takes the press.
  for (const Transform* t = hits.front().gameObject->transform(); t; t = t->parent())
    if (auto* b = t->gameObject()->GetComponent<Button>(); b && b->isActiveAndEnabled()) return b;
  return nullptr;
}

int UiSystem::AddClickHook(std::function<void(Button&)> fn) {
  clickHooks_.emplace_back(nextHook_, std::move(fn));
  return nextHook_++;
}

void UiSystem::RemoveClickHook(int token) {
  std::erase_if(clickHooks_, [token](auto& h) { return h.first == token; });
}

void UiSystem::NotifyClick(Button& b) {
  // A copy: a hook may remove itself.
  auto hooks = clickHooks_;
  for (auto& [t, fn] : hooks) fn(b);
}

void UiSystem::OnFingerDown(const Finger& f) {
  Button* b = ButtonUnder(f.screenPosition);
  if (!b || !b->interactable()) return;
  b->isPressed_ = true;
  pressed_.emplace_back(f.index, Ref<Button>(b));
}

void UiSystem::OnFingerUp(const Finger& f) {
  auto it = std::find_if(pressed_.begin(), pressed_.end(), [&](auto& p) { return p.first == f.index; });
  if (it == pressed_.end()) return;
  Ref<Button> ref = it->second;
  pressed_.erase(it);
  Button* b = ref.Get();
  if (!b) return;
  b->isPressed_ = false;
  if (ButtonUnder(f.screenPosition) == b) b->Click();
}

void UiSystem::BuildOverlay(DynGeometry& out) {
  for (Button* b : buttons_)
    if (Graphic* g = b->targetGraphic()) g->tint(b->CurrentTint());
  CollectGraphics(scratch_);
  for (const DrawnGraphic& d : scratch_) d.graphic->Populate(out, d.toScreen, d.rect);
}

namespace {
void DumpNode(GameObject* go, nlohmann::json& out) {
  if (!go->activeInHierarchy()) return;
  if (auto* rt = go->GetComponent<RectTransform>()) {
    nlohmann::json e;
    e["path"] = go->transform()->Path();
    Rect r = rt->GetScreenRect();
    e["rect"] = {r.x, r.y, r.width, r.height};
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : go->components())
      if (c->Type()) comps.push_back(c->Type()->name);
    e["components"] = comps;
    if (auto* t = go->GetComponent<Text>()) e["text"] = t->text();
    if (auto* b = go->GetComponent<Button>()) e["interactable"] = b->interactable();
    if (auto* img = go->GetComponent<Image>(); img && img->type() == ImageType::Filled) e["fillAmount"] = img->fillAmount();
    out.push_back(e);
  }
  for (Transform* c : go->transform()->children()) DumpNode(c->gameObject(), out);
}
}  // namespace

nlohmann::json UiSystem::Dump() const {
  nlohmann::json out = nlohmann::json::array();
  for (Canvas* c : CanvasesInOrder())
    if (c->isActiveAndEnabled()) DumpNode(c->gameObject(), out);
  return out;
}

std::optional<Vector2> UiSystem::CenterOf(const std::string& path) const {
  GameObject* go = engine_.Find(path);
  if (!go) return std::nullopt;
  auto* rt = go->GetComponent<RectTransform>();
  if (!rt || !rt->canvas()) return std::nullopt;
  return rt->GetScreenRect().center();
}

bool EventSystem::IsPointerOverGameObject() { return Engine::Get().GetSystem<UiSystem>().IsPointerOverUI(); }
std::vector<UiHit> EventSystem::RaycastAll(const Vector2& screen) {
  return Engine::Get().GetSystem<UiSystem>().RaycastAll(screen);
}

}  // namespace mf
