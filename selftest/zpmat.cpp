// The matrix printer's engine: the layout of panels, the choice of number
// formats and the printing of headings and rows.
#include "selftest/zpmat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/services/pvalue.h"
#include "host/formats/format_values.h"
#include "host/formats/formats.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/print.h"
#include "host/services/print_line.h"
#include "host/services/text_splitter.h"
#include "hostcm/strings.h"

// Prints a numeric matrix in panels of columns, one panel below the other. zpmat turns an options
// string into a request and zpmat2 prints it: set_up measures labels and title, lay_out fixes
// widths and columns per panel, choose_formats picks number formats, and then start_panel, zpmhead
// and print_rows run for each panel. Formats depend on the final value width, so the order
// matters. The steps share a MatrixPrintState on zpmat2's stack, reached through the request's
// state pointer and valid only while zpmat2 runs. Callbacks in the request can replace the default
// value, cell, label and title routines.
struct MatrixPrintState {
  int32_t row_label_width = 0;  // printed width of the row labels
  int32_t column_label_width = 0;
  int32_t right_width = 0;
  int32_t first = 0;  // the current panel's first column
  int32_t last = 0;   // and the column after its last
  int32_t label_column = 0;
  // Distance from one column's start to the next. Once laid out, before + w equals pitch, so
  // values end on the same boundary as the headings.
  int32_t pitch = 0;
  int32_t w = 0;      // value width
  int32_t before = 0;  // blanks before each value (W)
  int32_t extra = 0;  // extra spacing added to the pitch
  int32_t gap = 0;
  int32_t title_count = 0;  // as zptiti answers it: lines + 1 (0 without a title)
  char underline = '-';
  std::vector<int32_t> codes;        // one per column, or one for all
  std::vector<double> thresholds;    // the same, for the small-value switch
  int32_t exponent_code = 0;
  bool small = false;
};

namespace {
constexpr int32_t kMaxWidth = 32;
constexpr int32_t kMinChosen = 8;
constexpr int32_t kMaxChosen = 12;
constexpr int32_t kDefaultLabel = 8;
constexpr int32_t kDefaultRight = 40;
constexpr int32_t kPValueWidth = 6;

// Tests for all ones in the top 16 bits, so an ordinary quiet NaN, whose top bits are 0x7FF8, is
// not taken as missing.
bool missing(double v) { return (std::bit_cast<uint64_t>(v) >> 48) == 0xFFFF; }

// Index into a triangle stored row by row, the same for either order of the pair: (2,1) and (1,2)
// both give 2*3/2+1 = 4. The 64-bit operands keep the product from overflowing.
int64_t packed(int32_t row, int32_t column) {
  const int64_t hi = std::max(row, column), lo = std::min(row, column);
  return hi * (hi + 1) / 2 + lo;
}

// Label i of `count`: its text and length (up to the width or a NUL); null past the count.
const char* label_at(const LabelArray& a, int32_t count, int32_t i, int32_t* length) {
  *length = 0;
  if (!a.texts || a.width <= 0 || i < 0 || i >= count) return nullptr;
  const int32_t stride = a.stride > 0 ? a.stride : a.width;
  const char* text = a.texts + int64_t{i} * stride;
  *length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(a.width)));
  return text;
}

void at_column(int32_t column) { xpoutl(0)->column = column; }

// Right-aligns the text: 3 characters in a field of 8 get 5 blanks first. A longer text keeps only
// its first `field` characters.
void write_field(const char* text, int32_t length, int32_t field) {
  const int32_t n = std::min(length, field);
  if (field > n) xpfmtcr(' ', field - n);
  xpfmtc(text, n);
}

void new_page(const MatrixPrintRequest* r) {
  xpoflsh(0);
  xppage();
  if (r->state->title_count > 0) {
    xpoutl(0)->line_class = 'h';
    (r->title_fn ? r->title_fn : zptitx)(r->title);
  }
}

int32_t panel_width(const MatrixPrintRequest* r, int32_t columns) {
  const MatrixPrintState& s = *r->state;
  int32_t width = s.label_column + columns * s.pitch;
  if (s.right_width > 0) width += s.gap + s.extra + s.right_width;
  return width;
}

