// The packed-data archive reader. Every file is opened, read and closed within one call, and
// opened once for all the reads of that call.
#include "formats/dpm.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "formats/exports.h"
#include "formats/names.h"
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

// Positions a 32-bit stream offset can hold; reads from any other read nothing.
bool seekable(std::int64_t pos) { return pos >= 0 && pos <= INT32_MAX; }

// Up to `wanted` bytes from `pos` of an open file.
std::int32_t read_at(platform::InputFile& f, void* dst, std::int32_t wanted, std::int64_t pos) {
  if (wanted <= 0 || !seekable(pos)) return 0;
  return static_cast<std::int32_t>(f.read_at(pos, dst, wanted));
}

// A request split as the host splits it: in UTF-8, the folder up to and with the last
// separator, then the name; folded as the host folds names. False when the request does not
// convert to UTF-8 or a part is longer than the host allows.
struct Request {
  char folder[kPartMax + 1];
  char name[kPartMax + 1];
};
bool split_request(const char* s, Request& r) {
  char utf8[2 * kPartMax + 2];
  char folded[sizeof utf8];
  if (!names::request_as_utf8(s, utf8, sizeof utf8) ||
      !names::fold(utf8, folded, sizeof folded, platform::kUtf8, true))
    return false;
  const std::size_t len = std::strlen(folded);
  std::size_t cut = 0;  // length of the folder part
  for (std::size_t i = 0; i < len; ++i)
    if (folded[i] == '/') cut = i + 1;
  if (cut > kPartMax || len - cut > kPartMax) return false;
  std::memcpy(r.folder, folded, cut);
  r.folder[cut] = '\0';
  std::memcpy(r.name, folded + cut, len - cut + 1);
  return true;
}

