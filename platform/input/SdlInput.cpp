#include "platform/input/SdlInput.h"

#include <SDL2/SDL_hints.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>

namespace mf {

void SdlInput::ConfigureHints() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

std::optional<KeyCode> SdlInput::MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return KeyCode(int(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return KeyCode(int(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    default: return std::nullopt;
  }
}

void SdlInput::SetWindowSize(int ww, int wh, int dw, int dh) {
  windowW_ = std::max(ww, 1);
  windowH_ = std::max(wh, 1);
  drawW_ = std::max(dw, 1);
  drawH_ = std::max(dh, 1);
}

Vector2 SdlInput::MousePixels(int x, int y) const {
  const float sx = float(drawW_) / float(windowW_), sy = float(drawH_) / float(windowH_);
  // SDL counts rows from the top; the engine from the bottom.
  return {float(x) * sx, float(windowH_ - 1 - y) * sy};
}

Vector2 SdlInput::TouchPixels(float x, float y) const { return {x * float(drawW_), (1.f - y) * float(drawH_)}; }

int SdlInput::FreeIndex() const {
  for (int i = 0;; ++i) {
    bool used = (i == 0 && mouseDown_) ||
                std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.index == i; });
    if (!used) return i;
  }
}

bool SdlInput::Handle(const SDL_Event& e) {
  InputEvent ev;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (down == mouseDown_) return true;  // a release we never saw pressed (focus changes)
      mouseDown_ = down;
      ev.type = down ? InputEvent::Type::FingerDown : InputEvent::Type::FingerUp;
      ev.finger = 0;
      ev.position = MousePixels(e.button.x, e.button.y);
      input_.Enqueue(ev);
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
      ev.type = InputEvent::Type::FingerMove;
      ev.finger = 0;
      ev.position = MousePixels(e.motion.x, e.motion.y);
      input_.Enqueue(ev);
      return true;
    case SDL_FINGERDOWN: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      Touch t{e.tfinger.touchId, e.tfinger.fingerId, FreeIndex()};
      touches_.push_back(t);
      ev.type = InputEvent::Type::FingerDown;
      ev.finger = t.index;
      ev.position = TouchPixels(e.tfinger.x, e.tfinger.y);
      input_.Enqueue(ev);
      return true;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) {
        return t.device == e.tfinger.touchId && t.finger == e.tfinger.fingerId;
      });
      if (it == touches_.end()) return true;
      ev.type = e.type == SDL_FINGERUP ? InputEvent::Type::FingerUp : InputEvent::Type::FingerMove;
      ev.finger = it->index;
      ev.position = TouchPixels(e.tfinger.x, e.tfinger.y);
      if (e.type == SDL_FINGERUP) touches_.erase(it);
      input_.Enqueue(ev);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return true;
      auto k = MapKey(e.key.keysym.sym);
      if (!k) return true;
      ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
      ev.key = *k;
      input_.Enqueue(ev);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace mf
