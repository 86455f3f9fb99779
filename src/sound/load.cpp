// Filling sound slots from RIFF WAVE files, masked waves and sound banks, read through the
// archive reader.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "formats/dpm.h"
#include "formats/reader.h"
#include "frame/args.h"
#include "frame/status.h"
#include "sound/exports.h"
#include "sound/sound.h"
#include "sound/wave.h"

namespace vsk {
namespace {

// Room after the bytes read: the unmask and DirectSound's reading of the format may reach
// past the end of a short file.
constexpr std::int32_t kSpare = 256;
constexpr DWORD kSoundFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                              DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS |
                              DSBCAPS_GETCURRENTPOSITION2;
static_assert(kSoundFlags == 0x000181E0);

// size + 256 bytes. Only the bytes read and the 256 after them are ever looked at; those
// after them are zeroed once the read is done.
std::uint8_t* block_alloc(std::int32_t size) {
  if (size <= 0 || size > INT32_MAX - kSpare) return nullptr;
  return static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + kSpare));
}

// DirectSound takes the whole WAVEFORMATEX, and for other than PCM cbSize bytes more, from
// the format in place; all of them must lie within the first `defined` bytes of the block.
bool format_in_block(const std::uint8_t* block, std::int64_t defined, std::int64_t at) {
  const BoundedReader r{block, defined};
  std::uint32_t tag = 0, extra = 0;
  if (!r.uint(at, 2, tag) || !r.uint(at + 16, 2, extra)) return false;
  const std::int64_t need = sizeof(WAVEFORMATEX) + (tag == WAVE_FORMAT_PCM ? 0 : extra);
  return r.has(at, need);
}

std::int32_t load_failed(SoundSlot* slot, std::uint8_t* block) {
  if (slot->buffer != nullptr) {
    slot->buffer->Release();
    slot->buffer = nullptr;
  }
  std::free(block);
  return fail(kFailGeneral);
}

// The steps both loaders share, once the block holds `got` bytes (or got is -1).
std::int32_t load_into(SoundSlot* slot, std::uint8_t* block, std::int32_t got) {
  if (got <= 0) return load_failed(slot, block);
  std::memset(block + got, 0, kSpare);
  const std::int64_t defined = std::int64_t{got} + kSpare;
  std::int64_t image = 0;
  std::int64_t held = got;
  if (wave_is_masked(block, held) && wave_unmask(block, defined)) {
    image = kMaskedHeader;
    held -= kMaskedHeader;
  }
  WaveChunks wave;
  if (!wave_walk(block + image, held, &wave) ||
      !format_in_block(block, defined, image + wave.format)) {
    return load_failed(slot, block);
  }
  const DWORD length = static_cast<DWORD>(wave.dataLength);
  const std::uint8_t* samples = block + image + wave.data;

  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = kDescSize;
  desc.dwFlags = kSoundFlags;
  desc.dwBufferBytes = length;
  desc.dwReserved = 0;
  desc.lpwfxFormat = reinterpret_cast<WAVEFORMATEX*>(block + image + wave.format);
  if (g_sound.soundDevice->CreateSoundBuffer(&desc, &slot->buffer, nullptr) != DS_OK) {
    slot->buffer = nullptr;
    return load_failed(slot, block);
  }
  if (slot->buffer == nullptr) return load_failed(slot, block);

  LPVOID p1 = nullptr, p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  HRESULT r = slot->buffer->Lock(0, length, &p1, &n1, &p2, &n2, 0);
  if (r == DSERR_BUFFERLOST) {
    slot->buffer->Restore();
    r = slot->buffer->Lock(0, length, &p1, &n1, &p2, &n2, 0);
  }
  // A buffer that cannot take its samples would play noise or silence: not a loaded sound.
  if (r != DS_OK) return load_failed(slot, block);
  const DWORD c1 = std::min(n1, length);
  if (p1 != nullptr) std::memcpy(p1, samples, c1);
  if (n2 != 0 && p2 != nullptr) std::memcpy(p2, samples + c1, std::min(n2, length - c1));
  slot->buffer->Unlock(p1, n1, p2, n2);
  std::free(block);

  slot->buffer->GetVolume(&slot->volume);
  slot->buffer->GetPan(&slot->pan);
  slot->buffer->GetFrequency(&slot->frequency);
  return kOk;
}

// What both loaders do first. Null when the load cannot go on; *status is then its result.
SoundSlot* load_begin(HostArg slotArg, HostArg archiveArg, std::int32_t* status) {
  *status = fail(kFailGeneral);
  if (!sound_open()) return nullptr;
  SoundSlot* slot = sound_slot(arg::integer(slotArg));
  if (slot == nullptr) return nullptr;
  sound_free(slot);
  dpm_open(arg::text(archiveArg));
  return slot;
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_dsload) {
  using namespace vsk;
  std::int32_t status = 0;
  SoundSlot* slot = load_begin(a3, a4, &status);
  if (slot == nullptr) return status;
  const std::int32_t count = arg::integer(a2);
  std::uint8_t* block = block_alloc(count);
  if (block == nullptr) return fail(kFailGeneral);
  const std::int32_t got = dpm_read(arg::text(a1), block, count, 0);
  return load_into(slot, block, got);
}

VSK_EXPORT(tazu_dsloadB) {
  using namespace vsk;
  std::int32_t status = 0;
  SoundSlot* slot = load_begin(a3, a4, &status);
  if (slot == nullptr) return status;
  const char* name = arg::text(a1);
  const std::int32_t number = arg::integer(a2);
  DpmSource src{name};
  std::uint32_t magic = 0, count = 0, record = 0, size = 0;
  if (!src.read_u32(0, magic) || magic != kBankMagic) return fail(kFailGeneral);
  if (!src.read_u32(4, count)) return fail(kFailGeneral);
  if (number < 0 || number >= static_cast<std::int32_t>(count)) return fail(kFailGeneral);
  // Positions are 32-bit; a table entry or record beyond them cannot be read.
  const std::int64_t entry = 8 + 4 * std::int64_t{number};
  if (entry > INT32_MAX) return fail(kFailGeneral);
  if (!src.read_u32(static_cast<std::int32_t>(entry), record)) return fail(kFailGeneral);
  const auto at = static_cast<std::int32_t>(record);
  if (at > INT32_MAX - 4) return fail(kFailGeneral);
  if (!src.read_u32(at, size)) return fail(kFailGeneral);
  const auto length = static_cast<std::int32_t>(size);
  if (length <= 0) return fail(kFailGeneral);
  std::uint8_t* block = block_alloc(length);
  if (block == nullptr) return fail(kFailGeneral);
  const std::int32_t got = src.read(block, length, at + 4);
  return load_into(slot, block, got);
}
