#include "platform/app/WorldDump.h"

#include <fstream>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

namespace mf {
namespace {

std::map<int, WorldDumpFields>& Hooks() {
  static std::map<int, WorldDumpFields> hooks;
  return hooks;
}
int g_nextToken = 1;

nlohmann::json Vec(const Vector3& v) { return {v.x, v.y, v.z}; }

void DumpTree(const Transform* t, nlohmann::json& out) {
  const GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  nlohmann::json entry = {{"path", t->Path()},
                          {"position", Vec(t->position())},
                          {"rotation", Vec(t->eulerAngles())},
                          {"active", go->activeInHierarchy()}};
  for (auto& c : go->components())
    for (auto& [token, hook] : Hooks()) hook(*c, entry);
  out.push_back(std::move(entry));
  for (auto* child : t->children()) DumpTree(child, out);
}

}  // namespace

int AddWorldDumpFields(WorldDumpFields hook) {
  int t = g_nextToken++;
  Hooks()[t] = std::move(hook);
  return t;
}

void RemoveWorldDumpFields(int token) { Hooks().erase(token); }

nlohmann::json DumpWorld(const Engine& engine) {
  nlohmann::json out = nlohmann::json::array();
  for (GameObject* root : engine.RootObjects()) DumpTree(root->transform(), out);
  return out;
}

bool DumpWorld(const Engine& engine, const std::string& file) {
  std::ofstream f(file);
  if (!f) {
    Log::ErrorF("--dump-world: cannot write ", file);
    return false;
  }
  f << DumpWorld(engine).dump(2) << "\n";
  return static_cast<bool>(f);
}

}  // namespace mf
