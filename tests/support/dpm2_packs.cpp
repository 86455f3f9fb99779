#include "support/dpm2_packs.h"

namespace fixture {

std::string PackSet::text(const std::string& pack) const {
  for (std::size_t i = 0; i < packs.size(); ++i)
    if (packs[i] == pack) return texts[i];
  return {};
}

namespace {

// The files of the host's packs: the same sizes, bytes of the same kinds.
std::vector<Dpm2Entry> plain_files() {
  Bytes kilo(1024);
  for (std::size_t i = 0; i < kilo.size(); ++i) kilo[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return {
      {"tiny.bin", "", Bytes{0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, 0x0a}},
      {"kilo.dat", "", kilo},
      {"inner.txt", "sub/", bytes_of("inner text in a sub folder\r\n")},
      {"upper.txt", "", bytes_of("packed from UPPER.TXT\n")},
      {"deep.txt", "sub/deep/", bytes_of("two folders down")},
      // A flat entry: its folder field is not read.
      {"flat.txt", "sub/", bytes_of("a flat entry: no folder, found by its name\r\n"), 17},
  };
}

void mark_encrypted(Dpm2Entry& e, std::uint32_t crypt) {
  e.flags |= 2;
  e.crypt = crypt;
}

}  // namespace

PackSet own_packs(const std::string& prefix) {
  Dpm2 plain, keyed, app, encapp, extra;
  plain.entries = plain_files();
  keyed.entries = plain.entries;
  for (Dpm2Entry& e : keyed.entries) mark_encrypted(e, 0x3039);
  app.entries = plain.entries;
  app.entries.push_back({"start.ax", "", bytes_of("HSP3 start code stand-in"), 1, 0x5A17});
  encapp.entries = app.entries;
  for (Dpm2Entry& e : encapp.entries) mark_encrypted(e, 0xC0DE);
  extra.entries = {{"dpmonly.txt", "", bytes_of("dpmonly entry\r\n")}};

  PackSet s;
  const struct {
    const char* name;
    const Dpm2* table;
    std::size_t start;
  } packs[] = {{"plain", &plain, 0},
               {"keyed", &keyed, 0},
               {"plainapp", &app, 4096},
               {"encapp", &encapp, 4096},
               {"extra", &extra, 0}};
  for (const auto& p : packs) {
    const std::string file = prefix + p.name + ".dpm";
    write_file(file, placed_at(p.start, dpm2(*p.table)));
    s.packs.push_back(p.name);
    s.texts.push_back(file + "," + std::to_string(p.start));
    for (const Dpm2Entry& e : p.table->entries)
      s.entries.push_back(
          {p.name, (e.flags & 16) != 0 ? e.name : e.folder + e.name, e.crypt == 0, e.data});
  }
  return s;
}

}  // namespace fixture
