// Millisecond stamps and elapsed times from the system tick count.
#include "frame/status.h"
#include "platform/platform.h"
#include "util/exports.h"
#include "util/state.h"

namespace vsk {
TimerState g_timer;
}

using namespace vsk;

VSK_EXPORT(tazu_countset) {
  g_timer.stamp = platform::tick_count();
  return kOk;
}

// Unsigned difference: right across the wrap of the tick count.
VSK_EXPORT(tazu_count) {
  const std::uint32_t now = platform::tick_count();
  const std::uint32_t elapsed = now - g_timer.stamp;
  g_timer.stamp = now;
  return report(elapsed);
}

VSK_EXPORT(tazu_countlook) { return report(platform::tick_count() - g_timer.stamp); }

VSK_EXPORT(tazu_counter) {
  std::uint32_t now = platform::tick_count();
  if (now >= 0x80000000u) now -= 0x80000000u;
  return report(now);
}
