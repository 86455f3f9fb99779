// Plain-words reports on the files the plugin reads: what they hold and what it does with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bytes.h"

namespace qvtool {

// A description of the file for `info`. Error for a file of no format the tool knows.
// `start` places a DPMX archive inside its file; without it the archive is looked for.
std::string info_text(const std::string& path, const Bytes& data,
                      std::optional<std::uint32_t> start);

// One line per entry of a container, archive or bank for `list`; Error for other files.
std::string list_text(const std::string& path, const Bytes& data,
                      std::optional<std::uint32_t> start);

}  // namespace qvtool
