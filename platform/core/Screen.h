#pragma once
// The screen (or window drawable) in pixels; hosts keep it current.
namespace mf {
struct Screen {
  static inline int width = 540;
  static inline int height = 960;
  static inline float dpi = 160;
  static inline bool fullScreen = false;
};
}  // namespace mf
