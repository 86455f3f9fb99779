// The DPM2 packs the host's own packer wrote (in the shared fixtures, with the expected bytes
// of every entry under expected/<pack>/): every entry of each, and whether a reader without the
// host can read it (the encrypted ones only the host can).
#pragma once

#include <string>

namespace fixture {

inline const std::string kDpm2Packs = VSK_SHARED_FIXTURES "/dpm2/";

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

}  // namespace fixture
