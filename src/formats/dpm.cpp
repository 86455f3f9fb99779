// The packed-data archive reader. Every file is opened, read and closed within one call.
#include "formats/dpm.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "formats/exports.h"
#include "frame/args.h"
#include "frame/status.h"

namespace vsk {

DpmArchive g_dpm;

namespace {

constexpr std::size_t kNameMax = 63;  // longest request the lookup buffer holds
constexpr int kRecordBytes = 32;

std::int32_t le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading white space, an optional sign, digits up to the first non-digit; no digits give 0.
// Values beyond 32 bits saturate, as the C run-time's conversion does.
std::int32_t parse_decimal(const char* s) {
  while (is_space(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  std::int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > std::int64_t{INT32_MAX} + 1) v = std::int64_t{INT32_MAX} + 1;
  }
  if (negative) return static_cast<std::int32_t>(-v);
  return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

// Seeks to an absolute position; positions a 32-bit stream offset cannot hold fail.
bool seek_to(std::FILE* f, std::int64_t pos) {
  if (pos < 0 || pos > INT32_MAX) return false;
  return std::fseek(f, static_cast<long>(pos), SEEK_SET) == 0;
}

// Up to `wanted` bytes from `pos` of an open stream; closes it.
std::int32_t read_close(std::FILE* f, void* dst, std::int32_t wanted, std::int64_t pos, bool seek) {
  std::int32_t got = 0;
  if (wanted > 0 && (!seek || seek_to(f, pos)))
    got = static_cast<std::int32_t>(std::fread(dst, 1, static_cast<std::size_t>(wanted), f));
  std::fclose(f);
  return got;
}

// A stored name equals the request as NUL-terminated texts; a name that does not end
// within its record matches nothing.
bool record_matches(const std::uint8_t* rec, const char* request) {
  for (int i = 0; i < kRecordBytes; ++i) {
    if (rec[i] != static_cast<std::uint8_t>(request[i])) return false;
    if (rec[i] == 0) return true;
  }
  return false;
}

}  // namespace

int dpm_open(char* text) {
  if (g_dpm.isOpen != 0 && g_dpm.entryCount != 0) return 0;
  g_dpm.dataBase = 0;
  g_dpm.isOpen = 0;
  if (text == nullptr) return -1;

  char* comma = std::strchr(text, ',');
  const char* number = "";
  if (comma != nullptr) {
    *comma = '\0';
    number = comma + 1;
  }
  const std::int32_t start = parse_decimal(number);
  if (start < 0) {
    g_dpm.archiveStart = 0;
    return -1;
  }
  g_dpm.archiveStart = start;
  const std::size_t len = std::strlen(text);
  if (len >= sizeof g_dpm.archivePath) {
    g_dpm.archivePath[0] = '\0';
    return -1;
  }
  std::memcpy(g_dpm.archivePath, text, len + 1);

  std::FILE* f = std::fopen(g_dpm.archivePath, "rb");
  if (f == nullptr) return -1;
  std::uint8_t header[16];
  const std::int32_t got = read_close(f, header, sizeof header, start, start > 0);
  // A header that is not all there is no archive; none of its words is taken.
  if (got != static_cast<std::int32_t>(sizeof header)) {
    g_dpm.entryCount = 0;
    return -1;
  }
  g_dpm.dataBase = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                             static_cast<std::uint32_t>(le32(header + 4)));
  g_dpm.entryCount = le32(header + 8);
  if (std::memcmp(header, "DPMX", 4) != 0) return -1;
  g_dpm.isOpen = 1;
  return 0;
}

int dpm_find(const char* name) {
  if (name == nullptr) return -1;
  // No stored name can be this long; the request buffer holds no more.
  const std::size_t len = std::strlen(name);
  if (len > kNameMax) return -1;
  char request[kNameMax + 1];
  for (std::size_t i = 0; i <= len; ++i) {
    const char c = name[i];
    request[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }

  std::FILE* f = std::fopen(g_dpm.archivePath, "rb");
  if (f == nullptr) return -1;
  int result = -1;
  if (seek_to(f, std::int64_t{g_dpm.archiveStart} + 16)) {
    std::uint8_t rec[kRecordBytes];
    for (std::int32_t i = 0; i < g_dpm.entryCount; ++i) {
      // Records past the end of the file match nothing.
      if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) break;
      if (record_matches(rec, request)) {
        g_dpm.entryStart = le32(rec + 24);
        result = 0;
        break;
      }
    }
  }
  std::fclose(f);
  return result;
}

std::int32_t dpm_read(const char* name, void* dst, std::int32_t wanted, std::int32_t start) {
  if (g_dpm.isOpen == 1 && dpm_find(name) == 0) {
    std::FILE* f = std::fopen(g_dpm.archivePath, "rb");
    if (f == nullptr) return -1;
    // Positions outside the file's 32-bit range read nothing.
    const std::int64_t pos =
        std::int64_t{g_dpm.dataBase} + std::int64_t{g_dpm.entryStart} + std::int64_t{start};
    return read_close(f, dst, wanted, pos, true);
  }
  if (name == nullptr) return -1;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return -1;
  return read_close(f, dst, wanted, start, start > 0);
}

bool dpm_read_u32(const char* name, std::int32_t start, std::uint32_t& out) {
  std::uint8_t b[4];
  if (dpm_read(name, b, 4, start) != 4) return false;
  out = static_cast<std::uint32_t>(le32(b));
  return true;
}

}  // namespace vsk

VSK_EXPORT(tazu_dpminit) {
  vsk::dpm_open(vsk::arg::text(a4));
  return vsk::kOk;
}