// The width, pitch, panel size and spacing of the layout.
int32_t lay_out(MatrixPrintRequest* r, int32_t line_size) {
  // Worked case: line size 80, label column 8, gap 2, ten columns without labels, width 0. Space
  // is 72, the first width is bound(8, 72/10-2, 12) = 8 and the pitch 10, so h starts at 7 and is
  // evened to 5. The spare 22 then widens values to 12, the pitch becomes 14, and the remaining 2
  // blanks are too few to share among five columns.
  MatrixPrintState& s = *r->state;
  s.gap = r->gap == 0 ? 2 : std::max(r->gap, 0);
  const int32_t limit = r->extra_limit == 0 ? 4 : std::max(r->extra_limit, 0);
  s.label_column = s.row_label_width > 0 || r->row_fn
                       ? std::max(s.row_label_width, r->corner ? static_cast<int32_t>(std::strlen(r->corner)) : 0)
                       : 0;
  int32_t space = line_size - s.label_column;
  const bool chosen = r->width == 0;
  s.w = chosen ? bound(kMinChosen, space / r->columns - s.gap, kMaxChosen) : std::min(std::abs(r->width), kMaxWidth);
  s.pitch = std::max(s.w, s.column_label_width) + s.gap;
  if (s.right_width > 0) {
    // The right labels give way to the values: they are cut so that one value column still fits
    // beside them, and dropped when no room remains.
    s.right_width = std::min(s.right_width, space - s.pitch - s.gap);
    if (s.right_width > 0)
      space -= s.gap + s.right_width;
    else
      s.right_width = 0;
  }
  int32_t h = bound(1, space / s.pitch, r->columns);
  if (h < r->columns) {
    // Evens the panels without adding one: ten columns at 7 to a panel would split 7 and 3, and
    // split 5 and 5 instead.
    const int32_t panels = (r->columns + h - 1) / h;
    h = (r->columns + panels - 1) / panels;
  }
  int32_t spare = space - h * s.pitch;
  if (chosen) {
    // Spare is negative when even a single column is too wide for the space; the chosen width then
    // shrinks and can end below kMinChosen.
    s.w = std::min(s.w + spare / h, kMaxChosen);
    s.pitch = std::max(s.w, s.column_label_width) + s.gap;
    spare = space - h * s.pitch;
  }
  // The right label block takes a share as well, because panel_width and print_row put the extra
  // spacing before it too.
  const int32_t share = spare / (s.right_width > 0 ? h + 1 : h);
  s.extra = share >= 0 ? std::min(share, limit) : 0;
  s.pitch += s.extra;
  s.before = s.pitch - s.w;
  return h;
}

// Covers columns `from` up to but not including `to`. Missing values are passed over, and 0 comes
// back if nothing else is there. A value_fn is called here and again at print time, so it must
// give the same answers both times.
double largest(const MatrixPrintRequest* r, int32_t from, int32_t to) {
  double most = 0;
  const ValueFn value = r->value_fn ? r->value_fn : zpmval;
  for (int32_t i = 0; i < r->rows; ++i)
    for (int32_t j = from; j < to; ++j) {
      const double v = value(r, i, j);
      if (!missing(v)) most = std::max(most, std::fabs(v));
    }
  return most;
}

void choose_formats(MatrixPrintRequest* r) {
  MatrixPrintState& s = *r->state;
  switch (r->format) {
    case 'p':
      // Width beyond the 6 characters moves into the leading blanks, so the right edge stays put:
      // w 12 with 2 before becomes 6 with 8. This path leaves codes empty, so print_value has to
      // finish 'p' before it indexes them.
      s.before += s.w - kPValueWidth;
      s.w = kPValueWidth;
      return;
    case 'q': s.codes = {98}; break;
    case 'b': s.codes = {99}; break;
    case 'e': s.codes = {-99}; break;
    case 'c':
      s.codes.resize(static_cast<size_t>(r->columns));
      for (int32_t j = 0; j < r->columns; ++j)
        s.codes[static_cast<size_t>(j)] = r->codes ? r->codes[j] : zpfmt(largest(r, j, j + 1), s.w);
      break;
    default: s.codes = {r->codes ? r->codes[0] : zpfmt(largest(r, 0, r->columns), s.w)}; break;
  }
  if (!r->flag_s) return;
  // Width 12 gives 5, width 8 gives 1, and from width 15 on it stays at 8.
  const int32_t d = s.w - 7 < 1 ? 1 : std::min(s.w - 7, 8);
  s.exponent_code = -d;
  s.small = true;
  for (int32_t code : s.codes) s.thresholds.push_back(zpmsmal(s.w, code));
}

