// The packed-data archive reader: the one read path for named data (images, sounds).
#pragma once

#include <cstdint>

namespace vsk {

struct DpmArchive {
  std::int32_t isOpen = 0;
  std::int32_t entryCount = 0;
  char archivePath[1024] = {};
  std::int32_t archiveStart = 0;
  std::int32_t dataBase = 0;
  std::int32_t entryStart = 0;
};

// Zero at load.
extern DpmArchive g_dpm;

// Opens the archive named by an archive text ("file,start"); the comma in the caller's text
// becomes a NUL. 0 when an archive is open afterwards, -1 on failure.
int dpm_open(char* text);

// 0 when the open archive's directory holds the name (entryStart is then set), else -1.
int dpm_find(const char* name);

// Reads up to `wanted` bytes from `start` of the named entry, or else of the plain file.
// Returns the count read (0..wanted) or -1 when the file cannot be opened. Bytes beyond the
// count are left as they were.
std::int32_t dpm_read(const char* name, void* dst, std::int32_t wanted, std::int32_t start);

// One little-endian 32-bit word at `start`; false unless all four bytes were read.
bool dpm_read_u32(const char* name, std::int32_t start, std::uint32_t& out);

}  // namespace vsk
