/*
 * Builds a palette from weighted colour counts. ColourCounts::add folds the opaque colours of one
 * picture after another into a single sorted list; make_palette then sets the key and the kept
 * entries aside and either copies the remaining colours exactly or clusters them in OKLab.
 * Clustering turns colours into weighted points, takes starting centres from split_boxes and, for
 * small sets, also from merge_closest, and puts each start through refine. Kept entries take part
 * as centres that never move, so the chosen entries go to what the kept ones cover badly.
 */
#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>

#include "bytes.h"

namespace qvtool {
namespace {

// Sorts 24-bit values: three byte passes.
void radix_sort24(std::vector<std::uint32_t>& v) {
  std::vector<std::uint32_t> tmp(v.size());
  // Lowest byte first, and each pass is stable, so the order made by the lower bytes survives the
  // higher ones. Counts go one slot up, so that the running sum turns at[b] into the first output
  // position of byte b: with two values of byte 0 and one of byte 1, at[1] becomes 2.
  for (int shift = 0; shift < 24; shift += 8) {
    std::array<std::size_t, 257> at{};
    for (std::uint32_t x : v) ++at[((x >> shift) & 0xFF) + 1];
    std::partial_sum(at.begin(), at.end(), at.begin());
    for (std::uint32_t x : v) tmp[at[(x >> shift) & 0xFF]++] = x;
    v.swap(tmp);
  }
}

struct Point {
  Lab lab;
  double w;
};

// Running weighted sums of a cluster, enough to get its mean and squared error without visiting
// the points again. Being plain sums, they can be added to join clusters and subtracted to take
// one out; split and merge_closest do so by position, so the field order matters.
struct Sums {
  double w = 0, l = 0, a = 0, b = 0, sq = 0;
  void add(const Point& p) {
    w += p.w;
    l += p.w * p.lab.l;
    a += p.w * p.lab.a;
    b += p.w * p.lab.b;
    sq += p.w * (double{p.lab.l} * p.lab.l + double{p.lab.a} * p.lab.a + double{p.lab.b} * p.lab.b);
  }
  // Weighted squared distance to the mean, as sum(w x^2) - |sum(w x)|^2 / w. Two points of weight
  // 1 at l = 0 and l = 1 give w = 2, l = 1, sq = 1, so 1 - 1 / 2 = 0.5.
  double sse() const { return w > 0 ? sq - (l * l + a * a + b * b) / w : 0; }
  // Needs w > 0, as it divides by it; callers that may hold an empty cluster test w first.
  Lab mean() const {
    return {static_cast<float>(l / w), static_cast<float>(a / w), static_cast<float>(b / w)};
  }
};

// A box is a range of the shared point vector, not a region of colour space. Sorting inside one
// range leaves the other boxes valid.
struct Box {
  std::size_t from, to;  // points [from, to)
  double sse;
};

Box make_box(const std::vector<Point>& pts, std::size_t from, std::size_t to) {
  Sums s;
  for (std::size_t i = from; i < to; ++i) s.add(pts[i]);
  return {from, to, s.sse()};
}

float axis(const Lab& c, int k) { return k == 0 ? c.l : k == 1 ? c.a : c.b; }

// Splits the box along its widest axis where the two halves' summed error is least.
std::pair<Box, Box> split(std::vector<Point>& pts, const Box& box) {
  Sums s;
  for (std::size_t i = box.from; i < box.to; ++i) s.add(pts[i]);
  const Lab m = s.mean();
  // Weighted squared deviation per axis. It is not divided by the weight, which is the same for
  // all three axes and so does not change which is largest.
  double var[3] = {};
  for (std::size_t i = box.from; i < box.to; ++i) {
    for (int k = 0; k < 3; ++k) {
      const double d = axis(pts[i].lab, k) - axis(m, k);
      var[k] += pts[i].w * d * d;
    }
  }
  const int k = static_cast<int>(std::max_element(var, var + 3) - var);
  std::sort(pts.begin() + static_cast<std::ptrdiff_t>(box.from),
            pts.begin() + static_cast<std::ptrdiff_t>(box.to),
            [k](const Point& x, const Point& y) { return axis(x.lab, k) < axis(y.lab, k); });
  // Moves points one by one from right to left and gets both errors from the sums, so the scan is
  // linear after the sort. The box must hold at least two points: the loop stops before the last
  // one, which keeps both halves non-empty.
  Sums left;
  double best = -1;
  std::size_t cut = box.from + 1;
  for (std::size_t i = box.from; i + 1 < box.to; ++i) {
    left.add(pts[i]);
    Sums right{s.w - left.w, s.l - left.l, s.a - left.a, s.b - left.b, s.sq - left.sq};
    const double e = left.sse() + right.sse();
    if (best < 0 || e < best) {
      best = e;
      cut = i + 1;
    }
  }
  return {make_box(pts, box.from, cut), make_box(pts, cut, box.to)};
}

std::vector<Point> points_of(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& colours) {
  std::vector<Point> pts;
  // Many distinct colours: neighbours (6 bits a channel) share one point at their mean.
  constexpr std::size_t kExactPoints = std::size_t{1} << 17;
  if (colours.size() <= kExactPoints) {
    for (const auto& [c, n] : colours) pts.push_back({to_lab(unpack(c)), static_cast<double>(n)});
    return pts;
  }
  // One bin for each combination of the top 6 bits of the channels: 0xFF8040 gives 0x3F, 0x20 and
  // 0x10, so bin 0x3F810. The mean is taken in OKLab over the real colours, weighted by pixels,
  // not at the middle of the bin.
  std::vector<Sums> bins(std::size_t{1} << 18);
  for (const auto& [c, n] : colours) {
    const std::uint32_t bin = ((c >> 18) << 12) | (((c >> 10) & 0x3F) << 6) | ((c >> 2) & 0x3F);
    bins[bin].add({to_lab(unpack(c)), static_cast<double>(n)});
  }
  for (const Sums& s : bins) {
    if (s.w > 0) pts.push_back({s.mean(), s.w});
  }
  return pts;
}

// Many colours: the box of the largest error split in two until there are k.
std::vector<Lab> split_boxes(std::vector<Point>& pts, std::size_t k) {
  std::vector<Box> boxes{make_box(pts, 0, pts.size())};
  while (boxes.size() < k) {
    // boxes.size() stands for "none found". Boxes of one point are passed over because split
    // cannot divide them; when no other kind is left, fewer than k centres come back.
    std::size_t pick = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].to - boxes[i].from < 2) continue;
      if (pick == boxes.size() || boxes[i].sse > boxes[pick].sse) pick = i;
    }
    if (pick == boxes.size()) break;
    const auto [a, b] = split(pts, boxes[pick]);
    boxes[pick] = a;
    boxes.push_back(b);
  }
  std::vector<Lab> centres;
  for (const Box& box : boxes) {
    Sums s;
    for (std::size_t i = box.from; i < box.to; ++i) s.add(pts[i]);
    centres.push_back(s.mean());
  }
  return centres;
}

