// Names beyond ASCII: the host's folding in code pages 932 and 1252, Japanese names as plain
// files, folders, DPMX and DPM2 entries and through the host's reader, each held equal to the
// plain models of the lookup and of the host-reader protocol.
#include "formats/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "chibi/exports.h"
#include "formats/dpm.h"
#include "formats/exports.h"
#include "platform/native/controls.h"
#include "support/archive_model.h"
#include "support/dpm_read.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::bytes_of;
namespace native = vsk::platform::native;

namespace {

constexpr bool kUtf8First = DpmSource::kUtf8First;

// Latin names for code page 1252, with their UTF-8 forms.
const std::vector<model::JapaneseName> kLatinNames = {
    {"a-umlaut capital", {"\xc4rger.bin", "\xc3\x84rger.bin"}},
    {"a-umlaut", {"\xe4.bin", "\xc3\xa4.bin"}},
    {"sjis bytes read as 1252", {"\x8a\x47.QV", "\xc5\xa0G.QV"}},
};

class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    reset();
  }
  void TearDown() override { reset(); }
  static void reset() {
    g_dpm = {};
    g_dpmHost = {};
    model::g_standin = nullptr;
    native::reset_controls();
  }
  int open(const std::string& text) {
    g_dpm = {};
    std::string t = text;
    return dpm_open(t.data());
  }
  static std::vector<model::Name> requests(const std::vector<model::JapaneseName>& table) {
    std::vector<model::Name> out;
    for (const auto& n : table) out.push_back(n.name);
    for (const char* ascii : {"title.qv", "TITLE.QV", "dir\\b.bin", "DIR/B.BIN", "b.bin"})
      out.push_back({ascii, ascii});
    return out;
  }

  TempDir dir;
};

