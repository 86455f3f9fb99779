// The DPM2 packs of the host's own packer under Wine, when the shared fixtures are there: the
// checks test_dpm2.cpp runs on the writer's packs.
#include "dpm2_checks.h"

WTEST(dpm2packs, host_packs_read_back_byte_for_byte) {
  if (!fixture::have_host_packs()) return host::skip(fixture::kNoHostPacks);
  dpm2_checks::read_back(fixture::host_packs());
}

WTEST(dpm2packs, the_dll_serves_plain_entries_and_leaves_encrypted_ones) {
  if (!fixture::have_host_packs()) return host::skip(fixture::kNoHostPacks);
  dpm2_checks::dll_serves("host_", fixture::host_packs());
}
