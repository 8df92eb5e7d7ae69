#include "platform/app/UiDump.h"

#include <fstream>

#include "platform/core/Log.h"
#include "platform/input/InputTimeline.h"
#include "platform/ui/UiSystem.h"

namespace mf {

bool DumpUi(Engine& engine, const std::string& file) {
  std::ofstream f(file);
  if (!f) {
    Log::ErrorF("--dump-ui: cannot write ", file);
    return false;
  }
  f << engine.GetSystem<UiSystem>().Dump().dump(2) << "\n";
  return static_cast<bool>(f);
}

void InstallUiTimelineLocator() {
  InputTimeline::SetTargetLocator([](const std::string& path) -> std::optional<Vector2> {
    Engine* e = Engine::Current();
    if (!e) return std::nullopt;
    return e->GetSystem<UiSystem>().CenterOf(path);
  });
}

}  // namespace mf
