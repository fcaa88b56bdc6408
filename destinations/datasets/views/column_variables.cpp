// Formats and refusals of the columns a view writes as variables.
#include "destinations/datasets/views/column_variables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "destinations/datasets/adapter/ds_oda.h"
#include "destinations/datasets/views/ds_view.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "host/formats/format_names.h"
#include "yol/include/yol_services.h"

namespace {
// Derives a variable's format from a column record and reports columns that cannot be stored.
// Width and decimals start from the record, or from the constants here where it holds -1; values
// found in the format text override them, and the format's own defaults count only when neither
// source gave any.
constexpr int32_t kDefaultWidth = 12;
constexpr int32_t kDecimalsUnset = 98;
constexpr int32_t kFormatMax = 32;

std::string rstrip(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

dsname::Format ds_column_format(Object* strings, const ColumnRecord* c, bool is_numeric) {
  const std::string text = rstrip(ds_handle_text(strings, c->format_name, kFormatMax));
  int32_t code = c->decimals == -1 ? kDecimalsUnset : c->decimals;
  int32_t width = c->format_width == -1 ? kDefaultWidth : c->format_width;
  std::string name;
  // True for a "$" format on a number and for a format without "$" on a text. The name then stays
  // empty, but a number keeps the record's width and decimals.
  if (!text.empty() && (text[0] == '$') == is_numeric) {
    xpmlog(dsmsg::table, dsmsg::wrong_format, {text});
  } else if (!text.empty()) {
    char split[33] = {};
    int16_t info[1 + fmtinfo::kCount] = {};  // the information lands in info[1] .. info[kCount]
    int64_t handle = 0;
    int32_t w = -1, d = -1;
    if (failed(yolv::yolsplf(host_current_context(), text.data(), size32(text.size()), split, info,
                             &handle, &w, &d)))
      xpmlog(dsmsg::table, dsmsg::bad_split, {text});
    name = rstrip(std::string(split, strnlen(split, sizeof split - 1)));
    // Zero decimals are a real setting, zero width is not. A record with 10 and 2 whose text gives
    // only width 8 ends with 8 and 2.
    if (w > 0) width = w;
    if (d >= 0) code = d;
    if (w < 0 && d < 0 && c->decimals == -1 && c->format_width == -1) {
      width = info[1 + fmtinfo::kDefaultWidth] > 0 ? info[1 + fmtinfo::kDefaultWidth] : width;
      code = info[1 + fmtinfo::kDefaultDecimals];
    }
  }
  // Without a format name a text variable gets width 0, whatever the record says.
  if (!is_numeric) return {name, static_cast<int16_t>(name.empty() ? 0 : std::clamp(width, 0, 32767)), 0};
  return dsname::numeric_format(code, name, width);
}

Status ds_refuse_column(const OutputInterface& out, const ColumnRecord* c) {
  const std::string output = ds_handle_text(out.string_manager, out.name, 256);
  const std::string column = ds_handle_text(out.string_manager, c->name, 32);
  host_log_error("The OUTPUT destination writes no data set for the output " + output + ": its column " + column +
                 " holds values of a kind a data set cannot hold (type " + std::to_string(c->type) + ").");
  // The graph view's setup checks for this status so that it does not report the column a second
  // time.
  return st::reported;
}
