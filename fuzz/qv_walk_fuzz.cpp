// Differential: the decoder's unclipped walk (taken when the whole image lies in the buffer)
// against the walk that clips every stretch, on a screen of the input's size and position.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/qv.h"
#include "support/fixtures.h"

// Input: screen width and height (1 to 32 each), the drawing position (two signed bytes),
// then the block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int w = data[0] % 32 + 1, h = data[1] % 32 + 1;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  std::vector<std::uint8_t> fast(n), ref(n);
  for (std::size_t i = 0; i < n; ++i) fast[i] = ref[i] = static_cast<std::uint8_t>(i * 7 + 1);
  vsk::HostScreen a{}, b{};
  a.width = b.width = w;
  a.height = b.height = h;
  a.pixels = fast.data();
  b.pixels = ref.data();
  a.curX = b.curX = static_cast<std::int8_t>(data[2]);
  a.curY = b.curY = static_cast<std::int8_t>(data[3]);
  const std::vector<std::uint8_t> block(data + 4, data + size);
  const std::uint8_t* p = block.empty() ? nullptr : block.data();
  vsk::qv_decode(&a, p, static_cast<std::int64_t>(block.size()));
  vsk::qv_decode_ref(&b, p, static_cast<std::int64_t>(block.size()));
  if (fast != ref) std::abort();
  return 0;
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) {
  using namespace fixture;
  auto add = [out](int w, int h, int x, int y, const Bytes& b) {
    std::string s;
    s += static_cast<char>(w - 1);
    s += static_cast<char>(h - 1);
    s += static_cast<char>(x);
    s += static_cast<char>(y);
    s.append(b.begin(), b.end());
    out->push_back(s);
  };
  add(4, 2, 0, 0, qv("QV00", 4, 2, {px({1, 2, 3, 4, 5, 6, 7, 8})}));
  add(6, 5, 1, 1, qv("QV01", 4, 2, {px({1, 2}), fill(3, 4), px({5, 6})}));
  add(8, 3, 2, 1, qv("QV10", 5, 2, {px({10, 11}), skip(3), px({12, 13, 14}), skip(9)}));
  add(5, 9, 0, 2, qv("QV11", 3, 5, {skip(2), px({1, 2, 3}), skip(4), fill(9, 6), px({4})}));
  add(20, 4, 3, 0, qv("QV00", 17, 3, {fill(1, 40), px({2, 3}), fill(4, 100), px({5})}));
  add(3, 3, 2, 0, qv("QV00", 4, 1, {fill(7, 2), px({1, 2})}));
}
