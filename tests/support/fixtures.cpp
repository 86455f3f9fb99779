/*
 * Builds QV, QVX, DPMX and DPM2 images in memory from plain descriptions, and writes, reads and
 * removes test files. The builders work out the layout first, then append header, tables and
 * payloads in file order through put_le. Header fields set to kAuto are computed from the content;
 * other values are written as given, so a test can make an image whose header contradicts its
 * data. The data_offset functions repeat the layout sums of their builders and must change along
 * with them.
 */
#include "support/fixtures.h"

#include <cstdio>

namespace fixture {

// Low byte first: 0x12345678 in 4 bytes appends 78 56 34 12. Bits above the width are dropped, and
// the width may be at most 8.
void put_le(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void set_le(Bytes& b, std::size_t pos, std::uint64_t v, int bytes) {
  // A field past the end grows the buffer, with zeros in the gap; otherwise the old bytes are
  // overwritten and the size stays.
  if (b.size() < pos + bytes) b.resize(pos + bytes);
  for (int i = 0; i < bytes; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

QvItem px(std::initializer_list<int> values) {
  QvItem it;
  for (int v : values) it.pixels.push_back(static_cast<std::uint8_t>(v));
  return it;
}

QvItem px(const Bytes& values) {
  QvItem it;
  it.pixels = values;
  return it;
}

// A next of kAuto is kept as it is here and resolved in qv(), once the positions of the items are
// known.
QvItem fill(int colour, std::uint32_t count, std::int64_t next) {
  QvItem it;
  it.kind = QvItem::kFill;
  it.colour = static_cast<std::uint8_t>(colour);
  it.count = count;
  it.next = next;
  return it;
}

QvItem skip(std::uint32_t count, std::int64_t next) {
  QvItem it;
  it.kind = QvItem::kSkip;
  it.count = count;
  it.next = next;
  return it;
}

Bytes qv(const Qv& table) {
  // Stream positions of the items first, so that each record can point at the next one.
  std::vector<std::size_t> pos;
  // The header is 19 bytes: magic, data size, width and height at 4 each, then the 3-byte position
  // of the first run.
  std::size_t p = 19;
  for (const QvItem& it : table.items) {
    pos.push_back(p);
    // A fill takes 1 + 3 + 3 bytes and a skip 3 + 3. These sizes must match what the switch below
    // writes, or the links point astray.
    p += it.kind == QvItem::kLiterals ? it.pixels.size() : it.kind == QvItem::kFill ? 7 : 6;
  }
  // Position of the first fill or skip at or after an item, 0 when none follows. Five literals, a
  // fill and a skip lie at 19, 24 and 31: the first run is 24, the fill links to 31 and the skip
  // to 0.
  auto next_record = [&](std::size_t from) -> std::uint64_t {
    for (std::size_t i = from; i < table.items.size(); ++i)
      if (table.items[i].kind != QvItem::kLiterals) return pos[i];
    return 0;
  };

  Bytes b;
  // A short magic is padded with zeros and a long one cut, so the fields after it stay in place.
  for (int i = 0; i < 4; ++i)
    b.push_back(i < static_cast<int>(table.magic.size()) ? static_cast<std::uint8_t>(table.magic[i])
                                                         : 0);
  // The automatic size is that of the whole image, header included.
  put_le(b, table.dataSize == kAuto ? p : static_cast<std::uint64_t>(table.dataSize), 4);
  put_le(b, static_cast<std::uint32_t>(table.width), 4);
  put_le(b, static_cast<std::uint32_t>(table.height), 4);
  put_le(b, table.firstRun == kAuto ? next_record(0) : static_cast<std::uint64_t>(table.firstRun),
         3);
  for (std::size_t i = 0; i < table.items.size(); ++i) {
    const QvItem& it = table.items[i];
    const std::uint64_t next =
        it.next == kAuto ? next_record(i + 1) : static_cast<std::uint64_t>(it.next);
    switch (it.kind) {
      case QvItem::kLiterals:
        b.insert(b.end(), it.pixels.begin(), it.pixels.end());
        break;
      case QvItem::kFill:
        b.push_back(it.colour);
        put_le(b, it.count, 3);
        put_le(b, next, 3);
        break;
      case QvItem::kSkip:
        put_le(b, it.count, 3);
        put_le(b, next, 3);
        break;
    }
  }
  return b;
}

Bytes qv(const std::string& magic, std::int32_t w, std::int32_t h, std::vector<QvItem> items) {
  Qv table;
  table.magic = magic;
  table.width = w;
  table.height = h;
  table.items = std::move(items);
  return qv(table);
}

Bytes qvx(const std::vector<Bytes>& entries, std::int64_t count) {
  Bytes b = bytes_of("TAzu");
  put_le(b, count == kAuto ? entries.size() : static_cast<std::uint64_t>(count), 4);
  // Entry offsets count from the start of the image: two entries of 10 and 20 bytes lie at 16 and
  // 26. The table follows the real number of entries even when another count is written.
  std::size_t p = 8 + 4 * entries.size();
  for (const Bytes& e : entries) {
    put_le(b, p, 4);
    p += e.size();
  }
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// The index may equal the number of entries, which gives the end of the image.
std::size_t dpmx_data_offset(const Dpmx& table, std::size_t i) {
  std::size_t p = 16 + 32 * table.entries.size();
  for (std::size_t j = 0; j < i; ++j) p += table.entries[j].data.size();
  return p;
}

Bytes dpmx(const Dpmx& table) {
  const std::size_t dataArea = dpmx_data_offset(table, 0);
  Bytes b;
  for (int i = 0; i < 4; ++i)
    b.push_back(i < static_cast<int>(table.magic.size()) ? static_cast<std::uint8_t>(table.magic[i])
                                                         : 0);
  put_le(b, dataArea, 4);
  put_le(b, table.count == kAuto ? table.entries.size() : static_cast<std::uint64_t>(table.count),
         4);
  put_le(b, 0, 4);
  std::size_t rel = 0;  // data position relative to the data area
  for (const DpmEntry& e : table.entries) {
    // The name field is 24 bytes, zero padded; a name of 24 or more characters fills it without a
    // terminator. Position and size complete the 32-byte record.
    Bytes rec(24, 0);
    for (std::size_t i = 0; i < e.name.size() && i < 24; ++i)
      rec[i] = static_cast<std::uint8_t>(e.name[i]);
    put_le(rec, rel, 4);
    put_le(rec, e.data.size(), 4);
    b.insert(b.end(), rec.begin(), rec.end());
    rel += e.data.size();
  }
  for (const DpmEntry& e : table.entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

namespace {

// The string table of a DPM2 archive and the id of every text in it.
struct Dpm2Strings {
  // The leading zero byte makes id 0 the empty text.
  Bytes table{0};
  // An id is the byte offset of the text in the table. A first text "a.txt" gets 1 and, with its
  // terminator, puts the next at 7. Repeated texts are stored again.
  std::uint32_t add(const std::string& text) {
    if (text.empty()) return 0;
    const auto id = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), text.begin(), text.end());
    table.push_back(0);
    return id;
  }
};

// Must add the same texts as dpm2() does, since dpm2_data_offset takes the table's length from
// here.
Dpm2Strings dpm2_strings(const Dpm2& t) {
  Dpm2Strings s;
  for (const Dpm2Entry& e : t.entries) {
    s.add(e.name);
    s.add(e.folder);
  }
  return s;
}

}  // namespace

std::size_t dpm2_data_offset(const Dpm2& table, std::size_t i) {
  std::size_t p = 32 + 32 * table.entries.size() + dpm2_strings(table).table.size();
  for (std::size_t j = 0; j < i; ++j) p += table.entries[j].data.size();
  return p;
}

Bytes dpm2(const Dpm2& t) {
  // The strings are gathered first: the records hold their ids, and the data area starts where the
  // finished table ends.
  Dpm2Strings strings;
  std::vector<std::uint32_t> names, folders;
  for (const Dpm2Entry& e : t.entries) {
    names.push_back(strings.add(e.name));
    folders.push_back(strings.add(e.folder));
  }
  const std::size_t tableAt = 32 + 32 * t.entries.size();
  const std::size_t dataAt = tableAt + strings.table.size();
  Bytes b;
  for (int i = 0; i < 4; ++i)
    b.push_back(i < static_cast<int>(t.magic.size()) ? static_cast<std::uint8_t>(t.magic[i]) : 0);
  put_le(b, t.count == kAuto ? t.entries.size() : static_cast<std::uint64_t>(t.count), 4);
  put_le(b, tableAt, 4);
  put_le(b, dataAt, 4);
  put_le(b, 0, 4);  // the pack's own name
  put_le(b, 0, 4);
  put_le(b, 0x12345678, 4);  // seed and salt: not read
  put_le(b, 0x9ABCDEF0, 4);
  // Entry positions count from the data area, unlike the two absolute offsets in the header.
  std::size_t rel = 0;
  for (std::size_t i = 0; i < t.entries.size(); ++i) {
    const Dpm2Entry& e = t.entries[i];
    put_le(b, e.flags, 2);
    put_le(b, 0, 2);
    put_le(b, names[i], 4);
    put_le(b, e.data.size(), 8);
    put_le(b, rel, 8);
    put_le(b, folders[i], 4);
    put_le(b, e.crypt, 4);
    rel += e.data.size();
  }
  b.insert(b.end(), strings.table.begin(), strings.table.end());
  for (const Dpm2Entry& e : t.entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

Bytes placed_at(std::size_t start, const Bytes& inner, const Bytes& tail, std::uint8_t filler) {
  Bytes b(start, filler);
  b.insert(b.end(), inner.begin(), inner.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

bool write_file(const std::string& path, const Bytes& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes read_file(const std::string& path) {
  Bytes b;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return b;
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

void remove_file(const std::string& path) { std::remove(path.c_str()); }

TempFiles::~TempFiles() {
  for (const std::string& p : paths_) remove_file(p);
}

bool TempFiles::write(const std::string& path, const Bytes& data) {
  // Recorded before the write, so that the destructor also removes a file left half written.
  paths_.push_back(path);
  return write_file(path, data);
}

}  // namespace fixture
