#include "formats/names.h"

#include <cstring>

#include "platform/platform.h"

namespace vsk::names {

bool fold(const char* in, char* out, std::size_t size, unsigned cp, bool separators) {
  const std::size_t len = std::strlen(in);
  if (len >= size) return false;
  for (std::size_t i = 0; i < len; ++i) {
    const char c = in[i];
    if (platform::lead_byte(cp, static_cast<unsigned char>(c)) && i + 1 < len) {
      // The trail byte goes through as it is, whatever ASCII byte it looks like.
      out[i] = c;
      ++i;
      out[i] = in[i];
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    } else {
      out[i] = separators && c == '\\' ? '/' : c;
    }
  }
  out[len] = '\0';
  return true;
}

bool beyond_ascii(const char* s) {
  for (; *s != '\0'; ++s)
    if (static_cast<unsigned char>(*s) >= 0x80) return true;
  return false;
}

bool request_as_utf8(const char* in, char* out, std::size_t size) {
  if (beyond_ascii(in))
    return platform::convert_name(platform::ansi_code_page(), platform::kUtf8, in, out, size);
  // ASCII reads the same in every code page the host runs in.
  const std::size_t len = std::strlen(in);
  if (len >= size) return false;
  std::memcpy(out, in, len + 1);
  return true;
}

}  // namespace vsk::names
