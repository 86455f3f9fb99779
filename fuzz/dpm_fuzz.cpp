// Archives of any content: the input becomes an archive file that is opened, searched and
// read through, as a loader would.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dpm.h"
#include "formats/exports.h"
#include "support/fixtures.h"

namespace {

const std::string& file_name() {
  static const std::string name = "dpm_fuzz_" + std::to_string(getpid()) + ".bin";
  return name;
}

}  // namespace

// Input: the archive's start position (one byte; 254 and 255 stand for a negative start and a
// path too long to keep), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (!fixture::write_file(file_name(), fixture::Bytes(data + 1, data + size))) return 0;
  vsk::g_dpm = {};
  std::string text = data[0] == 255   ? file_name() + ",-5"
                     : data[0] == 254 ? std::string(1100, 'a')
                                      : file_name() + "," + std::to_string(data[0]);
  tazu_dpminit(0, 0, 0, reinterpret_cast<vsk::HostArg>(text.data()));
  std::uint8_t buf[64];
  // The last name is longer than a record's name field.
  for (const char* name :
       {"title.qv", "A.BIN", "b", "", "dup.bin", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
    vsk::dpm_read(name, buf, sizeof buf, 0);
    vsk::dpm_read(name, buf, 4, -3);
    vsk::dpm_read(name, buf, 8, 1 << 20);
  }
  fixture::remove_file(file_name());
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
}
