// The checks that the host packer's packs (test_dpm2packs.cpp, when they are there) and the
// writer's packs of the same layouts (test_dpm2.cpp) both go through.
#pragma once

#include <set>
#include <string>

#include "formats/dpm.h"
#include "fresh_dll.h"
#include "host.h"
#include "support/dpm2_packs.h"

namespace dpm2_checks {

// A host reader that serves nothing and notes what it was asked for: a name the plugin's own
// archive serves never reaches it.
inline std::set<std::string> g_asked;
inline int __cdecl note_read(char* name, void*, int, int) {
  g_asked.insert(name);
  return -1;
}
inline int __cdecl note_size(char* name) {
  g_asked.insert(name);
  return -1;
}
// Laid out as test_dpmhost.cpp lays out the host's block.
struct Block {
  const void* before[16] = {};
  int(__cdecl* read)(char*, void*, int, int) = note_read;
  int(__cdecl* size)(char*) = note_size;
};

// The reader's Win32 build reads every plain entry byte for byte and refuses encrypted ones.
inline void read_back(const fixture::PackSet& packs) {
  std::size_t read_back = 0, refused = 0;
  for (const fixture::PackEntry& e : packs.entries) {
    vsk::g_dpm = {};
    std::string text = packs.text(e.pack);
    CHECK_EQ(vsk::dpm_open(text.data()), 0);
    const std::string want = fixture::text_of(e.want);
    CHECK(!want.empty());
    std::string buf(want.size() + 50, '\0');
    const std::int32_t got =
        vsk::dpm_read(e.path.c_str(), buf.data(), static_cast<std::int32_t>(buf.size()), 0);
    if (e.plain) {
      CHECK_EQ(got, static_cast<std::int32_t>(want.size()));
      CHECK(buf.substr(0, want.size()) == want);
      ++read_back;
    } else {
      CHECK_EQ(got, -1);
      ++refused;
    }
  }
  CHECK(read_back >= 11);
  CHECK(refused >= 12);
  vsk::g_dpm = {};
}

// The copies of the DLL are named after `tag` and the pack: families that run side by side in
// one folder never share one.

// Through the DLL, in the set's "plain" pack: a request the plugin's archive does not find is
// handed to the host's reader.
template <std::size_t N>
void lookups(const std::string& tag, const fixture::PackSet& packs,
             const fixture::Dpm2Lookup (&cases)[N]) {
  char none[] = "";
  FreshDll dll(tag + "lookup");
  Block block;
  CHECK_EQ(dll.call("tazu_dpmhost", host::addr(&block)), 0);
  std::string text = packs.text("plain");
  CHECK_EQ(dll.call("tazu_dpminit", 0, 0, 0, host::addr(text.data())), 0);
  std::size_t missed = 0;
  g_asked.clear();
  for (const fixture::Dpm2Lookup& c : cases) {
    dll.call("chibi_LoadQV", 1, host::addr(c.request), 0xFFFFFFFF, host::addr(none));
    if (!c.found) ++missed;
    CHECK(g_asked.count(c.request) == (c.found ? 0u : 1u));
  }
  CHECK_EQ(g_asked.size(), missed);
}

// Through the DLL: plain entries are served by the plugin, encrypted ones left to the host,
// and the lookup follows the host's rules.
inline void dll_serves(const std::string& tag, const fixture::PackSet& packs) {
  char none[] = "";
  for (const std::string& pack : packs.packs) {
    FreshDll dll(tag + pack);
    Block block;
    CHECK_EQ(dll.call("tazu_dpmhost", host::addr(&block)), 0);
    std::string text = packs.text(pack);
    CHECK_EQ(dll.call("tazu_dpminit", 0, 0, 0, host::addr(text.data())), 0);
    g_asked.clear();
    std::set<std::string> encrypted;
    for (const fixture::PackEntry& e : packs.entries) {
      if (e.pack != pack) continue;
      if (!e.plain) encrypted.insert(e.path);
      CHECK_EQ(
          dll.call("chibi_LoadQV", 1, host::addr(e.path.c_str()), 0xFFFFFFFF, host::addr(none)), 0);
    }
    CHECK(g_asked == encrypted);
  }

  lookups(tag, packs, fixture::kDpm2Lookups);
}
}  // namespace dpm2_checks