TEST_F(NamesTest, FoldingPassesOverSecondBytes) {
  struct Case {
    const char* in;
    unsigned cp;
    bool separators;
    const char* out;
  } cases[] = {
      {"\x8a\x47.QV", 932, false, "\x8a\x47.qv"},              // 絵: trail byte G stays
      {"\x8a\x47.QV", 1252, false, "\x8a\x67.qv"},             // two characters of their own
      {"\x95\x5c\\\x8f\x5c", 932, true, "\x95\x5c/\x8f\x5c"},  // 表\十: only the own '\'
      {"\x95\x5c\\\x8f\x5c", 1252, true, "\x95/\x2f\x8f/"},
      {"\x95\x5c", 932, false, "\x95\x5c"},
      {"AB\x95", 932, true, "ab\x95"},  // a lead byte that ends the text
      {"\x83\x41Z\\", 932, true, "\x83\x41z/"},
      {"ABC\\xyz", platform::kUtf8, true, "abc/xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char out[16];
    ASSERT_TRUE(names::fold(c.in, out, sizeof out, c.cp, c.separators));
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(std::string(out), model::fold(c.in, c.cp, c.separators));
  }
  char small[4];
  EXPECT_FALSE(names::fold("abcd", small, sizeof small, 932, false));
  EXPECT_TRUE(names::fold("abc", small, sizeof small, 932, false));
}

TEST_F(NamesTest, RequestsConvertFromTheAnsiCodePage) {
  native::set_ansi_code_page(932);
  char out[64];
  for (const auto& n : model::kJapaneseNames) {
    SCOPED_TRACE(n.label);
    const bool ok = names::request_as_utf8(n.name.ansi.c_str(), out, sizeof out);
    EXPECT_EQ(ok, n.name.utf8.has_value());
    if (ok) {
      EXPECT_EQ(std::string(out), *n.name.utf8);
    }
  }
  native::set_ansi_code_page(1252);
  for (const auto& n : kLatinNames) {
    ASSERT_TRUE(names::request_as_utf8(n.name.ansi.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), *n.name.utf8);
  }
  EXPECT_FALSE(names::request_as_utf8("\xc4\xc4\xc4", out, 6));  // six bytes and a NUL
}

// Both formats, stored as the host's packer stores them (DPMX in the ANSI code page, DPM2 in
// UTF-8, lower case), each request held equal to the model; in 932 every Japanese name with a
// UTF-8 form is found in both.
TEST_F(NamesTest, ArchiveEntriesAsTheModelFindsThem) {
  for (unsigned cp : {932u, 1252u}) {
    SCOPED_TRACE(cp);
    native::set_ansi_code_page(cp);
    const auto& table = cp == 932 ? model::kJapaneseNames : kLatinNames;
    fixture::Dpmx x;
    fixture::Dpm2 y;
    int i = 0;
    for (const model::Name& n : requests(table)) {
      const Bytes data = bytes_of("entry " + std::to_string(i++));
      const std::string stored = model::fold(n.ansi, cp, false);
      if (stored.size() <= 23) x.entries.push_back({stored, data});
      if (!n.utf8) continue;
      const std::string u = model::fold(*n.utf8, 0, true);
      const std::size_t cut = u.rfind('/') == std::string::npos ? 0 : u.rfind('/') + 1;
      y.entries.push_back({u.substr(cut), u.substr(0, cut), data});
    }
    const Bytes files[2] = {fixture::dpmx(x), fixture::dpm2(y)};
    for (const Bytes& file : files) {
      ASSERT_TRUE(fixture::write_file("pack.bin", file));
      ASSERT_EQ(open("pack.bin,0"), 0);
      int found = 0;
      for (const model::Name& n : requests(table)) {
        SCOPED_TRACE(n.ansi);
        const model::Entry e = model::archive_lookup(file, 0, n, cp);
        found += e.found;
        EXPECT_EQ(dpm_find(n.ansi.c_str()), e.found ? 0 : -1);
        if (!e.found) continue;
        for (auto [wanted, start] : {std::pair{64, 0}, std::pair{3, 2}, std::pair{5, -2}})
          EXPECT_EQ(dpm_read_text(n.ansi.c_str(), wanted, start),
                    fixture::text_of(model::entry_read(file, e, wanted, start)));
      }
      if (cp == 932) {
        // Every name but the lone lead byte in DPM2 (no UTF-8 form); DPMX holds that one.
        EXPECT_EQ(found, &file == &files[0] ? 13 : 12);
      }
    }
  }
}

// The request with a trail byte in A-Z, against names stored with the byte changed: DPMX
// finds only the name the host's packer writes.
TEST_F(NamesTest, TrailBytesAreNotFolded) {
  native::set_ansi_code_page(932);
  fixture::Dpmx x;
  x.entries = {{"\x8a\x67.qv", bytes_of("mis-folded")}, {"\x8a\x47.qv", bytes_of("as packed")}};
  ASSERT_TRUE(fixture::write_file("pack.bin", fixture::dpmx(x)));
  ASSERT_EQ(open("pack.bin,0"), 0);
  EXPECT_EQ(dpm_read_text("\x8a\x47.QV", 9), "as packed");
  fixture::Dpm2 y;
  y.entries = {{"\xe8\xa1\xa8.qv", "\xe7\x94\xbb\xe5\x83\x8f/", bytes_of("in a folder")}};
  ASSERT_TRUE(fixture::write_file("pack2.bin", fixture::dpm2(y)));
  ASSERT_EQ(open("pack2.bin,0"), 0);
  // 画像\表.qv: the folder's '\' separates, the 5C inside 表 does not.
  EXPECT_EQ(dpm_read_text("\x89\xe6\x91\x9c\\\x95\x5c.QV", 11), "in a folder");
  EXPECT_EQ(dpm_read_text("\x89\xe6\x91\x9c/\x95\x5c.qv", 11), "in a folder");
  EXPECT_EQ(dpm_find("\x95\x5c.qv"), -1);
}

// Plain files and folders: the request in the ANSI code page names the file whose name is
// its UTF-8 form (natively as on Windows).
TEST_F(NamesTest, PlainFilesAndFolders) {
  native::set_ansi_code_page(932);
  const Bytes image = fixture::qv("QV00", 2, 1, {fixture::px({5, 6})});
  ASSERT_EQ(mkdir("\xe7\x94\xbb\xe5\x83\x8f", 0700), 0);
  ASSERT_TRUE(fixture::write_file("\xe7\x94\xbb\xe5\x83\x8f/\xe8\xa1\xa8.qv", image));
  ASSERT_TRUE(fixture::write_file("\xe7\xb5\xb5.qv", image));
  char none[] = "";
  for (const char* name : {"\x89\xe6\x91\x9c/\x95\x5c.qv", "\x8a\x47.qv"}) {
    TestScreen s(2, 1);
    EXPECT_EQ(tazu_PCP2Load(s.arg(), A(name), 0, A(none)), 0);
    EXPECT_EQ(s.px(0, 0), 5);
    EXPECT_EQ(s.px(1, 0), 6);
  }
  std::remove("\xe7\x94\xbb\xe5\x83\x8f/\xe8\xa1\xa8.qv");
  rmdir("\xe7\x94\xbb\xe5\x83\x8f");
}

// Hosts whose reader takes UTF-8 (the UTF-8 runtimes) and Shift-JIS (the Shift-JIS one):
// every request and every result as the model of the protocol has them.
TEST_F(NamesTest, TheHostIsAskedInTheEncodingItsReaderTakes) {
  native::set_ansi_code_page(932);
  ASSERT_EQ(tazu_dpmhost(A(model::standin_info_block()), 0, 0, 0), 0);
  const std::vector<std::pair<std::int32_t, std::int32_t>> reads = {{4, 0}, {40, 3}, {2, 100}};
  for (bool takesUtf8 : {true, false}) {
    for (const auto& n : model::kJapaneseNames) {
      SCOPED_TRACE(std::string(n.label) + (takesUtf8 ? " utf-8" : " shift-jis"));
      model::StandInHost host;
      const std::string served = takesUtf8 && n.name.utf8 ? *n.name.utf8 : n.name.ansi;
      host.files[served] = bytes_of("0123456789");
      model::g_standin = &host;
      std::vector<std::int32_t> want;
      const auto calls = model::host_calls(host, n.name, kUtf8First, reads, &want);
      DpmSource src(n.name.ansi.c_str());
      std::vector<std::int32_t> got;
      for (auto [wanted, start] : reads) {
        std::string buf(static_cast<std::size_t>(wanted), '\0');
        got.push_back(src.read(buf.data(), wanted, start));
      }
      EXPECT_EQ(got, want);
      EXPECT_EQ(got[0], 4);
      EXPECT_TRUE(host.calls == calls);
      EXPECT_EQ(host.refused, 0);
    }
  }
}

}  // namespace
