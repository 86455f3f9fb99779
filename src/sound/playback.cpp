// Playback control: thin passes to the slot's buffer. Every answer comes from DirectSound.
#include "frame/args.h"
#include "frame/status.h"
#include "sound/exports.h"
#include "sound/sound.h"

namespace vsk {
namespace {

// Given by tazu_dsplay; the stop and set calls pass over an empty slot with kOk.
constexpr std::int32_t kFailEmptySlot = 2;

// The slot's buffer, or null for an empty slot or a number outside the table.
IDirectSoundBuffer* slot_buffer(HostArg a) {
  const SoundSlot* slot = sound_slot(arg::integer(a));
  return slot != nullptr ? slot->buffer : nullptr;
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_dsplay) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  IDirectSoundBuffer* b = slot_buffer(a1);
  if (b == nullptr) return fail(kFailEmptySlot);
  // Play starts from the buffer's current position, so the position is set first. On a sound
  // already playing this is what moves it.
  b->SetCurrentPosition(arg::word(a2));
  b->Play(0, 0, arg::integer(a3) != 0 ? DSBPLAY_LOOPING : 0);
  return kOk;
}

VSK_EXPORT(tazu_dsstop) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  if (IDirectSoundBuffer* b = slot_buffer(a1)) b->Stop();
  return kOk;
}

VSK_EXPORT(tazu_dsstopall) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  for (SoundSlot& slot : g_sound.soundTable) {
    // The buffers stay in their slots and can be played again without a reload.
    if (slot.buffer != nullptr) slot.buffer->Stop();
  }
  return kOk;
}

VSK_EXPORT(tazu_dsstat) {
  using namespace vsk;
  // Closed sound and an empty slot give the same plain kOk, so the script cannot tell them apart
  // here.
  if (!sound_open()) return kOk;
  IDirectSoundBuffer* b = slot_buffer(a1);
  if (b == nullptr) return kOk;
  DWORD status = 0;
  b->GetStatus(&status);
  // The DirectSound status bits go out as they are: a looping sound that is playing has
  // DSBSTATUS_PLAYING (1) and DSBSTATUS_LOOPING (4), together 5.
  return report(status);
}

VSK_EXPORT(tazu_dssetvol) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  // Passed on unscaled, in DirectSound's hundredths of a decibel: 0 is full volume, -10000
  // silence. The slot's volume field is not updated.
  if (IDirectSoundBuffer* b = slot_buffer(a1)) b->SetVolume(arg::integer(a2));
  return kOk;
}

VSK_EXPORT(tazu_dssetpan) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  if (IDirectSoundBuffer* b = slot_buffer(a1)) b->SetPan(arg::integer(a2));
  return kOk;
}

VSK_EXPORT(tazu_dssetfreq) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  // DirectSound takes 0 (DSBFREQUENCY_ORIGINAL) as a return to the rate of the buffer's format.
  if (IDirectSoundBuffer* b = slot_buffer(a1)) b->SetFrequency(arg::word(a2));
  return kOk;
}

VSK_EXPORT(tazu_dsgetfreq) {
  using namespace vsk;
  if (!sound_open()) return kOk;
  IDirectSoundBuffer* b = slot_buffer(a1);
  if (b == nullptr) return kOk;
  DWORD frequency = 0;
  b->GetFrequency(&frequency);
  return report(frequency);
}

VSK_EXPORT(tazu_dsgetpos) {
  using namespace vsk;
  if (!sound_open()) return kOk;
  // The slot number is the second argument here, as the first is the variable. With no buffer the
  // variable is left untouched.
  IDirectSoundBuffer* b = slot_buffer(a2);
  if (b == nullptr) return kOk;
  DWORD play = 0;
  // The write position goes straight into the script's variable (or nowhere for 0).
  b->GetCurrentPosition(&play, reinterpret_cast<DWORD*>(arg::ints(a1)));
  return report(play);
}
