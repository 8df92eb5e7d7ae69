#include "ui/ComboTextScript.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

using namespace mf;

namespace {
constexpr float kGrowSeconds = 0.1f, kSplashSeconds = 0.3f, kShrinkSeconds = 0.2f;
constexpr float kSplashReach = 100;  // canvas units either way
}  // namespace

void ComboTextScript::FadeIn() {
  RectTransform* p = pos.Get();
  if (!p) return;
  p->gameObject()->SetActive(true);
  Tweens::Kill(p->transform());
  p->transform()->localScale(Vector3(0));
  Tweens::Scale(p->transform(), 1.0f, kGrowSeconds).Ease(Ease::OutSine);
}

void ComboTextScript::SetText(int _count, Transform* _3dPos) {
  FadeIn();
  for (auto& ref : bloodDrips) {
    Transform* drop = ref.Get();
    if (!drop) continue;
    float x = Random::Range(-kSplashReach, kSplashReach);
    float y = Random::Range(-kSplashReach, kSplashReach);
    Tweens::Kill(drop);
    drop->localPosition({0, 0, 0});
    Tweens::LocalMove(drop, {x, y, 0}, kSplashSeconds).Ease(Ease::OutSine);
    Tweens::Scale(drop, Random::Range(1.0f, 2.0f), kSplashSeconds).Ease(Ease::OutSine);
  }
  if (Text* t = comboTxt.Get()) t->text("x" + std::to_string(_count));
  Camera* cam = Camera::main();
  if (RectTransform* p = pos.Get(); p && cam && _3dPos) p->position(cam->WorldToScreenPoint(_3dPos->position()));
}

void ComboTextScript::FadeOut() {
  RectTransform* p = pos.Get();
  if (!p) return;
  Ref<GameObject> go = p->gameObject();
  Tweens::Scale(p->transform(), 0.0f, kShrinkSeconds).Ease(Ease::OutSine).OnComplete([go] {
    if (go) go->SetActive(false);
  });
}

void RegisterComboTextTypes() {
  TypeRegistry::Instance()
      .Component<ComboTextScript>("ComboTextScript")
      .Field("comboTxt", &ComboTextScript::comboTxt)
      .Field("bloodDrips", &ComboTextScript::bloodDrips)
      .Field("pos", &ComboTextScript::pos);
}
