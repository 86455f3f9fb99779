// The sound device and the 256 sound slots, shared by the device, loading and playback code.
#pragma once

#include <cstdint>

#include "sound/ds.h"

namespace vsk {

inline constexpr std::int32_t kSoundSlots = 256;
// The full buffer description, with the 3D algorithm, as this build's headers lay it out: 36
// bytes for the 32-bit host, 40 for the 64-bit one, whose DirectSound refuses any other size.
inline constexpr DWORD kDescSize = sizeof(DSBUFFERDESC);

struct SoundSlot {
  IDirectSoundBuffer* buffer;  // null: empty; the slot holds one reference
  LONG volume;                 // as read at the end of the load that filled the slot
  LONG pan;
  DWORD frequency;
};

struct SoundState {
  IDirectSound* soundDevice;  // sound is open exactly while this is not null
  SoundSlot primarySlot;
  SoundSlot soundTable[kSoundSlots];
};

// Zero at load.
extern SoundState g_sound;

inline bool sound_open() { return g_sound.soundDevice != nullptr; }

// The slot of a script's slot number; null outside the table.
inline SoundSlot* sound_slot(std::int32_t n) {
  return n >= 0 && n < kSoundSlots ? &g_sound.soundTable[n] : nullptr;
}

// Stops and releases the slot's buffer, if any; the value fields stay.
void sound_free(SoundSlot* slot);

}  // namespace vsk
