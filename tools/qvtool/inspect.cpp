/*
 * Turns a file's bytes into the text of the info and list reports. The two public functions at the
 * end choose a kind from the leading bytes, fall back to a search for an embedded archive, and
 * pass one shared string stream to the describer of that format. Damage inside a recognised file
 * mostly becomes a note or verdict in the text, while a file of no known format throws Error.
 * Archive entries are also read by path through the plugin's own reader, so the path must name the
 * same file as the bytes. That reader keeps its state in the global vsk::g_dpm, which is reset
 * before an archive is opened.
 */
#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "decode.h"
#include "encode.h"
#include "formats/dpm.h"
#include "formats/qv.h"
#include "formats/reader.h"
#include "image_io.h"
#include "palette_file.h"
#include "picture.h"
#include "platform/platform.h"
#include "quantize.h"
#include "sound/wave.h"
#include "writers.h"

namespace qvtool {
namespace {

using vsk::BoundedReader;

// The reader is given a pointer and a length, so `b` has to stay alive and keep its size while the
// reader is in use.
BoundedReader reader(const Bytes& b) { return {b.data(), static_cast<std::int64_t>(b.size())}; }

// Bytes from 0x20 to 0x7E stay as they are and others become \x and two hex digits, high half
// first: 0x8A gives \x8A. A backslash in the input is not escaped, so the text is for reading and
// cannot be turned back into bytes.
std::string printable(const std::uint8_t* p, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(p[i]);
    if (p[i] >= 0x20 && p[i] < 0x7F) {
      s += c;
    } else {
      const char* hex = "0123456789ABCDEF";
      s += "\\x";
      s += hex[p[i] >> 4];
      s += hex[p[i] & 15];
    }
  }
  return s;
}

// Only exactly 1 takes the singular; 0 and negative counts take the plural.
std::string plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- QV images

struct QvSummary {
  bool variant = false;  // one of the four magics
  // Set from the third and fourth magic bytes, and left at these defaults when `variant` is false.
  bool fillRuns = true, byColumns = false;
  std::uint32_t dataSize = 0, firstRun = 0;
  std::int32_t width = 0, height = 0;
  // `covered` counts pixels given by runs and literals together, clipped to the size of the image.
  std::int64_t records = 0, literals = 0, covered = 0;
  std::int64_t end = 0;      // stream position after the last pixel
  bool shortStream = false;  // the stream ends before every pixel is given
  bool overlongRun = false;  // a fill run reaches past the last pixel
};

// Walks the stream the way the decoder tells literals from records, without drawing.
QvSummary summarise_qv(const Bytes& b) {
  QvSummary s;
  const BoundedReader r = reader(b);
  std::uint32_t v = 0;
  // These reads are not checked here; describe_qv turns away a block shorter than the header
  // before it prints any of the fields.
  r.u32(4, s.dataSize);
  if (r.u32(8, v)) s.width = static_cast<std::int32_t>(v);
  if (r.u32(12, v)) s.height = static_cast<std::int32_t>(v);
  r.u24(16, s.firstRun);
  // The length test comes first so that the four byte reads stay inside the block. The third
  // character selects the run kind and the fourth the pixel order: QV01 means fill runs by
  // columns.
  s.variant = b.size() >= 4 && b[0] == 'Q' && b[1] == 'V' && (b[2] == '0' || b[2] == '1') &&
              (b[3] == '0' || b[3] == '1');
  // Width, height and data size are filled in by now, but the stream counts stay 0 for an unknown
  // variant.
  if (!s.variant) return s;
  s.fillRuns = b[2] == '0';
  s.byColumns = b[3] == '1';
  // Widened before multiplying: 65536 x 65536 is 2^32, which does not fit in 32 bits. A zero or
  // negative side gives no pixels, and the loop below then does not run.
  const std::int64_t pixels = s.width > 0 && s.height > 0 ? std::int64_t{s.width} * s.height : 0;
  // The stream stops at whichever is smaller, the bytes present or the size in the header: 80
  // bytes with a header that says 100 are walked up to byte 80.
  const std::int64_t held = std::min<std::int64_t>(b.size(), s.dataSize);
  const std::int64_t recordBytes = s.fillRuns ? kFillRecordBytes : kSkipRecordBytes;
  // `p` is the read position, `k` the number of pixels given so far and `run` the position where
  // the next record lies. Each turn of the loop moves `p` forward, so even records with a count of
  // 0 cannot keep it running.
  std::int64_t p = kHeaderBytes, k = 0, run = s.firstRun;
  while (k < pixels) {
    // Nothing in a byte marks it as a record; only its position does. A first run position of 0 is
    // never reached because `p` starts after the header, and a `next` that points behind `p` makes
    // all later bytes literals.
    if (p == run) {
      std::uint32_t count = 0, next = 0;
      // A fill record has one byte in front of its 24-bit count and 24-bit next position; a skip
      // record starts with the count.
      const std::int64_t at = p + (s.fillRuns ? 1 : 0);
      // Leaves before anything is counted, so a record cut off by the end is not in `records` and
      // `end` stays at its first byte.
      if (p + recordBytes > held || !r.u24(at, count) || !r.u24(at + 3, next)) break;
      ++s.records;
      // The run is only flagged here and clipped after the loop: with 10 pixels, 8 given and a
      // count of 5, `k` becomes 13 and `covered` 10.
      if (k + count > pixels) s.overlongRun = true;
      k += count;
      p += recordBytes;
      run = next;
    } else {
      if (p >= held) break;
      ++s.literals;
      ++k;
      ++p;
    }
  }
  s.covered = std::min(k, pixels);
  s.shortStream = k < pixels;
  s.end = p;
  return s;
}

// Only meaningful for one of the four variants; for any other block the default flags would read
// as rows with fill runs.
std::string qv_kind(const QvSummary& s) {
  return std::string(s.byColumns ? "by columns" : "by rows") +
         (s.fillRuns ? ", fill runs" : ", skip runs (transparent)");
}

// The QV block's description, indented by `pad`; `fileBytes` is what the loader can read.
void describe_qv(std::ostringstream& o, const Bytes& b, const std::string& pad) {
  // The tests run from the outside in: first whether there is a header, then whether its magic is
  // a variant, then whether there are pixels. Each stage returns early because the fields printed
  // after it mean nothing if it fails.
  const QvSummary s = summarise_qv(b);
  const std::string magic = printable(b.data(), std::min<std::size_t>(4, b.size()));
  if (b.size() < static_cast<std::size_t>(kHeaderBytes) || s.dataSize < kHeaderBytes) {
    // Below 8 bytes the size word is incomplete, so the real length is shown. Otherwise the
    // smaller length is shown: 100 bytes whose header says 12 are reported as 12.
    o << pad << "a block of "
      << (b.size() < 8 ? b.size() : std::min<std::uint64_t>(b.size(), s.dataSize))
      << " bytes, shorter than the 19-byte QV header: the plugin draws nothing\n";
    return;
  }
  if (!s.variant) {
    o << pad << "magic \"" << magic << "\" passes the loaders' range test but is none of "
      << "QV00, QV01, QV10, QV11: the plugin reads the block and draws nothing\n";
    return;
  }
  o << pad << "QV image \"" << magic << "\": " << qv_kind(s) << "\n";
  o << pad << s.width << " x " << s.height << " pixels, header size " << s.dataSize << " bytes, "
    << (s.firstRun == 0 ? std::string("no run records")
                        : "first run record at byte " + std::to_string(s.firstRun))
    << "\n";
  if (s.width <= 0 || s.height <= 0) {
    o << pad << "the image has no pixels: the plugin draws nothing\n";
    return;
  }
  o << pad << "stream: " << plural(s.records, "run record", "run records") << ", "
    << plural(s.literals, "literal pixel", "literal pixels") << ", ends at byte " << s.end << "\n";
  // A block from describe_qvx is already cut to the size in its header, so from there only the
  // case of too few bytes can appear.
  if (s.dataSize != b.size()) {
    o << pad << "note: the header says " << s.dataSize << " bytes but " << b.size()
      << (b.size() < s.dataSize ? " are there: the loader reads what it can and the rest of "
                                  "its buffer is undefined\n"
                                : " are there: the loader reads only the header's size\n");
  }
  if (s.shortStream) {
    o << pad << "note: the stream ends after " << s.covered << " of "
      << std::int64_t{s.width} * s.height << " pixels: the rest are not drawn\n";
  }
  if (s.overlongRun) o << pad << "note: a run reaches past the last pixel: it is cut there\n";
  if (!s.fillRuns) o << pad << "skip runs leave the screen's pixels showing through\n";
}

// ---- QVX containers

void describe_qvx(std::ostringstream& o, const Bytes& b, const std::string& name, bool listOnly) {
  // The table may hold fewer positions than `count` says. The loop runs over the positions that
  // were read, and the difference is reported after it.
  const QvxTable t = read_qvx_table(b, name);
  if (!listOnly) {
    o << name << ": QVX container (\"TAzu\"), count " << t.count << ", " << b.size() << " bytes\n";
  }
  const BoundedReader r = reader(b);
  for (std::size_t i = 0; i < t.positions.size(); ++i) {
    const std::uint32_t at = t.positions[i];
    std::uint32_t magic = 0, size = 0;
    o << (listOnly ? "" : "  ") << "entry " << i << ": byte " << at;
    // Once this read succeeds, at least four bytes lie at `at`, so the expressions `&b[at]` and
    // `b.size() - at` below stay in range.
    if (!r.u32(at, magic)) {
      o << ", past the end of the file: nothing is drawn\n";
      continue;
    }
    r.u32(std::int64_t{at} + 4, size);
    o << ", " << size << " bytes";
    // The loaders accept a whole range of magic values, so passing this test does not yet make the
    // entry one of the four variants; summarise_qv decides that.
    if (!vsk::qv_magic_in_range(magic)) {
      o << ", magic \"" << printable(&b[at], std::min<std::size_t>(4, b.size() - at))
        << "\" is not a QV image: nothing is drawn\n";
      continue;
    }
    // The size word can claim more than the file holds: at byte 100 of a 150-byte file, a size of
    // 80 leaves a block of 50 bytes.
    const std::size_t avail = std::min<std::size_t>(size, b.size() - at);
    const Bytes block(b.begin() + at, b.begin() + at + avail);
    // A list has one line per entry, so only the summary is added here, while info gives the full
    // description with a deeper indent.
    if (listOnly) {
      const QvSummary s = summarise_qv(block);
      o << ", \"" << printable(&b[at], 4) << "\"";
      if (s.variant) o << " " << s.width << " x " << s.height << ", " << qv_kind(s);
      if (avail < size) o << ", cut short by the end of the file";
      o << "\n";
    } else {
      o << "\n";
      describe_qv(o, block, "    ");
    }
  }
  if (static_cast<std::int64_t>(t.positions.size()) < t.count) {
    o << (listOnly ? "" : "  ") << "note: the table ends after " << t.positions.size() << " of "
      << t.count << " entries\n";
  }
  if (!listOnly && t.count >= 0) {
    std::uint32_t extra = 0;
    o << "  index " << t.count << " (equal to the count) is accepted by the loaders too: ";
    // The positions start at byte 8 with four bytes each: with a count of 3 they fill bytes 8 to
    // 19, and index 3 reads the word at byte 20.
    if (r.u32(8 + 4 * std::int64_t{t.count}, extra)) {
      o << "they read position " << extra << " from the word after the table";
      std::uint32_t m = 0;
      if (!r.u32(extra, m) || !vsk::qv_magic_in_range(m)) o << " and draw nothing";
      o << "\n";
    } else {
      o << "there is no word after the table\n";
    }
  }
}

// ---- DPMX archives

struct Record {
  std::string name;
  // True when a zero byte ends the name within its 24-byte field.
  bool terminated = false;
  // `position` counts from the start of the data area, not from the start of the file.
  std::uint32_t position = 0, size = 0;
};

// The size test has to come first: for fewer than 16 bytes the unsigned `b.size() - 16` would wrap
// to a huge number and let the comparison read outside the buffer.
bool dpmx_at(const Bytes& b, std::uint32_t start) {
  return b.size() >= 16 && start <= b.size() - 16 && std::memcmp(&b[start], "DPMX", 4) == 0;
}

// An archive behind other data (an executable, say): the first "DPMX" whose header fits.
std::optional<std::uint32_t> find_dpmx(const Bytes& b) {
  // Tries each byte offset, as an embedded archive need not be aligned. The upper limit keeps the
  // result within its 32-bit type.
  for (std::size_t at = 0; at + 16 <= b.size() && at <= kMaxFileBytes; ++at) {
    // DPM2 archives are found here too. Their header is 32 bytes long, against 16 for DPMX.
    if (std::memcmp(&b[at], "DPM2", 4) == 0 && at + 32 <= b.size()) {
      // Held in 64 bits because 32 times a 32-bit count can overflow: a count of 0x08000000 would
      // give 0.
      const std::uint64_t count = get_le(&b[at + 4], 4), table = get_le(&b[at + 8], 4),
                          data = get_le(&b[at + 12], 4);
      // The four letters can occur by chance in other data, so a hit counts only if entries,
      // string table and data area follow in order inside the file. Otherwise the search goes on.
      if (32 + 32 * count <= table && table <= data && data <= b.size() - at)
        return static_cast<std::uint32_t>(at);
      continue;
    }
    if (std::memcmp(&b[at], "DPMX", 4) != 0) continue;
    // DPMX stores the data offset before the count, the reverse of DPM2. Two entries need 16 + 64
    // = 80 bytes from the start of the archive.
    const std::uint64_t data = get_le(&b[at + 4], 4), count = get_le(&b[at + 8], 4);
    if (data >= 16 && 16 + 32 * count <= b.size() - at) return static_cast<std::uint32_t>(at);
  }
  return std::nullopt;
}

// Asks the plugin's own reader for the entry's first bytes, as a loader would.
Bytes read_through_plugin(const std::string& path, std::uint32_t start, const std::string& name,
                          std::int32_t wanted) {
  // Drops whatever archive an earlier call left open, so the answer comes from this path and start
  // alone.
  vsk::g_dpm = {};
  // dpm_open gets writable text in the form "path,start", hence a local string and data().
  std::string text = path + "," + std::to_string(start);
  Bytes buf(static_cast<std::size_t>(wanted));
  // Opening has to come before finding. A failure of either gives an empty result, for which
  // content_kind has no label.
  if (vsk::dpm_open(text.data()) != 0 || vsk::dpm_find(name.c_str()) != 0) return {};
  const std::int32_t got = vsk::dpm_read(name.c_str(), buf.data(), wanted, 0);
  // A short read shrinks the buffer to the bytes received; zero or a negative result empties it.
  buf.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return buf;
}

// Needs the first four bytes and returns an empty string for less or for an unknown magic; the
// callers then print no kind. The exact values are compared before the QV test, which accepts a
// range.
std::string content_kind(const Bytes& head) {
  std::uint32_t magic = 0;
  if (!reader(head).u32(0, magic)) return "";
  if (magic == vsk::kQvxMagic) return "QVX container";
  if (magic == vsk::kMaskedMagic) return "masked wave";
  if (magic == vsk::kBankMagic) return "sound bank";
  if (magic == vsk::kRiffMagic) return "RIFF file";
  if (vsk::qv_magic_in_range(magic)) return "QV image \"" + printable(head.data(), 4) + "\"";
  return "";
}

void describe_dpmx(std::ostringstream& o, const std::string& path, const Bytes& b,
                   std::uint32_t start, bool listOnly) {
  const BoundedReader r = reader(b);
  std::uint32_t dataWord = 0, count = 0;
  r.u32(std::int64_t{start} + 4, dataWord);
  r.u32(std::int64_t{start} + 8, count);
  // The offset is taken as signed 32-bit, so 0xFFFFFFF0 puts the data area 16 bytes before the
  // start of the archive.
  const std::int64_t dataBase = std::int64_t{start} + static_cast<std::int32_t>(dataWord);
  if (!listOnly) {
    o << path << ": DPMX archive at byte " << start << " (archive text \"" << path << "," << start
      << "\"), " << plural(static_cast<std::int32_t>(count), "entry", "entries")
      << ", data area at byte " << dataBase << "\n";
    if (count == 0) {
      o << "  with no entries the archive counts as open but every read goes to plain files\n";
    }
  }
  std::set<std::string> seen;
  // The count is signed as well: a value above 0x7FFFFFFF becomes negative and no records are
  // listed.
  for (std::int64_t i = 0; i < static_cast<std::int32_t>(count); ++i) {
    const std::int64_t at = std::int64_t{start} + 16 + 32 * i;
    const std::uint8_t* rec = r.span(at, 32);
    // Also bounds the loop when the count is far larger than the directory in the file.
    if (rec == nullptr) {
      o << (listOnly ? "" : "  ") << "note: the directory ends after " << i << " of " << count
        << " records (the file is cut short)\n";
      break;
    }
    Record e;
    // Without a zero byte all 24 bytes are kept as the name, for display only; the verdict below
    // says it cannot be found.
    const void* nul = std::memchr(rec, 0, 24);
    e.terminated = nul != nullptr;
    e.name.assign(reinterpret_cast<const char*>(rec),
                  e.terminated ? static_cast<const std::uint8_t*>(nul) - rec : 24);
    e.position = get_le(rec + 24, 4);
    e.size = get_le(rec + 28, 4);
    // Can come out negative or past the end. The range test below settles that before it subtracts
    // the value from the unsigned file size, so the subtraction cannot wrap.
    const std::int64_t abs = dataBase + static_cast<std::int32_t>(e.position);
    o << (listOnly ? "" : "  ") << "\"" << readable_name(e.name, kDpmxCodePage) << "\": byte "
      << abs << ", " << e.size << " bytes";
    // The first rule that applies gives the verdict, and an empty one means the entry can be read.
    // A name enters `seen` only after passing the tests on its form, so only a record that could
    // be found can hide a later one.
    std::string verdict;
    if (!e.terminated) {
      verdict = "never found: the name does not end within 24 bytes";
    } else if (e.name.empty()) {
      verdict = "never found: the name is empty";
    } else if (!folds_to_itself(e.name, kDpmxCodePage, false)) {
      verdict = "never found: the name holds a capital letter and requests are lower-cased";
    } else if (!seen.insert(e.name).second) {
      verdict = "never found: an earlier record has the same name";
    } else if (abs < 0 || abs > static_cast<std::int64_t>(b.size()) ||
               e.size > b.size() - static_cast<std::size_t>(abs)) {
      verdict = "runs past the end of the file: reads come back short";
    }
    if (verdict.empty()) {
      // Only entries without a verdict are opened, and four bytes are enough for content_kind.
      const Bytes head = read_through_plugin(path, start, e.name, 4);
      const std::string kind = content_kind(head);
      if (!kind.empty()) o << ", " << kind;
    } else {
      o << ", " << verdict;
    }
    o << "\n";
  }
}

// ---- sounds

std::string wave_summary(const Bytes& image) {
  vsk::WaveChunks c;
  // The offsets in `c` are used only after the walk has succeeded, since all the reads below
  // depend on them.
  if (!vsk::wave_walk(image.data(), static_cast<std::int64_t>(image.size()), &c)) {
    return "not a RIFF WAVE the loader takes: it fails the load (status 1)";
  }
  const std::uint8_t* f = image.data() + c.format;
  // Fields of the WAVE format chunk: tag at 0, channels at 2, sample rate at 4 and bits per sample
  // at 14.
  const std::uint32_t tag = get_le(f, 2), channels = get_le(f + 2, 2), rate = get_le(f + 4, 4);
  // The bits field ends at byte 16, so a shorter format chunk is described without it.
  std::string bits = c.formatLength >= 16 ? std::to_string(get_le(f + 14, 2)) + " bits, " : "";
  std::string s = (tag == 1 ? std::string("PCM") : "format tag " + std::to_string(tag)) + ", " +
                  std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
                  std::to_string(rate) + " Hz, " + bits + std::to_string(c.dataLength) +
                  " bytes of samples";
  std::uint32_t declared = 0;
  // In RIFF the four bytes before a chunk's data hold its declared length. If it says 1000 but the
  // walk found 600, both numbers are shown.
  reader(image).u32(c.data - 4, declared);
  if (declared > c.dataLength) s += " (the data chunk claims " + std::to_string(declared) + ")";
  if (tag != 1) s += "; whether DirectSound takes the format decides the load";
  return s;
}

std::string sound_summary(const Bytes& sound) {
  if (!is_masked(sound)) return "RIFF WAVE, " + wave_summary(sound);
  // wave_unmask works on the bytes up to this length, so a shorter sound is reported instead of
  // unmasked.
  if (sound.size() < static_cast<std::size_t>(vsk::kUnmaskReach)) {
    return "masked wave cut short (" + std::to_string(sound.size()) + " bytes, under 132)";
  }
  // Unmasking happens in place, so it is done on a copy and the caller's bytes stay masked. The
  // RIFF data start after the masked header, which is cut off before the summary.
  Bytes block(sound);
  vsk::wave_unmask(block.data(), static_cast<std::int64_t>(block.size()));
  return "masked wave (\"TAZU\"), unmasked: " +
         wave_summary(Bytes(block.begin() + vsk::kMaskedHeader, block.end()));
}

void describe_bank(std::ostringstream& o, const std::string& name, const Bytes& b, bool listOnly) {
  const BoundedReader r = reader(b);
  std::int32_t count = 0;
  r.i32(4, count);
  if (!listOnly) {
    o << name << ": sound bank (\"QVWV\"), " << plural(count, "sound", "sounds") << ", " << b.size()
      << " bytes\n";
  }
  const std::string pad = listOnly ? "" : "  ";
  for (std::int64_t i = 0; i < count; ++i) {
    std::int32_t at = 0, size = 0;
    // Positions start at byte 8 and count from the start of the file. Each points to a four-byte
    // size followed by the sound itself.
    if (!r.i32(8 + 4 * i, at)) {
      o << pad << "note: the table ends after " << i << " of " << count << " sounds\n";
      break;
    }
    o << pad << "sound " << i << ": record at byte " << at;
    if (!r.i32(at, size)) {
      o << ", past the end of the file: the loader fails (status 1)\n";
      continue;
    }
    o << ", " << size << " bytes";
    if (size <= 0) {
      o << ": the size is " << size << ", so the loader fails (status 1)\n";
      continue;
    }
    // Never negative, because the size word at `at` has just been read. In a 1000-byte file a
    // record at 900 with size 200 has 1000 - 900 - 4 = 96 bytes.
    const std::int64_t avail =
        std::min<std::int64_t>(size, static_cast<std::int64_t>(b.size()) - at - 4);
    if (avail < size) o << " (only " << avail << " in the file)";
    o << ": " << sound_summary(Bytes(b.begin() + at + 4, b.begin() + at + 4 + avail)) << "\n";
  }
}

// ---- DPM2 archives

bool dpm2_at(const Bytes& b, std::uint32_t start) {
  // The same order of tests as in dpmx_at, with the 32-byte DPM2 header.
  return b.size() >= 32 && start <= b.size() - 32 && std::memcmp(&b[start], "DPM2", 4) == 0;
}

// The text at `id` of the string table [table, data), or nothing when it does not end there.
std::optional<std::string> dpm2_text(const Bytes& b, std::int64_t table, std::int64_t data,
                                     std::uint32_t id) {
  // The sum is made in 64 bits, so a large id cannot wrap back into the table. The function knows
  // only `data` as a limit, so the caller must be sure that `data` lies within `b`.
  if (table + id >= data) return std::nullopt;
  const auto* p = b.data() + table + id;
  // The search for the ending zero stops at the data area, so a name cannot run on into file
  // contents.
  const void* nul = std::memchr(p, 0, static_cast<std::size_t>(data - table - id));
  if (nul == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), static_cast<const std::uint8_t*>(nul) - p);
}

