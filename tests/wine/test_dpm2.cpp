// DPM2 packs of the project's writer and UTF-8 names under Wine. Each archive needs a module
// of its own (the first archive with entries stays open), so every check that opens one loads
// a fresh copy of the DLL. The bytes of entries no export shows (they are no images) are read
// through the reader's own source built into this host for Win32, as the DLL builds it.
#include <string>

#include "dpm2_checks.h"
#include "platform/platform.h"

using host::addr;
using host::Screen;
using namespace fixture;

// The writer's packs, in the layouts of the host packer's (test_dpm2packs.cpp reads those).
namespace {

void remove_packs(const PackSet& packs) {
  for (const std::string& pack : packs.packs) DeleteFileA(("wt_own_" + pack + ".dpm").c_str());
}

}  // namespace

WTEST(dpm2, own_packs_read_back_byte_for_byte) {
  const PackSet packs = own_packs("wt_own_");
  dpm2_checks::read_back(packs);
  remove_packs(packs);
}

WTEST(dpm2, the_dll_serves_plain_entries_of_own_packs_and_leaves_encrypted_ones) {
  const PackSet packs = own_packs("wt_own_");
  dpm2_checks::dll_serves("own_", packs);
  dpm2_checks::lookups("own_", packs, kOwnDpm2Lookups);
  remove_packs(packs);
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
