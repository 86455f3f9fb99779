// Fixture writers for the data formats: QV image blocks, QVX containers, DPMX and DPM2 archives
// built from readable tables, and files written from them. Portable C++17, no test framework:
// shared by the native unit tests, the fuzz seeds and the Win32 test host.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// "Work it out for me": a run chain position, a size or a count computed from the table.
inline constexpr std::int64_t kAuto = -1;

// Little-endian fields.
void put_le(Bytes& b, std::uint64_t v, int bytes);
void set_le(Bytes& b, std::size_t pos, std::uint64_t v, int bytes);
Bytes bytes_of(const std::string& s);
std::string text_of(const Bytes& b);
Bytes concat(std::initializer_list<Bytes> parts);

// One item of a QV pixel stream: literal pixels, or a fill or skip run record.
struct QvItem {
  enum Kind { kLiterals, kFill, kSkip };
  Kind kind = kLiterals;
  Bytes pixels;               // kLiterals
  std::uint8_t colour = 0;    // kFill
  std::uint32_t count = 0;    // kFill, kSkip (low 24 bits written)
  std::int64_t next = kAuto;  // next run position; by default the next record's, or 0
};
QvItem px(std::initializer_list<int> values);
QvItem px(const Bytes& values);
QvItem fill(int colour, std::uint32_t count, std::int64_t next = kAuto);
QvItem skip(std::uint32_t count, std::int64_t next = kAuto);

struct Qv {
  std::string magic = "QV00";  // four bytes are written, whatever it holds
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<QvItem> items;
  std::int64_t firstRun = kAuto;  // by default the first record's position, or 0
  std::int64_t dataSize = kAuto;  // by default the block's real length
};
// The 19-byte header followed by the stream.
Bytes qv(const Qv& table);
Bytes qv(const std::string& magic, std::int32_t w, std::int32_t h, std::vector<QvItem> items);

// "TAzu", the count, the table of positions, then the entries one after another. The table
// always lists every entry; `count` may say otherwise.
Bytes qvx(const std::vector<Bytes>& entries, std::int64_t count = kAuto);

struct DpmEntry {
  std::string name;  // up to 24 bytes are stored; 24 or more leave no NUL in the field
  Bytes data;
};
struct Dpmx {
  std::vector<DpmEntry> entries;
  std::string magic = "DPMX";
  std::int64_t count = kAuto;  // header's record count; records are written for every entry
};
// The archive alone: 16-byte header, 32-byte records, then the data area.
Bytes dpmx(const Dpmx& table);
// Position of entry i's data inside the archive (relative to its start).
std::size_t dpmx_data_offset(const Dpmx& table, std::size_t i);

// DPM2: a 32-byte header, 32-byte entries, a string table (id 0 is the empty string), then
// the data area. Hostile layouts are made by patching the result at the positions below.
struct Dpm2Entry {
  std::string name;    // stored as given (the host's packer stores lower case)
  std::string folder;  // "" for none, else stored as given, normally with a trailing '/'
  Bytes data;
  std::uint16_t flags = 1;  // 1 entry, 2 encrypted, 16 flat name
  std::uint32_t crypt = 0;  // not 0: encrypted
};
struct Dpm2 {
  std::vector<Dpm2Entry> entries;
  std::string magic = "DPM2";
  std::int64_t count = kAuto;  // header's entry count; entries are written for every entry
};
Bytes dpm2(const Dpm2& table);
// Field positions inside the archive.
inline constexpr std::size_t kDpm2Count = 4, kDpm2Table = 8, kDpm2Data = 12;
inline constexpr std::size_t dpm2_entry(std::size_t i) { return 32 + 32 * i; }
inline constexpr std::size_t kDpm2NameId = 4, kDpm2Size = 8, kDpm2Offset = 16, kDpm2Folder = 24,
                             kDpm2Crypt = 28;
// Position of entry i's data inside the archive.
std::size_t dpm2_data_offset(const Dpm2& table, std::size_t i);

// A file holding `inner` at byte `start`, preceded by filler bytes and followed by `tail`.
Bytes placed_at(std::size_t start, const Bytes& inner, const Bytes& tail = {},
                std::uint8_t filler = 0xEE);

bool write_file(const std::string& path, const Bytes& data);
Bytes read_file(const std::string& path);
void remove_file(const std::string& path);

// Files written through it are removed when it goes.
class TempFiles {
 public:
  TempFiles() = default;
  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;
  ~TempFiles();
  bool write(const std::string& path, const Bytes& data);

 private:
  std::vector<std::string> paths_;
};

}  // namespace fixture
