#pragma once
// Reading the scene from outside (--dump-world FILE): every active object in
// hierarchy order with its path, world position, rotation (Euler degrees) and
// active flag. The game adds fields per component type (a character's health,
// say) through a hook, so this layer knows no game types.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace mf {

// Called for every component of every dumped object; adds to the object's entry.
using WorldDumpFields = std::function<void(const Component&, nlohmann::json& entry)>;
// Returns a token; hooks run in registration order.
int AddWorldDumpFields(WorldDumpFields hook);
void RemoveWorldDumpFields(int token);

// The same for one component type only.
template <class T>
int AddWorldDumpFields(std::function<void(const T&, nlohmann::json&)> hook) {
  return AddWorldDumpFields([hook = std::move(hook)](const Component& c, nlohmann::json& entry) {
    if (auto* t = dynamic_cast<const T*>(&c)) hook(*t, entry);
  });
}

nlohmann::json DumpWorld(const Engine& engine);
bool DumpWorld(const Engine& engine, const std::string& file);

}  // namespace mf
