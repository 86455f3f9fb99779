// Files by name: the ANSI name first, as the host of old passes it; then, for a name that is
// valid UTF-8 beyond ASCII, the same name through the wide API, as the UTF-8 runtimes mean it.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace vsk::platform {
namespace {

// The name as UTF-16, or empty unless it is valid UTF-8 holding a byte beyond ASCII.
std::vector<wchar_t> utf8_name(const char* name) {
  bool wide = false;
  for (const char* c = name; *c != '\0'; ++c)
    wide = wide || (static_cast<unsigned char>(*c) >= 0x80);
  if (!wide) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (n <= 0) return {};
  std::vector<wchar_t> w(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, w.data(), n) != n) return {};
  return w;
}

// A handle that only asks about the file, whatever else has it open.
HANDLE query_handle(const wchar_t* name) {
  return CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}
HANDLE query_handle(const char* name) {
  return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::FILE* open_read(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::FILE* f = std::fopen(name, "rb")) return f;
  const std::vector<wchar_t> w = utf8_name(name);
  return w.empty() ? nullptr : _wfopen(w.data(), L"rb");
}

// The same file is the same volume and file index, whatever path names it.
bool is_running_program(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  HANDLE h = query_handle(name);
  if (h == INVALID_HANDLE_VALUE) {
    const std::vector<wchar_t> w = utf8_name(name);
    if (w.empty()) return false;
    h = query_handle(w.data());
    if (h == INVALID_HANDLE_VALUE) return false;
  }
  wchar_t self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  HANDLE p =
      (n == 0 || n >= sizeof self / sizeof self[0]) ? INVALID_HANDLE_VALUE : query_handle(self);
  bool same = false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (p != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &a) &&
      GetFileInformationByHandle(p, &b)) {
    same = a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  if (p != INVALID_HANDLE_VALUE) CloseHandle(p);
  CloseHandle(h);
  return same;
}

}  // namespace vsk::platform
