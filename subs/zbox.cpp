// Box-plot statistics. The rows come in chunks of 500; a group is a run of
// equal keys. A group's values are kept in arrival order; when the group ends
// its quartiles come from selection and only its outliers are sorted (equal
// values in arrival order, as insertion into a sorted array kept them), so a
// large group costs about n, not the n^2 of keeping it sorted as values arrive.
#include "subs/include/zbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/core/pools.h"
#include "subs/numeric_constants.h"

namespace {

constexpr int64_t chunk = 500;
constexpr int64_t kWindowed = 32768;  // from this many values a group's quartiles come from windows

struct Outlier {
  double value;
  int64_t arrival;  // the index of its value and label
  bool operator<(const Outlier& o) const { return value < o.value || (value == o.value && arrival < o.arrival); }
};

// Where the p-th quantile lies: (1 - w) x(j) + w x(k), indices from 1 within 1..n.
struct QuantilePoint {
  int64_t j, k;
  double w;
};

QuantilePoint quantile_point(double p, int64_t n, int32_t definition) {
  const double g = std::min(1e-8, double(n) * 1e-12);
  const double h = (definition == 4 ? double(n + 1) * p : double(n) * p) + g;
  double j, k, w;
  if (definition == 2) {
    j = k = std::trunc(h + 0.5);
    w = 0;
  } else {
    j = std::trunc(h), k = j + 1;
    const double frac = h - j;
    if (definition == 1 || definition == 4) w = frac;
    else w = std::ceil(frac - g - 1e-10);
    if (definition == 5 && w < 1e-10) w = 0.5;
  }
  auto clamp = [n](double i) { return static_cast<int64_t>(std::clamp<double>(i, 1, double(n))); };
  return {clamp(j), clamp(k), w};
}

// Puts the k-th least of x[left..right] (indices from 0) at x[k], the lesser
// values before it and the greater after it. Floyd and Rivest's selection: a
// sample of the range first narrows it to where x(k) must lie, so a large
// range is partitioned about one and a half times on average, where
// median-of-three selection needs about three; the values here are finite,
// so the scans stop at their sentinels.
void select_kth(double* x, int64_t left, int64_t right, int64_t k) {
  constexpr int64_t sampled = 600;  // from this range on a sample narrows it
  while (right > left) {
    if (right - left > sampled) {
      const double n = double(right - left + 1), i = double(k - left + 1);
      const double z = std::log(n);
      const double s = 0.5 * std::exp(2 * z / 3);
      const double sd = 0.5 * std::sqrt(z * s * (n - s) / n) * (i < n / 2 ? -1 : 1);
      const int64_t from = std::max(left, static_cast<int64_t>(double(k) - i * s / n + sd));
      const int64_t to = std::min(right, static_cast<int64_t>(double(k) + (n - i) * s / n + sd));
      select_kth(x, from, to, k);
    }
    const double t = x[k];
    int64_t i = left, j = right;
    std::swap(x[left], x[k]);
    if (x[right] > t) std::swap(x[right], x[left]);
    while (i < j) {
      std::swap(x[i], x[j]);
      ++i, --j;
      while (x[i] < t) ++i;
      while (x[j] > t) --j;
    }
    if (x[left] == t) {
      std::swap(x[left], x[j]);
    } else {
      ++j;
      std::swap(x[j], x[right]);
    }
    if (j <= k) left = j + 1;
    if (k <= j) right = j - 1;
  }
}

// A quartile's order statistics: x(j) and x(k), k being j or j + 1.
struct OrderPair {
  double at_j, at_k;
};

// The three quartiles' order statistics of a large group from one pass over
// its values, which stay as they are: a sample of the values sets a window
// of values around each quartile, the pass counts the values below each
// window and copies those inside it, and each statistic is then selected in
// its window, a few per cent of the values. False when a statistic fell
// outside its window or the windows met (many equal values): the sample
// makes that rare, and the caller then selects in the whole group.
bool windowed_quartiles(const std::vector<double>& x, const QuantilePoint (&q)[3], OrderPair out[3]) {
  constexpr size_t kSample = 4096;
  constexpr size_t kMargin = 128;  // four standard deviations of a quartile's rank in the sample
  const size_t n = x.size();
  std::vector<double> sample(kSample);
  for (size_t i = 0; i < kSample; ++i) sample[i] = x[i * n / kSample];
  std::sort(sample.begin(), sample.end());
  double bound[6];  // each window's least and greatest value, in order
  for (int w = 0; w < 3; ++w) {
    const size_t centre = kSample * size_t(w + 1) / 4;
    bound[2 * w] = sample[centre - kMargin], bound[2 * w + 1] = sample[std::min(kSample - 1, centre + kMargin)];
    if (w > 0 && !(bound[2 * w - 1] < bound[2 * w])) return false;
  }
  // Room for twice the share a window should take; the seventh bucket and
  // the ones between windows only count.
  const size_t room = 2 * n * (2 * kMargin + 1) / kSample + 1;
  std::vector<double> windows(3 * room + 1);
  double* const sink = &windows[3 * room];
  double* put[7] = {sink, windows.data(), sink, windows.data() + room, sink, windows.data() + 2 * room, sink};
  double* const end[7] = {sink, windows.data() + room, sink, windows.data() + 2 * room, sink, sink, sink};
  size_t count[7] = {};
  for (const double v : x) {
    const int b = (v >= bound[0]) + (v > bound[1]) + (v >= bound[2]) + (v > bound[3]) + (v >= bound[4]) + (v > bound[5]);
    ++count[b];
    *put[b] = v;
    put[b] += (b & 1) && put[b] < end[b] ? 1 : 0;
  }
  size_t below = 0;
  for (int w = 0; w < 3; ++w) {
    below += count[2 * w];
    const size_t inside = count[2 * w + 1];
    const auto j = size_t(q[w].j), k = size_t(q[w].k);
    if (inside > room || j <= below || k > below + inside) return false;
    double* first = windows.data() + size_t(w) * room;
    double* at = first + (j - below - 1);
    std::nth_element(first, at, first + inside);
    out[w] = {*at, k == j ? *at : *std::min_element(at + 1, first + inside)};
    below += inside;
  }
  return true;
}

// Q1, median and Q3 under the definition, by nested selection (the order of
// the values is changed). From 16 values on, Q1's order statistics lie below
// the median's position and Q3's above it, so each quartile searches only its
// side, and the next value above each statistic is the least of the quarter
// that selection left above it; fewer values are simply sorted.
void quartiles(std::vector<double>& work, int32_t definition, double out[3]) {
  const int64_t n = static_cast<int64_t>(work.size());
  const QuantilePoint q1 = quantile_point(0.25, n, definition);
  const QuantilePoint median = quantile_point(0.5, n, definition);
  const QuantilePoint q3 = quantile_point(0.75, n, definition);
  if (n < 16 || q1.k > median.j || q3.j <= median.j) {
    std::sort(work.begin(), work.end());
    out[0] = percentile(0.25, work.data(), n, definition);
    out[1] = percentile(0.5, work.data(), n, definition);
    out[2] = percentile(0.75, work.data(), n, definition);
    return;
  }
  const auto at = [&work](int64_t i) { return work.begin() + i; };
  // x(i), after which [i, last) holds the values above it.
  const auto select = [&](int64_t i, int64_t first, int64_t last) {
    select_kth(work.data(), first, last - 1, i - 1);
    return work[size_t(i - 1)];
  };
  const auto least = [&](int64_t first, int64_t last, double fallback) {
    return first < last ? *std::min_element(at(first), at(last)) : fallback;
  };
  const auto value = [](const QuantilePoint& q, double x, double next) {
    return (1 - q.w) * x + q.w * (q.k == q.j ? x : next);
  };
  if (n >= kWindowed) {
    OrderPair pairs[3];
    if (windowed_quartiles(work, {q1, median, q3}, pairs)) {
      out[0] = value(q1, pairs[0].at_j, pairs[0].at_k);
      out[1] = value(median, pairs[1].at_j, pairs[1].at_k);
      out[2] = value(q3, pairs[2].at_j, pairs[2].at_k);
      return;
    }
  }
  const double xm = select(median.j, 0, n);
  const double x1 = select(q1.j, 0, median.j);
  const double x3 = select(q3.j, median.j, n);
  out[0] = value(q1, x1, least(q1.j, median.j, x1));
  out[1] = value(median, xm, least(median.j, q3.j, xm));
  out[2] = value(q3, x3, least(q3.j, n, x3));
}

struct Group {
  bool open = false;
  double key = 0;
  std::vector<char> key_text;  // a character key, or the formatted key
  std::vector<double> values;  // in arrival order
  std::vector<double> labels;
  std::vector<char> label_texts;
  double sum = 0;
};

// The chunk as the reader fills it.
struct Chunk {
  std::vector<double> keys, values, labels;
  std::vector<char> key_texts, label_texts;
  explicit Chunk(const BoxRequest& r)
      : keys(chunk), values(chunk), labels(chunk),
        key_texts(size_t(chunk) * size_t(std::max(r.key_length, 1)), ' '),
        label_texts(size_t(chunk) * size_t(std::max(r.label_length, 1)), ' ') {}
};

bool same_number(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::memcmp(&a, &b, sizeof a) == 0;  // missing kinds by pattern
  return a == b;
}

// The row's key as the text groups are formed on (formatted keys).
std::vector<char> formatted(const BoxRequest& r, const Chunk& c, int64_t i) {
  std::vector<char> text(size_t(std::max(r.format_width, 1)), ' ');
  FormatRequest f;
  f.width = r.format_width;
  if (r.key_numeric) {
    f.value = &c.keys[size_t(i)], f.value_length = 8;
  } else {
    f.value = &c.key_texts[size_t(i * r.key_length)], f.value_length = r.key_length;
  }
  f.out = text.data(), f.out_length = size32(text.size());
  xffmt(r.format, &f);
  return text;
}

std::vector<char> key_text(const BoxRequest& r, const Chunk& c, int64_t i) {
  if (r.key_formatted) return formatted(r, c, i);
  if (r.key_numeric) return {};
  const char* k = &c.key_texts[size_t(i * r.key_length)];
  return std::vector<char>(k, k + r.key_length);
}

bool same_key(const BoxRequest& r, const Group& g, const Chunk& c, int64_t i) {
  if (r.key_formatted || !r.key_numeric) return key_text(r, c, i) == g.key_text;
  return same_number(c.keys[size_t(i)], g.key);
}

void start_group(const BoxRequest& r, Group* g, const Chunk& c, int64_t i) {
  g->open = true;
  g->key = r.key_numeric ? c.keys[size_t(i)] : 0;
  g->key_text = key_text(r, c, i);
  g->values.clear(), g->labels.clear(), g->label_texts.clear();
  g->sum = 0;
}

void save(const BoxRequest& r, Group* g, const Chunk& c, int64_t i) {
  const double v = c.values[size_t(i)];
  if (!std::isfinite(v)) return;
  g->values.push_back(v);
  g->sum += v;
  if (!r.label_present) return;
  if (r.label_numeric) {
    g->labels.push_back(c.labels[size_t(i)]);
  } else {
    const char* l = &c.label_texts[size_t(i * r.label_length)];
    g->label_texts.insert(g->label_texts.end(), l, l + r.label_length);
  }
}

// Grows the result arrays to a multiple of 500 rows that holds `needed`.
bool reserve(BoxRequest* r, int64_t needed, int64_t* capacity) {
  if (needed <= *capacity) return true;
  const int64_t rows = (needed + chunk - 1) / chunk * chunk;
  auto grow = [&](auto** array, int64_t element) {
    void* p = xmrealc(r->pool, *array, rows * element);
    if (!p) return false;
    *array = static_cast<std::remove_reference_t<decltype(**array)>*>(p);
    return true;
  };
  bool ok = grow(&r->codes, 4) && grow(&r->values, 8);
  if (r->key_numeric) ok = ok && grow(&r->keys, 8);
  else if (r->key_length > 0) ok = ok && grow(&r->character_keys, r->key_length);
  if (r->label_present && r->label_numeric) ok = ok && grow(&r->labels, 8);
  else if (r->label_present && r->label_length > 0) ok = ok && grow(&r->character_labels, r->label_length);
  if (ok) *capacity = rows;
  return ok;
}

// Appends one result row; `label` is the arrival index of its label, or -1.
void put_row(BoxRequest* r, const Group& g, int32_t code, double value, int64_t label) {
  const int64_t row = r->rows++;
  r->codes[row] = code, r->values[row] = value;
  if (r->key_numeric) r->keys[row] = g.key;
  else if (r->key_length > 0)
    std::memcpy(r->character_keys + row * r->key_length, g.key_text.data(), size_t(r->key_length));
  if (!r->label_present) return;
  if (r->label_numeric) {
    r->labels[row] = label < 0 ? numeric_missing() : g.labels[size_t(label)];
  } else if (r->label_length > 0) {
    char* out = r->character_labels + row * r->label_length;
    if (label < 0) std::memset(out, ' ', size_t(r->label_length));
    else std::memcpy(out, &g.label_texts[size_t(label * r->label_length)], size_t(r->label_length));
  }
}

// Mean, standard deviation, whiskers and outliers from the quartiles, in one
// pass over the values. The whiskers end at the outermost values within the
// fences (the extremes with `extreme`); the values beyond are the outliers.
void spread(const BoxRequest& r, const std::vector<double>& x, double sum, double stats[8], std::vector<Outlier>* low,
            std::vector<Outlier>* high) {
  const int64_t n = static_cast<int64_t>(x.size());
  const double q1 = stats[1], q3 = stats[3];
  const double mean = sum / double(n);
  const double iqr = q3 - q1;
  const double low_fence = r.extreme ? -HUGE_VAL : q1 - 1.5 * iqr;
  const double high_fence = r.extreme ? HUGE_VAL : q3 + 1.5 * iqr;
  double lowest = HUGE_VAL, highest = -HUGE_VAL, squares = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double v = x[size_t(i)];
    squares += (v - mean) * (v - mean);
    if (v < low_fence) low->push_back({v, i});
    else lowest = std::min(lowest, v);
    if (v > high_fence) high->push_back({v, i});
    else highest = std::max(highest, v);
  }
  stats[0] = lowest, stats[4] = highest, stats[5] = mean;
  if (n >= 2) stats[6] = std::sqrt(squares / double(n - 1));
}

