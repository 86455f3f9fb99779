// One file of this process's own that each input overwrites in place, for targets whose code
// reads files: in memory (/dev/shm) where the system has it, kept open between inputs and
// removed at exit, so an input costs two calls rather than a file made and unlinked on disk.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/temp.h"

namespace fuzz {

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& stem) {
    if (access("/dev/shm", W_OK) == 0)
      path_ = "/dev/shm/" + stem + "_" + std::to_string(getpid()) + ".bin";
    else
      path_ = temp_path(stem);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  // The file becomes exactly these bytes; false when it could not.
  bool write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace fuzz
