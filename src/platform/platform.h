// Operating-system services the plugin uses. The DLL takes them from Win32 (platform/win32);
// the native build from a small stand-in of the project's own (platform/native) whose test
// controls live in platform/native/controls.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsk::platform {

// A joystick's raw axis positions (0 to 65535) and button bits (button 1 is bit 0).
struct JoyReading {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t buttons = 0;
};

inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;

// Milliseconds since start-up, wrapping at 2^32.
std::uint32_t tick_count();
// Joystick id 0 or 1; false when it cannot be read (then *out is not written).
bool joy_read(std::uint32_t id, JoyReading* out);
// A system colour as 0x00BBGGRR; 0 for an index the platform does not know.
std::uint32_t sys_color(std::int32_t index);
// Moves a file; never replaces one that exists under the new name.
bool move_file(const char* from, const char* to);
bool set_file_attributes(const char* name, std::uint32_t bits);
// kInvalidAttributes when the file cannot be examined.
std::uint32_t get_file_attributes(const char* name);

// Name encodings. Code pages go by their Windows numbers. Every runtime of the host hands a
// `str` argument over in the ANSI code page, the UTF-8 ones included (they convert first), so
// a name the ANSI code page cannot hold never reaches the plugin.
inline constexpr unsigned kUtf8 = 65001;
// The ANSI code page in use (natively: set through the test controls, 1252 at start).
unsigned ansi_code_page();
// True when c begins a double-byte character in code page cp.
bool lead_byte(unsigned cp, unsigned char c);
// The NUL-terminated text `in` from code page `from` into code page `to`, NUL-terminated in
// out[0, size); false when a character does not convert or the result does not fit.
bool convert_name(unsigned from, unsigned to, const char* in, char* out, std::size_t size);

// A file opened for reading, closed when it goes: one open serves every read of a call. A
// name that does not open as given and is valid UTF-8 with bytes beyond ASCII is opened as
// UTF-8 (a caller that declares the name otherwise than `str` may pass one).
class InputFile {
 public:
  InputFile() = default;
  explicit InputFile(const char* name) { open(name); }
  ~InputFile() { close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Closes what was open, then opens the name; false when it cannot be opened.
  bool open(const char* name);
  void close();
  bool is_open() const { return handle_ != nullptr; }
  // Up to n bytes from byte pos (pos >= 0) on: the count read, short at the end of the file;
  // -1 when the read fails (what it put into dst is then undefined).
  std::int64_t read_at(std::int64_t pos, void* dst, std::int64_t n);
  // The file's length, or -1 when the C run-time's streams could not tell it.
  std::int64_t length();

 private:
  void* handle_ = nullptr;
};

// True when the name (taken as InputFile takes it) is the running program's own file.
bool is_running_program(const char* name);

// Plausibility of addresses a host hands over: `bytes` readable bytes at p, or code at p.
bool readable(const void* p, std::size_t bytes);
bool executable(const void* p);

}  // namespace vsk::platform
