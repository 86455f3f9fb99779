// Archives of any content: the input becomes an archive file that is opened, searched and
// read through, as a loader would.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/scratch_file.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "platform/native/controls.h"
#include "support/archive_model.h"
#include "support/fixtures.h"

namespace {

fuzz::ScratchFile& scratch() {
  static fuzz::ScratchFile file("dpm_fuzz");
  return file;
}
const std::string& file_name() { return scratch().path(); }

[[noreturn]] void differ(const char* what, const std::string& name) {
  std::fprintf(stderr, "dpm fuzz: %s for \"%s\" differs from the model\n", what, name.c_str());
  std::abort();
}

// The requests: ASCII ones (the last longer than a record's name field), then Japanese names
// in code page 932, the one code page these inputs run in.
const std::vector<model::Name>& requests() {
  static const std::vector<model::Name> all = [] {
    std::vector<model::Name> v;
    for (const char* n :
         {"title.qv", "A.BIN", "b", "", "dup.bin", "abcdefghijklmnopqrstuvwxyz0123456789",
          "dir/b.bin", "b.bin", "dir\\b.bin", "secret.bin"})
      v.push_back({n, n});
    for (const auto& j : model::kJapaneseNames) v.push_back(j.name);
    return v;
  }();
  return all;
}

}  // namespace

// Input: the archive's start position (one byte; 254 and 255 stand for a negative start and a
// path too long to keep, 253 and 252 for start 0 with the host's own reader installed, one
// that takes names in UTF-8 and one that takes them in the ANSI code page), then the file.
// Every read is held equal to the models: the archive's lookup, or else the host's protocol.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const model::Bytes file(data + 1, data + size);
  if (!scratch().write(file.data(), file.size())) return 0;
  vsk::g_dpm = {};
  vsk::platform::native::set_ansi_code_page(932);
  const bool host = data[0] == 253 || data[0] == 252;
  const std::int64_t start = host ? 0 : data[0];
  std::string text = data[0] == 255   ? file_name() + ",-5"
                     : data[0] == 254 ? std::string(1100, 'a')
                                      : file_name() + "," + std::to_string(start);
  model::StandInHost standin;
  if (host) {
    for (const model::Name& n : requests()) {
      const std::string& served = data[0] == 253 && n.utf8 ? *n.utf8 : n.ansi;
      standin.files[served] = file;
    }
    model::g_standin = &standin;
    tazu_dpmhost(reinterpret_cast<vsk::HostArg>(model::standin_info_block()), 0, 0, 0);
  }
  tazu_dpminit(0, 0, 0, reinterpret_cast<vsk::HostArg>(text.data()));
  const bool opened = data[0] < 254 && model::archive_format(file, start) != 0;
  if ((vsk::g_dpm.isOpen == 1) != opened) differ("whether the archive opens", text);
  // One source per name, as one loader call reads: the lookup and the open once, then reads
  // from the start, before it and far past the end.
  const std::vector<std::pair<std::int32_t, std::int32_t>> reads = {{64, 0}, {4, -3}, {8, 1 << 20}};
  // Plain files of those names, looked for once.
  static const std::vector<bool> plain = [] {
    std::vector<bool> v;
    for (const model::Name& n : requests()) v.push_back(access(n.ansi.c_str(), F_OK) == 0);
    return v;
  }();
  for (std::size_t i = 0; i < requests().size(); ++i) {
    const model::Name& n = requests()[i];
    const model::Entry e = opened ? model::archive_lookup(file, start, n, 932) : model::Entry{};
    if (!e.found && !host && plain[i]) continue;
    standin.calls.clear();
    std::vector<std::int32_t> hostResults;
    const auto asked = host && !e.found ? model::host_calls(standin, n, vsk::DpmSource::kUtf8First,
                                                            reads, &hostResults)
                                        : std::vector<model::HostCall>{};
    vsk::DpmSource src(n.ansi.c_str());
    for (std::size_t k = 0; k < reads.size(); ++k) {
      const auto [wanted, from] = reads[k];
      std::uint8_t buf[64];
      const std::int32_t got = src.read(buf, wanted, from);
      model::Bytes want;
      std::int32_t result = -1;  // no plain file of that name
      if (e.found) {
        want = model::entry_read(file, e, wanted, from);
        result = static_cast<std::int32_t>(want.size());
      } else if (host) {
        result = hostResults[k];
        if (result > 0)
          want.assign(file.begin() + std::max(from, 0), file.begin() + std::max(from, 0) + result);
      }
      if (got != result || !std::equal(want.begin(), want.end(), buf)) differ("a read", n.ansi);
    }
    if (!(standin.calls == asked)) differ("what the host is asked", n.ansi);
  }
  if (standin.refused != 0) differ("a refused host read", "");
  vsk::g_dpmHost = {};
  model::g_standin = nullptr;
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
  add(252, dpmx(d));
  // Japanese names as the host's packer stores them: DPMX in Shift-JIS, DPM2 in UTF-8.
  Dpmx j;
  Dpm2 k;
  for (const auto& n : model::kJapaneseNames) {
    j.entries.push_back({model::fold(n.name.ansi, 932, false), bytes_of(n.label)});
    if (!n.name.utf8) continue;
    const std::string u = model::fold(*n.name.utf8, 0, true);
    const std::size_t cut = u.rfind('/') == std::string::npos ? 0 : u.rfind('/') + 1;
    k.entries.push_back({u.substr(cut), u.substr(0, cut), bytes_of(n.label)});
  }
  add(0, dpmx(j));
  add(0, dpm2(k));
}
