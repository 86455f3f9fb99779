/*
 * Converts 8-bit sRGB colours to OKLab and back, and finds the palette entry closest to a colour
 * in that space. Going in, a lookup table undoes the sRGB curve before the matrix steps; coming
 * out, the inverse steps end in a clamp to the byte range. The nearest search sorts its entries by
 * lightness once, at construction, and each lookup depends on that order to stop early.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace qvtool {
namespace {

// Filled during static initialisation of this file, so to_lab must not be called from another
// file's static initialiser, which may run first.
struct Linear {
  std::array<float, 256> v;
  Linear() {
    for (int i = 0; i < 256; ++i) {
      const double s = i / 255.0;
      v[static_cast<std::size_t>(i)] =
          static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
  }
};
const Linear kLinear;

// Colours outside the sRGB range arrive here below 0 or above 1 and are clamped before the curve.
// Example: 0.5 gives about 0.7354, times 255 is 187.5, stored as 188.
std::uint8_t to_srgb8(float linear) {
  const double x = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
}

}  // namespace

Lab to_lab(Rgb c) {
  const float r = kLinear.v[c[0]], g = kLinear.v[c[1]], b = kLinear.v[c[2]];
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Rgb to_rgb(Lab c) {
  const float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  // Cubing undoes the cube roots of to_lab and keeps the sign, so a channel can turn out negative;
  // to_srgb8 brings it to 0.
  const float l3 = l * l * l, m3 = m * m * m, s3 = s * s * s;
  return {to_srgb8(4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3),
          to_srgb8(-1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3),
          to_srgb8(-0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3)};
}

Nearest::Nearest(const std::vector<Lab>& entries, const std::vector<bool>& excluded) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The excluded list may be shorter than the entries; those past its end are kept.
    if (i < excluded.size() && excluded[i]) continue;
    order_.push_back({entries[i], static_cast<int>(i)});
  }
  std::stable_sort(order_.begin(), order_.end(),
                   [](const Entry& x, const Entry& y) { return x.lab.l < y.lab.l; });
}

// Returns the entry's position in the constructor's list, not in the sorted order, or -1 when
// there are no entries.
int Nearest::find(Lab c) const {
  const auto n = static_cast<std::ptrdiff_t>(order_.size());
  std::ptrdiff_t hi = std::lower_bound(order_.begin(), order_.end(), c.l,
                                       [](const Entry& e, float l) { return e.lab.l < l; }) -
                      order_.begin();
  std::ptrdiff_t lo = hi - 1;
  float best = INFINITY;
  int bestIndex = -1;
  auto consider = [&](const Entry& e) {
    const float d = distance2(c, e.lab);
    // The walk visits entries by lightness, not index, so ties need this explicit test: with 7 and
    // 3 equally far, 3 wins whichever came first.
    if (d < best || (d == best && e.index < bestIndex)) {
      best = d;
      bestIndex = e.index;
    }
  };
  // Walk outwards from the colour's lightness; each side stops once its lightness gap alone
  // reaches the best distance (equal gaps still looked at, for the tie rule).
  while (lo >= 0 || hi < n) {
    bool moved = false;
    if (hi < n) {
      const float dl = order_[static_cast<std::size_t>(hi)].lab.l - c.l;
      if (dl * dl <= best) {
        consider(order_[static_cast<std::size_t>(hi++)]);
        moved = true;
      } else {
        // Lightness only grows on this side, so all later entries are farther too. Example: with
        // best 0.01, a gap of 0.2 gives 0.04 and closes the side.
        hi = n;
      }
    }
    if (lo >= 0) {
      const float dl = c.l - order_[static_cast<std::size_t>(lo)].lab.l;
      if (dl * dl <= best) {
        consider(order_[static_cast<std::size_t>(lo--)]);
        moved = true;
      } else {
        lo = -1;
      }
    }
    if (!moved) break;
  }
  return bestIndex;
}

}  // namespace qvtool