void describe_dpm2(std::ostringstream& o, const std::string& path, const Bytes& b,
                   std::uint32_t start, bool listOnly) {
  const BoundedReader r = reader(b);
  std::uint32_t count = 0, tableWord = 0, dataWord = 0;
  r.u32(std::int64_t{start} + 4, count);
  r.u32(std::int64_t{start} + 8, tableWord);
  r.u32(std::int64_t{start} + 12, dataWord);
  // Both offsets count from the start of the archive and are unsigned here, unlike the signed ones
  // of DPMX.
  const std::int64_t table = std::int64_t{start} + tableWord, data = std::int64_t{start} + dataWord;
  // The archive opened here serves the dpm_find calls in the loop. read_through_plugin resets and
  // reopens the same path and start in between, so later searches still meet the same archive.
  vsk::g_dpm = {};
  std::string text = path + "," + std::to_string(start);
  const bool opens = vsk::dpm_open(text.data()) == 0;
  if (!listOnly) {
    o << path << ": DPM2 archive at byte " << start << " (archive text \"" << path << "," << start
      << "\"), " << plural(static_cast<std::int64_t>(count), "entry", "entries")
      << ", data area at byte " << data << "\n";
    if (!opens) {
      o << "  the plugin does not open it: its entries, string table and data area do not lie "
           "in order inside the file\n";
    } else if (count == 0) {
      o << "  with no entries the archive counts as open but every read goes to plain files\n";
    }
  }
  // Also guards dpm2_text, which relies on string table and data area lying in order inside the
  // file.
  if (!opens) return;
  std::set<std::string> seen;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t at = std::int64_t{start} + 32 + 32 * i;
    std::uint32_t flags = 0, nameId = 0, size = 0, offset = 0, folderId = 0, crypt = 0;
    r.uint(at, 2, flags);
    r.u32(at + 4, nameId);
    r.u32(at + 8, size);
    r.u32(at + 16, offset);
    r.u32(at + 24, folderId);
    r.u32(at + 28, crypt);
    // Bit 16 means the entry has no folder, and a folder id of 0 means the same. Both give an
    // empty folder name, while no value at all means that the name could not be read.
    const bool flat = (flags & 16) != 0;
    const auto name = dpm2_text(b, table, data, nameId);
    const auto folder = flat || folderId == 0 ? std::optional<std::string>("")
                                              : dpm2_text(b, table, data, folderId);
    // No separator is added between folder and name. The "?" stands for a name that could not be
    // read, which the verdict then explains.
    const std::string full = name && folder ? *folder + *name : "?";
    o << (listOnly ? "" : "  ") << "\"" << readable_name(full, vsk::platform::kUtf8) << "\": byte "
      << data + offset << ", " << size << " bytes";
    // A script names it in the ANSI code page.
    std::vector<char> request(full.size() * 2 + 1);
    // The buffer allows two output bytes per UTF-8 byte and the ending zero. The result is false
    // when the code page cannot hold the name.
    const bool nameable =
        vsk::platform::convert_name(vsk::platform::kUtf8, vsk::platform::ansi_code_page(),
                                    full.c_str(), request.data(), request.size());
    std::string verdict;
    // As for DPMX the first matching rule wins. The order matters: the name must be readable
    // before it enters `seen`, and `request` may go to dpm_find only after `nameable` has been
    // checked.
    if ((flags & 1) == 0) {
      verdict = "not an entry: never found";
    } else if (!name || !folder) {
      verdict = "never found: its name lies outside the string table";
    } else if (!seen.insert(full).second) {
      verdict = "never found: an earlier entry has the same name";
    } else if (full.find('\\') != std::string::npos) {
      verdict = "never found: the name holds a backslash and requests turn it into '/'";
    } else if (!folds_to_itself(full, vsk::platform::kUtf8, true)) {
      verdict = "never found: the name holds a capital letter and requests are lower-cased";
    } else if (!nameable) {
      verdict = "never found: a script names files in the ANSI code page (" +
                std::to_string(vsk::platform::ansi_code_page()) + "), which cannot hold the name";
    } else if (crypt != 0) {
      verdict = "encrypted: only the host's own reader can read it (tazu_dpmhost)";
    } else if (vsk::dpm_find(request.data()) != 0) {
      verdict = "the plugin cannot read it: its data lie outside the file";
    }
    if (verdict.empty()) {
      const Bytes head = read_through_plugin(path, start, request.data(), 4);
      const std::string kind = content_kind(head);
      if (!kind.empty()) o << ", " << kind;
    } else {
      o << ", " << verdict;
    }
    o << "\n";
  }
}

