// In-place XOR of the named target buffer with a source, with a 28-bit checksum.
#include "frame/args.h"
#include "frame/copy.h"
#include "frame/status.h"
#include "util/exports.h"
#include "util/state.h"

namespace vsk {
XorState g_xor;
}

using namespace vsk;

VSK_EXPORT(tazu_KWSupportSet) {
  g_xor.target = arg::bytes(a1);
  return kOk;
}

VSK_EXPORT(tazu_KWSupportXOR) {
  std::uint8_t* t = g_xor.target;
  const std::uint8_t* s = arg::bytes(a1);
  const std::int32_t length = arg::integer(a2);
  // No target named yet: nothing to change, checksum 0.
  if (t == nullptr || length <= 0) return kOk;

  std::uint32_t sum = 0;
  // Whole words, each read and written at once, so overlapping buffers give the word
  // loop's bytes; only the first byte of each word counts.
  for (std::int32_t i = 0, n = length / 4; i < n; ++i, t += 4, s += 4) {
    store32(t, load32(t) ^ load32(s));
    sum = (sum + t[0]) & 0x0FFFFFFFu;
  }
  for (std::int32_t i = 0, r = length % 4; i < r; ++i, ++t, ++s) {
    *t ^= *s;
    sum = (sum + *t) & 0x0FFFFFFFu;
  }
  return report(sum);
}
