// The packed-data archive reader. Every file is opened, read and closed within one call.
#include "formats/dpm.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/exports.h"
#include "formats/reader.h"
#include "frame/args.h"
#include "frame/status.h"
#include "platform/platform.h"

namespace vsk {

DpmArchive g_dpm;
DpmHost g_dpmHost;

namespace {

constexpr std::size_t kNameMax = 63;  // longest request the lookup buffer holds
constexpr int kRecordBytes = 32;

// DPM2: a 32-byte header (magic, entry count, string table, data area, the pack's own name,
// a zero word, seed, salt), 32-byte entries from byte 32 (flags, slot, name id, size (64
// bits), offset in the data area (64 bits), folder id, crypt), then the string table of
// NUL-terminated names at byte offsets (id 0 is the empty string).
constexpr int kDpm2Header = 32;
constexpr int kDpm2Entry = 32;
constexpr std::uint32_t kFlagEntry = 1;
constexpr std::uint32_t kFlagFlat = 16;
constexpr std::size_t kPartMax = 259;  // longest folder or name part of a request
constexpr std::int64_t kPositionEnd = std::int64_t{1} << 31;  // positions stay below 2^31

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

// The file's length, or -1.
std::int64_t file_length(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long n = std::ftell(f);
  return n < 0 ? -1 : std::int64_t{n};
}

// A request split as the host splits it: the folder up to and with the last separator, then
// the name; A-Z lower-cased and backslashes turned into slashes. False when a part is longer
// than the host allows.
struct Request {
  char folder[kPartMax + 1];
  char name[kPartMax + 1];
};
bool split_request(const char* s, Request& r) {
  const std::size_t len = std::strlen(s);
  std::size_t cut = 0;  // length of the folder part
  for (std::size_t i = 0; i < len; ++i)
    if (s[i] == '/' || s[i] == '\\') cut = i + 1;
  if (cut > kPartMax || len - cut > kPartMax) return false;
  auto fold = [](char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
  };
  for (std::size_t i = 0; i < cut; ++i) r.folder[i] = fold(s[i]);
  r.folder[cut] = '\0';
  for (std::size_t i = cut; i <= len; ++i) r.name[i - cut] = fold(s[i]);
  return true;
}

// The NUL-terminated text at `id` of a string table; null unless it ends inside the table.
const char* table_text(const BoundedReader& table, std::uint32_t id) {
  if (!table.has(id, 1)) return nullptr;
  const auto* p = table.data + id;
  if (std::memchr(p, 0, static_cast<std::size_t>(table.size - id)) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(p);
}

// Looks the request up in the open DPM2 archive: the first entry whose folder and name equal
// it wins. It is found only when its data lie inside the file and it is stored plain; an
// encrypted entry needs the host's reader, so it counts as not in the archive.
int dpm2_find(const char* name) {
  Request req;
  if (!split_request(name, req)) return -1;
  std::FILE* f = platform::open_read(g_dpm.archivePath);
  if (f == nullptr) return -1;
  const std::int64_t length = file_length(f);
  const std::int64_t dirStart = std::int64_t{g_dpm.archiveStart} + kDpm2Header;
  // Entries and string table, as far as the file holds them now.
  const std::int64_t dirBytes = std::min(std::int64_t{g_dpm.dataBase}, length) - dirStart;
  auto* dir = static_cast<std::uint8_t*>(
      dirBytes > 0 && length >= 0 ? std::malloc(static_cast<std::size_t>(dirBytes)) : nullptr);
  std::int64_t held = 0;
  if (dir != nullptr && seek_to(f, dirStart))
    held = static_cast<std::int64_t>(std::fread(dir, 1, static_cast<std::size_t>(dirBytes), f));
  std::fclose(f);
  if (dir == nullptr) return -1;

  const BoundedReader entries{
      dir, std::min<std::int64_t>(held, std::int64_t{g_dpm.entryCount} * kDpm2Entry)};
  const std::int64_t tableAt = std::int64_t{g_dpm.tableStart} - dirStart;
  const BoundedReader table =
      tableAt <= held ? BoundedReader{dir + tableAt, held - tableAt} : BoundedReader{};
  int result = -1;
  for (std::int64_t i = 0; i < g_dpm.entryCount; ++i) {
    const std::int64_t e = i * kDpm2Entry;
    std::uint32_t flags = 0, nameId = 0, sizeLo = 0, sizeHi = 0, offLo = 0, offHi = 0, folderId = 0,
                  crypt = 0;
    // Entries cut off by the end of the file match nothing.
    if (!entries.uint(e, 2, flags) || !entries.u32(e + 4, nameId) || !entries.u32(e + 8, sizeLo) ||
        !entries.u32(e + 12, sizeHi) || !entries.u32(e + 16, offLo) ||
        !entries.u32(e + 20, offHi) || !entries.u32(e + 24, folderId) ||
        !entries.u32(e + 28, crypt))
      break;
    if ((flags & kFlagEntry) == 0) continue;
    const char* stored = table_text(table, nameId);
    // A flat entry has no folder: only its bare name finds it.
    const char* folder =
        (flags & kFlagFlat) != 0 || folderId == 0 ? "" : table_text(table, folderId);
    if (stored == nullptr || folder == nullptr) continue;
    if (std::strcmp(folder, req.folder) != 0 || std::strcmp(stored, req.name) != 0) continue;
    const std::int64_t size = std::int64_t{sizeHi} << 32 | sizeLo;
    const std::int64_t offset = std::int64_t{offHi} << 32 | offLo;
    const bool inside = sizeHi == 0 && offHi == 0 &&
                        std::int64_t{g_dpm.dataBase} + offset + size <= length &&
                        std::int64_t{g_dpm.dataBase} + offset + size <= kPositionEnd;
    if (crypt == 0 && inside) {
      g_dpm.entryStart = static_cast<std::int32_t>(offset);
      g_dpm.entrySize = static_cast<std::int32_t>(size);
      result = 0;
    }
    break;
  }
  std::free(dir);
  return result;
}

// Opens a DPM2 archive whose 32-byte header has been read, once every bound holds:
// 32 + 32 x count <= string table <= data area <= what the file holds from the archive's
// start, and the data area below 2^31.
int dpm2_open(std::int32_t start, const std::uint8_t* header) {
  std::FILE* f = platform::open_read(g_dpm.archivePath);
  if (f == nullptr) return -1;
  const std::int64_t length = file_length(f);
  std::fclose(f);
  const BoundedReader h{header, kDpm2Header};
  std::uint32_t count = 0, table = 0, data = 0;
  h.u32(4, count);
  h.u32(8, table);
  h.u32(12, data);
  g_dpm.entryCount = static_cast<std::int32_t>(count);
  const std::int64_t avail = length - start;
  if (length < 0 || kDpm2Header + std::int64_t{kDpm2Entry} * count > table || table > data ||
      data > avail || start + std::int64_t{data} >= kPositionEnd) {
    g_dpm.entryCount = 0;
    return -1;
  }
  g_dpm.tableStart = static_cast<std::int32_t>(start + std::int64_t{table});
  g_dpm.dataBase = static_cast<std::int32_t>(start + std::int64_t{data});
  g_dpm.format = kDpm2;
  g_dpm.isOpen = 1;
  return 0;
}

// Through the host's reader, bounded by the length it reports and by what was asked. The host
// takes a writable name: it gets a copy (a name too long for the copy is a failed read).
std::int32_t host_read(const char* name, void* dst, std::int32_t wanted, std::int32_t start) {
  char copy[1024];
  const std::size_t len = std::strlen(name);
  if (len >= sizeof copy) return -1;
  std::memcpy(copy, name, len + 1);
  const int length = g_dpmHost.size(copy);
  if (length < 0) return -1;
  const std::int32_t pos = start > 0 ? start : 0;
  if (wanted <= 0 || pos >= length) return 0;
  const std::int32_t n = std::min(wanted, length - pos);
  const int got = g_dpmHost.read(copy, dst, n, pos);
  if (got < 0) return -1;
  return std::min(got, n);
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
  g_dpm.format = 0;
  if (text == nullptr) return -1;

  // The number holds no comma, a path may: the last comma counts.
  char* comma = std::strrchr(text, ',');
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
  // The host's own packed data: the host reads them, encrypted or not, in any format.
  if (g_dpmHost.read != nullptr && platform::is_running_program(g_dpm.archivePath)) return -1;

  std::FILE* f = platform::open_read(g_dpm.archivePath);
  if (f == nullptr) return -1;
  std::uint8_t header[kDpm2Header];
  const std::int32_t got = read_close(f, header, sizeof header, start, start > 0);
  // A header that is not all there is no archive; none of its words is taken.
  if (got < 16) {
    g_dpm.entryCount = 0;
    return -1;
  }
  if (std::memcmp(header, "DPM2", 4) == 0) {
    if (got != kDpm2Header) {
      g_dpm.entryCount = 0;
      return -1;
    }
    return dpm2_open(start, header);
  }
  g_dpm.dataBase = static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                             static_cast<std::uint32_t>(le32(header + 4)));
  g_dpm.entryCount = le32(header + 8);
  if (std::memcmp(header, "DPMX", 4) != 0) return -1;
  g_dpm.format = kDpmx;
  g_dpm.isOpen = 1;
  return 0;
}

void dpm_close() { g_dpm = {}; }

int dpm_find(const char* name) {
  if (name == nullptr) return -1;
  if (g_dpm.format == kDpm2) return dpm2_find(name);
  // No stored name can be this long; the request buffer holds no more.
  const std::size_t len = std::strlen(name);
  if (len > kNameMax) return -1;
  char request[kNameMax + 1];
  for (std::size_t i = 0; i <= len; ++i) {
    const char c = name[i];
    request[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }

  std::FILE* f = platform::open_read(g_dpm.archivePath);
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
    std::FILE* f = platform::open_read(g_dpm.archivePath);
    if (f == nullptr) return -1;
    if (g_dpm.format == kDpm2) {
      // An entry reads like a file of its own size.
      const std::int32_t pos = start > 0 ? start : 0;
      const std::int32_t n = pos < g_dpm.entrySize ? std::min(wanted, g_dpm.entrySize - pos) : 0;
      return read_close(f, dst, n, std::int64_t{g_dpm.dataBase} + g_dpm.entryStart + pos, true);
    }
    // Positions outside the file's 32-bit range read nothing.
    const std::int64_t pos =
        std::int64_t{g_dpm.dataBase} + std::int64_t{g_dpm.entryStart} + std::int64_t{start};
    return read_close(f, dst, wanted, pos, true);
  }
  if (name == nullptr) return -1;
  if (g_dpmHost.read != nullptr) return host_read(name, dst, wanted, start);
  std::FILE* f = platform::open_read(name);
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
