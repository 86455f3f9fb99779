// Whole-file reads and all-or-nothing writes.
#pragma once

#include <string>
#include <vector>

#include "bytes.h"

namespace qvtool {

// The whole file; Error when it cannot be read or is larger than the plugin could read.
Bytes read_file(const std::string& path);

// Writes to a temporary name beside `path` and renames it into place, so the file appears
// whole or not at all. Refuses when `path` names one of `inputs`.
void write_file_atomic(const std::string& path, const Bytes& data,
                       const std::vector<std::string>& inputs);

// True when both names lead to the same existing file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace qvtool
