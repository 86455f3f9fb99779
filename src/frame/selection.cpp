/*
 * Each export here overwrites one part of the shared selection and leaves the others as they were,
 * so the three calls work in any order.
 */
#include "frame/selection.h"

#include "frame/args.h"
#include "frame/exports.h"
#include "frame/status.h"

namespace vsk {
Selection g_selection;
}

VSK_EXPORT(tazu_fset) {
  vsk::g_selection.source = vsk::arg::screen(a1);
  return vsk::kOk;
}

VSK_EXPORT(tazu_tset) {
  vsk::g_selection.target = vsk::arg::screen(a1);
  return vsk::kOk;
}

VSK_EXPORT(tazu_copyset) {
  using vsk::arg::integer;
  vsk::g_selection.region = vsk::Rect{integer(a1), integer(a2), integer(a3), integer(a4)};
  return vsk::kOk;
}
