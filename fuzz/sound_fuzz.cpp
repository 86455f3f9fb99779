// Hostile sound files through both loaders and the DirectSound stand-in: no byte outside the
// load block is read, a failed load leaves the slot empty, and nothing leaks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/temp.h"
#include "formats/reader.h"
#include "platform/native/dsound_controls.h"
#include "sound/exports.h"
#include "sound/sound.h"
#include "sound/wave.h"
#include "support/fixtures.h"
#include "support/sound_fixtures.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "sound fuzz: %s\n", what);
    std::abort();
  }
}

const std::string& path() {
  static const std::string p = fuzz::temp_path("sound_fuzz");
  return p;
}

bool claims_huge_record(const std::vector<std::uint8_t>& b) {
  const vsk::BoundedReader r{b.data(), static_cast<std::int64_t>(b.size())};
  for (std::int64_t number : {0, 1}) {
    std::uint32_t record = 0, size = 0;
    if (!r.u32(8 + 4 * number, record)) continue;
    // Plain files are read from their start for positions of 0 or less.
    const auto at = static_cast<std::int32_t>(record);
    if (r.u32(at > 0 ? at : 0, size) && size > (1u << 20)) return true;
  }
  return false;
}

}  // namespace

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  const Bytes w = simple_wave(pattern(150), 2, 22050, 16);
  const Bytes odd =
      riff_wave({{"LIST", pattern(3)}, {"data", pattern(9)}, {"fmt ", pcm_format(1, 8000, 8)}});
  for (const Bytes& b : {w, masked(w), odd, masked(odd), sound_bank({w, masked(odd)})}) {
    out->emplace_back(b.begin(), b.end());
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vsk;
  // The walk alone, on an exactly sized copy.
  std::vector<std::uint8_t> exact(data, data + size);
  WaveChunks w;
  if (wave_walk(exact.data(), static_cast<std::int64_t>(size), &w)) {
    require(w.format >= 12 && w.format + w.formatLength <= std::int64_t(size), "format span");
    require(w.data >= 12 && w.dataLength > 0 && w.data + w.dataLength <= std::int64_t(size),
            "data span");
  }

  // Masking and unmasking give back the image.
  if (size >= 2 * kMaskSpan) {
    std::vector<std::uint8_t> masked(size + 4);
    require(wave_mask(exact.data(), std::int64_t(size), masked.data()), "mask");
    require(wave_is_masked(masked.data(), std::int64_t(masked.size())), "masked magic");
    require(wave_unmask(masked.data(), std::int64_t(masked.size())), "unmask");
    require(std::memcmp(masked.data() + 4, data, size) == 0, "mask round trip");
  }

  require(tazu_dsinit(0, 22050, 2, 16) == 0, "open");
  {
    std::FILE* f = std::fopen(path().c_str(), "wb");
    require(f != nullptr, "write");
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  char none[] = "";
  const auto name = reinterpret_cast<HostArg>(path().c_str());
  const auto text = reinterpret_cast<HostArg>(none);
  const HostArg counts[] = {static_cast<HostArg>(size), static_cast<HostArg>(size / 2 + 1)};
  for (HostArg count : counts) {
    const std::int32_t r = tazu_dsload(name, count, 7, text);
    IDirectSoundBuffer* b = g_sound.soundTable[7].buffer;
    require((r == 0) == (b != nullptr), "slot after dsload");
    // A whole plain file gives the samples the walk found, byte for byte.
    if (r == 0 && count == counts[0] && !wave_is_masked(data, std::int64_t(size))) {
      const std::vector<std::uint8_t>* bytes = dsound::state(b)->bytes;
      require(std::int64_t(bytes->size()) == w.dataLength &&
                  std::memcmp(bytes->data(), data + w.data, bytes->size()) == 0,
              "samples");
    }
  }
  // A record claiming a huge size gets a block of that size, which the sanitizer sweeps at
  // great cost; those inputs skip the bank loader (the unit tests cover the path).
  const bool skip = claims_huge_record(exact);
  for (HostArg number : {0, 1}) {
    if (skip) break;
    const std::int32_t r = tazu_dsloadB(name, number, 8, text);
    require((r == 0) == (g_sound.soundTable[8].buffer != nullptr), "slot after dsloadB");
  }
  require(tazu_dsexit(0, 0, 0, 0) == 0, "close");
  for (const dsound::BufferState* s : dsound::buffers()) {
    require(s->refs == 0 && s->sweptByDevice == s->primary, "buffer left");
  }
  require(dsound::faults() == 0, "DirectSound misuse");
  dsound::reset();
  std::remove(path().c_str());
  return 0;
}
