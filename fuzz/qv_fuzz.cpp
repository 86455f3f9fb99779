// QV blocks of any content drawn onto a small screen whose buffer is exactly sized, so that
// the sanitizers see any byte read past the block or written outside the buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/qv.h"
#include "support/fixtures.h"

// Input: the drawing position (two signed bytes), then the block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<std::uint8_t> pixels(16 * 8, 0xEE);
  vsk::HostScreen screen{};
  screen.width = 16;
  screen.height = 8;
  screen.pixels = pixels.data();
  screen.curX = static_cast<std::int8_t>(data[0]);
  screen.curY = static_cast<std::int8_t>(data[1]);
  // The block in a buffer of its own size.
  std::vector<std::uint8_t> block(data + 2, data + size);
  vsk::qv_decode(&screen, block.empty() ? nullptr : block.data(),
                 static_cast<std::int64_t>(block.size()));
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  auto add = [out](int x, int y, const Bytes& b) {
    std::string s;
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
}
