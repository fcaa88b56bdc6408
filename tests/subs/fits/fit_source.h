// A column for zfit: values from a vector, read in the chunks zfit asks for,
// counting the reads and rewinds.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/parsing/expressions.h"
#include "subs/include/zfit.h"

namespace fit_source {

struct Column {
  std::vector<double> values;
  size_t next = 0;
  int reads = 0, rewinds = 0;
};

inline int32_t read(FitRequest* r, double* out, int32_t* count) {
  auto* c = static_cast<Column*>(r->context);
  ++c->reads;
  if (c->next >= c->values.size()) return fit_end;
  const size_t n = std::min<size_t>(size_t(*count), c->values.size() - c->next);
  std::copy_n(c->values.begin() + long(c->next), n, out);
  c->next += n;
  *count = int32_t(n);
  return 0;
}

inline int32_t rewind(FitRequest* r) {
  auto* c = static_cast<Column*>(r->context);
  c->next = 0, ++c->rewinds;
  return 0;
}

// A request over the column with every parameter and bound missing.
inline FitRequest request(Column* c, int32_t type) {
  FitRequest r{};
  const double miss = expr_missing();
  r.reader = read, r.rewind = rewind, r.context = c, r.type = type;
  r.location = r.scale = r.shape_1 = r.shape_2 = miss;
  r.lower_bound = r.upper_bound = r.count = r.points = miss;
  r.bin_width = 1, r.y_scale = fit_scale::count, r.kernel = fit_kernel::normal;
  return r;
}

}  // namespace fit_source
