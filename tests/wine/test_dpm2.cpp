// DPM2 packs of the host's own packer and UTF-8 names under Wine. Each archive needs a module
// of its own (the first archive with entries stays open), so every check that opens one loads
// a fresh copy of the DLL. The bytes of entries no export shows (they are no images) are read
// through the reader's own source built into this host for Win32, as the DLL builds it.
#include <set>
#include <string>
#include <vector>

#include "formats/dpm.h"
#include "fresh_dll.h"
#include "host.h"
#include "platform/platform.h"
#include "support/dpm2_packs.h"
#include "support/fixtures.h"

using host::addr;
using host::Screen;
using namespace fixture;

namespace {

// A host reader that serves nothing and notes what it was asked for: a name the plugin's own
// archive serves never reaches it.
std::set<std::string> g_asked;
int __cdecl note_read(char* name, void*, int, int) {
  g_asked.insert(name);
  return -1;
}
int __cdecl note_size(char* name) {
  g_asked.insert(name);
  return -1;
}
// Laid out as test_dpmhost.cpp lays out the host's block.
struct Block {
  const void* before[16] = {};
  int(__cdecl* read)(char*, void*, int, int) = note_read;
  int(__cdecl* size)(char*) = note_size;
};

}  // namespace

// The reader's Win32 build, byte for byte.
WTEST(dpm2, host_packs_read_back_byte_for_byte) {
  int read_back = 0, refused = 0;
  for (const Dpm2PackEntry& e : kDpm2PackEntries) {
    vsk::g_dpm = {};
    std::string text = kDpm2Packs + e.pack + ".dpm,0";
    CHECK_EQ(vsk::dpm_open(text.data()), 0);
    const std::string want = text_of(read_file(kDpm2Packs + "expected/" + e.pack + "/" + e.path));
    CHECK(!want.empty());
    std::string buf(want.size() + 50, '\0');
    const std::int32_t got =
        vsk::dpm_read(e.path, buf.data(), static_cast<std::int32_t>(buf.size()), 0);
    if (e.plain) {
      CHECK_EQ(got, static_cast<std::int32_t>(want.size()));
      CHECK(buf.substr(0, want.size()) == want);
      ++read_back;
    } else {
      CHECK_EQ(got, -1);
      ++refused;
    }
  }
  CHECK_EQ(read_back, 11);
  CHECK_EQ(refused, 12);
  vsk::g_dpm = {};
}

// Through the DLL: plain entries are served by the plugin, encrypted ones left to the host,
// and the lookup follows the host's rules.
WTEST(dpm2, the_dll_serves_plain_entries_and_leaves_encrypted_ones) {
  for (const char* pack : kDpm2PackNames) {
    FreshDll dll(pack);
    Block block;
    CHECK_EQ(dll.call("tazu_dpmhost", addr(&block)), 0);
    std::string text = kDpm2Packs + pack + ".dpm,0";
    CHECK_EQ(dll.call("tazu_dpminit", 0, 0, 0, addr(text.data())), 0);
    g_asked.clear();
    std::set<std::string> encrypted;
    char none[] = "";
    for (const Dpm2PackEntry& e : kDpm2PackEntries) {
      if (std::string(e.pack) != pack) continue;
      if (!e.plain) encrypted.insert(e.path);
      CHECK_EQ(dll.call("chibi_LoadQV", 1, addr(e.path), 0xFFFFFFFF, addr(none)), 0);
    }
    CHECK(g_asked == encrypted);
  }

  FreshDll dll("lookup");
  Block block;
  CHECK_EQ(dll.call("tazu_dpmhost", addr(&block)), 0);
  std::string text = kDpm2Packs + "plain.dpm,0";
  CHECK_EQ(dll.call("tazu_dpminit", 0, 0, 0, addr(text.data())), 0);
  const char* found[] = {"TINY.BIN", "sub\\inner.txt", "SUB/Inner.TXT", "flat.txt"};
  const char* missed[] = {"inner.txt", "./tiny.bin", "/tiny.bin", "sub//inner.txt", "sub/flat.txt"};
  char none[] = "";
  g_asked.clear();
  for (const char* name : found) dll.call("chibi_LoadQV", 1, addr(name), 0xFFFFFFFF, addr(none));
  CHECK(g_asked.empty());
  for (const char* name : missed) dll.call("chibi_LoadQV", 1, addr(name), 0xFFFFFFFF, addr(none));
  CHECK_EQ(g_asked.size(), sizeof missed / sizeof missed[0]);
}

// A name and an archive path in UTF-8 that the ANSI functions cannot open, the path with a
// comma in it.
WTEST(dpm2, utf8_names_and_the_last_comma) {
  const Bytes image = qv("QV00", 2, 1, {px({5, 6})});
  const wchar_t* wideImage = L"wt_\x4e2d\x6587.qv";
  const char* utf8Image = "wt_\xe4\xb8\xad\xe6\x96\x87.qv";
  const wchar_t* widePack = L"wt_\x4e2d,pack.dpm";
  const char* utf8Pack = "wt_\xe4\xb8\xad,pack.dpm";
  Dpm2 d;
  d.entries = {{"inside.qv", "", qv("QV00", 2, 1, {px({3, 4})})}};
  const Bytes pack = placed_at(64, dpm2(d));
  for (auto [name, bytes] : {std::pair{wideImage, &image}, std::pair{widePack, &pack}}) {
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CHECK(h != INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, bytes->data(), static_cast<DWORD>(bytes->size()), &n, nullptr);
    CloseHandle(h);
  }
  // The ANSI name does not reach these files.
  std::FILE* f = std::fopen(utf8Image, "rb");
  CHECK(f == nullptr);
  if (f != nullptr) std::fclose(f);

  FreshDll dll("utf8");
  Screen s(4, 2);
  s.fill(0xEE);
  char none[] = "";
  CHECK_EQ(dll.call("tazu_PCP2Load", s.arg(), addr(utf8Image), 0, addr(none)), 0);
  CHECK_EQ(s.px(0, 0), 5);
  CHECK_EQ(s.px(1, 0), 6);
  std::string text = std::string(utf8Pack) + ",64";
  s.at(2, 1);
  CHECK_EQ(dll.call("tazu_PCP2Load", s.arg(), addr("inside.qv"), 0, addr(text.data())), 0);
  CHECK(text.c_str() == std::string(utf8Pack));  // the last comma became a NUL
  CHECK_EQ(s.px(2, 1), 3);
  CHECK_EQ(s.px(3, 1), 4);
  DeleteFileW(wideImage);
  DeleteFileW(widePack);
}

// The file that counts as the running program, whatever path names it.
WTEST(dpm2, the_running_program_is_known_by_any_path) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string upper = self;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const std::string base = std::string(self).substr(std::string(self).find_last_of("\\/") + 1);
  CHECK(vsk::platform::is_running_program(self));
  CHECK(vsk::platform::is_running_program(upper.c_str()));
  CHECK(vsk::platform::is_running_program(base.c_str()));  // relative to the working folder
  CHECK(!vsk::platform::is_running_program("Veskaro.dll"));
  CHECK(!vsk::platform::is_running_program("wt_no_such_file.exe"));
  CHECK(!vsk::platform::is_running_program(""));
}
