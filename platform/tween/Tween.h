#pragma once
// A handle to a running tween: a small value, safe to keep and to use after
// the tween ended (it then does nothing). Made by the functions in
// platform/tween/Tweens.h; its setters are meant for the chain that follows:
//
//   Tweens::LocalMove(t, {0, 1, 0}, 0.2f).Ease(Ease::InOutSine).Loops(2, LoopType::PingPong);
#include <cstdint>
#include <functional>

#include "platform/tween/Ease.h"

namespace mf {

enum class LoopType : uint8_t {
  Restart,   // every iteration runs from the start value to the end value
  PingPong,  // odd iterations run back from the end value to the start value
};

class Tween {
 public:
  Tween() = default;

  // Seconds (scaled) before it starts; start values are read when it does.
  // Has no effect once the tween has started.
  Tween Delay(float seconds) const;
  Tween Ease(mf::Ease ease) const;
  // Iterations in all: 2 with PingPong goes there and back. -1 (any negative)
  // repeats for ever; 0 counts as 1.
  Tween Loops(int count, LoopType type = LoopType::Restart) const;
  // Runs once when the last iteration ends; never after Kill or when the
  // target was destroyed.
  Tween OnComplete(std::function<void()> fn) const;
  // Stops it where it is, without its completion.
  void Kill() const;
  bool IsActive() const;

  uint64_t Id() const { return id_; }  // 0: none
  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  friend class TweenSystem;
  explicit Tween(uint64_t id) : id_(id) {}
  uint64_t id_ = 0;  // unique across engines, never reused
};

}  // namespace mf
