// Names as the host's readers compare them: the request arrives in the ANSI code page; DPMX
// entries are compared in it, DPM2 entries and the UTF-8 runtimes' reader take UTF-8.
#pragma once

#include <cstddef>

namespace vsk::names {

// The text folded as the host folds names in code page cp: A-Z lower-cased and, with
// `separators`, '\' turned into '/', each only where it is a character of its own (never the
// second byte of a double-byte character). False when out (size bytes) cannot hold it.
bool fold(const char* in, char* out, std::size_t size, unsigned cp, bool separators);

// True when the text holds a byte beyond ASCII.
bool beyond_ascii(const char* s);

// The request (ANSI code page) as UTF-8; false when it does not convert or fit.
bool request_as_utf8(const char* in, char* out, std::size_t size);

}  // namespace vsk::names
