// Plain models of the archive reader and of the host's reader protocol, written from the rules
// rather than from the reader: what a request finds in a DPMX or DPM2 archive (name folding,
// separators, folders, first match) and which requests the reader makes of the host. The
// archive and host-reader tests and the dpm and loader fuzzers hold the reader equal to them.
// Portable C++17, no test framework.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace model {

using Bytes = std::vector<std::uint8_t>;

// A request as a script passes it (ANSI code page), with its UTF-8 form when it has one.
struct Name {
  std::string ansi;
  std::optional<std::string> utf8;
};
// Names in the ANSI code page 932, with their UTF-8 forms: trail bytes 5C ('\') and A-Z among
// them, a folder, and a byte that begins a character but ends the text.
struct JapaneseName {
  const char* label;
  Name name;
};
extern const std::vector<JapaneseName> kJapaneseNames;

// Shift-JIS (code page 932) lead bytes; no other code page the models know has any.
bool lead_byte(unsigned cp, std::uint8_t c);
// The host's folding: A-Z lower-cased, and with `separators` '\' made '/', only in characters
// of one byte. UTF-8 has no lead bytes in this sense: give any code page but 932.
std::string fold(const std::string& s, unsigned cp, bool separators);

// What a request finds in the archive at byte `start` of `file`: nothing, or the absolute
// position of its data and, for DPM2, its size (DPMX: -1, reads are not bounded by it).
struct Entry {
  bool found = false;
  std::int64_t at = 0;
  std::int64_t size = -1;
};
// 0 when the plugin would not open the archive, else 1 (DPMX) or 2 (DPM2).
int archive_format(const Bytes& file, std::int64_t start);
Entry archive_lookup(const Bytes& file, std::int64_t start, const Name& request, unsigned cp);
// The bytes a read of `wanted` bytes at `start` of a found entry returns.
Bytes entry_read(const Bytes& file, const Entry& e, std::int32_t wanted, std::int32_t start);

// One request the reader makes of the host: a size ('s', position and count 0) or a read.
struct HostCall {
  char kind = 's';
  std::string name;
  std::int32_t position = 0;
  std::int32_t count = 0;
  bool operator==(const HostCall& o) const {
    return kind == o.kind && name == o.name && position == o.position && count == o.count;
  }
};

// A stand-in for the host's reader: files held in memory by exact name, every call noted. A
// read that asks for a byte the file does not hold (a start below 0 or a count below 1
// included) is refused with -1 and counted; any other gets exactly what it asked for.
struct StandInHost {
  std::map<std::string, Bytes> files;
  std::vector<HostCall> calls;
  int refused = 0;
  int shortBy = 0;  // reads of more than 8 bytes come back this many bytes short
  int size(const char* name);
  int read(const char* name, void* buf, int count, int position);
};
// The one the functions below serve; plain C calling convention, as the host's.
extern StandInHost* g_standin;
int standin_read(char* name, void* buf, int count, int position);
int standin_size(char* name);
// A host plug-in information block whose reader slots (16 and 17) hold the two above, kept
// among the program's data: the plugin's look at the memory map then stops near its start.
const void* standin_info_block();

// Whether every read the host saw keeps to the protocol whatever the reads were: each asks
// for bytes the file holds, under a name whose size was asked last and found.
bool protocol_kept(const StandInHost& host);

// The calls one source of the reader (one loader call) makes of `host` for the reads
// (wanted, start) in turn, when the archive does not serve the name: the size of each form of
// the name, the preferred form first (UTF-8 in the 64-bit runtime, else the ANSI one), until
// one is found, then per read the bytes from the start (0 at most) up to what is left, none
// when nothing is. `results` gets what each read returns.
std::vector<HostCall> host_calls(const StandInHost& host, const Name& name, bool utf8First,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& reads,
                                 std::vector<std::int32_t>* results = nullptr);

}  // namespace model