// Anything that is not DPM2 is taken as DPMX, so `start` must come from archive_start, which has
// checked that one of the two is there.
void describe_archive(std::ostringstream& o, const std::string& path, const Bytes& b,
                      std::uint32_t start, bool listOnly) {
  if (dpm2_at(b, start)) {
    describe_dpm2(o, path, b, start, listOnly);
  } else {
    describe_dpmx(o, path, b, start, listOnly);
  }
}

// kDpmx stands for both archive formats; describe_archive tells them apart.
enum class Kind { kUnknown, kQv, kQvx, kDpmx, kMasked, kWave, kBank, kImage };

Kind kind_of(const Bytes& b) {
  std::uint32_t magic = 0;
  // Also makes sure of the four bytes that the comparisons below read directly.
  if (!reader(b).u32(0, magic)) return Kind::kUnknown;
  if (magic == vsk::kQvxMagic) return Kind::kQvx;
  if (magic == vsk::kMaskedMagic) return Kind::kMasked;
  if (magic == vsk::kBankMagic) return Kind::kBank;
  if (magic == vsk::kRiffMagic) return Kind::kWave;
  // "DPM2" lies inside the range the QV loaders accept: archives are told apart first.
  if (std::memcmp(b.data(), "DPMX", 4) == 0 || std::memcmp(b.data(), "DPM2", 4) == 0)
    return Kind::kDpmx;
  // "GIF8" lies inside the loaders' range too.
  if (!picture_kind(b).empty()) return Kind::kImage;
  if (vsk::qv_magic_in_range(magic)) return Kind::kQv;
  if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return Kind::kImage;
  if (b[0] == 'B' && b[1] == 'M') return Kind::kImage;
  return Kind::kUnknown;
}

