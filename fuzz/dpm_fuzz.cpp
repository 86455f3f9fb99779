// Archives of any content: the input becomes an archive file that is opened, searched and
// read through, as a loader would.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/temp.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "support/fixtures.h"

namespace {

const std::string& file_name() {
  static const std::string name = fuzz::temp_path("dpm_fuzz");
  return name;
}

// A host whose own reader serves the input's bytes under every name.
const std::uint8_t* g_bytes = nullptr;
int g_length = 0;
int host_read(char*, void* buf, int count, int position) {
  if (position < 0 || position > g_length || count < 0) return -1;
  const int n = std::min(count, g_length - position);
  std::memcpy(buf, g_bytes + position, static_cast<std::size_t>(n));
  return n;
}
int host_size(char*) { return g_length; }

}  // namespace

// Input: the archive's start position (one byte; 254 and 255 stand for a negative start and a
// path too long to keep, 253 for start 0 with the host's own reader installed), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (!fixture::write_file(file_name(), fixture::Bytes(data + 1, data + size))) return 0;
  vsk::g_dpm = {};
  std::string text = data[0] == 255   ? file_name() + ",-5"
                     : data[0] == 254 ? std::string(1100, 'a')
                                      : file_name() + "," + std::to_string(data[0]);
  if (data[0] == 253) {
    g_bytes = data + 1;
    g_length = static_cast<int>(size - 1);
    const void* block[18] = {};
    block[16] = reinterpret_cast<const void*>(&host_read);
    block[17] = reinterpret_cast<const void*>(&host_size);
    tazu_dpmhost(reinterpret_cast<vsk::HostArg>(block), 0, 0, 0);
    text = file_name() + ",0";
  }
  tazu_dpminit(0, 0, 0, reinterpret_cast<vsk::HostArg>(text.data()));
  std::uint8_t buf[64];
  // The last name is longer than a record's name field.
  for (const char* name :
       {"title.qv", "A.BIN", "b", "", "dup.bin", "abcdefghijklmnopqrstuvwxyz0123456789",
        "dir/b.bin", "dir\\b.bin", "secret.bin"}) {
    vsk::dpm_read(name, buf, sizeof buf, 0);
    vsk::dpm_read(name, buf, 4, -3);
    vsk::dpm_read(name, buf, 8, 1 << 20);
  }
  fixture::remove_file(file_name());
  vsk::g_dpmHost = {};
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  auto add = [out](int start, const Bytes& file) {
    std::string s(1, static_cast<char>(start));
    s.append(file.begin(), file.end());
    out->push_back(s);
  };
  Dpmx d;
  d.entries = {{"title.qv", bytes_of("0123456789")},
               {"a.bin", bytes_of("AAAA")},
               {"dup.bin", bytes_of("first")},
               {"dup.bin", bytes_of("second")}};
  add(0, dpmx(d));
  add(40, placed_at(40, dpmx(d), bytes_of("tail")));
  d.entries.push_back({"abcdefghijklmnopqrstuvwxyz0123456789", bytes_of("long")});
  d.count = 1000;
  add(0, dpmx(d));
  add(0, dpmx(Dpmx{}));
  // DPM2: entries in and out of a folder, an encrypted one, a flat name, a hostile count.
  Dpm2 e;
  e.entries = {{"title.qv", "", bytes_of("0123456789")},
               {"b.bin", "dir/", bytes_of("in a folder")},
               {"a.bin", "", bytes_of("AAAA"), 16},
               {"secret.bin", "", bytes_of("hidden"), 2, 0x1234}};
  add(0, dpm2(e));
  add(17, placed_at(17, dpm2(e), bytes_of("tail")));
  e.count = 70000;
  add(0, dpm2(e));
  add(0, dpm2(Dpm2{}));
  add(253, dpm2(e));  // with the host's reader
  add(253, dpmx(d));
}
