#include "platform/core/GameObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace mf {

GameObject::GameObject(Engine& engine, std::string n, size_t components) : name(std::move(n)), engine_(&engine) {
  engine.spareComponents_.Take(components_, components);
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  t->transform_ = t.get();
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_->parent();
  engine_->UpdateActivation(this, p ? p->gameObject()->activeInHierarchy() : true);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, uint8_t callbacks, const TypeInfo* type) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->transform_ = transform_;
  raw->type_ = type;
  components_.push_back(std::move(c));
  engine_->OnComponentAttached(*this, raw, callbacks);
  return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  return Attach(type.create(), type.callbacks, &type);
}

}  // namespace mf
