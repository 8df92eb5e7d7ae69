#pragma once
// The interface as an engine system: it lays out the canvases, answers
// pointer ray casts, turns finger presses and releases into button clicks,
// and hands the interface's triangles to the renderer as its overlay.
//
// Clicks happen while input is delivered (the start of a frame), in the order
// of the finger events. A finger that goes down over a button and comes up
// over the same button clicks it; the topmost raycast target decides what a
// finger is over (a panel above a button shields it).
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/render/DrawList.h"
#include "platform/ui/RectTransform.h"

namespace mf {

class Canvas;
class Graphic;
class Button;
struct Finger;

struct UiHit {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
};

class UiSystem : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  int Priority() const override { return SystemOrder::Interface; }

  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddButton(Button* b);
  void RemoveButton(Button* b);

  // Called after every click of every button, later ones included (a scene's
  // click sound). Returns a token for RemoveClickHook.
  int AddClickHook(std::function<void(Button&)> fn);
  void RemoveClickHook(int token);
  void NotifyClick(Button& b);

  // Root canvases that are active, in draw order.
  std::vector<Canvas*> CanvasesInOrder() const;
  struct DrawnGraphic {
    Graphic* graphic;
    Affine2 toScreen;
    Rect rect;
  };
  // Every active graphic in draw order, with its place on the screen.
  void CollectGraphics(std::vector<DrawnGraphic>& out) const;

  // Raycast targets under a screen point (pixels, origin bottom-left), topmost first.
  std::vector<UiHit> RaycastAll(const Vector2& screen) const;
  bool IsPointerOverUI(const Vector2& screen) const { return !RaycastAll(screen).empty(); }
  // At the current pointer position (mouse or first touch).
  bool IsPointerOverUI() const;

  // The interface triangles, in screen pixels (the renderer's overlay).
  void BuildOverlay(DynGeometry& out);

  // The active interface elements as JSON (for --dump-ui): path, screen rect
  // [x, y, w, h] in pixels, components, text, interactable, fill amount.
  nlohmann::json Dump() const;
  // The screen centre of the active element at "Root/Child/..." (input timeline taps).
  std::optional<Vector2> CenterOf(const std::string& path) const;

 private:
  void OnFingerDown(const Finger& f);
  void OnFingerUp(const Finger& f);
  Button* ButtonUnder(const Vector2& screen) const;

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::vector<Button*> buttons_;
  std::vector<std::pair<int, Ref<Button>>> pressed_;  // finger index -> button
  int downToken_ = 0, upToken_ = 0;
  std::vector<std::pair<int, std::function<void(Button&)>>> clickHooks_;
  int nextHook_ = 1;
  mutable std::vector<DrawnGraphic> scratch_;
  // Fills `out` with CanvasesInOrder() without allocating once it has grown.
  void SortCanvases(std::vector<Canvas*>& out) const;
  mutable std::vector<Canvas*> canvasScratch_;
};

// Facade for game code on the current engine.
struct EventSystem {
  static bool IsPointerOverGameObject();
  static std::vector<UiHit> RaycastAll(const Vector2& screen);
};

}  // namespace mf
