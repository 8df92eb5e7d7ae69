/*
 * Start fetches the material once, and Update writes the growing offsets into it.
 */
#include "motion/ScrollingTexture.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"

void ScrollingTexture::Start() {
  if (auto* r = GetComponent<mf::MeshRenderer>()) currentMat_ = r->material();
  else mf::Log::WarningF("ScrollingTexture on '", name(), "': the object has no MeshRenderer; nothing scrolls");
}

void ScrollingTexture::Update() {
  // Offsets are summed frame by frame, so changing a speed midway alters the rate without making
  // the texture jump.
  xOffset_ += xSpeed * mf::Time::deltaTime;
  yOffset_ += ySpeed * mf::Time::deltaTime;
  if (currentMat_) currentMat_->SetTextureOffset("_MainTex", {xOffset_, yOffset_});
}
