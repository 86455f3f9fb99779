// Results: 0 for success, -N to report N, -c for failure code c.
#pragma once

#include <cstdint>

namespace vsk {

inline constexpr std::int32_t kOk = 0;

// Failure codes shared across families.
inline constexpr std::int32_t kFailGeneral = 1;
inline constexpr std::int32_t kFailNoMemory = 100;

// Reports a value: the low 32 bits of its negation.
constexpr std::int32_t report(std::uint32_t value) { return static_cast<std::int32_t>(0u - value); }

// Reports failure code c.
constexpr std::int32_t fail(std::int32_t code) { return -code; }

}  // namespace vsk
