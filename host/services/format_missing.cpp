// Missing values in numeric fields and the user-format lookup: see
// host/services/format_missing.h.
#include "host/services/format_missing.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/formats/format_names.h"
#include "host/services/format_procedure.h"
#include "host/formats/format_values.h"

Status zfmmiss(int32_t width, int32_t, double value, char* out) {
  const char which = host_missing_char(value);
  // These checks come before the first write, so a refused call leaves `out` untouched.
  if (!out || width < 1 || which == 0) return fmtst::bad_request;
  std::memset(out, ' ', static_cast<size_t>(width));
  // Width 5 with the missing value A gives four blanks and "A"; no terminating NUL is added.
  out[width - 1] = which;
  return 0;
}

Status yfubfmt(const char* name, int32_t length, char kind) {
  if (!name || length < 0 || (kind != 'F' && kind != 'f')) return fmtst::bad_spec;
  std::string_view text(name, static_cast<size_t>(length));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string entry, type;
  if (!host_format_entry(text, &entry, &type)) return fmtst::bad_spec;
  double stamp = 0;
  // The stamp itself is dropped: an entry that can be read counts as found even without one.
  // Failures other than a missing entry are passed on unchanged.
  Status s = host_format_stamp("WORK", "FORMATS", text, &stamp);
  return s == st::entry_not_found ? fmtst::not_found : s;
}
