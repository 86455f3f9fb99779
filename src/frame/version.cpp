/*
 * Copies the version text to the address in the fourth argument, which needs 12 writable bytes,
 * terminator included.
 */
#include <cstring>

#include "frame/args.h"
#include "frame/exports.h"
#include "frame/status.h"

namespace {
constexpr char kVersionText[12] = "[tazu 0.25]";
static_assert(sizeof(kVersionText) == 12);
}  // namespace

VSK_EXPORT(tazu_GetTazuVER) {
  std::memcpy(vsk::arg::bytes(a4), kVersionText, sizeof kVersionText);
  return vsk::kOk;
}
