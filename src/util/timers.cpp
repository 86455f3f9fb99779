// Millisecond stamps and elapsed times from the system tick count.
#include "frame/status.h"
#include "platform/platform.h"
#include "util/exports.h"
#include "util/state.h"

namespace vsk {
TimerState g_timer;

// Without it the first reading would be the time since the system started, which after
// 24.8 days comes out as a positive result: a wait request or an error to the host.
void timers_at_load() { g_timer.stamp = platform::tick_count(); }
}  // namespace vsk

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
