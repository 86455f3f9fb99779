/*
 * Validates images, sounds and entry names, and lays out containers, archives and sound banks as
 * byte vectors in memory. The checks throw Error, while the builders return the finished bytes.
 * Each builder adds up its full size in 64 bits before it writes, then emits header and tables
 * with positions worked out from the data sizes, and last the data in the same order as the
 * tables. The archive builders store names as given, so a caller runs the name checks first.
 * Nothing is kept between calls.
 */
#include "writers.h"

#include <cstring>
#include <map>
#include <set>

#include "encode.h"
#include "formats/names.h"
#include "formats/qv.h"
#include "platform/platform.h"
#include "sound/wave.h"

namespace qvtool {
namespace {

// Text converted between code pages; none when it does not convert.
bool convert(unsigned from, unsigned to, const std::string& in, std::string& out) {
  // Three bytes out for each byte in, plus the NUL: a one-byte half-width katakana in Shift-JIS
  // becomes three bytes in UTF-8. The input goes in as a C string, so text after a NUL would be
  // lost; callers that must not lose it look for a NUL first.
  std::vector<char> buf(in.size() * 3 + 1);
  if (!vsk::platform::convert_name(from, to, in.c_str(), buf.data(), buf.size())) return false;
  out = buf.data();
  return true;
}

// Takes the sum in 64 bits so that it cannot wrap before the comparison. Once it passes, every
// position inside the result fits the 4-byte fields the builders write.
void check_total(std::uint64_t total, const char* what) {
  if (total > kMaxFileBytes) {
    throw Error(std::string("the ") + what + " would be " + std::to_string(total) +
                " bytes, more than the plugin can address (2147483647)");
  }
}

// Reads four bytes unconditionally, so the caller must have checked the length. The two digits are
// each 0 or 1, which gives QV00, QV01, QV10 and QV11.
bool is_variant(const std::uint8_t* m) {
  return m[0] == 'Q' && m[1] == 'V' && (m[2] == '0' || m[2] == '1') && (m[3] == '0' || m[3] == '1');
}

}  // namespace

void check_qv_block(const Bytes& b, const std::string& name) {
  // Has to come first: the magic and the fields read below reach up to byte 15.
  if (b.size() < static_cast<std::size_t>(kHeaderBytes)) {
    throw Error(name + ": not a QV image (shorter than its 19-byte header)");
  }
  if (!is_variant(b.data())) {
    // Only chooses the message: a magic that passes the looser range test but is none of the four
    // variants gets its own explanation.
    if (vsk::qv_magic_in_range(get_le(b.data(), 4))) {
      throw Error(name + ": magic \"" + std::string(b.begin(), b.begin() + 4) +
                  "\" is no QV variant; the plugin would read it and draw nothing");
    }
    throw Error(name + ": not a QV image");
  }
  const std::uint32_t size = get_le(&b[4], 4);
  if (size != b.size()) {
    throw Error(name + ": corrupt QV image: its header says " + std::to_string(size) +
                " bytes, the file holds " + std::to_string(b.size()));
  }
  // Read as signed, so a stored 0xFFFFFFFF becomes -1 and is refused below together with zero.
  const auto w = static_cast<std::int32_t>(get_le(&b[8], 4));
  const auto h = static_cast<std::int32_t>(get_le(&b[12], 4));
  if (w <= 0 || h <= 0) {
    throw Error(name + ": the QV image is " + std::to_string(w) + " x " + std::to_string(h) +
                "; the plugin draws nothing");
  }
}

Bytes make_qvx(const std::vector<Bytes>& entries) {
  // The table has one word more than there are entries. Blocks of 100 and 50 bytes give 8 + 12 +
  // 150 = 170, with the positions 20, 120 and the closing 0.
  std::uint64_t total = 8 + 4 * (entries.size() + 1);
  for (const Bytes& e : entries) total += e.size();
  check_total(total, "container");
  Bytes b;
  b.reserve(static_cast<std::size_t>(total));
  put_le(b, vsk::kQvxMagic, 4);
  put_le(b, entries.size(), 4);
  std::uint64_t pos = 8 + 4 * (entries.size() + 1);
  for (const Bytes& e : entries) {
    put_le(b, pos, 4);
    pos += e.size();
  }
  put_le(b, 0, 4);
  for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// The final comparison is against a C string, so a name with a NUL inside never matches. A failed
// fold also counts as false.
bool folds_to_itself(const std::string& name, unsigned cp, bool separators) {
  std::vector<char> folded(name.size() + 1);
  return vsk::names::fold(name.c_str(), folded.data(), folded.size(), cp, separators) &&
         name == folded.data();
}

// The NUL test must precede the conversion, which would otherwise stop at the NUL and return a
// shortened name without an error.
std::string dpmx_name(const std::string& utf8) {
  std::string sjis;
  if (utf8.find('\0') != std::string::npos ||
      !convert(vsk::platform::kUtf8, kDpmxCodePage, utf8, sjis))
    throw Error("entry name \"" + utf8 + "\" has no Shift-JIS form; a DPMX name must have one");
  return sjis;
}

std::string readable_name(const std::string& stored, unsigned cp) {
  std::string utf8;
  if (!convert(cp, vsk::platform::kUtf8, stored, utf8)) utf8 = stored;
  std::string s;
  const bool converted = utf8 != stored || cp == vsk::platform::kUtf8;
  for (char c : utf8) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20 && b != 0x7F && (b < 0x80 || converted)) {
      s += c;
    } else {
      const char* hex = "0123456789ABCDEF";
      s += "\\x";
      // High half first: byte 0x1B is written as \x1B.
      s += hex[b >> 4];
      s += hex[b & 15];
    }
  }
  return s;
}

