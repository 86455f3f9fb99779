// The services on Linux: a controllable tick count and joystick, a fixed colour table, and
// file moves and attributes mapped onto what a POSIX file system has.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/native/controls.h"
#include "platform/platform.h"

namespace vsk::platform {
namespace {

struct NativeControls {
  bool tick_pinned = false;
  std::uint32_t tick = 0;
  bool joy_attached[2] = {false, false};
  JoyReading joy[2];
};
NativeControls g_controls;

// Indices 0 (scroll bar) to 30 (menu bar), as 0x00BBGGRR.
constexpr std::uint32_t kSysColors[] = {
    0x00C8C8C8, 0x00A56E3A, 0x00D1B499, 0x00DBCDBF, 0x00F0F0F0, 0x00FFFFFF, 0x00646464, 0x00000000,
    0x00000000, 0x00000000, 0x00B4B4B4, 0x00FCF7F4, 0x00ABABAB, 0x00D77800, 0x00FFFFFF, 0x00F0F0F0,
    0x00A0A0A0, 0x006D6D6D, 0x00000000, 0x00000000, 0x00FFFFFF, 0x00696969, 0x00E3E3E3, 0x00000000,
    0x00E1FFFF, 0x00000000, 0x00CC6600, 0x00EAD1B9, 0x00F2E4D7, 0x00FF9933, 0x00F0F0F0,
};

}  // namespace

namespace native {

void set_tick_count(std::uint32_t ms) {
  g_controls.tick_pinned = true;
  g_controls.tick = ms;
}
void release_tick_count() { g_controls.tick_pinned = false; }

void set_joystick(std::uint32_t id, const JoyReading& reading) {
  if (id > 1) return;
  g_controls.joy_attached[id] = true;
  g_controls.joy[id] = reading;
}
void unplug_joystick(std::uint32_t id) {
  if (id <= 1) g_controls.joy_attached[id] = false;
}

void reset_controls() { g_controls = {}; }

}  // namespace native

std::uint32_t tick_count() {
  if (g_controls.tick_pinned) return g_controls.tick;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

bool joy_read(std::uint32_t id, JoyReading* out) {
  if (id > 1 || !g_controls.joy_attached[id]) return false;
  *out = g_controls.joy[id];
  return true;
}

std::uint32_t sys_color(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(sizeof kSysColors / sizeof kSysColors[0]))
    return 0;
  return kSysColors[index];
}

bool move_file(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // File systems without the no-replace flag: a hard link fails on an existing name too.
  if (link(from, to) != 0) return false;
  if (unlink(from) != 0) {
    unlink(to);
    return false;
  }
  return true;
}

// Read-only is a file without any write permission; clearing it gives the owner write access.
bool set_file_attributes(const char* name, std::uint32_t bits) {
  struct stat st;
  if (stat(name, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (bits & kAttrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    mode |= S_IWUSR;
  if (mode == (st.st_mode & 07777)) return true;
  return chmod(name, mode) == 0;
}

// Directories report the directory bit, everything else the archive bit, as a freshly
// written file does on Windows.
std::uint32_t get_file_attributes(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0) return kInvalidAttributes;
  std::uint32_t bits = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) bits |= kAttrReadOnly;
  return bits;
}

}  // namespace vsk::platform
