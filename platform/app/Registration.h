#pragma once
namespace mf {
// Registers every built-in component type and its authored fields, once, in a
// fixed order (explicitly at start-up, never from static initialisers).
void RegisterPlatformTypes();
}  // namespace mf
