// A file name of this process's own in the system's temporary folder, for targets that hand
// their input to code that reads files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzz {

inline std::string temp_path(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()) + ".bin"))
      .string();
}

}  // namespace fuzz
