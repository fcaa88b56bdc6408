// Box-plot statistics. The rows come in chunks of 500; a group is a run of
// equal keys. A group's values are kept in arrival order and sorted once when
// the group ends (equal values keep their arrival order), so that a large
// group costs n log n, not the n^2 of keeping it sorted as values arrive.
#include "subs/include/zbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "host/format_values.h"
#include "host/pools.h"
#include "subs/numeric_constants.h"

namespace {

constexpr int64_t chunk = 500;

struct Item {
  double value;
  int64_t arrival;  // the index of its label
};

struct Group {
  bool open = false;
  double key = 0;
  std::vector<char> key_text;  // a character key, or the formatted key
  std::vector<Item> items;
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
  f.out = text.data(), f.out_length = static_cast<int32_t>(text.size());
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
  g->items.clear(), g->labels.clear(), g->label_texts.clear();
  g->sum = 0;
}

void save(const BoxRequest& r, Group* g, const Chunk& c, int64_t i) {
  const double v = c.values[size_t(i)];
  if (!std::isfinite(v)) return;
  const int64_t arrival = static_cast<int64_t>(g->items.size());
  g->items.push_back({v, arrival});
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

int32_t finish(BoxRequest* r, Group* g, int64_t* capacity) {
  std::stable_sort(g->items.begin(), g->items.end(), [](const Item& a, const Item& b) { return a.value < b.value; });
  const int64_t n = static_cast<int64_t>(g->items.size());
  std::vector<double> x(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) x[size_t(i)] = g->items[size_t(i)].value;
  const double miss = numeric_missing();
  double stats[8] = {miss, miss, miss, miss, miss, miss, miss, static_cast<double>(n)};
  int64_t far_low = 0, low = 0, far_high = 0, high = 0;
  if (n > 0) {
    const double q1 = percentile(0.25, x.data(), n, r->definition);
    const double q3 = percentile(0.75, x.data(), n, r->definition);
    stats[1] = q1, stats[2] = percentile(0.5, x.data(), n, r->definition), stats[3] = q3;
    const double mean = g->sum / double(n);
    stats[5] = mean;
    if (n >= 2) {
      double squares = 0;
      for (double v : x) squares += (v - mean) * (v - mean);
      stats[6] = std::sqrt(squares / double(n - 1));
    }
    if (!r->extreme) {
      const double iqr = q3 - q1;
      while (far_low < n && x[size_t(far_low)] < q1 - 3 * iqr) ++far_low;
      while (far_low + low < n && x[size_t(far_low + low)] < q1 - 1.5 * iqr) ++low;
      while (far_high < n && x[size_t(n - 1 - far_high)] > q3 + 3 * iqr) ++far_high;
      while (far_high + high < n && x[size_t(n - 1 - far_high - high)] > q3 + 1.5 * iqr) ++high;
    }
    stats[0] = x[size_t(std::min(far_low + low, n - 1))];
    stats[4] = x[size_t(std::max<int64_t>(n - 1 - far_high - high, 0))];
  }
  if (!reserve(r, r->rows + 8 + far_low + low + far_high + high, capacity)) return box_out_of_memory;
  for (int32_t code = 0; code < 8; ++code) put_row(r, *g, code, stats[code], -1);
  const bool near_labels = !r->labelfar;
  auto outlier = [&](int64_t i, int32_t code) {
    const bool labelled = code == box_code::far_outlier || near_labels;
    put_row(r, *g, code, x[size_t(i)], labelled && r->label_present ? g->items[size_t(i)].arrival : -1);
  };
  for (int64_t i = 0; i < far_low; ++i) outlier(i, box_code::far_outlier);
  for (int64_t i = far_low; i < far_low + low; ++i) outlier(i, box_code::outlier);
  for (int64_t i = 0; i < far_high; ++i) outlier(n - 1 - i, box_code::far_outlier);
  for (int64_t i = far_high; i < far_high + high; ++i) outlier(n - 1 - i, box_code::outlier);
  g->items.clear(), g->labels.clear(), g->label_texts.clear();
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
  if (!g.items.empty()) return finish(r, &g, &capacity);
  return 0;
}

}  // namespace

double percentile(double p, const double* x, int64_t n, int32_t definition) {
  if (n <= 0) return numeric_missing();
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
  auto at = [&](double i) { return x[size_t(std::clamp<double>(i, 1, double(n))) - 1]; };
  return (1 - w) * at(j) + w * at(k);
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
