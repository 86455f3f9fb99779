// Files by name: the ANSI name first, as the host of old passes it; then, for a name that is
// valid UTF-8 beyond ASCII, the same name through the wide API, as the UTF-8 runtimes mean it.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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

// As the C run-time's streams open for "rb": read access, others may read and write. Through
// Win32 directly, since under Wine every stream open costs extra rounds with the server.
HANDLE open_handle(const char* name) {
  return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE open_handle(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// open(name) by the ANSI name, else by the UTF-8 one: INVALID_HANDLE_VALUE when neither opens.
template <class Open>
HANDLE by_either_name(const char* name, Open open) {
  const HANDLE h = open(name);
  if (h != INVALID_HANDLE_VALUE) return h;
  const std::vector<wchar_t> w = utf8_name(name);
  return w.empty() ? INVALID_HANDLE_VALUE : open(w.data());
}

}  // namespace

unsigned ansi_code_page() { return GetACP(); }

bool lead_byte(unsigned cp, unsigned char c) {
  return cp != CP_UTF8 && IsDBCSLeadByteEx(cp, c) != 0;
}

// Through UTF-16, refusing what does not convert exactly (no best-fit, no default character).
bool convert_name(unsigned from, unsigned to, const char* in, char* out, std::size_t size) {
  constexpr int kWideMax = 1024;
  wchar_t wide[kWideMax];
  const int w = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in, -1, wide, kWideMax);
  if (w <= 0 || size == 0) return false;
  const int room = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  BOOL defaulted = FALSE;
  const int n =
      to == CP_UTF8
          ? WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, w, out, room, nullptr, nullptr)
          : WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, wide, w, out, room, nullptr, &defaulted);
  return n > 0 && !defaulted;
}

bool InputFile::open(const char* name) {
  close();
  if (name == nullptr || name[0] == '\0') return false;
  const HANDLE h = by_either_name(name, [](auto n) { return open_handle(n); });
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

void InputFile::close() {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

std::int64_t InputFile::read_at(std::int64_t pos, void* dst, std::int64_t n) {
  if (handle_ == nullptr || pos < 0 || n <= 0) return 0;
  LARGE_INTEGER at;
  at.QuadPart = pos;
  if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return 0;
  // On until the count is in or the file ends; a read that fails fails the whole.
  std::int64_t done = 0;
  while (done < n) {
    const DWORD ask = static_cast<DWORD>(std::min<std::int64_t>(n - done, std::int64_t{1} << 30));
    DWORD got = 0;
    if (!ReadFile(handle_, static_cast<std::uint8_t*>(dst) + done, ask, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

// The streams' positions are 32-bit: a longer file's end cannot be told.
std::int64_t InputFile::length() {
  LARGE_INTEGER size;
  if (handle_ == nullptr || !GetFileSizeEx(handle_, &size) || size.QuadPart > INT32_MAX) return -1;
  return size.QuadPart;
}

// The same file is the same volume and file index, whatever path names it.
bool is_running_program(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const HANDLE h = by_either_name(name, [](auto n) { return query_handle(n); });
  if (h == INVALID_HANDLE_VALUE) return false;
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
