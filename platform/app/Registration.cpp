#include "platform/app/Registration.h"

namespace mf {

void RegisterPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
}

}  // namespace mf
