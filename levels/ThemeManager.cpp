/*
 * Recolours the world by writing one theme's colours into materials looked up by name, plus one
 * sprite. SetTheme() asks LevelRules for the index that fits the current level and keeps it in
 * iteration; FollowLevel() compares against that index and does nothing when the theme is
 * unchanged. Both end in the overload that takes a Theme, which does the actual writing.
 */
#include "levels/ThemeManager.h"

#include "levels/LevelRules.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "progress/GameMaster.h"

using namespace mf;

namespace {
// An empty reference is skipped in silence, while a name that is not found is logged; either way
// the theme's other colours are still applied.
void SetSharedColour(const MaterialRef& ref, const Color& c) {
  if (ref.empty()) return;
  if (auto m = MaterialLibrary::Find(ref.name)) m->color(c);
  else Log::ErrorF("ThemeManager: no material named \"", ref.name, "\"");
}
}  // namespace

void ThemeManager::SetTheme() {
  if (themes.empty()) {
    Log::Error("ThemeManager: no themes are authored; the world keeps its colours");
    return;
  }
  iteration = LevelRules::ThemeIndex(GameMaster::level, static_cast<int>(themes.size()));
  SetTheme(themes[static_cast<size_t>(iteration)]);
  applied_ = true;
}

void ThemeManager::FollowLevel() {
  if (themes.empty()) return;  // said once at start-up
  // iteration starts at 0, which is also a real index, so applied_ is needed to tell "theme 0 is
  // shown" from "nothing shown yet".
  if (applied_ && LevelRules::ThemeIndex(GameMaster::level, static_cast<int>(themes.size())) == iteration) return;
  SetTheme();
}

void ThemeManager::SetTheme(int _num) {
  // With 4 themes the valid numbers are 0 to 3; 4 or -1 is logged and changes nothing.
  if (_num < 0 || _num >= static_cast<int>(themes.size())) {
    Log::ErrorF("ThemeManager: there is no theme ", _num, " (", themes.size(), " authored)");
    return;
  }
  SetTheme(themes[static_cast<size_t>(_num)]);
}

void ThemeManager::SetTheme(const Theme& _theme) {
  SetSharedColour(bgMat, _theme.bgColor);
  SetSharedColour(staticMat, _theme.staticColor);
  SetSharedColour(dynamicMat, _theme.dynamicColor);
  SetSharedColour(endFloorMat, _theme.endFloorColor);
  // A theme without a sprite clears the renderer, so the previous theme's sprite does not linger.
  if (endBG) endBG->sprite(_theme.endBG.empty() ? nullptr : SpriteLibrary::Find(_theme.endBG.name));
}

void RegisterThemeTypes() {
  auto& r = TypeRegistry::Instance();
  r.Struct<Theme>("Theme")
      .Field("bgColor", &Theme::bgColor)
      .Field("staticColor", &Theme::staticColor)
      .Field("dynamicColor", &Theme::dynamicColor)
      .Field("endFloorColor", &Theme::endFloorColor)
      .Field("endBG", &Theme::endBG);
  r.Component<ThemeManager>("ThemeManager")
      .Field("bgMat", &ThemeManager::bgMat)
      .Field("staticMat", &ThemeManager::staticMat)
      .Field("dynamicMat", &ThemeManager::dynamicMat)
      .Field("endFloorMat", &ThemeManager::endFloorMat)
      .Field("endBG", &ThemeManager::endBG)
      .Field("themes", &ThemeManager::themes);
}