int32_t finish(BoxRequest* r, Group* g, int64_t* capacity) {
  const int64_t n = static_cast<int64_t>(g->values.size());
  const double miss = numeric_missing();
  double stats[8] = {miss, miss, miss, miss, miss, miss, miss, static_cast<double>(n)};
  std::vector<Outlier> low, high;
  if (n > 0) {
    // Selection reorders the values. Only labels need their arrival order;
    // without them equal values are alike, and the group's own values are
    // selected in place.
    std::vector<double> copy;
    if (r->label_present) copy = g->values;
    std::vector<double>& work = r->label_present ? copy : g->values;
    quartiles(work, r->definition, stats + 1);
    spread(*r, g->values, g->sum, stats, &low, &high);
  }
  std::sort(low.begin(), low.end());
  std::sort(high.begin(), high.end());
  if (!reserve(r, r->rows + 8 + int64_t(low.size() + high.size()), capacity)) return box_out_of_memory;
  for (int32_t code = 0; code < 8; ++code) put_row(r, *g, code, stats[code], -1);
  const double far_low = stats[1] - 3 * (stats[3] - stats[1]), far_high = stats[3] + 3 * (stats[3] - stats[1]);
  auto outlier = [&](const Outlier& o, bool far) {
    const int32_t code = far ? box_code::far_outlier : box_code::outlier;
    const bool labelled = r->label_present && (far || !r->labelfar);
    put_row(r, *g, code, o.value, labelled ? o.arrival : -1);
  };
  // Far low ascending, then low; far high descending, then high.
  for (const Outlier& o : low) if (o.value < far_low) outlier(o, true);
  for (const Outlier& o : low) if (!(o.value < far_low)) outlier(o, false);
  for (auto o = high.rbegin(); o != high.rend(); ++o) if (o->value > far_high) outlier(*o, true);
  for (auto o = high.rbegin(); o != high.rend(); ++o) if (!(o->value > far_high)) outlier(*o, false);
  g->values.clear(), g->labels.clear(), g->label_texts.clear();
  g->sum = 0;
  return 0;
}

