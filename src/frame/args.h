// The one place where the host's argument words become typed values.
#pragma once

#include <cstdint>

#include "frame/export.h"
#include "frame/host_screen.h"

namespace vsk::arg {

// An address: the whole word (a word is pointer-sized on every build).
template <class T>
inline T* address(HostArg a) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(a));
}

// An integer argument (also a colour or a mask): its low 32 bits, signed. The 64-bit host
// sign-extends integers, so the upper half carries nothing.
inline std::int32_t integer(HostArg a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uintptr_t>(a)));
}
// The same word taken as unsigned.
inline std::uint32_t word(HostArg a) { return static_cast<std::uint32_t>(integer(a)); }

// A screen record; read only.
inline const HostScreen* screen(HostArg a) { return address<const HostScreen>(a); }

// A numeric variable: an array of signed 32-bit integers.
inline std::int32_t* ints(HostArg a) { return address<std::int32_t>(a); }

// A variable taken as raw bytes (string variables, pattern and map buffers).
inline std::uint8_t* bytes(HostArg a) { return address<std::uint8_t>(a); }

// A NUL-terminated host string. Some callers change it in place (the archive text).
inline char* text(HostArg a) { return address<char>(a); }

}  // namespace vsk::arg