// Meant for ASCII or UTF-8, where bytes of longer characters are all 0x80 or above. In Shift-JIS
// the second byte of a character can lie in A-Z and would be changed.
std::string lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

namespace {

// The reader lower-cases every request (A-Z in characters of one byte).
void check_lower_case(const std::string& name, unsigned cp, bool separators) {
  if (!folds_to_itself(name, cp, separators)) {
    throw Error("entry name \"" + readable_name(name, cp) +
                "\" holds a capital letter; the reader lower-cases every request and would "
                "never find it: give the name in lower case");
  }
}

// What either archive writer refuses before it lays anything out.
void check_archive(const std::vector<ArchiveEntry>& entries, const Bytes& front,
                   std::uint32_t start) {
  if (front.size() > start) {
    throw Error("the file in front is " + std::to_string(front.size()) +
                " bytes, more than the start position " + std::to_string(start));
  }
  // Names are compared byte for byte, so two that differ only in case both pass here; the name
  // checks are what keep capitals out.
  std::set<std::string> seen;
  for (const ArchiveEntry& e : entries) {
    if (!seen.insert(e.name).second) {
      throw Error("entry name \"" + e.name + "\" is given twice; the reader only finds the first");
    }
  }
}

// The front padded to `start`, where an archive begins whose entries' data follow `head`
// bytes of header and tables; error for an archive past the plugin's 32-bit positions.
Bytes archive_front(const std::vector<ArchiveEntry>& entries, const Bytes& front,
                    std::uint32_t start, std::uint64_t head) {
  std::uint64_t total = std::uint64_t{start} + head;
  for (const ArchiveEntry& e : entries) total += e.data.size();
  check_total(total, "archive");
  Bytes b(front);
  // The result is exactly `start` bytes long, so whatever the caller appends next lands at the
  // archive's first byte.
  b.resize(start, 0);
  return b;
}

}  // namespace

// Works on the stored Shift-JIS bytes, so the limit counts bytes and not characters. The NUL test
// comes before the folding, which takes a C string.
void check_entry_name(const std::string& name) {
  if (name.empty()) throw Error("an entry name is empty; no request can find it");
  if (name.size() > kMaxEntryName) {
    throw Error("entry name \"" + readable_name(name, kDpmxCodePage) + "\" is " +
                std::to_string(name.size()) +
                " bytes; the reader only finds names of at most 23 bytes");
  }
  if (name.find('\0') != std::string::npos) throw Error("an entry name holds a NUL byte");
  check_lower_case(name, kDpmxCodePage, false);
}

