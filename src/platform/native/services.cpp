// The services on Linux: a controllable tick count and joystick, a fixed colour table, and
// file moves and attributes mapped onto what a POSIX file system has.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/native/controls.h"
#include "platform/platform.h"
#include "util/state.h"

namespace vsk::platform {
namespace {

struct NativeControls {
  bool tick_pinned = false;
  std::uint32_t tick = 0;
  bool joy_attached[2] = {false, false};
  JoyReading joy[2];
  std::string program;
  bool read_fault = false;  // reads of this file past fault_at fail
  dev_t fault_dev = 0;
  ino_t fault_ino = 0;
  std::int64_t fault_at = 0;
  unsigned codePage = 1252;
};
NativeControls g_controls;

// What a library's entry routine would do at load.
[[gnu::constructor]] void at_load() { vsk::timers_at_load(); }

// Whether the mapping that holds [at, at + bytes) has the permission letter ('r' or 'x') at
// `column` of its flags, in every mapping it spans.
bool mapped_with(std::uintptr_t at, std::size_t bytes, int column, char letter) {
  if (at == 0 || bytes == 0 || at + bytes < at) return false;
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (f == nullptr) return false;
  const std::uintptr_t end = at + bytes;
  char line[512];
  while (at < end && std::fgets(line, sizeof line, f) != nullptr) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) != 3) continue;
    if (at >= lo && at < hi) {
      if (perms[column] != letter) break;
      at = hi;
    }
  }
  std::fclose(f);
  return at >= end;
}

// iconv's name of a code page; null for one not known here.
const char* iconv_name(unsigned cp) {
  switch (cp) {
    case kUtf8:
      return "UTF-8";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "BIG5";
    case 1252:
      return "CP1252";
    default:
      return nullptr;
  }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Opening a converter costs far more than a name's conversion: each pair of the code pages
// above opens one, kept for the process's life (6 x 6 pairs at most).
struct Converters {
  std::mutex lock;
  struct Pair {
    unsigned from = 0, to = 0;
    iconv_t cd = kNoConverter;
  };
  Pair pairs[36];
  int used = 0;
};
Converters g_converters;

// The converter from one code page to another (the lock held); kNoConverter when there is none.
iconv_t converter(unsigned from, unsigned to) {
  Converters& c = g_converters;
  for (int i = 0; i < c.used; ++i)
    if (c.pairs[i].from == from && c.pairs[i].to == to) return c.pairs[i].cd;
  const char* f = iconv_name(from);
  const char* t = iconv_name(to);
  if (f == nullptr || t == nullptr || c.used == static_cast<int>(std::size(c.pairs)))
    return kNoConverter;
  const iconv_t cd = iconv_open(t, f);
  if (cd != kNoConverter) c.pairs[c.used++] = {from, to, cd};
  return cd;
}

bool ascii_only(const char* s) {
  for (; *s != '\0'; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  return true;
}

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

void set_program_path(const char* path) { g_controls.program = path != nullptr ? path : ""; }

void fail_reads_past(const char* name, std::int64_t at) {
  struct stat st;
  if (name == nullptr || stat(name, &st) != 0) return;
  g_controls.read_fault = true;
  g_controls.fault_dev = st.st_dev;
  g_controls.fault_ino = st.st_ino;
  g_controls.fault_at = at;
}
void set_ansi_code_page(unsigned cp) { g_controls.codePage = cp; }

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

unsigned ansi_code_page() { return g_controls.codePage; }

bool lead_byte(unsigned cp, unsigned char c) {
  switch (cp) {
    case 932:
      return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
      return c >= 0x81 && c <= 0xFE;
    default:
      return false;
  }
}

bool convert_name(unsigned from, unsigned to, const char* in, char* out, std::size_t size) {
  const std::size_t len = std::strlen(in);
  if (ascii_only(in)) {
    if (len >= size) return false;
    std::memcpy(out, in, len + 1);
    return true;
  }
  if (size == 0) return false;
  const std::lock_guard<std::mutex> hold(g_converters.lock);
  iconv_t cd = converter(from, to);
  if (cd == kNoConverter) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  char* src = const_cast<char*>(in);
  std::size_t srcLeft = len;
  char* dst = out;
  std::size_t dstLeft = size - 1;
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
  if (!ok || srcLeft != 0) return false;
  *dst = '\0';
  return true;
}

namespace {

// The descriptor is kept as handle_ - 1, so that a null handle is a closed file. A descriptor
// and pread rather than a stream: one call per read, and no buffer to allocate per open.
int descriptor(void* handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1;
}

}  // namespace

// The file system's names are UTF-8: a name in the ANSI code page that does not open as
// given opens by its UTF-8 form, as the ANSI functions on Windows convert it.
bool InputFile::open(const char* name) {
  close();
  if (name == nullptr) return false;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  char utf8[4096];
  if (fd < 0 && !ascii_only(name) &&
      convert_name(g_controls.codePage, kUtf8, name, utf8, sizeof utf8))
    fd = ::open(utf8, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
  return handle_ != nullptr;
}

void InputFile::close() {
  if (handle_ != nullptr) ::close(descriptor(handle_));
  handle_ = nullptr;
}

std::int64_t InputFile::read_at(std::int64_t pos, void* dst, std::int64_t n) {
  if (handle_ == nullptr || pos < 0 || n <= 0) return 0;
  const int fd = descriptor(handle_);
  struct stat st;
  if (g_controls.read_fault && pos + n > g_controls.fault_at && fstat(fd, &st) == 0 &&
      st.st_dev == g_controls.fault_dev && st.st_ino == g_controls.fault_ino)
    return -1;
  // Short only at the end of the file, as a stream's read is.
  std::int64_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, static_cast<char*>(dst) + got, static_cast<std::size_t>(n - got),
                            static_cast<off_t>(pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

std::int64_t InputFile::length() {
  if (handle_ == nullptr) return -1;
  const off_t n = lseek(descriptor(handle_), 0, SEEK_END);
  return n < 0 ? -1 : std::int64_t{n};
}

bool is_running_program(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const char* self = g_controls.program.empty() ? "/proc/self/exe" : g_controls.program.c_str();
  struct stat a, b;
  if (stat(name, &a) != 0 || stat(self, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool readable(const void* p, std::size_t bytes) {
  return mapped_with(reinterpret_cast<std::uintptr_t>(p), bytes, 0, 'r');
}

bool executable(const void* p) {
  return mapped_with(reinterpret_cast<std::uintptr_t>(p), 1, 2, 'x');
}

}  // namespace vsk::platform