std::uint32_t archive_start(const std::string& path, const Bytes& b,
                            std::optional<std::uint32_t> start) {
  // A given start is checked and never replaced by a search. Without one, an archive at byte 0 is
  // accepted by its magic alone, so a damaged one still gets its report, and only then is the rest
  // of the file searched.
  if (start) {
    if (!dpmx_at(b, *start) && !dpm2_at(b, *start)) {
      throw Error(path + ": no DPMX or DPM2 archive at byte " + std::to_string(*start));
    }
    return *start;
  }
  if (dpmx_at(b, 0) || dpm2_at(b, 0)) return 0;
  if (auto at = find_dpmx(b)) return *at;
  throw Error(path +
              ": no format qvtool knows (QV, QVX, DPMX, DPM2, masked wave, RIFF WAVE, "
              "sound bank, PNG, BMP, TGA, JPEG, GIF)");
}

// What `palette` and `encode --palette` would do with a picture of their defaults.
void describe_true_colour(std::ostringstream& o, const std::string& path, const Picture& pic) {
  ColourCounts counts;
  // 128 is also the default of --alpha on the command line; the two have to agree for this report
  // to match the commands.
  counts.add(pic, 128);
  const std::size_t colours = counts.colours().size();
  o << path << ": " << pic.kind << ", " << pic.width << " x " << pic.height << " pixels, "
    << colours << (colours == 1 ? " colour, " : " colours, ");
  if (counts.transparent() == 0) {
    o << "no transparency\n";
  } else {
    o << counts.transparent() << " transparent pixels (alpha below 128)\n";
  }
  const PaletteRequest defaults;
  // With no more colours than free entries each keeps an entry of its own; with more, the palette
  // is a reduction.
  const auto free = static_cast<std::size_t>(free_entries(defaults));
  o << "  palette: " << (colours <= free ? "its colours fit in " : "reduced to ") << free
    << " entries besides the key (index 0)" << (colours <= free ? ", each kept exactly\n" : "\n");
  o << "  encode --palette: each opaque pixel becomes the nearest colour of the palette";
  if (counts.transparent() > 0) {
    o << ", each transparent one the key (index 0; --runs skip leaves the screen's pixel there)";
  }
  o << "\n";
}

}  // namespace