int32_t read_all(BoxRequest* r) {
  Chunk c(*r);
  Group g;
  int64_t capacity = 0;
  for (;;) {
    int64_t n = chunk;
    const int32_t st = r->reader(r, c.keys.data(), c.key_texts.data(), c.values.data(), c.labels.data(),
                                 c.label_texts.data(), &n);
    if (st != 0 && st != box_end) return st;
    if (st == box_end) n = 0;
    n = std::clamp<int64_t>(n, 0, chunk);
    for (int64_t i = 0; i < n; ++i) {
      if (!g.open) {
        start_group(*r, &g, c, i);
      } else if (!same_key(*r, g, c, i)) {
        if (const int32_t f = finish(r, &g, &capacity)) return f;
        start_group(*r, &g, c, i);
      }
      save(*r, &g, c, i);
    }
    if (st == box_end || n == 0) break;
  }
  if (!g.values.empty()) return finish(r, &g, &capacity);
  return 0;
}

}  // namespace

double percentile(double p, const double* x, int64_t n, int32_t definition) {
  if (n <= 0) return numeric_missing();
  const QuantilePoint q = quantile_point(p, n, definition);
  return (1 - q.w) * x[q.j - 1] + q.w * x[q.k - 1];
}

int32_t zbox(BoxRequest* r) {
  if (r->definition < 1 || r->definition > 5) r->definition = 5;
  r->rows = 0;
  r->keys = r->labels = r->values = nullptr;
  r->character_keys = r->character_labels = nullptr;
  r->codes = nullptr;
  r->pool = wmrpc(0, 1024, 0, nullptr);
  if (!r->pool) return box_out_of_memory;
  try {
    return read_all(r);
  } catch (const std::bad_alloc&) {
    return box_out_of_memory;
  }
}

void zboxtrm(BoxRequest* r) {
  if (r->pool) xmpoold(r->pool);
  r->pool = nullptr;
  r->keys = r->labels = r->values = nullptr;
  r->character_keys = r->character_labels = nullptr;
  r->codes = nullptr;
  r->rows = 0;
}
