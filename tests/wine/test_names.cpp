// Japanese names with the ANSI code page 932 (this family runs under a ja_JP locale): plain
// files, a folder, DPMX and DPM2 entries, and the host's reader taking UTF-8 or Shift-JIS.
// Names with 5C and A-Z trail bytes among them; requests are passed in Shift-JIS, as every
// runtime of the host passes a `str` argument.
#include <string>
#include <vector>

#include "fresh_dll.h"
#include "host.h"
#include "support/archive_model.h"
#include "support/fixtures.h"

using host::addr;
using host::Screen;
using namespace fixture;

namespace {

std::wstring wide(const std::string& utf8) {
  std::wstring w(utf8.size() + 1, L'\0');
  w.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), static_cast<int>(w.size())) - 1));
  return w;
}

bool write_wide(const std::string& utf8, const Bytes& data) {
  HANDLE h = CreateFileW(wide(utf8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  CloseHandle(h);
  return n == data.size();
}

// A 2 x 1 image whose pixels tell the names apart.
Bytes image_for(std::size_t i) {
  return qv("QV00", 2, 1, {px({static_cast<int>(10 + i), static_cast<int>(100 + i)})});
}

// Draws the named image (through `dll`) and says whether image i arrived.
bool loads(FreshDll& dll, const std::string& name, std::size_t i, const char* archive = "") {
  Screen s(2, 1);
  s.fill(0xEE);
  std::string text = archive;
  dll.call("tazu_PCP2Load", s.arg(), addr(name.c_str()), 0, addr(text.data()));
  return s.px(0, 0) == 10 + i && s.px(1, 0) == 100 + i && s.guards_intact();
}

// The Japanese names that have a UTF-8 form.
std::vector<model::Name> convertible() {
  std::vector<model::Name> v;
  for (const auto& n : model::kJapaneseNames)
    if (n.name.utf8) v.push_back(n.name);
  return v;
}

// The host's reader, serving files by exact name and noting what it is asked for.
model::StandInHost g_host;
int __cdecl host_read(char* name, void* buf, int count, int position) {
  return g_host.read(name, buf, count, position);
}
int __cdecl host_size(char* name) { return g_host.size(name); }
struct Block {
  const void* before[16] = {};
  int(__cdecl* read)(char*, void*, int, int) = host_read;
  int(__cdecl* size)(char*) = host_size;
};

}  // namespace

WTEST(names, the_ansi_code_page_is_932) { CHECK_EQ(GetACP(), 932u); }

WTEST(names, plain_files_and_a_folder) {
  CHECK(CreateDirectoryW(wide("\xe7\x94\xbb\xe5\x83\x8f").c_str(), nullptr) ||
        GetLastError() == ERROR_ALREADY_EXISTS);
  const auto names = convertible();
  for (std::size_t i = 0; i < names.size(); ++i) CHECK(write_wide(*names[i].utf8, image_for(i)));
  FreshDll dll("names_plain");
  for (std::size_t i = 0; i < names.size(); ++i) {
    CHECK(loads(dll, names[i].ansi, i));
    char none[] = "";
    CHECK_EQ(dll.call("chibi_LoadQV", 1, addr(names[i].ansi.c_str()), 0xFFFFFFFF, addr(none)), 0);
    CHECK_EQ(dll.call("chibi_GetInfo", 1, 1), -2);  // two pixels wide
  }
  for (const auto& n : names) DeleteFileW(wide(*n.utf8).c_str());
  RemoveDirectoryW(wide("\xe7\x94\xbb\xe5\x83\x8f").c_str());
}

// Stored as the host's packer stores them: DPMX names in Shift-JIS, DPM2 names in UTF-8,
// both lower case; requested as given (capitals and '\' included).
WTEST(names, dpmx_and_dpm2_entries) {
  const auto names = convertible();
  Dpmx x;
  Dpm2 y;
  for (std::size_t i = 0; i < names.size(); ++i) {
    x.entries.push_back({model::fold(names[i].ansi, 932, false), image_for(i)});
    const std::string u = model::fold(*names[i].utf8, 0, true);
    const std::size_t cut = u.rfind('/') == std::string::npos ? 0 : u.rfind('/') + 1;
    y.entries.push_back({u.substr(cut), u.substr(0, cut), image_for(i)});
  }
  TempFiles files;
  CHECK(files.write("wt_names_x.dpm", dpmx(x)));
  CHECK(files.write("wt_names_y.dpm", dpm2(y)));
  for (const char* pack : {"wt_names_x.dpm,0", "wt_names_y.dpm,0"}) {
    FreshDll dll(std::string("names_") + pack[9]);
    for (std::size_t i = 0; i < names.size(); ++i) CHECK(loads(dll, names[i].ansi, i, pack));
  }
}

// One host block that takes UTF-8 names (the UTF-8 runtimes) and one that takes Shift-JIS
// (the Shift-JIS runtime): each is asked in this runtime's encoding first, in the other
// when that finds nothing.
WTEST(names, the_hosts_reader_in_either_encoding) {
  const bool utf8First = sizeof(void*) == 8;
  const auto names = convertible();
  for (bool takesUtf8 : {true, false}) {
    g_host = {};
    for (std::size_t i = 0; i < names.size(); ++i)
      g_host.files[takesUtf8 ? *names[i].utf8 : names[i].ansi] = image_for(i);
    FreshDll dll(takesUtf8 ? "names_hu" : "names_hs");
    Block block;
    CHECK_EQ(dll.call("tazu_dpmhost", addr(&block)), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      g_host.calls.clear();
      CHECK(loads(dll, names[i].ansi, i));
      // The first size asked for is in this runtime's encoding.
      CHECK(!g_host.calls.empty() &&
            g_host.calls[0].name == (utf8First ? *names[i].utf8 : names[i].ansi));
    }
    CHECK(model::protocol_kept(g_host));
  }
}