void print_value(const MatrixPrintRequest* r, int32_t row, int32_t column, int32_t at) {
  const MatrixPrintState& s = *r->state;
  double v = (r->value_fn ? r->value_fn : zpmval)(r, row, column);
  char field[kMaxWidth + 8];
  std::memset(field, ' ', sizeof field);
  at_column(at);
  if (r->format == 'p') {
    zpvalue(v, kPValueWidth, 4, field);
    xpfmtc(field, kPValueWidth);
    return;
  }
  const size_t k = s.codes.size() > 1 ? static_cast<size_t>(column) : 0;
  int32_t code = s.codes[k];
  // Zero and missing values keep the ordinary code. The threshold shares index k with the code,
  // since choose_formats adds one threshold per code in the same order.
  if (s.small && !missing(v) && v != 0 && std::fabs(v) < s.thresholds[k]) code = s.exponent_code;
  FormatRequest f;
  f.width = s.w;
  f.decimals = code;
  f.value = &v;
  f.out = field;
  f.out_length = s.w;
  zfmt(&f);
  xpfmtc(field, s.w);
}

void print_row(const MatrixPrintRequest* r, int32_t row) {
  const MatrixPrintState& s = *r->state;
  xpoflsh(0);
  xpoutl(0)->line_class = 'd';
  (r->row_fn ? r->row_fn : zpmrow)(r, row, s.label_column);
  for (int32_t j = s.first; j < s.last; ++j) {
    // With label column 8, before 2 and pitch 14, the panel's third value starts at 8 + 2 + 28 =
    // 38.
    const int32_t at = s.label_column + s.before + (j - s.first) * s.pitch;
    if (r->cell_fn) {
      at_column(at);
      r->cell_fn(r, row, j, s.w);
    } else {
      print_value(r, row, j, at);
    }
  }
  const int32_t after = s.label_column + (s.last - s.first) * s.pitch;
  // Placed from the layout, not from where the last cell stopped, so a cell_fn that writes a
  // different length does not shift the right label.
  at_column(after);
  int32_t n = 0;
  const char* right = label_at(r->right_labels, r->rows, row, &n);
  if (s.right_width > 0 && right) {
    at_column(after + s.gap + s.extra);
    xpfmtc(right, std::min(n, s.right_width));
  }
}

// Rows of one panel, with the paging and grouping between them.
void print_rows(const MatrixPrintRequest* r) {
  const int32_t g = r->grouping;
  for (int32_t i = 0; i < r->rows; ++i) {
    xpoflsh(0);
    if (i > 0) {
      const OutputLine* line = xpoutl(0);
      const bool group_start = g > 0 && i % g == 0;
      // A group is kept together with its blank line: with 10 rows in groups of 4, row 8 opens a
      // group of 2 and needs 3 lines. Other rows need just their own line.
      const int32_t need = group_start ? std::min(g, r->rows - i) + 1 : 1;
      if (!line->single_line && line->lines_left < need) {
        new_page(r);
        zpmhead(r);
      } else if (group_start) {
        xpskip(1);
      }
    }
    print_row(r, i);
  }
}

// The first panel's page and title, or the space between two panels.
void start_panel(const MatrixPrintRequest* r, bool first) {
  const MatrixPrintState& s = *r->state;
  const OutputLine* line = xpoutl(0);
  // Rows plus the blank lines between groups: 10 rows in groups of 4 take 10 + 9/4 = 12 lines.
  const int32_t lines = line->single_line ? 1 : r->rows + (r->grouping > 0 ? (r->rows - 1) / r->grouping : 0);
  if (first) {
    const int32_t need = lines + 2 + (s.title_count > 0 ? s.title_count + 1 : 0);
    if (!line->single_line && line->lines_left <= need) {
      new_page(r);
    } else if (s.title_count > 0) {
      xpoflsh(0);
      xpoutl(0)->line_class = 'h';
      (r->title_fn ? r->title_fn : zptitx)(r->title);
    }
    return;
  }
  // A later panel shares the page only if it fits whole with more than 4 lines to spare. It gets
  // no title there; the title is repeated only through new_page.
  if (line->single_line || line->lines_left > lines + 4)
    xpskip(2);
  else
    new_page(r);
}