Bytes make_dpmx(const std::vector<ArchiveEntry>& entries, const Bytes& front, std::uint32_t start) {
  check_archive(entries, front, start);
  // Header of 16 bytes and 32 for each entry, counted from the archive's start and not the file's:
  // two entries give 80.
  const std::uint64_t directory = 16 + 32 * std::uint64_t{entries.size()};
  Bytes b = archive_front(entries, front, start, directory);
  put_text(b, "DPMX");
  put_le(b, directory, 4);
  put_le(b, entries.size(), 4);
  put_le(b, 0, 4);
  std::uint64_t pos = 0;
  for (const ArchiveEntry& e : entries) {
    Bytes record(32, 0);
    // Needs a name of at most 23 bytes, as check_entry_name ensures. The zeroed record then
    // supplies the closing NUL, and the fields at 24 and 28 stay clear of the name.
    std::memcpy(record.data(), e.name.data(), e.name.size());
    // Positions count from the end of the directory: data of 10 and 6 bytes gets 0 and 10.
    set_le(record, 24, pos, 4);
    set_le(record, 28, e.data.size(), 4);
    b.insert(b.end(), record.begin(), record.end());
    pos += e.data.size();
  }
  for (const ArchiveEntry& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

void check_dpm2_name(const std::string& name) {
  const std::size_t cut = name.rfind('/');
  // The folder part keeps its trailing slash: "a/b/c.qv" splits into 4 bytes of folder and 4 of
  // file name. Without a slash the folder is empty.
  const std::size_t folder = cut == std::string::npos ? 0 : cut + 1;
  if (name.size() == folder)
    throw Error("entry name \"" + name + "\" has no file name after its folder");
  if (name.find('\0') != std::string::npos) throw Error("an entry name holds a NUL byte");
  if (name.find('\\') != std::string::npos) {
    throw Error("entry name \"" + name + "\" holds a backslash; separate folders with '/'");
  }
  // Reading name[0] is valid because an empty name was already refused above, having no file name.
  if (name.find("//") != std::string::npos || name[0] == '/') {
    throw Error("entry name \"" + name + "\" has an empty folder; no request can find it");
  }
  // The slash counts towards the folder's 259 bytes.
  if (folder > kMaxDpm2Part || name.size() - folder > kMaxDpm2Part) {
    throw Error("entry name \"" + name +
                "\": the folder and the file name may each be at most 259 bytes");
  }
  std::string valid;
  // Converting UTF-8 to itself tests validity; the comparison also catches a conversion that
  // succeeds but alters bytes.
  if (!convert(vsk::platform::kUtf8, vsk::platform::kUtf8, name, valid) || valid != name)
    throw Error("entry name \"" + readable_name(name, vsk::platform::kUtf8) + "\" is not UTF-8");
  check_lower_case(name, vsk::platform::kUtf8, true);
}

Bytes make_dpm2(const std::vector<ArchiveEntry>& entries, const Bytes& front, std::uint32_t start) {
  check_archive(entries, front, start);
  // The string table: id 0 is the empty string; each folder is stored once.
  Bytes table{0};
  std::map<std::string, std::uint32_t> ids{{"", 0}};
  // Returns the byte offset of a folder in the table and appends it with a NUL only the first
  // time. The map starts with "" at 0, so entries without a folder share the table's first byte.
  auto id_of = [&](const std::string& text) {
    auto [it, added] = ids.emplace(text, static_cast<std::uint32_t>(table.size()));
    if (added) {
      table.insert(table.end(), text.begin(), text.end());
      table.push_back(0);
    }
    return it->second;
  };
  std::vector<std::uint32_t> names, folders;
  for (const ArchiveEntry& e : entries) {
    const std::size_t cut = e.name.rfind('/');
    const std::size_t folder = cut == std::string::npos ? 0 : cut + 1;
    folders.push_back(id_of(e.name.substr(0, folder)));
    // Must follow id_of, which may have grown the table. For "bg/a.qv" and "bg/b.qv" the folder
    // sits at 1 and is reused, and the names sit at 5 and 10.
    names.push_back(static_cast<std::uint32_t>(table.size()));
    table.insert(table.end(), e.name.begin() + static_cast<std::ptrdiff_t>(folder), e.name.end());
    table.push_back(0);
  }
  // Rounds up to a multiple of 16, so 15 bytes become 16 and 16 stay 16. Header and records are
  // multiples of 16 too, so the data begins on such a boundary within the archive.
  table.resize((table.size() + 15) / 16 * 16, 0);
  const std::uint64_t tableAt = 32 + 32 * std::uint64_t{entries.size()};
  const std::uint64_t dataAt = tableAt + table.size();
  Bytes b = archive_front(entries, front, start, dataAt);
  put_text(b, "DPM2");
  put_le(b, entries.size(), 4);
  put_le(b, tableAt, 4);
  put_le(b, dataAt, 4);
  for (int i = 0; i < 4; ++i) put_le(b, 0, 4);  // the pack's own name (none), zero, seed, salt
  std::uint64_t pos = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The fields of a record add up to 32 bytes, the size tableAt counts on; changing one means
    // changing both.
    put_le(b, 1, 2);  // an entry, stored plain
    put_le(b, 0, 2);
    put_le(b, names[i], 4);
    put_le(b, entries[i].data.size(), 8);
    // Counted from dataAt, not from the archive's start.
    put_le(b, pos, 8);
    put_le(b, folders[i], 4);
    put_le(b, 0, 4);
    pos += entries[i].data.size();
  }
  b.insert(b.end(), table.begin(), table.end());
  for (const ArchiveEntry& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

bool is_masked(const Bytes& sound) {
  return vsk::wave_is_masked(sound.data(), static_cast<std::int64_t>(sound.size()));
}

void check_sound(const Bytes& sound, const std::string& name) {
  // Unmasking works in place, so it runs on a copy and the caller's bytes stay as they were.
  Bytes block(sound);
  std::int64_t image = 0;
  if (is_masked(sound)) {
    if (sound.size() < static_cast<std::size_t>(vsk::kUnmaskReach)) {
      throw Error(name + ": masked wave cut short (" + std::to_string(sound.size()) +
                  " bytes, at least 132 expected)");
    }
    vsk::wave_unmask(block.data(), static_cast<std::int64_t>(block.size()));
    image = vsk::kMaskedHeader;
  }
  vsk::WaveChunks chunks;
  // For a masked wave the walk starts behind its magic, and the length shrinks by the same amount.
  if (!vsk::wave_walk(block.data() + image, static_cast<std::int64_t>(block.size()) - image,
                      &chunks)) {
    throw Error(name +
                ": not a RIFF WAVE sound the loader takes (it needs \"RIFF\", \"WAVE\", a "
                "\"fmt \" chunk of at least 14 bytes and a \"data\" chunk with samples)");
  }
}

Bytes mask_wave(const Bytes& image, const std::string& name) {
  // check_sound accepts masked waves as well, so this test is what prevents masking twice.
  if (is_masked(image)) throw Error(name + ": already a masked wave");
  check_sound(image, name);
  if (image.size() < static_cast<std::size_t>(2 * vsk::kMaskSpan)) {
    throw Error(name + ": a masked wave needs an image of at least 128 bytes; this one has " +
                std::to_string(image.size()));
  }
  Bytes out(image.size() + 4);
  vsk::wave_mask(image.data(), static_cast<std::int64_t>(image.size()), out.data());
  return out;
}

Bytes unmask_wave(const Bytes& masked, const std::string& name) {
  if (!is_masked(masked)) throw Error(name + ": not a masked wave (no \"TAZU\" magic)");
  // Also guarantees the length wave_unmask needs, so it has to run before the unmasking.
  check_sound(masked, name);
  Bytes block(masked);
  vsk::wave_unmask(block.data(), static_cast<std::int64_t>(block.size()));
  return Bytes(block.begin() + vsk::kMaskedHeader, block.end());
}

Bytes make_bank(const std::vector<Bytes>& sounds) {
  // Each record costs 4 bytes for its size word besides the data. Sounds of 10 and 6 bytes give 16
  // + 14 + 10 = 40.
  std::uint64_t total = 8 + 4 * std::uint64_t{sounds.size()};
  for (const Bytes& s : sounds) total += 4 + s.size();
  check_total(total, "bank");
  Bytes b;
  b.reserve(static_cast<std::size_t>(total));
  put_le(b, vsk::kBankMagic, 4);
  put_le(b, sounds.size(), 4);
  std::uint64_t pos = 8 + 4 * std::uint64_t{sounds.size()};
  for (const Bytes& s : sounds) {
    // Points at the record's size word, not at the sound behind it: in that example 16 and 30.
    put_le(b, pos, 4);
    pos += 4 + s.size();
  }
  for (const Bytes& s : sounds) {
    put_le(b, s.size(), 4);
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

}  // namespace qvtool