// Few colours over the entries: merged pairwise, always the pair that adds the least squared
// error (Ward), which keeps every colour that is far from the rest.
std::vector<Lab> merge_closest(const std::vector<Point>& pts, std::size_t k) {
  const std::size_t n = pts.size();
  std::vector<Sums> c(n);
  for (std::size_t i = 0; i < n; ++i) c[i].add(pts[i]);
  std::vector<Lab> mean(n);
  for (std::size_t i = 0; i < n; ++i) mean[i] = pts[i].lab;
  std::vector<bool> alive(n, true);
  // The growth in squared error if i and j became one cluster. Weights 1 and 3 at a squared
  // distance of 0.04 cost 3 / 4 * 0.04 = 0.03, so rare colours merge more cheaply than common ones
  // at the same distance.
  auto cost = [&](std::size_t i, std::size_t j) {
    return c[i].w * c[j].w / (c[i].w + c[j].w) * distance2(mean[i], mean[j]);
  };
  // Each living cluster remembers its cheapest partner, so a merge need not compare all pairs
  // again. best is -1 when no other cluster is alive.
  std::vector<double> best(n);
  std::vector<std::size_t> partner(n);
  auto find_partner = [&](std::size_t i) {
    best[i] = -1;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || !alive[j]) continue;
      const double e = cost(i, j);
      if (best[i] < 0 || e < best[i]) {
        best[i] = e;
        partner[i] = j;
      }
    }
  };
  for (std::size_t i = 0; i < n; ++i) find_partner(i);
  for (std::size_t left = n; left > k; --left) {
    std::size_t a = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (alive[i] && best[i] >= 0 && (a == n || best[i] < best[a])) a = i;
    }
    const std::size_t b = partner[a];
    Sums& sa = c[a];
    const Sums& sb = c[b];
    sa = {sa.w + sb.w, sa.l + sb.l, sa.a + sb.a, sa.b + sb.b, sa.sq + sb.sq};
    mean[a] = sa.mean();
    alive[b] = false;
    // Only costs involving a or b have changed. A cluster that had either as its partner must
    // search again; for the others the old best still holds unless the merged cluster is now
    // cheaper.
    for (std::size_t i = 0; i < n; ++i) {
      if (!alive[i] || i == a) continue;
      if (partner[i] == a || partner[i] == b) {
        find_partner(i);
      } else if (const double e = cost(i, a); e < best[i]) {
        best[i] = e;
        partner[i] = a;
      }
    }
    find_partner(a);
  }
  std::vector<Lab> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (alive[i]) out.push_back(mean[i]);
  }
  return out;
}

