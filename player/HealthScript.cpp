#include "player/HealthScript.h"

#include <algorithm>

#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"

void HealthScript::Set(float amount, float max) {
  if (!holder) return;
  // A zero maximum would scale by infinity; an empty bar is what it means.
  float fraction = max > 0 ? std::clamp(amount / max, 0.0f, 1.0f) : 0.0f;
  holder->localScale({fraction, 1, 1});
}

void RegisterHealthScriptTypes() {
  mf::TypeRegistry::Instance().Component<HealthScript>("HealthScript").Field("holder", &HealthScript::holder);
}
