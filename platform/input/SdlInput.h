#pragma once
// SDL events to engine input events: the mouse is finger 0, touch fingers
// take the lowest free finger index, positions become drawable pixels with
// the origin at the bottom-left, keys map to KeyCode. Each touch reaches the
// game once: touches that SDL also reports as mouse events (and mouse events
// it reports as touches) are dropped here, besides the hints that ask SDL
// not to make them.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/Input.h"

namespace mf {

class SdlInput {
 public:
  explicit SdlInput(InputSystem& input) : input_(input) {}

  // Call before SDL_Init: no mouse events from touches, no touches from the mouse.
  static void ConfigureHints();
  static std::optional<KeyCode> MapKey(SDL_Keycode key);

  // Window size in screen coordinates and drawable size in pixels (high DPI).
  void SetWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // Queues the input an event carries; false when it is not input.
  bool Handle(const SDL_Event& e);

 private:
  Vector2 MousePixels(int x, int y) const;
  Vector2 TouchPixels(float x, float y) const;
  int FreeIndex() const;

  InputSystem& input_;
  int windowW_ = 1, windowH_ = 1, drawW_ = 1, drawH_ = 1;
  bool mouseDown_ = false;
  struct Touch {
    SDL_TouchID device;
    SDL_FingerID finger;
    int index;
  };
  std::vector<Touch> touches_;
};

}  // namespace mf
