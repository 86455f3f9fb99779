// tazu_dpmhost: the host's own file reader takes over every named read the script's own
// archive does not serve.
#include <cstddef>

#include "formats/dpm.h"
#include "formats/exports.h"
#include "frame/args.h"
#include "frame/status.h"
#include "platform/platform.h"

namespace vsk {
namespace {

// The host's plugin-information block, as far as it is read here: pointer-sized slots, the
// file read function in slot 16 and the size function in slot 17.
struct HostInfoBlock {
  const void* before[16];  // version, string buffers, parameter calls: not used here
  HostReadFn read;
  HostSizeFn size;
};
#if defined(_WIN64)
static_assert(offsetof(HostInfoBlock, read) == 128 && offsetof(HostInfoBlock, size) == 136);
#elif defined(_WIN32)
static_assert(offsetof(HostInfoBlock, read) == 64 && offsetof(HostInfoBlock, size) == 68);
#endif

// A block the host could have made: readable, and both functions distinct and in code.
bool plausible(const HostInfoBlock* b) {
  if (b == nullptr || !platform::readable(b, sizeof *b)) return false;
  if (b->read == nullptr || b->size == nullptr) return false;
  const void* r = reinterpret_cast<const void*>(b->read);
  const void* z = reinterpret_cast<const void*>(b->size);
  return r != z && platform::executable(r) && platform::executable(z);
}

}  // namespace
}  // namespace vsk

VSK_EXPORT(tazu_dpmhost) {
  using namespace vsk;
  const auto* block = arg::address<const HostInfoBlock>(a1);
  if (!plausible(block)) return fail(kFailGeneral);
  g_dpmHost.read = block->read;
  g_dpmHost.size = block->size;
  // The host's own packed data, opened before: from now on the host reads them.
  if (g_dpm.isOpen != 0 && platform::is_running_program(g_dpm.archivePath)) dpm_close();
  return kOk;
}
