/*
 * Enters the motion components in the type registry, each under a string name with its fields tied
 * to member pointers. The two sine types pass through a shared helper for the fields they inherit,
 * and the others list their own. The strings are separate from the C++ identifiers, so renaming a
 * member does not rename its registered field.
 */
#include "motion/MotionTypes.h"

#include "motion/DefaultRotate.h"
#include "motion/FaceCamera.h"
#include "motion/HeartBit.h"
#include "motion/OutlineTrigger.h"
#include "motion/PopMove.h"
#include "motion/PopMoveRect.h"
#include "motion/PopObject.h"
#include "motion/PopRotAndScale.h"
#include "motion/Rotator.h"
#include "motion/ScrollingTexture.h"
#include "motion/SineMovement.h"
#include "motion/SineScale.h"
#include "platform/core/Reflection.h"

using namespace mf;

namespace {
// SinClass is never authored alone, so its fields go on each concrete type.
template <class T>
TypeRegistry::Builder<T>& SinFields(TypeRegistry::Builder<T>& b) {
  // The field types are spelled out because &T::isStart has the type bool SinClass::*, the member
  // being inherited; with the type named, the pointer can convert to a member pointer of T. The
  // word template is required because b's type depends on T.
  return b.template Field<bool>("isStart", &T::isStart).template Field<float>("amount", &T::amount);
}
}  // namespace

void RegisterMotionTypes() {
  auto& reg = TypeRegistry::Instance();
  // The builder gets a name because SinFields takes it by non-const reference, which a temporary
  // could not bind to. SinFields returns the same builder, so the type's own fields chain straight
  // on.
  auto movement = reg.Component<SineMovement>("SineMovement");
  SinFields(movement)
      .Field("startPos", &SineMovement::startPos)
      .Field("posAxis", &SineMovement::posAxis)
      .Field("posSpeed", &SineMovement::posSpeed)
      .Field("startTimeAdder", &SineMovement::startTimeAdder)
      .Field("isABS", &SineMovement::isABS);
  auto scale = reg.Component<SineScale>("SineScale");
  SinFields(scale)
      .Field("size", &SineScale::size)
      .Field("speed", &SineScale::speed)
      .Field("startSize", &SineScale::startSize)
      .Field("startTimeAdder", &SineScale::startTimeAdder)
      .Field("isABS", &SineScale::isABS);

  // The pop components each derive directly from Behaviour, so ease, delay and time are listed
  // again for every one of them.
  reg.Component<PopObject>("PopObject")
      .Field("startScale", &PopObject::startScale)
      .Field("endScale", &PopObject::endScale)
      .Field("ease", &PopObject::ease)
      .Field("delay", &PopObject::delay)
      .Field("time", &PopObject::time);
  // disableGone belongs to PopMove alone among these four; PopMoveRect has no such member.
  reg.Component<PopMove>("PopMove")
      .Field("startPos", &PopMove::startPos)
      .Field("endPos", &PopMove::endPos)
      .Field("ease", &PopMove::ease)
      .Field("delay", &PopMove::delay)
      .Field("time", &PopMove::time)
      .Field("disableGone", &PopMove::disableGone);
  reg.Component<PopMoveRect>("PopMoveRect")
      .Field("startPos", &PopMoveRect::startPos)
      .Field("endPos", &PopMoveRect::endPos)
      .Field("ease", &PopMoveRect::ease)
      .Field("delay", &PopMoveRect::delay)
      .Field("time", &PopMoveRect::time);
  reg.Component<PopRotAndScale>("PopRotAndScale")
      .Field("startRot", &PopRotAndScale::startRot)
      .Field("endRot", &PopRotAndScale::endRot)
      .Field("startScale", &PopRotAndScale::startScale)
      .Field("endScale", &PopRotAndScale::endScale)
      .Field("delay", &PopRotAndScale::delay)
      .Field("time", &PopRotAndScale::time)
      .Field("ease", &PopRotAndScale::ease);

  reg.Component<HeartBit>("HeartBit")
      .Field("startScale", &HeartBit::startScale)
      .Field("size", &HeartBit::size)
      .Field("speed", &HeartBit::speed);
  reg.Component<Rotator>("Rotator").Field("speed", &Rotator::speed).Field("axis", &Rotator::axis);
  // This type and FaceCamera have no fields, so the name is all there is to register.
  reg.Component<DefaultRotate>("DefaultRotate");
  reg.Component<FaceCamera>("FaceCamera");
  // Only the speeds are registered; the running offsets and the material are runtime state that
  // starts afresh.
  reg.Component<ScrollingTexture>("ScrollingTexture")
      .Field("xSpeed", &ScrollingTexture::xSpeed)
      .Field("ySpeed", &ScrollingTexture::ySpeed);
  reg.Component<OutlineTrigger>("OutlineTrigger");
}
