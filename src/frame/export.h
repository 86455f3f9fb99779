// Shape of an export: four host words in, one signed 32-bit result out.
#pragma once

#include <cstdint>

namespace vsk {
#if defined(_WIN64)
// The 64-bit host passes four 64-bit words: integers sign-extended, addresses whole.
using HostArg = std::int64_t;
#elif defined(_WIN32)
// The 32-bit host passes four 32-bit words.
using HostArg = std::int32_t;
#else
// Native builds pass pointer-sized words so that tests can hand over real addresses.
using HostArg = std::intptr_t;
#endif
// Every word can hold an address of its own build.
static_assert(sizeof(HostArg) == sizeof(void*));
}  // namespace vsk

#if defined(_WIN64)
// One calling convention on x64; the module-definition file gives the decorated names.
#define VSK_API
#define VSK_CALL
#elif defined(_WIN32)
#define VSK_API
#define VSK_CALL __stdcall
#else
#define VSK_API __attribute__((visibility("default")))
#define VSK_CALL
#endif

// Declares or defines an export. Every export takes four arguments, used or not.
#define VSK_EXPORT(name)                                                      \
  extern "C" VSK_API std::int32_t VSK_CALL name(                              \
      [[maybe_unused]] ::vsk::HostArg a1, [[maybe_unused]] ::vsk::HostArg a2, \
      [[maybe_unused]] ::vsk::HostArg a3, [[maybe_unused]] ::vsk::HostArg a4) noexcept
