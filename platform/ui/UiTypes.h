#pragma once
// Registration of the interface components with the content registry:
// RectTransform, Canvas, CanvasScaler, Graphic (base), Image, Text, Button
// and its PersistentCall. Safe to call more than once. Also registers the
// render types (sprites, text anchors).
namespace mf {
void RegisterUiTypes();
}  // namespace mf
