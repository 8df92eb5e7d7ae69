#include "world/PowerUpObjectCar.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Physics.h"
#include "world/CarScript.h"

using namespace mf;

void PowerUpObjectCar::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("car")) return;
  // The car's pick-up collider sits on a direct child of the car.
  Transform* parent = other.transform()->parent();
  CarScript* car = parent ? parent->GetComponent<CarScript>() : nullptr;
  if (!car) return;
  switch (model) {
    case PowerUpCarModel::grinder:
      car->StartGrinder();
      break;
  }
  Destroy(gameObject());
}

void RegisterPowerUpObjectCarTypes() {
  TypeRegistry::Instance().Component<PowerUpObjectCar>("PowerUpObjectCar").Field("model", &PowerUpObjectCar::model);
}
