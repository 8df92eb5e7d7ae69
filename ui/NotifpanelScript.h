#pragma once
// The new-gun notice: shows a gun picture.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace mf {
class Image;
struct Sprite;
}  // namespace mf

class NotifpanelScript : public mf::Behaviour {
 public:
  mf::Ref<mf::Image> gunImg;
  void SetNotif(std::shared_ptr<mf::Sprite> _img);
};

void RegisterNotifpanelScriptTypes();
