#pragma once
// Registers AudioSource with its authored fields (clip, volume, pitch, loop,
// mute, playOnAwake) and the "sound:" name lookup (assets/sounds/*.json) used
// by content validation. Safe to call more than once.
namespace mf {
void RegisterAudioTypes();
}  // namespace mf