std::string info_text(const std::string& path, const Bytes& b, std::optional<std::uint32_t> start) {
  std::ostringstream o;
  Kind kind = start ? Kind::kDpmx : kind_of(b);
  // TGA files have no signature at their start, so the file name decides, but only when the
  // contents gave no kind.
  const bool tga = path.size() >= 4 && lower_ascii(path.substr(path.size() - 4)) == ".tga";
  if (kind == Kind::kUnknown && tga) kind = Kind::kImage;
  // Only the first 4096 bytes are searched, so a "#deffunc" that comes later is not noticed.
  const std::string text(
      b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 4096)));
  // The first two forms must stand at the very start, because rfind with position 0 looks nowhere
  // else; "#deffunc" may stand anywhere in the part read.
  const char* form = text.rfind("JASC-PAL", 0) == 0               ? "JASC-PAL palette"
                     : text.rfind("GIMP Palette", 0) == 0         ? "GIMP palette"
                     : text.find("#deffunc") != std::string::npos ? "palette include"
                                                                  : nullptr;
  if (kind == Kind::kUnknown && form != nullptr) {
    o << path << ": " << form << ", " << read_palette_file(b, path).size() << " entries\n";
    return o.str();
  }
  switch (kind) {
    case Kind::kQv:
      o << path << ": " << b.size() << " bytes\n";
      describe_qv(o, b, "  ");
      break;
    case Kind::kQvx:
      describe_qvx(o, b, path, false);
      break;
    case Kind::kMasked:
    case Kind::kWave:
      o << path << ": " << b.size() << " bytes, " << sound_summary(b) << "\n";
      break;
    case Kind::kBank:
      describe_bank(o, path, b, false);
      break;
    case Kind::kImage: {
      // Read as a general picture first to learn whether it has a palette. If so, it is read again
      // for its indexes and stored entries, as the size of the stored palette is reported.
      const Picture pic = read_picture(b, path);
      if (pic.palette) {
        const PaletteImage img = read_palette_image(b, path);
        o << path << ": palette image, " << img.pixels.width << " x " << img.pixels.height
          << " pixels, " << img.palette.size() << " palette entries\n";
      } else {
        describe_true_colour(o, path, pic);
      }
      break;
    }
    // An unknown file lands here too: archive_start either finds an archive behind other data or
    // throws the message that lists the known formats.
    case Kind::kDpmx:
    case Kind::kUnknown:
      describe_archive(o, path, b, archive_start(path, b, start), false);
      break;
  }
  return o.str();
}

std::string list_text(const std::string& path, const Bytes& b, std::optional<std::uint32_t> start) {
  std::ostringstream o;
  const Kind kind = start ? Kind::kDpmx : kind_of(b);
  switch (kind) {
    case Kind::kQvx:
      describe_qvx(o, b, path, true);
      break;
    case Kind::kBank:
      describe_bank(o, path, b, true);
      break;
    // Unknown files get the same archive search as in info_text, so an archive behind an
    // executable can be listed without a start.
    case Kind::kDpmx:
    case Kind::kUnknown:
      describe_archive(o, path, b, archive_start(path, b, start), true);
      break;
    default:
      throw Error(path + ": not a container, archive or bank; use qvtool info");
  }
  return o.str();
}

}  // namespace qvtool
