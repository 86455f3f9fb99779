/*
 * Collects the test cases, calls the DLL's exports for them and counts the outcomes. Cases
 * register themselves during static initialisation, before main loads the DLL that every export
 * lookup here uses. main then runs them in turn, judging each by the failure count and skip reason
 * it leaves behind.
 */
#include "host.h"

#include <cstring>

namespace host {
namespace {

// A function-local static, so the list exists whichever source file's registrations run first.
std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}
int g_failed_checks = 0;
std::string g_skipped;  // why the running case was skipped; empty when it ran
HMODULE g_dll = nullptr;

}  // namespace

// The result only gives WTEST's static constant an initialiser, which makes the registration run.
int add_case(const char* family, const char* name, void (*fn)()) {
  cases().push_back(Case{family, name, fn});
  return 0;
}

void check(bool ok, const char* expr, const char* file, int line, const std::string& detail) {
  if (ok) return;
  ++g_failed_checks;
  std::fprintf(stderr, "%s:%d: check failed: %s %s\n", file, line, expr, detail.c_str());
}

// An empty reason is replaced because empty means the case ran.
void skip(const std::string& reason) { g_skipped = reason.empty() ? "no reason given" : reason; }

HMODULE dll() { return g_dll; }

Export plain(const char* name) {
  return reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}
// The stdcall form, four 4-byte arguments making 16: "chibi_Put" becomes "_chibi_Put@16".
Export decorated(const char* name) {
  std::string d = std::string("_") + name + "@16";
  return reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(g_dll, d.c_str())));
}

std::int32_t call(const char* name, Arg a1, Arg a2, Arg a3, Arg a4) {
  Export f = plain(name);
  if (f == nullptr) {
    // Recorded as a failed check, so the case fails even if it ignores the INT32_MIN.
    check(false, "export found", __FILE__, __LINE__, name);
    return INT32_MIN;
  }
  return f(a1.w, a2.w, a3.w, a4.w);
}
std::int32_t call_decorated(const char* name, Arg a1, Arg a2, Arg a3, Arg a4) {
  Export f = decorated(name);
  if (f == nullptr) {
    check(false, "decorated export found", __FILE__, __LINE__, name);
    return INT32_MIN;
  }
  return f(a1.w, a2.w, a3.w, a4.w);
}

}  // namespace host

// Usage: veskaro_wine_tests [family]. Prints "N passed, N failed, N skipped"; exits with
// host::kAllSkipped when every case that ran was skipped.
int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  host::g_dll = LoadLibraryA(VSK_DLL_NAME);
  if (host::g_dll == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", VSK_DLL_NAME, GetLastError());
    return 2;
  }
  int passed = 0, failed = 0, skipped = 0;
  for (const host::Case& c : host::cases()) {
    if (only != nullptr && std::strcmp(only, c.family) != 0) continue;
    // The count is never reset, so a case passes only if it adds nothing to it.
    const int before = host::g_failed_checks;
    host::g_skipped.clear();
    c.fn();
    const bool ok = host::g_failed_checks == before;
    // A failed check outweighs a skip.
    if (ok && !host::g_skipped.empty()) {
      std::printf("skip %s.%s: %s\n", c.family, c.name, host::g_skipped.c_str());
      ++skipped;
      continue;
    }
    std::printf("%s %s.%s\n", ok ? "ok  " : "FAIL", c.family, c.name);
    (ok ? passed : failed)++;
  }
  std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  if (failed == 0 && passed == 0 && skipped > 0) return host::kAllSkipped;
  // With nothing run, as for an unknown family, this gives 1.
  return failed == 0 && passed > 0 ? 0 : 1;
}
