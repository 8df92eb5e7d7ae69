#pragma once
// Building objects from templates and cloning existing objects. The new
// hierarchy is awoken and enabled at once (parents before children, components
// in order); it starts and updates from the next frame.
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"

namespace mf {

// On a content error (which start-up validation should have caught) these log
// the file, JSON path and reason and return nullptr.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& t, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Copies an object tree with its authored fields; references inside the tree
// point into the copy.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
  GameObject* copy = Instantiate(*component.gameObject(), parent);
  return copy ? copy->template GetComponent<T>() : nullptr;
}

// Builds a template's tree without activating it and binds its references.
// Throws ContentError. Used by Instantiate and by content validation.
GameObject* BuildTemplateTree(Engine& engine, const Template& t, Transform* parent);

}  // namespace mf