// K-means over the points with the kept colours as centres that never move: first rounds
// that lower the squared error, then rounds that move each centre towards the weighted
// median of its points (Weiszfeld), which lowers the mean error itself.
std::vector<Lab> refine(const std::vector<Point>& pts, std::vector<Lab> free,
                        const std::vector<Lab>& fixed) {
  constexpr int kMeanRounds = 12, kMedianRounds = 20;
  const std::size_t nf = free.size();
  for (int round = 0; round < kMeanRounds + kMedianRounds; ++round) {
    const bool median = round >= kMeanRounds;
    // Free centres come first, so an index of nf or more means a kept colour. Its points pull on
    // no free centre but still count in the search for the worst point.
    std::vector<Lab> all = free;
    all.insert(all.end(), fixed.begin(), fixed.end());
    const Nearest nearest(all, {});
    std::vector<Sums> sums(nf);
    double worst = -1;
    std::size_t worstPoint = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto c = static_cast<std::size_t>(nearest.find(pts[i].lab));
      const double d2 = distance2(pts[i].lab, all[c]);
      const double e = pts[i].w * d2;
      if (e > worst) {
        worst = e;
        worstPoint = i;
      }
      if (c >= nf) continue;
      Point p = pts[i];
      // Dividing the weight by the distance makes the weighted mean a step towards the median. The
      // floor of 1e-4 prevents a division by zero when a point lies on its centre.
      if (median) p.w /= std::max(std::sqrt(d2), 1e-4);
      sums[c].add(p);
    }
    double moved = 0;
    bool reseeded = false;
    for (std::size_t c = 0; c < nf; ++c) {
      if (sums[c].w > 0) {
        const Lab m = sums[c].mean();
        moved = std::max(moved, static_cast<double>(distance2(m, free[c])));
        // Only one unused centre is moved per round, since a single worst point is known and two
        // centres on it would be duplicates. Others wait for the next round, and with no error
        // left they stay put.
        free[c] = m;
      } else if (!reseeded && worst > 0) {
        free[c] = pts[worstPoint].lab;  // an unused centre goes where the error is largest
        reseeded = true;
      }
    }
    // Settled early: the loop's increment then lands on the first median round. moved is a squared
    // distance, so 1e-10 means 1e-5 in OKLab. A reseeded round never counts as settled, because
    // the new centre has not gathered its points yet.
    if (!reseeded && moved < 1e-10 && !median) round = kMeanRounds - 1;
  }
  return free;
}

// The weighted sum of distances, not divided by the total weight, so results compare only for the
// same points. Kept colours are included because they serve points too.
double mean_error(const std::vector<Point>& pts, std::vector<Lab> centres,
                  const std::vector<Lab>& fixed) {
  centres.insert(centres.end(), fixed.begin(), fixed.end());
  const Nearest nearest(centres, {});
  double sum = 0;
  for (const Point& p : pts) {
    sum +=
        p.w * std::sqrt(distance2(p.lab, centres[static_cast<std::size_t>(nearest.find(p.lab))]));
  }
  return sum;
}

}  // namespace

void ColourCounts::add(const Picture& p, int alpha) {
  std::vector<std::uint32_t> v;
  v.reserve(p.px.size());
  for (const Rgba& c : p.px) {
    if (c[3] < alpha) {
      ++transparent_;
    } else {
      v.push_back(pack({c[0], c[1], c[2]}));
    }
  }
  radix_sort24(v);
  std::vector<std::pair<std::uint32_t, std::uint64_t>> mine;
  for (std::size_t i = 0; i < v.size();) {
    std::size_t j = i;
    while (j < v.size() && v[j] == v[i]) ++j;
    mine.push_back({v[i], j - i});
    i = j;
  }
  // Merges two sorted lists and adds the counts of shared colours: {1: 2, 5: 1} with {1: 3, 4: 1}
  // gives {1: 5, 4: 1, 5: 1}. The result stays sorted and without duplicates, which the next call
  // relies on.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> merged;
  merged.reserve(colours_.size() + mine.size());
  std::size_t a = 0, b = 0;
  while (a < colours_.size() || b < mine.size()) {
    if (b == mine.size() || (a < colours_.size() && colours_[a].first < mine[b].first)) {
      merged.push_back(colours_[a++]);
    } else if (a == colours_.size() || mine[b].first < colours_[a].first) {
      merged.push_back(mine[b++]);
    } else {
      merged.push_back({colours_[a].first, colours_[a].second + mine[b].second});
      ++a;
      ++b;
    }
  }
  colours_.swap(merged);
}

