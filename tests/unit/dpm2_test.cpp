// DPM2 archives: the packs HSP 3.7's own packer wrote, and hostile layouts from the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/dpm.h"
#include "support/dpm2_packs.h"
#include "support/dpm_read.h"
#include "support/fixtures.h"
#include "support/tempdir.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
using fixture::bytes_of;
using fixture::Dpm2;
using fixture::set_le;
using fixture::text_of;
using fixture::write_file;

namespace {

// Builds archives on disk, opens them through dpm_open and checks what dpm_find and the read
// helper then return. The opened archive lives in the global g_dpm, so the fixture clears it
// before and after a test, and open() clears it again so that an earlier archive cannot stay in
// the way. Files are written under bare names once the temporary folder is ready. The
// parameterised tests run the same checks on two pack sets; the others write a small archive,
// damage or vary one thing and look at the outcome.
class Dpm2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dpm = {};
    ASSERT_TRUE(dir.ok());
  }
  void TearDown() override { g_dpm = {}; }

  int open(const std::string& text) {
    // Without this reset a second open in one test would keep the first archive, since an open
    // archive that has entries is not replaced.
    g_dpm = {};
    // dpm_open takes a mutable buffer, so it gets a copy and the caller's text stays as it was.
    std::string t = text;
    return dpm_open(t.data());
  }
  // The whole result of a read; "<-1>" when nothing could be opened.
  std::string read(const char* name, std::int32_t wanted, std::int32_t start = 0) {
    return dpm_read_text(name, wanted, start);
  }

  TempDir dir;
};

// The host packer's packs when they are there, and the writer's packs of the same layouts.
class Dpm2PacksTest : public Dpm2Test, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Dpm2Test::SetUp();
    // When the host's packs are absent only this half is skipped; the instance with the parameter
    // false still covers the layouts with the writer's packs.
    if (GetParam()) {
      if (!fixture::have_host_packs()) GTEST_SKIP() << fixture::kNoHostPacks;
      packs = fixture::host_packs();
    } else {
      packs = fixture::own_packs("own_");
    }
  }
  fixture::PackSet packs;
};

TEST_P(Dpm2PacksTest, EveryEntryReadsBackByteForByte) {
  std::size_t read_back = 0, refused = 0;
  for (const fixture::PackEntry& e : packs.entries) {
    SCOPED_TRACE(e.pack + "/" + e.path);
    ASSERT_EQ(open(packs.text(e.pack)), 0);
    EXPECT_EQ(g_dpm.format, kDpm2);
    const std::string want = text_of(e.want);
    ASSERT_FALSE(want.empty());
    const char* path = e.path.c_str();
    // An entry that is not plain must be refused by the lookup, and the read then ends in "<-1>"
    // rather than in scrambled bytes.
    if (!e.plain) {
      // Not in the archive: the plain file of that name is tried, and there is none.
      EXPECT_EQ(dpm_find(path), -1);
      EXPECT_EQ(read(path, 16), "<-1>");
      ++refused;
      continue;
    }
    // An entry reads like a file of its own size, from any position.
    EXPECT_EQ(read(path, static_cast<std::int32_t>(want.size()) + 50), want);
    // Positions are relative to the entry: start 3 skips three bytes, a negative start counts as
    // 0, and a start at the very end gives an empty string, not a failure.
    EXPECT_EQ(read(path, 4, 3), want.substr(3, 4));
    EXPECT_EQ(read(path, 10, -7), want.substr(0, 10));
    EXPECT_EQ(read(path, 4, static_cast<std::int32_t>(want.size())), "");
    std::uint32_t w = 0;
    EXPECT_TRUE(dpm_read_u32(path, 0, w));
    // The word is little-endian: bytes 00 01 7f 80 make 0x807F0100. The casts to unsigned bytes
    // keep a char of 0x80 or more from spreading its sign over the higher bits.
    EXPECT_EQ(w, static_cast<std::uint32_t>(static_cast<std::uint8_t>(want[0]) |
                                            static_cast<std::uint8_t>(want[1]) << 8 |
                                            static_cast<std::uint8_t>(want[2]) << 16 |
                                            static_cast<std::uint8_t>(want[3]) << 24));
    ++read_back;
  }
  // The minimum counts keep the test from passing on an empty or one-sided entry list.
  EXPECT_GE(read_back, 11u);
  EXPECT_GE(refused, 12u);
  EXPECT_EQ(read_back + refused, packs.entries.size());
}

