#include "formats/dpm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "formats/exports.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::bytes_of;
using fixture::Dpmx;
using fixture::write_file;

namespace {

// pack.bin: 4096 filler bytes, then an archive of three entries, then a tail.
Dpmx pack_archive() {
  Dpmx d;
  d.entries = {{"title.qv", bytes_of("0123456789")},
               {"dup.bin", bytes_of("first")},
               {"dup.bin", bytes_of("second")}};
  return d;
}

class Dpm : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dpm = {};
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(write_file(
        "pack.bin", fixture::placed_at(4096, fixture::dpmx(pack_archive()), bytes_of("TAIL"))));
  }
  void TearDown() override { g_dpm = {}; }

  int open(std::string& text) { return dpm_open(text.data()); }
  int open(const char* text) {
    std::string t = text;
    return dpm_open(t.data());
  }
  // The whole result of a read as text; "<-1>" when the file could not be opened.
  std::string read(const char* name, std::int32_t wanted, std::int32_t start) {
    std::string buf(static_cast<size_t>(wanted > 0 ? wanted : 0), '\0');
    const std::int32_t n = dpm_read(name, buf.data(), wanted, start);
    if (n < 0) return "<" + std::to_string(n) + ">";
    EXPECT_LE(n, wanted);
    return buf.substr(0, static_cast<size_t>(n));
  }

  TempDir dir;
};

TEST_F(Dpm, OpensArchiveAtItsStartPosition) {
  std::string text = "pack.bin,4096";
  EXPECT_EQ(open(text), 0);
  EXPECT_EQ(std::strcmp(text.c_str(), "pack.bin"), 0);  // the comma became a NUL
  EXPECT_EQ(g_dpm.isOpen, 1);
  EXPECT_EQ(g_dpm.entryCount, 3);
  EXPECT_EQ(g_dpm.archiveStart, 4096);
  EXPECT_EQ(g_dpm.dataBase, 4096 + 16 + 3 * 32);
  EXPECT_STREQ(g_dpm.archivePath, "pack.bin");

  EXPECT_EQ(read("title.qv", 4, 4), "4567");
  EXPECT_EQ(g_dpm.entryStart, 0);
  EXPECT_EQ(read("title.qv", 10, 0), "0123456789");
  // Entry sizes do not bound reads: this one runs on into the following entries and the tail.
  EXPECT_EQ(read("title.qv", 100, 8), "89firstsecondTAIL");
  EXPECT_EQ(read("title.qv", 4, 1000), "");
  std::uint32_t w = 0;
  EXPECT_TRUE(dpm_read_u32("title.qv", 0, w));
  EXPECT_EQ(w, 0x33323130u);
  EXPECT_FALSE(dpm_read_u32("title.qv", 23, w));  // only "IL" left
}

