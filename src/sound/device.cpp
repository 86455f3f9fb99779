// The sound device, the primary buffer and the slot table: opening and closing sound,
// freeing and duplicating slots.
#include <cstring>

#include "frame/args.h"
#include "frame/status.h"
#include "sound/exports.h"
#include "sound/sound.h"

namespace vsk {

SoundState g_sound;

namespace {

#if defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFu
static_assert(kDescSize == 36);
#elif defined(_WIN32)
static_assert(kDescSize == 40);
#endif
// load.cpp points DirectSound at a WAVEFORMATEX lying in the file's bytes and takes its size from
// this type, so the struct must be the packed 18 bytes, with cbSize at offset 16.
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr std::int32_t kFailCreate = 1;
constexpr std::int32_t kFailCooperative = 2;
constexpr std::int32_t kFailPrimary = 3;
// Kept apart from kFailPrimary: the create call reported success but left no buffer.
constexpr std::int32_t kFailPrimaryMissing = 31;
constexpr std::int32_t kFailFormatOther = 4;

// Scans the table for an exact match, so DSERR_BADFORMAT gives 41; a result that is not listed
// falls through to 4.
std::int32_t format_failure(HRESULT r) {
  struct Code {
    HRESULT result;
    std::int32_t code;
  };
  static const Code codes[] = {
      {DSERR_BADFORMAT, 41},   {DSERR_INVALIDCALL, 42},     {DSERR_INVALIDPARAM, 43},
      {DSERR_OUTOFMEMORY, 44}, {DSERR_PRIOLEVELNEEDED, 45}, {DSERR_UNSUPPORTED, 46},
  };
  for (const Code& c : codes) {
    if (c.result == r) return c.code;
  }
  return kFailFormatOther;
}

// Needs an open device, as it is dereferenced unchecked. Slots are emptied before the device that
// made their buffers goes, and the null pointer at the end is what makes sound_open() false.
void sound_close() {
  for (SoundSlot& slot : g_sound.soundTable) sound_free(&slot);
  g_sound.soundDevice->Release();
  g_sound.soundDevice = nullptr;
}

}  // namespace

// The null buffer marks the slot empty, so a second call on the same slot does nothing.
void sound_free(SoundSlot* slot) {
  if (slot->buffer == nullptr) return;
  slot->buffer->Stop();
  slot->buffer->Release();
  slot->buffer = nullptr;
}

}  // namespace vsk

VSK_EXPORT(tazu_dsinit) {
  using namespace vsk;
  // A repeated init starts afresh: sounds loaded under the earlier device are gone afterwards.
  if (sound_open()) sound_close();
  for (SoundSlot& slot : g_sound.soundTable) slot.buffer = nullptr;
  g_sound.primarySlot.buffer = nullptr;

  if (DirectSoundCreate(nullptr, &g_sound.soundDevice, nullptr) != DS_OK) {
    g_sound.soundDevice = nullptr;
    return fail(kFailCreate);
  }
  const HostScreen* screen = arg::screen(a1);
  const HWND hwnd = screen != nullptr ? static_cast<HWND>(screen->hwnd) : nullptr;
  const std::int32_t rate = arg::integer(a2);
  // Setting the primary buffer's format needs at least the priority level. A negative rate asks
  // for no format, so the normal level is enough and the function ends before the primary buffer
  // is made.
  const DWORD level = rate < 0 ? DSSCL_NORMAL : DSSCL_PRIORITY;
  if (g_sound.soundDevice->SetCooperativeLevel(hwnd, level) != DS_OK) {
    // The device is given back and the pointer cleared, so that sound counts as closed after this
    // failure.
    g_sound.soundDevice->Release();
    g_sound.soundDevice = nullptr;
    return fail(kFailCooperative);
  }
  if (rate < 0) return kOk;

  // The result is not looked at: a refused speaker setting does not fail the init.
  g_sound.soundDevice->SetSpeakerConfig(
      DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE));

  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = kDescSize;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  // DirectSound wants size 0 and no format in the description of a primary buffer; the format
  // follows through SetFormat below.
  desc.dwBufferBytes = 0;
  desc.lpwfxFormat = nullptr;
  SoundSlot& primary = g_sound.primarySlot;
  if (g_sound.soundDevice->CreateSoundBuffer(&desc, &primary.buffer, nullptr) != DS_OK) {
    return fail(kFailPrimary);
  }
  if (primary.buffer == nullptr) return fail(kFailPrimaryMissing);

  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(arg::integer(a3));
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = static_cast<WORD>(arg::integer(a4));
  // The block size comes first because the byte rate is built on it: 16 bits and 2 channels give
  // 16 / 8 * 2 = 4 bytes, and at 44100 Hz 176400 bytes a second.
  format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.cbSize = 0;
  const HRESULT r = primary.buffer->SetFormat(&format);
  if (r != DS_OK) return fail(format_failure(r));

  primary.buffer->GetVolume(&primary.volume);
  primary.buffer->GetPan(&primary.pan);
  primary.buffer->GetFrequency(&primary.frequency);
  return kOk;
}

VSK_EXPORT(tazu_dsexit) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  sound_close();
  return kOk;
}

VSK_EXPORT(tazu_dsfree) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  // A number outside the table and an empty slot are both passed over and still give kOk.
  if (SoundSlot* slot = sound_slot(arg::integer(a1))) sound_free(slot);
  return kOk;
}

VSK_EXPORT(tazu_dsdup) {
  using namespace vsk;
  if (!sound_open()) return fail(kFailGeneral);
  SoundSlot* to = sound_slot(arg::integer(a2));
  if (to == nullptr) return kOk;
  // The target loses its old sound before the source is looked at, so it ends up empty when the
  // duplication fails.
  sound_free(to);
  // Looked up after the free: a slot duplicated onto itself has nothing left to copy.
  const SoundSlot* from = sound_slot(arg::integer(a1));
  IDirectSoundBuffer* original = from != nullptr ? from->buffer : nullptr;
  if (g_sound.soundDevice->DuplicateSoundBuffer(original, &to->buffer) != DS_OK) {
    to->buffer = nullptr;
  }
  return kOk;
}
