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