TEST_F(Dpm, ArchiveTextForms) {
  ASSERT_TRUE(write_file("a.bin", fixture::dpmx(pack_archive())));
  ASSERT_TRUE(write_file("a,b.bin", fixture::placed_at(4096, fixture::dpmx(pack_archive()))));
  struct Case {
    const char* text;
    const char* nameLeft;  // what the caller's text holds afterwards
    int result;
    std::int32_t start;
  } cases[] = {
      {"a.bin", "a.bin", 0, 0},
      {"a.bin,0", "a.bin", 0, 0},
      {"a.bin, \t+0", "a.bin", 0, 0},
      {"a.bin,", "a.bin", 0, 0},
      {"a.bin,0x10", "a.bin", 0, 0},  // digits stop at the x
      {"pack.bin, 4096junk", "pack.bin", 0, 4096},
      {"pack.bin,4096,7", "pack.bin,4096", -1, 7},  // the last comma counts
      {"a,b.bin,4096", "a,b.bin", 0, 4096},         // a path may hold commas
      {"pack.bin,4095", "pack.bin", -1, 4095},      // no header there
      {"pack.bin", "pack.bin", -1, 0},
      {"a.bin,-1", "a.bin", -1, 0},
      {"a.bin,-0", "a.bin", 0, 0},
      {"a.bin,99999999999", "a.bin", -1, INT32_MAX},  // saturates; nothing to read there
      {"missing.bin,0", "missing.bin", -1, 0},
      {",4096", "", -1, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_dpm = {};
    std::string text = c.text;
    EXPECT_EQ(open(text), c.result);
    EXPECT_STREQ(text.c_str(), c.nameLeft);
    EXPECT_EQ(g_dpm.isOpen, c.result == 0 ? 1 : 0);
    EXPECT_EQ(g_dpm.archiveStart, c.start);
    if (c.result == 0) {
      EXPECT_EQ(read("dup.bin", 5, 0), "first");
    }
  }
}

TEST_F(Dpm, ArchiveWithEntriesStaysOpen) {
  ASSERT_EQ(open("pack.bin,4096"), 0);
  ASSERT_TRUE(write_file("other.bin", fixture::dpmx(Dpmx{{{"x", bytes_of("X")}}})));
  std::string text = "other.bin,0";
  EXPECT_EQ(open(text), 0);
  EXPECT_EQ(text, "other.bin,0");  // not looked at
  EXPECT_STREQ(g_dpm.archivePath, "pack.bin");
  EXPECT_EQ(g_dpm.archiveStart, 4096);
  EXPECT_EQ(open("missing,-1"), 0);
  EXPECT_EQ(tazu_dpminit(0, 0, 0, 0), 0);  // not even a text
  EXPECT_EQ(read("title.qv", 2, 0), "01");
}

TEST_F(Dpm, ZeroEntryArchiveCountsAsOpenAndIsRetried) {
  ASSERT_TRUE(write_file("empty.bin", fixture::dpmx(Dpmx{})));
  ASSERT_TRUE(write_file("title.qv", bytes_of("plain")));
  EXPECT_EQ(open("empty.bin,0"), 0);
  EXPECT_EQ(g_dpm.isOpen, 1);
  EXPECT_EQ(g_dpm.entryCount, 0);
  EXPECT_EQ(read("title.qv", 5, 0), "plain");

  // The next text is tried afresh; a failed try closes the view.
  EXPECT_EQ(open("missing.bin,0"), -1);
  EXPECT_EQ(g_dpm.isOpen, 0);
  EXPECT_EQ(open("empty.bin,0"), 0);
  EXPECT_EQ(open("pack.bin,4096"), 0);
  EXPECT_EQ(g_dpm.entryCount, 3);
  EXPECT_EQ(read("title.qv", 5, 0), "01234");
}

TEST_F(Dpm, MagicComparedExactly) {
  ASSERT_TRUE(write_file("title.qv", bytes_of("plain")));
  for (const char* magic : {"DPMx", "dpmx", "DPM", "XPMD"}) {
    SCOPED_TRACE(magic);
    g_dpm = {};
    Dpmx d = pack_archive();
    d.magic = magic;  // "DPM" leaves a NUL as the fourth byte
    ASSERT_TRUE(write_file("bad.bin", fixture::placed_at(16, fixture::dpmx(d))));
    EXPECT_EQ(open("bad.bin,16"), -1);
    EXPECT_EQ(g_dpm.isOpen, 0);
    EXPECT_EQ(g_dpm.entryCount, 3);  // the count was read all the same
    EXPECT_EQ(read("title.qv", 5, 0), "plain");
    // With no archive open, the next text is tried.
    EXPECT_EQ(open("pack.bin,4096"), 0);
  }
}

TEST_F(Dpm, TruncatedHeaderOpensNothing) {
  const Bytes whole = fixture::dpmx(pack_archive());
  for (size_t n : {0, 4, 8, 15}) {
    SCOPED_TRACE(n);
    g_dpm = {};
    ASSERT_TRUE(
        write_file("cut.bin", fixture::placed_at(100, Bytes(whole.begin(), whole.begin() + n))));
    EXPECT_EQ(open("cut.bin,100"), -1);
    EXPECT_EQ(g_dpm.isOpen, 0);
    EXPECT_EQ(g_dpm.entryCount, 0);
    EXPECT_EQ(g_dpm.dataBase, 0);
  }
}

TEST_F(Dpm, OnlyTheRequestIsLowerCased) {
  Dpmx d;
  d.entries = {{"title.qv", bytes_of("lower")},
               {"Menu.QV", bytes_of("upper")},
               {"\xe4.bin", bytes_of("latin")}};
  ASSERT_TRUE(write_file("case.bin", fixture::dpmx(d)));
  ASSERT_TRUE(write_file("Menu.QV", bytes_of("plain")));
  ASSERT_EQ(open("case.bin"), 0);
  EXPECT_EQ(read("Title.QV", 5, 0), "lower");
  EXPECT_EQ(read("TITLE.qv", 5, 0), "lower");
  EXPECT_EQ(read("Menu.QV", 5, 0), "plain");  // stored with capitals: never found
  EXPECT_EQ(read("menu.qv", 5, 0), "<-1>");   // and there is no such plain file
  EXPECT_EQ(read("\xc4.bin", 5, 0), "<-1>");  // only A to Z are folded
  EXPECT_EQ(read("\xe4.bin", 5, 0), "latin");
}

TEST_F(Dpm, FirstOfDuplicateNamesWins) {
  ASSERT_EQ(open("pack.bin,4096"), 0);
  EXPECT_EQ(read("dup.bin", 6, 0), "firsts");  // the second record's data follow
  EXPECT_EQ(g_dpm.entryStart, 10);
}

TEST_F(Dpm, PlainFileReads) {
  ASSERT_TRUE(write_file("plain.bin", bytes_of("abcdefgh")));
  for (int withArchive = 0; withArchive < 2; ++withArchive) {
    SCOPED_TRACE(withArchive);
    if (withArchive) {
      ASSERT_EQ(open("pack.bin,4096"), 0);
    }
    EXPECT_EQ(read("plain.bin", 4, 2), "cdef");
    EXPECT_EQ(read("plain.bin", 4, -5), "abcd");  // a start of 0 or less reads from the start
    EXPECT_EQ(read("plain.bin", 20, 6), "gh");
    EXPECT_EQ(read("plain.bin", 4, 9), "");
    EXPECT_EQ(read("plain.bin", 0, 0), "");
  }
  char buf[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(dpm_read("missing.bin", buf, 4, 0), -1);
  EXPECT_EQ(std::memcmp(buf, "keep", 4), 0);
  ASSERT_EQ(mkdir("folder", 0700), 0);  // opens, but cannot be read
  EXPECT_EQ(read("folder", 4, 0), "<-1>");
  EXPECT_EQ(dpm_read("plain.bin", buf, 2, 7), 1);
  EXPECT_EQ(std::memcmp(buf, "heep", 4), 0);  // bytes past the count stay
  EXPECT_EQ(dpm_read("plain.bin", buf, -4, 0), 0);
  EXPECT_EQ(std::memcmp(buf, "heep", 4), 0);
}

TEST_F(Dpm, ArchiveFileGoneFallsBackToPlainFiles) {
  ASSERT_TRUE(write_file("moved.bin", fixture::dpmx(pack_archive())));
  ASSERT_EQ(open("moved.bin"), 0);
  fixture::remove_file("moved.bin");
  ASSERT_TRUE(write_file("title.qv", bytes_of("plain")));
  EXPECT_EQ(dpm_find("title.qv"), -1);
  EXPECT_EQ(read("title.qv", 5, 0), "plain");
}

TEST_F(Dpm, DirectoryShorterThanItsCount) {
  Dpmx d = pack_archive();
  d.count = 1000;
  Bytes b = fixture::dpmx(d);
  b.resize(16 + 32 + 20);  // the first record whole, the second cut short
  ASSERT_TRUE(write_file("short.bin", b));
  ASSERT_EQ(open("short.bin"), 0);
  EXPECT_EQ(dpm_find("title.qv"), 0);
  EXPECT_EQ(dpm_find("dup.bin"), -1);
  EXPECT_EQ(read("title.qv", 4, 0), "");  // its data were cut off

  g_dpm = {};
  d.count = -5;  // scans no record
  ASSERT_TRUE(write_file("neg.bin", fixture::dpmx(d)));
  ASSERT_EQ(open("neg.bin"), 0);
  EXPECT_EQ(dpm_find("title.qv"), -1);
}

// The directory is read a block of records at a time: entries in later blocks are found, the
// first of two equal names wins across a block's end, and a record cut short in a later
// block ends the scan there.
TEST_F(Dpm, LongDirectories) {
  Dpmx d;
  for (int i = 0; i < 300; ++i)
    d.entries.push_back({"e" + std::to_string(i), bytes_of("d" + std::to_string(i))});
  d.entries[200].name = "e100";
  ASSERT_TRUE(write_file("long.bin", fixture::placed_at(100, fixture::dpmx(d), {})));
  ASSERT_EQ(open("long.bin,100"), 0);
  for (int i : {0, 127, 128, 255, 256, 299}) {
    SCOPED_TRACE(i);
    const std::string want = "d" + std::to_string(i);
    EXPECT_EQ(read(("e" + std::to_string(i)).c_str(), static_cast<std::int32_t>(want.size()), 0),
              want);
  }
  EXPECT_EQ(read("e100", 4, 0), "d100");
  EXPECT_EQ(read("e200", 4, 0), "<-1>");  // not in the archive, and no plain file
  // Several reads through one source give what separate reads give.
  DpmSource src{"e127"};
  for (auto [wanted, start] : {std::pair{4, 0}, {2, 1}, {0, 0}, {8, -3}, {3, 1 << 20}}) {
    std::string a(8, '\0'), b(8, '\0');
    EXPECT_EQ(src.read(a.data(), wanted, start), dpm_read("e127", b.data(), wanted, start));
    EXPECT_EQ(a, b);
  }

  g_dpm = {};
  Bytes cut = fixture::dpmx(d);
  cut.resize(16 + 260 * 32 + 20);  // records 0 to 259 whole, 260 cut short
  ASSERT_TRUE(write_file("cut.bin", cut));
  ASSERT_EQ(open("cut.bin"), 0);
  EXPECT_EQ(dpm_find("e259"), 0);
  EXPECT_EQ(dpm_find("e260"), -1);
  EXPECT_EQ(dpm_find("e299"), -1);
}

TEST_F(Dpm, HostilePositionsReadNothing) {
  Dpmx d = pack_archive();
  Bytes b = fixture::dpmx(d);
  fixture::set_le(b, 16 + 24, 0x7FFFFFF0u, 4);       // title.qv far beyond the file
  fixture::set_le(b, 16 + 32 + 24, 0xFFFFFF00u, 4);  // first dup.bin before the file's start
  ASSERT_TRUE(write_file("far.bin", b));
  ASSERT_EQ(open("far.bin"), 0);
  EXPECT_EQ(read("title.qv", 4, 0), "");
  EXPECT_EQ(read("title.qv", 4, 0x7FFFFFFF), "");
  EXPECT_EQ(read("dup.bin", 4, 0), "");
  EXPECT_EQ(read("dup.bin", 4, 144), "DPMX");  // brought back to the file's first byte
}

TEST_F(Dpm, OverlongNames) {
  // An archive file name that the path buffer cannot hold fails the open.
  std::string text(1024, 'p');
  text += ",0";
  EXPECT_EQ(open(text), -1);
  EXPECT_EQ(g_dpm.isOpen, 0);
  EXPECT_EQ(text.size(), 1026u);
  EXPECT_EQ(text[1024], '\0');

  // A stored name that does not end within its record matches nothing.
  Dpmx d;
  d.entries = {{std::string(24, 'a'), bytes_of("A")}, {"b", bytes_of("B")}};
  Bytes b = fixture::dpmx(d);
  fixture::set_le(b, 16 + 24, 0x61616161u, 4);
  fixture::set_le(b, 16 + 28, 0x61616161u, 4);
  ASSERT_TRUE(write_file("long.bin", b));
  ASSERT_EQ(open("long.bin"), 0);
  EXPECT_EQ(dpm_find(std::string(32, 'a').c_str()), -1);
  EXPECT_EQ(dpm_find(std::string(24, 'a').c_str()), -1);
  EXPECT_EQ(dpm_find("b"), 0);

  // A request longer than 63 characters is not looked up; its plain file is read.
  const std::string longName(64, 'n');
  ASSERT_TRUE(write_file(longName, bytes_of("plain")));
  EXPECT_EQ(dpm_find(longName.c_str()), -1);
  EXPECT_EQ(read(longName.c_str(), 5, 0), "plain");
}

TEST_F(Dpm, DpminitAlwaysReportsSuccess) {
  std::string missing = "nowhere.bin,12";
  EXPECT_EQ(tazu_dpminit(I(1), I(2), I(3), A(missing.data())), 0);
  EXPECT_EQ(missing, std::string("nowhere.bin\0"
                                 "12",
                                 14));
  EXPECT_EQ(g_dpm.isOpen, 0);
  std::string neg = "pack.bin,-4096";
  EXPECT_EQ(tazu_dpminit(0, 0, 0, A(neg.data())), 0);
  EXPECT_EQ(g_dpm.isOpen, 0);
  std::string good = "pack.bin,4096";
  EXPECT_EQ(tazu_dpminit(0, 0, 0, A(good.data())), 0);
  EXPECT_EQ(g_dpm.isOpen, 1);
  EXPECT_EQ(g_dpm.entryCount, 3);
}

}  // namespace
