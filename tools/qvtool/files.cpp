/*
 * Reads whole files into memory and writes them so that a failed write leaves the old target in
 * place. Output goes to a temporary file first, which is moved over the target only after it has
 * been written and closed without error. Failures surface as Error with the path and, where there
 * is one, the system's reason.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qvtool {
namespace {

std::string reason() { return std::strerror(errno); }

int process_id() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// Replaces an existing target too (std::rename does not on Windows). Empty on success, else
// the reason.
std::string move_into_place(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return {};
  // This call reports through GetLastError, not errno, so reason() would not describe it.
  return "Windows error " + std::to_string(GetLastError());
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return reason();
#endif
}

}  // namespace

Bytes read_file(const std::string& path) {
  std::error_code ec;
  // On POSIX systems fopen can open a directory for reading and only the read fails, so it is
  // caught here with a clearer message.
  if (std::filesystem::is_directory(path, ec)) throw Error(path + ": is a directory");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw Error("cannot open " + path + ": " + reason());
  Bytes data;
  std::uint8_t chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
    data.insert(data.end(), chunk, chunk + got);
    // Tested after each chunk, so an oversized file is given up early instead of being read to its
    // end.
    if (data.size() > kMaxFileBytes) {
      std::fclose(f);
      throw Error(path + ": larger than 2 GiB, more than the plugin can read");
    }
    if (got < sizeof chunk) break;
  }
  // A short read means either end of file or an error; only ferror tells them apart, and it must
  // be asked before the stream is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw Error("cannot read " + path);
  return data;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  // A path that does not exist yet sets ec, so a new output file never counts as one of the
  // inputs.
  return !ec && same;
}

void write_file_atomic(const std::string& path, const Bytes& data,
                       const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs) {
    if (same_file(path, in))
      throw Error("output " + path + " is also an input; choose another name");
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Error(path + ": is a directory");
  // The process id keeps two running copies apart: process 42 writes out.png through
  // out.png.qvtool-42.tmp.
  const std::string temp = path + ".qvtool-" + std::to_string(process_id()) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) throw Error("cannot write " + path + ": " + reason());
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing flushes buffered bytes, so it can be the step that fails. It stands first in the
  // expression so the file is closed even after a failed write.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(temp.c_str());
    throw Error("cannot write " + path + ": " + reason());
  }
  if (const std::string why = move_into_place(temp, path); !why.empty()) {
    std::remove(temp.c_str());
    throw Error("cannot write " + path + ": " + why);
  }
}

}  // namespace qvtool