// The key always costs one entry: 256 colours with 16 kept leave 256 - 17 = 239. The result can be
// zero or negative, which make_palette refuses.
int free_entries(const PaletteRequest& r) {
  int reserved = 1;
  for (std::size_t i = 0; i < r.keep.size(); ++i) reserved += r.keep[i] ? 1 : 0;
  return r.colours - reserved;
}

PaletteResult make_palette(const ColourCounts& counts, const PaletteRequest& r) {
  const int chosen = free_entries(r);
  if (chosen < 1) {
    throw Error(std::to_string(r.colours) + " colours leave no entry to choose: the key and " +
                std::to_string(r.colours - 1 - chosen) + " kept entries take them all");
  }
  std::vector<bool> reserved(256, false);
  reserved[static_cast<std::size_t>(r.key)] = true;
  std::vector<Lab> fixed;
  std::vector<std::uint32_t> keptColours;
  int size = r.colours;
  for (std::size_t i = 0; i < r.keep.size(); ++i) {
    if (!r.keep[i]) continue;
    reserved[i] = true;
    fixed.push_back(to_lab(r.base[i]));
    keptColours.push_back(pack(r.base[i]));
    size = std::max(size, static_cast<int>(i) + 1);
  }
  size = std::max(size, r.key + 1);
  std::sort(keptColours.begin(), keptColours.end());
  // The lowest unreserved indexes. At most 1 + kept of the first r.colours indexes are reserved,
  // so these all lie below r.colours and fit the palette even when a high key or kept index makes
  // it longer.
  std::vector<int> freeIndex;
  for (int i = 0; i < 256 && static_cast<int>(freeIndex.size()) < chosen; ++i) {
    if (!reserved[static_cast<std::size_t>(i)]) freeIndex.push_back(i);
  }

  // A colour a kept entry already holds needs no entry of its own.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> wanted;
  for (const auto& c : counts.colours()) {
    if (!std::binary_search(keptColours.begin(), keptColours.end(), c.first)) wanted.push_back(c);
  }

  PaletteResult out;
  out.palette.assign(static_cast<std::size_t>(size), Rgb{0, 0, 0});
  for (std::size_t i = 0; i < r.keep.size(); ++i) {
    if (r.keep[i]) out.palette[i] = r.base[i];
  }
  // The key shows its base colour where the base reaches that far, otherwise it stays black.
  if (static_cast<std::size_t>(r.key) < r.base.size()) {
    out.palette[static_cast<std::size_t>(r.key)] = r.base[static_cast<std::size_t>(r.key)];
  }
  if (wanted.size() <= freeIndex.size()) {
    // Every colour keeps its exact value; the most used get the lowest entries.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      out.palette[static_cast<std::size_t>(freeIndex[i])] = unpack(wanted[i].first);
    }
    out.exact = true;
    out.chosen = static_cast<int>(wanted.size());
    return out;
  }

  std::vector<Point> pts = points_of(wanted);
  std::vector<Lab> centres;
  constexpr std::size_t kMergeLimit = 4096;
  centres = refine(pts, split_boxes(pts, freeIndex.size()), fixed);
  // The merge compares every cluster with every other at the start, so its cost grows at least
  // with the square of the points; hence the limit.
  if (pts.size() <= kMergeLimit) {
    // Few enough for the pairwise merge too: the start that ends with the smaller error wins.
    std::vector<Lab> merged = refine(pts, merge_closest(pts, freeIndex.size()), fixed);
    if (mean_error(pts, merged, fixed) <= mean_error(pts, centres, fixed)) centres = merged;
  }
  for (std::size_t i = 0; i < centres.size(); ++i) {
    out.palette[static_cast<std::size_t>(freeIndex[i])] = to_rgb(centres[i]);
  }
  out.chosen = static_cast<int>(centres.size());
  return out;
}

}  // namespace qvtool
