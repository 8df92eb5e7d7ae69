#include "world/CarUIScript.h"

#include <string>

#include "levels/LevelController.h"
#include "levels/LevelScript.h"
#include "platform/core/Reflection.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "ui/ComboTextScript.h"

using namespace mf;

void CarUIScript::SetText() {
  if (!killTxt) return;
  LevelScript* level = LevelController::_instance ? LevelController::_instance->currentLevel.Get() : nullptr;
  killTxt->text(std::to_string(level ? level->enemyDieCount : 0));
  Transform* t = killTxt->transform();
  Tweens::Kill(t);
  t->localScale(Vector3(1.5f));
  Tweens::Scale(t, 1, 0.25f).Ease(Ease::OutBack);
}

void RegisterCarUIScriptTypes() {
  TypeRegistry::Instance()
      .Component<CarUIScript>("CarUIScript")
      .Field("comboTxt", &CarUIScript::comboTxt)
      .Field("bar", &CarUIScript::bar)
      .Field("furyBar", &CarUIScript::furyBar)
      .Field("killTxt", &CarUIScript::killTxt);
}
