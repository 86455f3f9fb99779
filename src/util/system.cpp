// System colours and the script's own files: rename and attribute bits.
#include "frame/args.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "util/exports.h"

using namespace vsk;

VSK_EXPORT(tazu_GetSysColor) { return report(platform::sys_color(arg::integer(a1))); }

VSK_EXPORT(tazu_frename) {
  // The first argument is the present path, the second the new one.
  return platform::move_file(arg::text(a1), arg::text(a2)) ? kOk : fail(kFailGeneral);
}

VSK_EXPORT(tazu_fattrib) {
  return platform::set_file_attributes(arg::text(a2), arg::word(a3)) ? kOk : fail(kFailGeneral);
}

VSK_EXPORT(tazu_fgetattr) {
  const std::uint32_t bits = platform::get_file_attributes(arg::text(a2));
  // Tested before the write, so a failed query leaves the script's variable as it was.
  if (bits == platform::kInvalidAttributes) return fail(kFailGeneral);
  *arg::ints(a1) = static_cast<std::int32_t>(bits);
  return kOk;
}
