#include "support/archive_model.h"

#include <algorithm>
#include <cstring>

namespace model {

const std::vector<JapaneseName> kJapaneseNames = {
    {"hyouji (5C trail)", {"\x95\x5c\x8e\xa6.qv", "\xe8\xa1\xa8\xe7\xa4\xba.qv"}},
    {"juu (5C trail)", {"\x8f\x5c.qv", "\xe5\x8d\x81.qv"}},
    {"e, capitals (A-Z trail)", {"\x8a\x47.QV", "\xe7\xb5\xb5.QV"}},
    {"so (5C trail)", {"\x83\x5c.bin", "\xe3\x82\xbd.bin"}},
    {"a-i (A-Z trails)", {"\x83\x41\x83\x43.wav", "\xe3\x82\xa2\xe3\x82\xa4.wav"}},
    {"ends in i (A-Z trail)", {"\x83\x41\x83\x43", "\xe3\x82\xa2\xe3\x82\xa4"}},
    {"gazou folder",
     {"\x89\xe6\x91\x9c\\\x95\x5c.qv", "\xe7\x94\xbb\xe5\x83\x8f\\\xe8\xa1\xa8.qv"}},
    {"lone lead byte", {"a\x95", std::nullopt}},
};

bool lead_byte(unsigned cp, std::uint8_t c) {
  return cp == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

std::string fold(const std::string& s, unsigned cp, bool separators) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (lead_byte(cp, static_cast<std::uint8_t>(c)) && i + 1 < s.size()) {
      out += c;
      out += s[++i];
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else {
      out += separators && c == '\\' ? '/' : c;
    }
  }
  return out;
}

namespace {

std::int64_t le(const Bytes& b, std::int64_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[static_cast<std::size_t>(at + i)];
  return static_cast<std::int64_t>(v);
}
bool holds(const Bytes& b, std::int64_t at, std::int64_t n) {
  return at >= 0 && n >= 0 && at + n <= static_cast<std::int64_t>(b.size());
}
// The NUL-terminated text at `at`, ending before `end`; none when it does not.
std::optional<std::string> text_at(const Bytes& b, std::int64_t at, std::int64_t end) {
  std::string s;
  for (std::int64_t i = at; i < end; ++i) {
    if (b[static_cast<std::size_t>(i)] == 0) return s;
    s += static_cast<char>(b[static_cast<std::size_t>(i)]);
  }
  return std::nullopt;
}

constexpr std::int64_t kEnd = std::int64_t{1} << 31;

struct Dpm2Header {
  std::int64_t count, table, data;
};
std::optional<Dpm2Header> dpm2_header(const Bytes& f, std::int64_t start) {
  if (!holds(f, start, 32) || std::memcmp(f.data() + start, "DPM2", 4) != 0) return std::nullopt;
  Dpm2Header h{le(f, start + 4, 4), le(f, start + 8, 4), le(f, start + 12, 4)};
  const std::int64_t avail = static_cast<std::int64_t>(f.size()) - start;
  if (32 + 32 * h.count > h.table || h.table > h.data || h.data > avail || start + h.data >= kEnd)
    return std::nullopt;
  return h;
}

Entry dpmx_lookup(const Bytes& f, std::int64_t start, const std::string& request, unsigned cp) {
  const std::string want = fold(request, cp, false);
  if (want.size() > 63) return {};
  const std::int64_t count = static_cast<std::int32_t>(le(f, start + 8, 4));
  const std::int32_t base = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(le(f, start + 4, 4)));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t rec = start + 16 + 32 * i;
    if (!holds(f, rec, 32)) break;
    // The stored name ends within the record and equals the request.
    const auto* p = f.data() + rec;
    const void* nul = std::memchr(p, 0, 32);
    if (nul != nullptr &&
        static_cast<const std::uint8_t*>(nul) - p == static_cast<std::ptrdiff_t>(want.size()) &&
        std::memcmp(p, want.data(), want.size()) == 0)
      return {true, std::int64_t{base} + static_cast<std::int32_t>(le(f, rec + 24, 4)), -1};
  }
  return {};
}

Entry dpm2_lookup(const Bytes& f, std::int64_t start, const Name& request) {
  if (!request.utf8) return {};
  const std::string want = fold(*request.utf8, 0, true);
  const std::size_t cut = want.rfind('/') == std::string::npos ? 0 : want.rfind('/') + 1;
  if (cut > 259 || want.size() - cut > 259) return {};
  const Dpm2Header h = *dpm2_header(f, start);
  const std::int64_t table = start + h.table, data = start + h.data;
  for (std::int64_t i = 0; i < h.count; ++i) {
    const std::int64_t e = start + 32 + 32 * i;
    const std::int64_t flags = le(f, e, 2), nameId = le(f, e + 4, 4), folderId = le(f, e + 24, 4);
    if ((flags & 1) == 0) continue;
    const auto name = table + nameId < data ? text_at(f, table + nameId, data) : std::nullopt;
    const bool noFolder = (flags & 16) != 0 || folderId == 0;
    const auto folder = noFolder                  ? std::optional<std::string>("")
                        : table + folderId < data ? text_at(f, table + folderId, data)
                                                  : std::nullopt;
    if (!name || !folder || *folder + *name != want || folder->size() != cut) continue;
    // The first entry of that name decides, readable or not.
    const std::int64_t size = le(f, e + 8, 8), offset = le(f, e + 16, 8);
    const bool inside = size >= 0 && offset >= 0 && size < (std::int64_t{1} << 32) &&
                        offset < (std::int64_t{1} << 32) && data + offset + size <= kEnd &&
                        data + offset + size <= static_cast<std::int64_t>(f.size());
    if (le(f, e + 28, 4) != 0 || !inside) return {};
    return {true, data + offset, size};
  }
  return {};
}

}  // namespace

