#pragma once
// A hash of the whole observable state: every transform of every object (in
// hierarchy order) and whatever extra state contributors add (the game adds
// its progress record). Two runs with the same seed, frame time and input
// must produce the same hash.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace mf {

class StateHasher {
 public:
  void Bytes(const void* data, size_t n);
  void Float(float f);
  void Int(int64_t v);
  void String(const std::string& s);
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ULL;  // FNV-1a 64
};

using StateContributor = std::function<void(StateHasher&)>;
// Returns a token; contributors run in registration order.
int AddStateContributor(StateContributor c);
void RemoveStateContributor(int token);

uint64_t HashState(const Engine& engine);
std::string HashToHex(uint64_t h);

}  // namespace mf
