// QV blocks of any content drawn onto a screen whose buffer is exactly sized, so that the
// sanitizers see any byte read past the block or written outside the buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/input.h"
#include "common/screens.h"
#include "formats/qv.h"
#include "support/fixtures.h"

// Input: the screen's width and height (a byte each), the drawing position (two signed bytes),
// then the block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int w = 1 + data[0] % 40, h = 1 + data[1] % 24;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 0xEE);
  vsk::HostScreen screen{};
  screen.width = w;
  screen.height = h;
  screen.pixels = pixels.data();
  screen.curX = static_cast<std::int8_t>(data[2]);
  screen.curY = static_cast<std::int8_t>(data[3]);
  // The block in a buffer of its own size.
  std::vector<std::uint8_t> block(data + 4, data + size);
  vsk::qv_decode(&screen, block.empty() ? nullptr : block.data(),
                 static_cast<std::int64_t>(block.size()));
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  auto add = [out](int x, int y, const Bytes& b) {
    std::string s;
    s += static_cast<char>(15);
    s += static_cast<char>(7);
    s += static_cast<char>(x);
    s += static_cast<char>(y);
    s.append(b.begin(), b.end());
    out->push_back(s);
  };
  add(0, 0, qv("QV00", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})}));
  add(3, 1, qv("QV01", 4, 2, {px({1, 2}), fill(3, 4), px({5, 6})}));
  add(0, 0, qv("QV00", 4, 2, {fill(7, 8)}));
  add(-2, 5, qv("QV10", 8, 1, {px({10, 11}), skip(3), px({12, 13, 14})}));
  add(14, 6, qv("QV11", 3, 5, {skip(2), px({1, 2, 3}), skip(4), fill(9, 6), px({4})}));
  add(1, -1, qv("QV00", 17, 9, {fill(1, 40), px({2, 3}), fill(4, 100), skip(1), px({5})}));
  add(0, 0, qv("QV01", 20, 3, {fill(5, 0xFFFFFF), px({6, 7}), fill(8, 2)}));
  Qv loose;
  loose.magic = "QV11";
  loose.width = 6;
  loose.height = 4;
  loose.items = {px({1, 2, 3}), skip(5, 40), px({4, 5})};
  loose.dataSize = 30;
  add(2, 2, qv(loose));
}
