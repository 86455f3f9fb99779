// The archive reader's answer to one request as text: the bytes it read, or "<n>" for a
// negative result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/dpm.h"

namespace vsk::test {

inline std::string dpm_read_text(const char* name, std::int32_t wanted, std::int32_t start = 0) {
  std::string buf(static_cast<std::size_t>(wanted > 0 ? wanted : 0), '\0');
  const std::int32_t n = dpm_read(name, buf.data(), wanted, start);
  if (n < 0) return "<" + std::to_string(n) + ">";
  EXPECT_LE(n, wanted);
  return buf.substr(0, static_cast<std::size_t>(n));
}

}  // namespace vsk::test
