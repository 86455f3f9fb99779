#include "encode.h"

#include <deque>
#include <limits>

namespace qvtool {
namespace {

constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kLiteral = 0;

// Pixel k of the stream, as the decoder numbers them.
Bytes stream_order(const IndexImage& img, Order order) {
  if (order == Order::kRows) return img.index;
  const std::size_t w = static_cast<std::size_t>(img.width);
  const std::size_t h = static_cast<std::size_t>(img.height);
  Bytes out(w * h);
  std::size_t k = 0;
  for (std::size_t c = 0; c < w; ++c) {
    for (std::size_t r = 0; r < h; ++r) out[k++] = img.index[r * w + c];
  }
  return out;
}

std::string where(const IndexImage& img, Order order, std::size_t k) {
  const std::size_t w = static_cast<std::size_t>(img.width);
  const std::size_t h = static_cast<std::size_t>(img.height);
  const std::size_t x = order == Order::kRows ? k % w : k / h;
  const std::size_t y = order == Order::kRows ? k / w : k % h;
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

std::string magic_of(Variant v) {
  std::string m = "QV00";
  if (v.runs == Runs::kSkip) m[2] = '1';
  if (v.order == Order::kColumns) m[3] = '1';
  return m;
}

std::string describe(Variant v) {
  return std::string(v.order == Order::kRows ? "by rows" : "by columns") +
         (v.runs == Runs::kFill ? ", fill runs" : ", skip runs");
}

Encoded encode_qv(const IndexImage& img, Variant variant, std::uint8_t key) {
  if (img.width <= 0 || img.height <= 0) throw Error("the image has no pixels");
  const std::int64_t n64 = static_cast<std::int64_t>(img.width) * img.height;
  if (n64 > std::numeric_limits<std::int32_t>::max()) {
    throw Error("the image has more pixels than a QV image can hold (2147483647)");
  }
  const std::size_t n = static_cast<std::size_t>(n64);
  const Bytes s = stream_order(img, variant.order);
  const bool skip = variant.runs == Runs::kSkip;
  const std::uint32_t recordBytes = skip ? kSkipRecordBytes : kFillRecordBytes;
  // A pixel a run may cover, and whether it may instead stand as a literal.
  auto runnable = [&](std::size_t k) { return !skip || s[k] == key; };
  auto literal_ok = [&](std::size_t k) { return !skip || s[k] != key; };

  // cost[k]: fewest stream bytes for pixels [0, k); how[k]: the last item's pixel count
  // (kLiteral for one literal). A record may only start where its position fits 24 bits,
  // and the cheapest prefix also gives the lowest position, so the optimum stays exact.
  std::vector<std::uint32_t> cost(n + 1, kUnreached), how(n + 1, kLiteral);
  cost[0] = 0;
  std::deque<std::size_t> window;  // run starts in the current segment, cost increasing
  std::size_t segment = 0;         // first pixel of the current run of equal values
  auto can_start = [&](std::size_t i) {
    return cost[i] != kUnreached && kHeaderBytes + cost[i] <= kMaxRunPosition;
  };
  for (std::size_t j = 1; j <= n; ++j) {
    const std::size_t k = j - 1;  // the pixel that item ends with
    if (k == 0 || s[k] != s[k - 1]) {
      segment = k;
      window.clear();
    }
    if (runnable(k) && can_start(k)) {
      while (!window.empty() && cost[window.back()] >= cost[k]) window.pop_back();
      window.push_back(k);
    }
    while (!window.empty() && j - window.front() > static_cast<std::size_t>(kMaxRunCount)) {
      window.pop_front();
    }
    std::uint32_t best = kUnreached, bestHow = kLiteral;
    if (literal_ok(k) && cost[k] != kUnreached) {
      best = cost[k] + 1;
    }
    if (runnable(k) && !window.empty()) {
      const std::size_t i = window.front();
      const std::uint32_t c = cost[i] + recordBytes;
      if (c < best) {
        best = c;
        bestHow = static_cast<std::uint32_t>(j - i);
      }
    }
    cost[j] = best;
    how[j] = bestHow;
    if (best == kUnreached) {
      const std::int64_t pos = cost[segment] == kUnreached
                                   ? kMaxRunPosition + 1
                                   : kHeaderBytes + static_cast<std::int64_t>(cost[segment]);
      throw Error("cannot code the image with skip runs: the transparent pixel at " +
                  where(img, variant.order, k) + " would need a run record at byte " +
                  std::to_string(pos) + ", past the 24-bit run positions (16777215); " +
                  "use --runs fill");
    }
  }

  const std::int64_t total = kHeaderBytes + static_cast<std::int64_t>(cost[n]);
  if (static_cast<std::uint64_t>(total) > kMaxFileBytes) {
    throw Error("the image is too large: its QV block would be " + std::to_string(total) +
                " bytes, more than the plugin can read");
  }

  // Items from the back, then written front to back with the run chain linked.
  std::vector<std::uint32_t> items;
  for (std::size_t j = n; j > 0;) {
    items.push_back(how[j]);
    j -= how[j] == kLiteral ? 1 : how[j];
  }
  Encoded out;
  out.variant = variant;
  Bytes& b = out.block;
  b.reserve(static_cast<std::size_t>(total));
  put_text(b, magic_of(variant).c_str());
  put_le(b, static_cast<std::uint64_t>(total), 4);
  put_le(b, static_cast<std::uint32_t>(img.width), 4);
  put_le(b, static_cast<std::uint32_t>(img.height), 4);
  put_le(b, 0, 3);
  std::size_t link = 16;  // where the next record's position goes
  std::size_t k = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (*it == kLiteral) {
      b.push_back(s[k++]);
      continue;
    }
    set_le(b, link, b.size(), 3);
    if (!skip) b.push_back(s[k]);
    put_le(b, *it, 3);
    link = b.size();
    put_le(b, 0, 3);  // end of the chain unless another record follows
    k += *it;
    ++out.records;
  }
  return out;
}

Encoded encode_best(const IndexImage& img, std::optional<Order> order, std::optional<Runs> runs,
                    std::uint8_t key) {
  std::optional<Encoded> best;
  std::optional<Error> firstError;
  for (Runs r : {Runs::kFill, Runs::kSkip}) {
    if (runs && *runs != r) continue;
    for (Order o : {Order::kRows, Order::kColumns}) {
      if (order && *order != o) continue;
      try {
        Encoded e = encode_qv(img, Variant{o, r}, key);
        if (!best || e.block.size() < best->block.size()) best = std::move(e);
      } catch (const Error& err) {
        if (!firstError) firstError = err;
      }
    }
  }
  if (!best) throw *firstError;
  return *best;
}

}  // namespace qvtool
