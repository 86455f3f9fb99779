// Containers, archives, masked waves and sound banks, laid out as the plugin reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"

namespace qvtool {

// Error unless `block` is a whole QV image the decoder draws: one of the four magics, a
// positive size, and a header size equal to the bytes held.
void check_qv_block(const Bytes& block, const std::string& name);

// "TAzu", the count, the entry positions, a zero word after the table (the loaders accept
// an index equal to the count and read that word: position 0, not a QV magic, so they draw
// nothing), then the blocks.
Bytes make_qvx(const std::vector<Bytes>& entries);

// Entry names: the reader lower-cases each request and compares it whole with names that
// end within the record's first 24 bytes.
inline constexpr std::size_t kMaxEntryName = 23;
std::string lower_ascii(std::string s);
// DPMX names are stored in Shift-JIS (code page 932), as the host's packer writes them and a
// script on a Japanese system names them; DPM2 names in UTF-8.
inline constexpr unsigned kDpmxCodePage = 932;
// The name given in UTF-8 as Shift-JIS; error when it has no Shift-JIS form.
std::string dpmx_name(const std::string& utf8);
// A stored name for people: as UTF-8 from its code page, with bytes that do not convert and
// control bytes written as \xNN.
std::string readable_name(const std::string& stored, unsigned cp);
// True when the host's folding in code page cp leaves the name as it is: no request could
// find it otherwise.
bool folds_to_itself(const std::string& name, unsigned cp, bool separators);
// Error for a Shift-JIS name that no request could ever find (or that a record could not
// hold).
void check_entry_name(const std::string& name);

struct ArchiveEntry {
  std::string name;
  Bytes data;
};
// The archive at byte `start` of the result, behind `front` (at most `start` bytes, padded
// with zeros). Names are stored as given: check them first. Error for a duplicate name
// (only the first could be found) or an archive past the plugin's signed 32-bit positions.
Bytes make_dpmx(const std::vector<ArchiveEntry>& entries, const Bytes& front, std::uint32_t start);

// DPM2 entry names: "folder/name" (the folder up to the last '/'), as the host's packer
// stores them: UTF-8, lower case, '/' between folders, each part at most 259 bytes.
inline constexpr std::size_t kMaxDpm2Part = 259;
void check_dpm2_name(const std::string& name);
// The DPM2 archive (plain entries, none encrypted) at byte `start`, behind `front`, as
// make_dpmx places it. Error for a duplicate name or past the plugin's 32-bit positions.
Bytes make_dpm2(const std::vector<ArchiveEntry>& entries, const Bytes& front, std::uint32_t start);

// Error unless the bytes are a sound the loader takes: a RIFF WAVE image or a masked wave
// whose chunk walk finds a format and samples.
void check_sound(const Bytes& sound, const std::string& name);
bool is_masked(const Bytes& sound);

// "TAZU" and the masked image; the image must be a plain wave of at least 128 bytes.
Bytes mask_wave(const Bytes& image, const std::string& name);
// The plain image back from a masked wave.
Bytes unmask_wave(const Bytes& masked, const std::string& name);

// "QVWV", the count, the record offsets, then one record (size, data) per sound.
Bytes make_bank(const std::vector<Bytes>& sounds);

}  // namespace qvtool
