/*
 * Aims at the main camera's current position; without a main camera the last rotation stays.
 */
#include "motion/FaceCamera.h"

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

void FaceCamera::Update() {
  if (auto* cam = mf::Camera::main()) transform()->LookAt(cam->transform()->position(), {1, 0, 0});
}