void set_up(MatrixPrintRequest* r, MatrixPrintState& s) {
  r->state = &s;
  const bool own_rows = !r->row_fn, own_columns = !r->column_fn;
  const int32_t rw = r->row_labels.width, cw = r->column_labels.width;
  s.row_label_width = rw == 0 ? (r->row_labels.texts || r->row_fn ? kDefaultLabel : 0) : rw;
  s.column_label_width = cw == 0 ? (r->column_labels.texts || r->column_fn ? kDefaultLabel : 0) : cw;
  // The default must be in place before wzstmax runs, which hands a zero width straight back. rw
  // and cw keep the caller's values, and the request itself stays changed after the call.
  if (r->row_labels.width == 0 && r->row_labels.texts) r->row_labels.width = kDefaultLabel;
  if (r->column_labels.width == 0 && r->column_labels.texts) r->column_labels.width = kDefaultLabel;
  if (own_rows && r->row_labels.texts)
    s.row_label_width = wzstmax(r->row_labels.texts, r->row_labels.width, r->row_labels.stride, r->rows);
  if (own_columns && r->column_labels.texts)
    s.column_label_width = wzstmax(r->column_labels.texts, r->column_labels.width, r->column_labels.stride, r->columns);
  if (r->right_labels.texts) {
    if (r->right_labels.width == 0) r->right_labels.width = kDefaultRight;
    s.right_width = wzstmax(r->right_labels.texts, r->right_labels.width, r->right_labels.stride, r->rows);
  }
  // A title function's line count gets 1 added to match what zptiti answers, so 0 means no title
  // in both cases.
  s.title_count = r->title_fn ? (r->title ? r->title_lines + 1 : 0) : zptiti(ztx::delimited, r->title);
  std::string chars;
  if (!failed(xoptcgt("FORMCHAR", &chars)) && chars.size() >= 2) s.underline = chars[1];
}
}  // namespace

int32_t bound(int32_t low, int32_t value, int32_t high) { return value < low ? low : std::min(value, high); }

// Finds the width the labels really need, so columns can be narrower than the declared field.
// Without texts the given width comes back unchanged, and with no labels to count the answer is 0.
int32_t wzstmax(const char* labels, int32_t width, int32_t stride, int32_t count) {
  if (count < 1) return 0;
  if (!labels || width <= 0) return width;
  const LabelArray a{labels, width, stride};
  int32_t most = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t n = 0;
    const char* text = label_at(a, count, i, &n);
    most = std::max(most, wzstrip(text, n));
  }
  return most;
}

// The order of the text decides, not that of the set: "uec" searched for "qbecpf" gives 'e'. A
// null text gives the fallback.
char wzstopt(const char* text, int32_t length, const char* set, int32_t set_length, char fallback) {
  for (int32_t i = 0; text && i < length; ++i)
    if (std::memchr(set, text[i], static_cast<size_t>(set_length))) return text[i];
  return fallback;
}

// Margins count from 1: a width of 68 on a centred line of 80 gives 12/2 + 1 = 7. Output that is
// too wide starts at 1.
int32_t zcenter(int32_t width) {
  const OutputLine* line = xpoutl(0);
  if (!line->centre || width > line->line_size) return 1;
  return (line->line_size - width) / 2 + 1;
}

double zpmsmal(int32_t width, int32_t code) {
  // The unsigned cast sends negative codes this way too. A threshold of 0 means that no value is
  // small enough to switch format.
  if (static_cast<uint32_t>(code) > 32) return 0;
  static const double* powers = [] {
    static double table[32];
    for (int i = 0; i < 32; ++i) table[i] = std::pow(10.0, i);
    return table;
  }();
  // Width 12 with code 4 gives exponent 1 and threshold 10; with code 7 it gives -2 and 0.01. The
  // bounds keep the index inside the 32-entry table.
  const int32_t e = bound(-31, std::min(width - 7, 8) - code, 31);
  return e >= 0 ? powers[e] : 1.0 / powers[-e];
}

double zpmval(const MatrixPrintRequest* r, int32_t row, int32_t column) {
  // Being 64-bit, ld also makes the index products below 64-bit.
  const int64_t ld = r->leading > 0 ? r->leading : (r->shape == 'c' ? r->rows : r->columns);
  switch (r->shape) {
    case 0: case 'r': return r->values[column + row * ld];
    case 'c': return r->values[row + column * ld];
    case 'd': return row == column ? r->values[row] : 0;
    case 's': return r->values[packed(row, column)];
    case 'l': case 't': return row >= column ? r->values[packed(row, column)] : 0;
    // With row <= column, packed runs down the columns of the upper triangle, so the 'u' element
    // (0,2) is at index 3, the place 'l' uses for (2,0).
    case 'u': return row <= column ? r->values[packed(row, column)] : 0;
    default:
      xebug("zpmval: invalid shape=%c", static_cast<char>(r->shape));
      return 0;
  }
}

