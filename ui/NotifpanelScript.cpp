/*
 * Puts the given gun picture into the notice's image, or logs a warning without one, and registers
 * the component so that content can assign that image.
 */
#include "ui/NotifpanelScript.h"

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Graphic.h"

using namespace mf;

void NotifpanelScript::SetNotif(std::shared_ptr<Sprite> _img) {
  if (Image* img = gunImg.Get()) img->sprite(std::move(_img));
  else Log::Warning("NotifpanelScript: 'gunImg' is not set; the gun picture is not shown");
}

void RegisterNotifpanelScriptTypes() {
  TypeRegistry::Instance().Component<NotifpanelScript>("NotifpanelScript").Field("gunImg", &NotifpanelScript::gunImg);
}