TEST_P(Dpm2PacksTest, EncryptedEntryFallsBackToThePlainFile) {
  ASSERT_TRUE(write_file("tiny.bin", bytes_of("loose")));
  ASSERT_EQ(open(packs.text("keyed")), 0);
  EXPECT_EQ(read("tiny.bin", 5), "loose");
  ASSERT_EQ(open(packs.text("plain")), 0);
  // In this pack the entry is readable, so it wins over the loose file of that name, whatever the
  // case of the request. The length 7 is spelled out because the content starts with a NUL.
  EXPECT_EQ(read("TINY.bin", 8), std::string("\x00\x01\x7f\x80\xfe\xff\x0a", 7));
}

TEST_P(Dpm2PacksTest, LookupAsTheHostDoesIt) {
  ASSERT_EQ(open(packs.text("plain")), 0);
  for (const fixture::Dpm2Lookup& c : fixture::kDpm2Lookups) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(dpm_find(c.request), c.found ? 0 : -1);
  }
  // A backslash and capitals in the request still reach the stored entry.
  EXPECT_EQ(read("Sub\\Inner.txt", 64), "inner text in a sub folder\r\n");
  if (GetParam()) return;
  for (const fixture::Dpm2Lookup& c : fixture::kOwnDpm2Lookups) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(dpm_find(c.request), c.found ? 0 : -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Packs, Dpm2PacksTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "HostPacker" : "OwnWriter";
                         });

// A stored name with a capital letter never equals a request, which is lower-cased.
TEST_F(Dpm2Test, StoredCapitalsAreNeverFound) {
  Dpm2 d;
  // The first entry has its capital in the name, the second in the folder, so both parts of the
  // comparison are covered.
  d.entries = {{"Caps.txt", "", bytes_of("C")}, {"x.txt", "Dir/", bytes_of("X")}};
  ASSERT_TRUE(write_file("caps.dpm", fixture::dpm2(d)));
  ASSERT_EQ(open("caps.dpm"), 0);
  for (const char* request : {"Caps.txt", "caps.txt", "CAPS.TXT", "Dir/x.txt", "dir/x.txt"}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(dpm_find(request), -1);
  }
}

