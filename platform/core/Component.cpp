#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace mf {

const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
Behaviour* Component::AsBehaviour() { return isBehaviour_ ? static_cast<Behaviour*>(this) : nullptr; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

void Behaviour::enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  GameObject* go = gameObject();
  if (!go || !go->activeInHierarchy() || !awoken_) return;
  if (e) go->engine().EnableBehaviour(this);
  else go->engine().DisableBehaviour(this);
}

}  // namespace mf