int archive_format(const Bytes& file, std::int64_t start) {
  if (start < 0 || !holds(file, start, 16)) return 0;
  if (std::memcmp(file.data() + start, "DPM2", 4) == 0) return dpm2_header(file, start) ? 2 : 0;
  return std::memcmp(file.data() + start, "DPMX", 4) == 0 ? 1 : 0;
}

Entry archive_lookup(const Bytes& file, std::int64_t start, const Name& request, unsigned cp) {
  switch (archive_format(file, start)) {
    case 1:
      return dpmx_lookup(file, start, request.ansi, cp);
    case 2:
      return dpm2_lookup(file, start, request);
    default:
      return {};
  }
}

Bytes entry_read(const Bytes& file, const Entry& e, std::int32_t wanted, std::int32_t start) {
  std::int64_t pos = e.at + start, n = wanted;
  if (e.size >= 0) {  // DPM2: inside the entry only
    const std::int64_t from = std::max(start, 0);
    pos = e.at + from;
    n = from < e.size ? std::min<std::int64_t>(wanted, e.size - from) : 0;
  }
  if (n <= 0 || pos < 0 || pos > INT32_MAX) return {};
  n = std::min<std::int64_t>(n, static_cast<std::int64_t>(file.size()) - pos);
  if (n <= 0) return {};
  return Bytes(file.begin() + pos, file.begin() + pos + n);
}

StandInHost* g_standin = nullptr;

int StandInHost::size(const char* name) {
  calls.push_back({'s', name, 0, 0});
  auto it = files.find(name);
  return it == files.end() ? -1 : static_cast<int>(it->second.size());
}

int StandInHost::read(const char* name, void* buf, int count, int position) {
  calls.push_back({'r', name, position, count});
  auto it = files.find(name);
  if (it == files.end() || position < 0 || count < 1 ||
      std::int64_t{position} + count > static_cast<std::int64_t>(it->second.size())) {
    ++refused;
    return -1;
  }
  const int n = std::max(0, count - (count > 8 ? shortBy : 0));
  std::memcpy(buf, it->second.data() + position, static_cast<std::size_t>(n));
  return n;
}

int standin_read(char* name, void* buf, int count, int position) {
  return g_standin->read(name, buf, count, position);
}
int standin_size(char* name) { return g_standin->size(name); }

const void* standin_info_block() {
  static const void* block[18] = {};
  block[16] = reinterpret_cast<const void*>(&standin_read);
  block[17] = reinterpret_cast<const void*>(&standin_size);
  return block;
}

bool protocol_kept(const StandInHost& host) {
  if (host.refused != 0) return false;
  const HostCall* sized = nullptr;
  for (const HostCall& c : host.calls) {
    if (c.kind == 's') {
      sized = host.files.count(c.name) != 0 ? &c : nullptr;
    } else if (sized == nullptr || sized->name != c.name) {
      return false;
    }
  }
  return true;
}

std::vector<HostCall> host_calls(const StandInHost& host, const Name& name, bool utf8First,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& reads,
                                 std::vector<std::int32_t>* results) {
  std::vector<HostCall> calls;
  std::vector<std::string> forms{name.ansi};
  if (name.utf8 && *name.utf8 != name.ansi)
    forms.insert(utf8First ? forms.begin() : forms.end(), *name.utf8);
  std::string chosen;
  std::int64_t length = -1;
  for (const std::string& f : forms) {
    if (f.size() >= 1024) continue;
    calls.push_back({'s', f, 0, 0});
    auto it = host.files.find(f);
    if (it != host.files.end()) {
      chosen = f;
      length = static_cast<std::int64_t>(it->second.size());
      break;
    }
  }
  for (auto [wanted, start] : reads) {
    std::int32_t r = -1;
    const std::int32_t pos = std::max(start, 0);
    if (length >= 0) {
      r = 0;
      if (wanted > 0 && pos < length) {
        const std::int32_t n =
            static_cast<std::int32_t>(std::min<std::int64_t>(wanted, length - pos));
        calls.push_back({'r', chosen, pos, n});
        r = std::max(0, n - (n > 8 ? host.shortBy : 0));
      }
    }
    if (results != nullptr) results->push_back(r);
  }
  return calls;
}

}  // namespace model
