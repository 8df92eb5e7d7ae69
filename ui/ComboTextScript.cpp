/*
 * Shows a combo count over a point in the 3D world: SetText calls FadeIn to activate and grow the
 * caption, then scatters the drops and moves the caption to the screen position, and FadeOut
 * shrinks it and hides it.
 */
#include "ui/ComboTextScript.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

using namespace mf;

void ComboTextScript::FadeIn() {
  if (!pos) return;
  pos->gameObject()->SetActive(true);
  Transform* t = pos->transform();
  // A FadeOut still running on this transform would go on shrinking it and then deactivate the
  // caption just shown.
  Tweens::Kill(t);
  t->localScale(Vector3(0));
  Tweens::Scale(t, 1, 0.1f).Ease(Ease::OutSine);
}

void ComboTextScript::SetText(int _count, Transform* _3dPos) {
  FadeIn();
  for (auto& drop : bloodDrips) {
    if (!drop) continue;
    float x = Random::Range(-100.0f, 100.0f);
    float y = Random::Range(-100.0f, 100.0f);
    // Drops still flying from the previous count are stopped, so each burst starts at the centre.
    Tweens::Kill(drop.Get());
    drop->localPosition({0, 0, 0});
    Tweens::LocalMove(drop.Get(), {x, y, 0}, 0.3f).Ease(Ease::OutSine);
    Tweens::Scale(drop.Get(), Random::Range(1.0f, 2.0f), 0.3f).Ease(Ease::OutSine);
  }
  if (comboTxt) comboTxt->text("x" + std::to_string(_count));
  if (pos && _3dPos)
    if (Camera* cam = Camera::main()) pos->position(cam->WorldToScreenPoint(_3dPos->position()));
}

void ComboTextScript::FadeOut() {
  if (!pos) return;
  // The callback runs 0.2 s later, when the object may be gone, so it holds a Ref and tests it.
  Ref<GameObject> shown = pos->gameObject();
  Tweens::Kill(pos->transform());
  Tweens::Scale(pos->transform(), 0, 0.2f).Ease(Ease::OutSine).OnComplete([shown] {
    if (shown) shown->SetActive(false);
  });
}

void RegisterComboTextScriptTypes() {
  TypeRegistry::Instance()
      .Component<ComboTextScript>("ComboTextScript")
      .Field("comboTxt", &ComboTextScript::comboTxt)
      .Field("bloodDrips", &ComboTextScript::bloodDrips)
      .Field("pos", &ComboTextScript::pos);
}
