// Test controls of the native services: what the tick count, the joysticks and the system
// colours show, and which file reads fail. Not part of the DLL.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vsk::platform::native {

// Pins the tick count to a value until released; unpinned, it follows a monotonic clock.
void set_tick_count(std::uint32_t ms);
void release_tick_count();

// Joystick id (0 or 1) reads as given from now on, or cannot be read. Both start unplugged.
void set_joystick(std::uint32_t id, const JoyReading& reading);
void unplug_joystick(std::uint32_t id);

// The file that counts as the running program (is_running_program); empty: /proc/self/exe.
void set_program_path(const char* path);

// From now on reads of the named file (the file itself, whatever name opens it) that reach
// past byte `at` fail, as on a damaged disk; bytes before it read as usual.
void fail_reads_past(const char* name, std::int64_t at);

// The ANSI code page the names are in (932 and 1252 are known, with their double-byte rules).
void set_ansi_code_page(unsigned cp);

// Back to the start: clock ticks, both joysticks unplugged, the program is the test itself,
// every file reads, code page 1252.
void reset_controls();

}  // namespace vsk::platform::native
