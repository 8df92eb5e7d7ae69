#pragma once
// Colours the world: one theme per five levels, written into shared materials.
#include <vector>

#include "game/Singleton.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace mf {
class SpriteRenderer;
}

struct Theme {
  mf::Color bgColor;
  mf::Color staticColor;
  mf::Color dynamicColor;
  mf::Color endFloorColor;
  mf::SpriteRef endBG;
};

class ThemeManager : public Singleton<ThemeManager> {
 public:
  static inline ThemeManager* _instance = nullptr;

  mf::MaterialRef bgMat;
  mf::MaterialRef staticMat;
  mf::MaterialRef dynamicMat;
  mf::MaterialRef endFloorMat;
  mf::Ref<mf::SpriteRenderer> endBG;
  std::vector<Theme> themes;
  int iteration = 0;

  void Start() override { SetTheme(); }

  void SetTheme();
  // A level was spawned: applies its theme when it is not the one shown.
  void FollowLevel();
  void SetTheme(int _num);
  void SetTheme(const Theme& _theme);

 private:
  bool applied_ = false;  // SetTheme() has run
};

void RegisterThemeTypes();
