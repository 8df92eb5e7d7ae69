#include "platform/app/StateHash.h"

#include <cstring>
#include <map>

namespace mf {
namespace {
std::map<int, StateContributor>& Contributors() {
  static std::map<int, StateContributor> c;
  return c;
}
int g_nextToken = 1;

void HashTree(StateHasher& h, const Transform* t) {
  const GameObject* go = t->gameObject();
  h.String(go->name);
  h.Int(go->activeSelf());
  Vector3 p = t->localPosition(), s = t->localScale();
  Quaternion q = t->localRotation();
  for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) h.Float(f);
  h.Int(t->childCount());
  for (auto* c : t->children()) HashTree(h, c);
}
}  // namespace

void StateHasher::Bytes(const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h_ ^= p[i];
    h_ *= 1099511628211ULL;
  }
}
void StateHasher::Float(float f) {
  if (f == 0) f = 0;  // -0 and +0 are the same state
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Bytes(&bits, 4);
}
void StateHasher::Int(int64_t v) { Bytes(&v, 8); }
void StateHasher::String(const std::string& s) {
  Int(static_cast<int64_t>(s.size()));
  Bytes(s.data(), s.size());
}

int AddStateContributor(StateContributor c) {
  int t = g_nextToken++;
  Contributors()[t] = std::move(c);
  return t;
}
void RemoveStateContributor(int token) { Contributors().erase(token); }

uint64_t HashState(const Engine& engine) {
  StateHasher h;
  for (GameObject* root : engine.RootObjects()) HashTree(h, root->transform());
  for (auto& [t, c] : Contributors()) c(h);
  return h.Value();
}

std::string HashToHex(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
  return s;
}

}  // namespace mf
