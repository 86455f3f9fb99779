// The services as Win32 and the C run-time give them.
#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>

#include <cstdio>

#include "platform/platform.h"

namespace vsk::platform {

std::uint32_t tick_count() { return GetTickCount(); }

bool joy_read(std::uint32_t id, JoyReading* out) {
  JOYINFO info{};
  if (joyGetPos(id, &info) != JOYERR_NOERROR) return false;
  out->x = info.wXpos;
  out->y = info.wYpos;
  out->buttons = info.wButtons;
  return true;
}

std::uint32_t sys_color(std::int32_t index) { return GetSysColor(index); }

// The run-time's rename is a plain move: it fails when the new name exists.
bool move_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool set_file_attributes(const char* name, std::uint32_t bits) {
  return SetFileAttributesA(name, bits) != 0;
}

std::uint32_t get_file_attributes(const char* name) { return GetFileAttributesA(name); }

}  // namespace vsk::platform

namespace vsk::platform {
namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kExecutable =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The committed region holding p, when its protection has one of the bits.
bool region(const void* p, DWORD bits, MEMORY_BASIC_INFORMATION* out) {
  if (p == nullptr || VirtualQuery(p, out, sizeof *out) != sizeof *out) return false;
  return out->State == MEM_COMMIT && (out->Protect & bits) != 0 && (out->Protect & PAGE_GUARD) == 0;
}

}  // namespace

bool readable(const void* p, std::size_t bytes) {
  auto at = reinterpret_cast<std::uintptr_t>(p);
  if (at == 0 || bytes == 0 || at + bytes < at) return false;
  const std::uintptr_t end = at + bytes;
  while (at < end) {
    MEMORY_BASIC_INFORMATION m{};
    if (!region(reinterpret_cast<const void*>(at), kReadable, &m)) return false;
    at = reinterpret_cast<std::uintptr_t>(m.BaseAddress) + m.RegionSize;
  }
  return true;
}

bool executable(const void* p) {
  MEMORY_BASIC_INFORMATION m{};
  return region(p, kExecutable, &m);
}

}  // namespace vsk::platform
