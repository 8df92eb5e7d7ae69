#pragma once
namespace mf {
// Registers the component types that content itself defines. There are none
// today (content only reads the registry); the lead calls it at start-up with
// the other subsystems' registration functions so that one can be added later.
void RegisterContentTypes();
}  // namespace mf
