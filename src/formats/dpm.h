// The packed-data archive reader: the one read path for named data (images, sounds).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vsk {

inline constexpr std::int32_t kDpmx = 1;
inline constexpr std::int32_t kDpm2 = 2;

struct DpmArchive {
  std::int32_t isOpen = 0;
  std::int32_t entryCount = 0;
  char archivePath[1024] = {};
  std::int32_t archiveStart = 0;
  std::int32_t dataBase = 0;
  std::int32_t entryStart = 0;
  std::int32_t format = 0;      // kDpmx or kDpm2 once open
  std::int32_t tableStart = 0;  // DPM2: absolute position of the string table
  std::int32_t entrySize = 0;   // DPM2: size of the entry found by the last lookup
};

// Zero at load.
extern DpmArchive g_dpm;

// The host's own file reader (its plugin-information block hands it over): it searches every
// pack the host has open, encrypted or not, then the plain files, by the host's name rules.
// Plain C calling convention. read: bytes read or negative; size: the length or negative.
using HostReadFn = int (*)(char* name, void* buf, int count, int position);
using HostSizeFn = int (*)(char* name);
struct DpmHost {
  HostReadFn read = nullptr;
  HostSizeFn size = nullptr;
};
// Zero at load; set by tazu_dpmhost. While set, every read the open archive does not serve
// goes to the host instead of the plain file.
extern DpmHost g_dpmHost;

// Opens the archive named by an archive text ("file,start", split at the last comma); that
// comma in the caller's text becomes a NUL. 0 when an archive is open afterwards, -1 on
// failure. While the host reader is set, a text naming the running program (the host's own
// packed data) is not opened: the host serves those names.
int dpm_open(char* text);

// Forgets the open archive.
void dpm_close();

// 0 when the open archive holds the name as a readable entry (entryStart, and for DPM2
// entrySize, are then set), else -1.
int dpm_find(const char* name);

// Reads up to `wanted` bytes from `start` of the named entry, or else of the host's reader
// when set, or else of the plain file. Returns the count read (0..wanted) or -1 when the
// file cannot be opened (dst is left as it was) or a read fails. Bytes beyond the count are
// left as they were.
std::int32_t dpm_read(const char* name, void* dst, std::int32_t wanted, std::int32_t start);

// One little-endian 32-bit word at `start`; false unless all four bytes were read.
bool dpm_read_u32(const char* name, std::int32_t start, std::uint32_t& out);

// The named data for the several reads of one call: looked up in the archive and opened
// once, at the first read, and closed when it goes. Each read returns what dpm_read returns
// for the same arguments, the lookup and the open being those of that first read.
class DpmSource {
 public:
  explicit DpmSource(const char* name) : name_(name) {}
  DpmSource(const DpmSource&) = delete;
  DpmSource& operator=(const DpmSource&) = delete;

  std::int32_t read(void* dst, std::int32_t wanted, std::int32_t start);
  bool read_u32(std::int32_t start, std::uint32_t& out);

  // Which encoding of a name beyond ASCII the host's reader is asked in first: UTF-8 in the
  // 64-bit runtime, else the ANSI code page; the other follows when the first finds nothing.
  static constexpr bool kUtf8First = sizeof(void*) == 8;

 private:
  enum class Kind { kUnresolved, kMissing, kEntry, kHost, kFile };
  void resolve();
  void resolve_host();

  const char* name_;
  Kind kind_ = Kind::kUnresolved;
  platform::InputFile file_;
  std::int64_t entryAt_ = 0;    // archive entries: absolute position of the entry's data
  std::int32_t entrySize_ = 0;  // DPM2 entries: their size
  int hostLength_ = -1;         // the host's reader: the length it reported
  char hostName_[1024] = {};    // the host takes a writable name: it gets this copy
};

}  // namespace vsk