// Every bound the reader checks, one at a time.
TEST_F(Dpm2Test, HostileHeadersOpenNothing) {
  Dpm2 d;
  d.entries = {{"a.bin", "", bytes_of("AAAA")}, {"b.bin", "dir/", bytes_of("BBBB")}};
  const Bytes good = fixture::dpm2(d);
  // Two 32-byte entries follow the 32-byte header, so the string table starts at 96. A count of 3
  // would end the entries at 128, inside the strings, and a table at 95 would overlap the second
  // entry.
  const std::size_t table = 32 + 64, data = fixture::dpm2_data_offset(d, 0);
  struct Case {
    const char* what;
    std::size_t pos;
    std::uint32_t value;
  } cases[] = {
      {"entries run into the string table", fixture::kDpm2Count, 3},
      {"count beyond any file", fixture::kDpm2Count, 0xFFFFFFFFu},
      {"string table before the entries", fixture::kDpm2Table, 32 + 63},
      {"string table after the data area", fixture::kDpm2Table,
       static_cast<std::uint32_t>(data + 1)},
      {"data area past the file", fixture::kDpm2Data, static_cast<std::uint32_t>(good.size() + 1)},
      {"data area at 2^31", fixture::kDpm2Data, 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the intact bytes, so exactly one field is wrong at a time.
    Bytes b = good;
    set_le(b, c.pos, c.value, 4);
    ASSERT_TRUE(write_file("bad.dpm", b));
    EXPECT_EQ(open("bad.dpm,0"), -1);
    EXPECT_EQ(g_dpm.isOpen, 0);
  }
  (void)table;
  // A header cut short, and the magic compared exactly.
  ASSERT_TRUE(write_file("cut.dpm", Bytes(good.begin(), good.begin() + 31)));
  EXPECT_EQ(open("cut.dpm"), -1);
  Dpm2 lower = d;
  lower.magic = "DPm2";
  ASSERT_TRUE(write_file("magic.dpm", fixture::dpm2(lower)));
  EXPECT_EQ(open("magic.dpm"), -1);

  // The same archive, whole and placed at 4096 of a bigger file, opens and reads.
  ASSERT_TRUE(write_file("good.dpm", fixture::placed_at(4096, good, bytes_of("TAIL"))));
  EXPECT_EQ(open("good.dpm,4096"), 0);
  EXPECT_EQ(read("a.bin", 10), "AAAA");  // the size bounds the read: no "BBBB"
  // This entry is the last, so a read past its size would run into "TAIL".
  EXPECT_EQ(read("dir/b.bin", 10), "BBBB");
  EXPECT_EQ(read("dir/b.bin", 10, 2), "BB");
}

// A bad entry does not stop the archive from opening; it is the lookup that refuses it, and the
// other entry stays readable.
TEST_F(Dpm2Test, HostileEntriesAreNotInTheArchive) {
  Dpm2 d;
  d.entries = {{"a.bin", "", bytes_of("AAAA")}, {"b.bin", "dir/", bytes_of("BBBB")}};
  const Bytes good = fixture::dpm2(d);
  const std::size_t e0 = fixture::dpm2_entry(0), e1 = fixture::dpm2_entry(1);
  const std::size_t tableEnd = fixture::dpm2_data_offset(d, 0);
  struct Case {
    const char* what;
    std::size_t pos;
    std::uint32_t value;
    const char* name;
  } cases[] = {
      {"name id past the table", e0 + fixture::kDpm2NameId,
       static_cast<std::uint32_t>(tableEnd - 32 - 64), "a.bin"},
      {"name id far away", e0 + fixture::kDpm2NameId, 0xFFFFFFF0u, "a.bin"},
      {"folder id past the table", e1 + fixture::kDpm2Folder, 0x7FFFFFFFu, "dir/b.bin"},
      {"no NUL before the table ends", tableEnd - 1, 'x', "dir/b.bin"},
      {"no NUL before the table ends, asked as it reads on", tableEnd - 1, 'x', "dir/x/b.bin"},
      {"size past the file", e1 + fixture::kDpm2Size, 5, "dir/b.bin"},
      {"size beyond 32 bits", e0 + fixture::kDpm2Size + 4, 1, "a.bin"},
      {"offset past the file", e1 + fixture::kDpm2Offset, 5, "dir/b.bin"},
      {"offset beyond 32 bits", e0 + fixture::kDpm2Offset + 4, 1, "a.bin"},
      {"offset wraps with the size", e1 + fixture::kDpm2Offset, 0xFFFFFFFEu, "dir/b.bin"},
      {"encrypted", e0 + fixture::kDpm2Crypt, 0x80A1FE53u, "a.bin"},
      {"not flagged as an entry", e0, 0x10, "a.bin"},
  };
  ASSERT_TRUE(write_file("a.bin", bytes_of("plain")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    // The NUL case changes a single byte; four would spill into the data area.
    set_le(b, c.pos, c.value, c.pos == tableEnd - 1 ? 1 : 4);
    ASSERT_TRUE(write_file("bad.dpm", b));
    ASSERT_EQ(open("bad.dpm,0"), 0);
    EXPECT_EQ(dpm_find(c.name), -1);
    // Cases that spoil a.bin fall back to the loose file, "plain"; those that spoil dir/b.bin
    // leave a.bin at "AAAA".
    EXPECT_EQ(read("a.bin", 9), std::strcmp(c.name, "a.bin") == 0 ? "plain" : "AAAA");
  }
}

TEST_F(Dpm2Test, FirstMatchWinsEvenWhenEncrypted) {
  Dpm2 d;
  d.entries = {{"x.bin", "", bytes_of("one")}, {"x.bin", "", bytes_of("two")}};
  ASSERT_TRUE(write_file("dup.dpm", fixture::dpm2(d)));
  ASSERT_EQ(open("dup.dpm"), 0);
  EXPECT_EQ(read("x.bin", 9), "one");
  d.entries[0].crypt = 1;
  ASSERT_TRUE(write_file("dup.dpm", fixture::dpm2(d)));
  ASSERT_EQ(open("dup.dpm"), 0);
  // The search stops at the encrypted first record and does not go on to "two"; with no loose
  // x.bin there is nothing to read.
  EXPECT_EQ(read("x.bin", 9), "<-1>");
  // A record without the entry flag is passed over.
  d.entries[0].crypt = 0;
  d.entries[0].flags = 0;
  ASSERT_TRUE(write_file("dup.dpm", fixture::dpm2(d)));
  ASSERT_EQ(open("dup.dpm"), 0);
  EXPECT_EQ(read("x.bin", 9), "two");
}

TEST_F(Dpm2Test, PartsUpTo259Characters) {
  // The folder is 259 characters with its slash. The limit holds for folder and name separately:
  // folder plus "x" makes 260 and is found, while the 260-character folder starting with "g" is
  // not.
  const std::string folder = std::string(258, 'f') + "/";
  Dpm2 d;
  d.entries = {{std::string(259, 'n'), "", bytes_of("N")},
               {std::string(260, 'm'), "", bytes_of("M")},
               {"x", folder, bytes_of("X")},
               {"y", "g" + folder, bytes_of("Y")}};
  ASSERT_TRUE(write_file("long.dpm", fixture::dpm2(d)));
  ASSERT_EQ(open("long.dpm"), 0);
  EXPECT_EQ(dpm_find(std::string(259, 'N').c_str()), 0);
  EXPECT_EQ(dpm_find(std::string(260, 'm').c_str()), -1);
  EXPECT_EQ(dpm_find((folder + "x").c_str()), 0);
  EXPECT_EQ(dpm_find(("g" + folder + "y").c_str()), -1);
}

TEST_F(Dpm2Test, ZeroEntriesCountAsOpenAndAreRetried) {
  ASSERT_TRUE(write_file("empty.dpm", fixture::dpm2(Dpm2{})));
  ASSERT_TRUE(write_file("dpmonly.txt", bytes_of("loose")));
  std::string text = "empty.dpm,0";
  // dpm_open is called directly here, because the open() helper would clear g_dpm and hide whether
  // a later call replaces the archive.
  EXPECT_EQ(dpm_open(text.data()), 0);
  EXPECT_EQ(g_dpm.entryCount, 0);
  EXPECT_EQ(read("dpmonly.txt", 5), "loose");
  std::string next = fixture::own_packs("own_").text("extra");
  EXPECT_EQ(dpm_open(next.data()), 0);
  // The second archive has taken the place of the empty one, and its entry now hides the loose
  // file.
  EXPECT_EQ(read("dpmonly.txt", 99), "dpmonly entry\r\n");
  std::string later = "empty.dpm,0";
  EXPECT_EQ(dpm_open(later.data()), 0);
  EXPECT_EQ(later, "empty.dpm,0");  // not looked at: the first archive with entries stays
}

}  // namespace
