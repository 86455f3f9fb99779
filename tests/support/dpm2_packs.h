// DPM2 packs in two sets with one shape: the packs the host's own packer wrote (in the shared
// fixtures, with the expected bytes of every entry under expected/<pack>/), and packs of the
// same layouts made by the project's writer, which a clone alone can run. For each: every
// entry, whether a reader without the host can read it (the encrypted ones only the host can),
// and the bytes it holds.
#pragma once

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace fixture {

struct PackEntry {
  std::string pack;
  std::string path;
  bool plain;
  Bytes want;
};
struct PackSet {
  std::vector<std::string> packs;  // names
  std::vector<std::string> texts;  // the archive text of each pack, "file,start"
  std::vector<PackEntry> entries;
  std::string text(const std::string& pack) const;
};

// The same layouts from the project's writer, written to files named prefix + pack + ".dpm":
// "plain" (files at the top, in a folder and two folders down, one packed from an upper-case name,
// a flat entry), "keyed" (the same, every entry marked encrypted), "plainapp" (as an executable's
// pack: at byte 4096 of its file, with an encrypted start.ax), "encapp" (that, all encrypted) and
// "extra" (one entry).
PackSet own_packs(const std::string& prefix);

// Lookups in the "plain" pack of either set, and whether each finds an entry.
struct Dpm2Lookup {
  const char* request;
  bool found;
};
inline constexpr Dpm2Lookup kDpm2Lookups[] = {
    {"TINY.BIN", true},
    {"sub\\inner.txt", true},
    {"SUB/Inner.TXT", true},
    {"Sub\\INNER.txt", true},
    {"UPPER.TXT", true},
    {"flat.txt", true},
    {"inner.txt", false},
    {"./tiny.bin", false},
    {"/tiny.bin", false},
    {"sub//inner.txt", false},
    {"sub/flat.txt", false},
    {"sub/", false},
    {"", false},
    {"sub\\sub/inner.txt", false},
    {"tiny.bin ", false},
};

// Lookups only the writer's "plain" pack answers: it also holds sub/deep/deep.txt.
inline constexpr Dpm2Lookup kOwnDpm2Lookups[] = {
    {"sub/deep/deep.txt", true}, {"SUB\\DEEP\\Deep.TXT", true}, {"sub\\deep/deep.txt", true},
    {"deep/deep.txt", false},    {"sub/deep.txt", false},       {"deep.txt", false},
};

#ifdef VSK_SHARED_FIXTURES
// The test programs that read the shared fixtures are told where they are.
inline const std::string kDpm2Packs = VSK_SHARED_FIXTURES "/dpm2/";
// What a test that needs the host's packs prints when they are not there.
inline constexpr const char* kNoHostPacks =
    "the host packer's DPM2 packs are not there (../shared/fixtures/dpm2/ beside the checkout)";

struct Dpm2PackEntry {
  const char* pack;
  const char* path;
  bool plain;
};
inline constexpr Dpm2PackEntry kDpm2PackEntries[] = {
    {"plain", "tiny.bin", true},         {"plain", "kilo.dat", true},
    {"plain", "sub/inner.txt", true},    {"plain", "upper.txt", true},
    {"plain", "flat.txt", true},         {"keyed", "tiny.bin", false},
    {"keyed", "kilo.dat", false},        {"keyed", "sub/inner.txt", false},
    {"keyed", "upper.txt", false},       {"keyed", "flat.txt", false},
    {"plainapp", "tiny.bin", true},      {"plainapp", "kilo.dat", true},
    {"plainapp", "sub/inner.txt", true}, {"plainapp", "upper.txt", true},
    {"plainapp", "flat.txt", true},      {"plainapp", "start.ax", false},
    {"encapp", "tiny.bin", false},       {"encapp", "kilo.dat", false},
    {"encapp", "sub/inner.txt", false},  {"encapp", "upper.txt", false},
    {"encapp", "flat.txt", false},       {"encapp", "start.ax", false},
    {"extra", "dpmonly.txt", true},
};
inline constexpr const char* kDpm2PackNames[] = {"plain", "keyed", "plainapp", "encapp", "extra"};

inline bool have_host_packs() { return !read_file(kDpm2Packs + "README.md").empty(); }

// The host's packs, read from the shared fixtures.
inline PackSet host_packs() {
  PackSet s;
  for (const char* p : kDpm2PackNames) {
    s.packs.push_back(p);
    s.texts.push_back(kDpm2Packs + p + ".dpm,0");
  }
  for (const Dpm2PackEntry& e : kDpm2PackEntries)
    s.entries.push_back(
        {e.pack, e.path, e.plain, read_file(kDpm2Packs + "expected/" + e.pack + "/" + e.path)});
  return s;
}
#endif

}  // namespace fixture
