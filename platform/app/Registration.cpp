#include "platform/app/Registration.h"

#include "platform/anim/Animation.h"
#include "platform/audio/AudioTypes.h"
#include "platform/content/ContentTypes.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/LocalAdvertProvider.h"
#include "platform/ui/UiTypes.h"

namespace mf {

void RegisterPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterContentTypes();
  RegisterPhysicsTypes();
  RegisterNavTypes();
  RegisterAnimTypes();
  RegisterRenderTypes();
  RegisterUiTypes();
  RegisterAudioTypes();
  RegisterAdvertProviderTypes();
}

}  // namespace mf