void zpmrow(const MatrixPrintRequest* r, int32_t row, int32_t width) {
  at_column(0);
  int32_t n = 0;
  const char* text = label_at(r->row_labels, r->rows, row, &n);
  if (text) xpfmtc(text, std::min(n, width));
  // Moves past the label area even when the label is short or absent, so what follows starts at
  // the label column.
  at_column(width);
}

void zpmcol(const MatrixPrintRequest* r, int32_t column, int32_t width) {
  int32_t n = 0;
  const char* text = label_at(r->column_labels, r->columns, column, &n);
  if (text) {
    // zpmhead passes the whole pitch as the width, so right-aligning here puts the heading's end
    // above the value's end.
    write_field(text, wzstrip(text, n), width);
  } else if (width > 0) {
    xpfmtcr(' ', width);
  }
}

void zpmhead(const MatrixPrintRequest* r) {
  const MatrixPrintState& s = *r->state;
  xpoflsh(0);
  xpoutl(0)->line_class = r->flag_h ? 'h' : 'd';
  // Without column labels or a column function there is no heading at all: the corner text and the
  // underline are skipped as well.
  if (s.column_label_width == 0) return;
  at_column(0);
  if (r->corner) xpfmtc(r->corner, static_cast<int32_t>(std::strlen(r->corner)));
  at_column(s.label_column);
  for (int32_t j = s.first; j < s.last; ++j) (r->column_fn ? r->column_fn : zpmcol)(r, j, s.pitch);
  // Taken before the flush ends the line, because the underline has to be as long as the heading
  // just written.
  const int32_t length = xpoutl(0)->column;
  xpoflsh(0);
  if (r->flag_u) {
    xpfmtcr(s.underline, length);
    xpoflsh(0);
  }
}

Status zpmat2(MatrixPrintRequest* r) {
  // An empty matrix returns before the layout divides by the column count; out_margin and
  // out_width are left as they were.
  if (r->rows < 1 || r->columns < 1) return 0;
  MatrixPrintState s;
  set_up(r, s);
  OutputLine* line = xpoutl(0);
  const int32_t margin = line->margin;
  const int32_t h = lay_out(r, line->line_size);
  if (!r->cell_fn) choose_formats(r);
  for (s.first = 0; s.first < r->columns; s.first += h) {
    s.last = std::min(s.first + h, r->columns);
    const bool first = s.first == 0;
    start_panel(r, first);
    // Panels are centred on their own widths, so a narrower last panel would sit further right;
    // flag_a keeps the first panel's margin for all of them.
    if (first || !r->flag_a) xpoutl(0)->margin = zcenter(panel_width(r, s.last - s.first));
    if (first) {
      r->out_margin = xpoutl(0)->margin;
      r->out_width = panel_width(r, s.last - s.first);
    }
    zpmhead(r);
    print_rows(r);
  }
  // The last row is still pending here and must go out under the panel's margin before the
  // caller's margin is restored.
  xpoflsh(0);
  xpoutl(0)->margin = margin;
  r->state = nullptr;
  return 0;
}

Status zpmat(const double* values, int32_t rows, int32_t columns, int32_t leading, const char* options, int32_t width,
             const int32_t* codes, const ZpmatLabels& labels, const char* corner, const char* title) {
  // Zeroing the request selects the defaults: null callbacks mean the built-in routines, and zero
  // gap and extra limit mean 2 and 4.
  MatrixPrintRequest r{};
  r.rows = rows;
  r.columns = columns;
  r.values = values;
  r.leading = leading;
  r.width = width;
  r.codes = codes;
  r.row_labels = {labels.rows, labels.row_width, labels.row_stride};
  r.column_labels = {labels.columns, labels.column_width, labels.column_stride};
  r.right_labels = {labels.right, labels.right_width, labels.right_stride};
  r.corner = corner;
  r.title = title;
  const std::string_view o = options ? options : "";
  r.shape = o.empty() ? 0 : o[0];
  // The first character counts only as the shape. "dcu" is a diagonal matrix with per-column
  // formats and underlining, not double spaced; "rd" is double spaced.
  const std::string_view rest = o.empty() ? o : o.substr(1);
  constexpr std::string_view kLetters = "qbecpf";
  r.format = wzstopt(rest.data(), size32(rest.size()), kLetters.data(), 6, 'f');
  const auto has = [&](char c) { return rest.find(c) != std::string_view::npos; };
  r.flag_a = has('a');
  r.flag_h = has('h');
  r.flag_s = has('s');
  r.flag_u = has('u');
  if (has('d')) r.grouping = 1;
  return zpmat2(&r);
}
