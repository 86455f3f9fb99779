// Joystick state as direction and button bits, with per-bit edge detection.
#include "frame/args.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "util/exports.h"
#include "util/state.h"

namespace vsk {
JoyState g_joy;

namespace {
// An eighth of the 0..65535 axis off each end; the bounds themselves are centred.
constexpr std::uint32_t kLow = 0x2000;
constexpr std::uint32_t kHigh = 0xE000;

std::uint32_t joy_bits(const platform::JoyReading& r) {
  std::uint32_t bits = r.buttons << 4;
  if (r.y < kLow) bits |= 2;
  if (r.y > kHigh) bits |= 8;
  if (r.x < kLow) bits |= 1;
  if (r.x > kHigh) bits |= 4;
  return bits;
}
}  // namespace
}  // namespace vsk

using namespace vsk;

VSK_EXPORT(tazu_JoyGet) {
  std::int32_t* result = arg::ints(a1);
  const std::uint32_t mask = arg::word(a2);
  std::int32_t id = arg::integer(a3);
  *result = -1;
  if (id < 0 || id > 1) id = 0;

  platform::JoyReading reading;
  if (!platform::joy_read(static_cast<std::uint32_t>(id), &reading)) return kOk;

  const std::uint32_t bits = joy_bits(reading);
  // Masked bits show only on the read where they turn on.
  *result = static_cast<std::int32_t>(((g_joy.previous[id] & bits) & mask) ^ bits);
  g_joy.previous[id] = bits;
  return kOk;
}
