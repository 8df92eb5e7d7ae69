#include "platform/content/ContentTypes.h"

namespace mf {
void RegisterContentTypes() {}
}  // namespace mf