// The NUL-terminated text at `id` of a string table; null unless it ends inside the table.
const char* table_text(const BoundedReader& table, std::uint32_t id) {
  if (!table.has(id, 1)) return nullptr;
  const auto* p = table.data + id;
  if (std::memchr(p, 0, static_cast<std::size_t>(table.size - id)) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(p);
}

// Looks the request up in the open DPM2 archive, opened into `f`: the first entry whose
// folder and name equal it wins. It is found only when its data lie inside the file and it is
// stored plain; an encrypted entry needs the host's reader, so it counts as not in the archive.
int dpm2_lookup(const char* name, platform::InputFile& f) {
  Request req;
  if (!split_request(name, req)) return -1;
  if (!f.open(g_dpm.archivePath)) return -1;
  const std::int64_t length = f.length();
  const std::int64_t dirStart = std::int64_t{g_dpm.archiveStart} + kDpm2Header;
  // Entries and string table, as far as the file holds them now.
  const std::int64_t dirBytes = std::min(std::int64_t{g_dpm.dataBase}, length) - dirStart;
  auto* dir = static_cast<std::uint8_t*>(
      dirBytes > 0 && length >= 0 ? std::malloc(static_cast<std::size_t>(dirBytes)) : nullptr);
  std::int64_t held = 0;
  if (dir != nullptr && seekable(dirStart)) held = f.read_at(dirStart, dir, dirBytes);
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
int dpm2_open(std::int32_t start, const std::uint8_t* header, platform::InputFile& f) {
  const std::int64_t length = f.length();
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

// Through the host's reader, bounded by the length it reported and by what was asked.
std::int32_t host_read(char* copy, int length, void* dst, std::int32_t wanted, std::int32_t start) {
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

// Looks the request up in the open DPMX archive, opened into `f`: the first record whose name
// equals it, lower-cased in the ANSI code page, wins.
int dpmx_lookup(const char* name, platform::InputFile& f) {
  // No stored name can be longer than the request buffer holds.
  char request[kNameMax + 1];
  if (!names::fold(name, request, sizeof request, platform::ansi_code_page(), false)) return -1;

  if (!f.open(g_dpm.archivePath)) return -1;
  const std::int64_t first = std::int64_t{g_dpm.archiveStart} + 16;
  if (!seekable(first)) return -1;
  // The records a block at a time; records past the end of the file match nothing.
  constexpr std::int32_t kBlockRecords = 128;
  std::uint8_t block[kBlockRecords * kRecordBytes];
  for (std::int32_t i = 0; i < g_dpm.entryCount;) {
    const std::int32_t want = std::min(kBlockRecords, g_dpm.entryCount - i);
    const std::int64_t got =
        f.read_at(first + std::int64_t{i} * kRecordBytes, block, std::int64_t{want} * kRecordBytes);
    const std::int64_t whole = got / kRecordBytes;
    for (std::int64_t r = 0; r < whole; ++r) {
      const std::uint8_t* rec = block + r * kRecordBytes;
      if (record_matches(rec, request)) {
        g_dpm.entryStart = le32(rec + 24);
        return 0;
      }
    }
    if (whole < want) break;
    i += want;
  }
  return -1;
}

// Looks the request up in the open archive, opened into `f`.
int lookup(const char* name, platform::InputFile& f) {
  if (name == nullptr) return -1;
  return g_dpm.format == kDpm2 ? dpm2_lookup(name, f) : dpmx_lookup(name, f);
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

  platform::InputFile f;
  if (!f.open(g_dpm.archivePath)) return -1;
  std::uint8_t header[kDpm2Header];
  const std::int32_t got = read_at(f, header, sizeof header, start);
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
    return dpm2_open(start, header, f);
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
  platform::InputFile f;
  return lookup(name, f);
}

void DpmSource::resolve() {
  kind_ = Kind::kMissing;
  if (g_dpm.isOpen == 1 && lookup(name_, file_) == 0) {
    // An entry reads like a file of its own (DPM2: of its own size); DPMX entries may run on
    // into what follows them.
    entryAt_ = std::int64_t{g_dpm.dataBase} + g_dpm.entryStart;
    entrySize_ = g_dpm.entrySize;
    kind_ = Kind::kEntry;
    return;
  }
  file_.close();
  if (name_ == nullptr) return;
  if (g_dpmHost.read != nullptr) {
    resolve_host();
    return;
  }
  if (file_.open(name_)) kind_ = Kind::kFile;
}

// The 64-bit runtime's reader takes UTF-8; a 32-bit one takes the ANSI code page (the
// Shift-JIS runtime) or UTF-8 (the UTF-8 runtime), which the plugin cannot tell apart. So the
// host is asked in the likelier encoding first, and in the other when that finds nothing and
// the name reads otherwise in it. A name too long for the copy is a failed read.
void DpmSource::resolve_host() {
  kind_ = Kind::kHost;
  char utf8[sizeof hostName_];
  const bool both = names::beyond_ascii(name_) &&
                    names::request_as_utf8(name_, utf8, sizeof utf8) &&
                    std::strcmp(utf8, name_) != 0;
  const char* forms[2] = {name_, both ? utf8 : nullptr};
  if (kUtf8First && both) std::swap(forms[0], forms[1]);
  for (const char* form : forms) {
    if (form == nullptr) continue;
    const std::size_t len = std::strlen(form);
    if (len >= sizeof hostName_) continue;
    std::memcpy(hostName_, form, len + 1);
    hostLength_ = g_dpmHost.size(hostName_);
    if (hostLength_ >= 0) return;
  }
}

std::int32_t DpmSource::read(void* dst, std::int32_t wanted, std::int32_t start) {
  if (kind_ == Kind::kUnresolved) resolve();
  switch (kind_) {
    case Kind::kEntry:
      if (g_dpm.format == kDpm2) {
        const std::int32_t pos = start > 0 ? start : 0;
        const std::int32_t n = pos < entrySize_ ? std::min(wanted, entrySize_ - pos) : 0;
        return read_at(file_, dst, n, entryAt_ + pos);
      }
      return read_at(file_, dst, wanted, entryAt_ + start);
    case Kind::kHost:
      return host_read(hostName_, hostLength_, dst, wanted, start);
    case Kind::kFile:
      // A start of 0 or less reads from the beginning.
      return read_at(file_, dst, wanted, start > 0 ? start : 0);
    default:
      return -1;
  }
}

bool DpmSource::read_u32(std::int32_t start, std::uint32_t& out) {
  std::uint8_t b[4];
  if (read(b, 4, start) != 4) return false;
  out = static_cast<std::uint32_t>(le32(b));
  return true;
}

std::int32_t dpm_read(const char* name, void* dst, std::int32_t wanted, std::int32_t start) {
  return DpmSource{name}.read(dst, wanted, start);
}

bool dpm_read_u32(const char* name, std::int32_t start, std::uint32_t& out) {
  return DpmSource{name}.read_u32(start, out);
}

}  // namespace vsk

VSK_EXPORT(tazu_dpminit) {
  vsk::dpm_open(vsk::arg::text(a4));
  return vsk::kOk;
}
