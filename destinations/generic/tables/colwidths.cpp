// Column widths and panels (colwidths.h).
#include "destinations/generic/include/tables/colwidths.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/core/assert.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
// Works out column widths and, where the table does not fit, the panel each column goes to.
// calculate_colwidths settles the width to fill and has try_col_layouts look for a layout; that
// runs layout_cols in rising modes and uses the slack reported back to choose the next mode and
// fraction. For a table still too wide, create_panels divides the columns with try_panels and lays
// out the panels with one common mode and fraction. The steps share the ColumnSpec list:
// try_panels reads the x and width that the last layout_cols left there.
constexpr double kNaturalShare = 0.3;     // modes 1-3 keep this much of the natural width
constexpr double kRegionShare = 0.4;      // no minimum above this share of the region
constexpr double kModeTwoFraction = 0.5;  // default fraction of mode 2; flank weight in mode 1
constexpr double kFullFraction = 1.0;
constexpr double kNotEnough = 0.99;       // above: the slack does not suffice; flank weight above mode 1
constexpr double kSafety = 1.01;          // on the fraction; stretch only above this
constexpr double kSkipModeTwo = 0.45;
constexpr double kNoSlack = 100.0;
constexpr int32_t kPageColumnGap = 3;     // font width units between page columns
constexpr int32_t kDecimalSpread = 6;
constexpr int32_t kLastMode = 4;
constexpr int32_t kZeroColumnsRuled = 0x100000;  // page globals flag: empty columns keep rules and padding

// The table's style values the widths use, in device units.
struct Sides {
  int32_t table_width = 0, outer = 0, inner = 0, padding = 0, left_outer = 0, right_outer = 0;
  int32_t rules = 0, unit = 1;
};

int32_t slot_units(PageGlobals* g, AttributeItem* record, int32_t slot) {
  return record ? pg_slot_units(g, record[slot], true) : 0;
}

Sides sides_of(PageGlobals* g, TableWidths* t) {
  AttributeItem* r = t->m.record;
  Sides s;
  s.table_width = slot_units(g, r, envslot::width);
  s.outer = t->outer_rule;
  s.inner = slot_units(g, r, envslot::border_spacing);
  AttributeItem* padding = r ? gen_slot_item(r, attr::cell_padding) : nullptr;
  s.padding = padding ? pg_slot_units(g, *padding, true) : 0;
  const int32_t left = slot_units(g, r, envslot::border_left_width);
  const int32_t right = slot_units(g, r, envslot::border_right_width);
  // Only when neither side has a width do both take the table's outer rule. With left 3 and right
  // 0 the right edge stays 0.
  s.left_outer = left == 0 && right == 0 ? s.outer : left;
  s.right_outer = left == 0 && right == 0 ? s.outer : right;
  s.rules = r ? gen_slot_int(r[envslot::rules_word]) : 0;
  const FontData* f = r ? record_font(r) : nullptr;
  if (!f) f = static_cast<const FontData*>(g->default_font);
  // Without a positive zero width the unit stays 1, so the smallest content set in place_column is
  // never 0.
  if (f && f->zero_width > 0) s.unit = f->zero_width;
  return s;
}

int32_t region_width(PageGlobals* g) { return current_minipage(g)->width; }

// A flanking object's natural and minimum widths at a mode.
Status measure_flank(Object* flank, int32_t mode, int32_t* natural, int32_t* minimum) {
  AttributeItem items[3] = {item_ptr(attr::line_box_out, nullptr), item_i32(attr::measure_kind, 1),
                            item_i32(attr::layout_mode, mode)};
  const Status s = send(flank, sel::measure, std::span(items, 3));
  if (failed(s)) return s;
  // The answer holds the natural width, then the minimum. No answer counts as width 0, but
  // add_flank still adds the spacing around it.
  const auto* w = static_cast<const int32_t*>(items[0].v.ptr);
  *natural = w ? w[0] : 0;
  *minimum = w ? w[1] : 0;
  return 0;
}

Object* flank_of(PageGlobals* g, TableWidths* t, int32_t slot) {
  // Ignored flanks look like absent ones to add_flank, which then adds neither width nor spacing.
  if (t->m.ignores_flanks) return nullptr;
  return current_minipage(g)->attached[slot];
}

int32_t grid_width(const TableWidths* t, int32_t number) {
  // Numbers count from 1. The 0 returned without a grid, or outside it, makes layout_cols keep the
  // width it worked out.
  if (!t->grid_widths || number < 1 || number > t->grid_count) return 0;
  return t->grid_widths[number - 1];
}

// Rules and padding around a column's content; the column's width fields.
void place_column(PageGlobals* g, TableWidths* t, const Sides& s, ColumnSpec* c, bool first, int32_t content,
                  int32_t flags, double stretch) {
  // An empty column takes no room at all unless the page flag is set; then its rules and padding
  // still count.
  if (content == 0 && !(g->flags & kZeroColumnsRuled)) {
    c->content_offset = c->content_width = c->width = 0;
    return;
  }
  const int32_t r = get_rules(c->flags, s.rules, 0);
  int32_t left = 0, right = 0;
  if (r & rule::first) left = first ? s.left_outer : s.inner;
  else if (r & rule::no_first) left = s.inner;
  if (r & rule::second) right = c->next_in_panel ? s.inner : s.right_outer;
  else if ((c->next_in_panel || !t->layout_table) && (r & rule::no_second)) right = s.inner;
  int32_t width = content + left + 2 * s.padding + right;
  // With this flag the measure covers the whole column, so rules and padding come out of it: 100
  // with rules of 1 on both sides and padding 4 leaves content 90. If less than one unit is left,
  // the content becomes one unit and the column grows by the difference.
  if (flags & kPercentFlag) {
    width = content;
    content = width - left - right - 2 * s.padding;
    if (content < s.unit) {
      width += s.unit - content;
      content = s.unit;
    }
  }
  // The whole column is multiplied but the content takes all the gain, as rules and padding keep
  // their size: content 100 in width 120, stretched by 1.5, becomes 160 in 180.
  if (stretch != 0) {
    const int32_t stretched = to_units(width * stretch);
    content += stretched - width;
    width = stretched;
  }
  c->content_offset = left + s.padding;
  c->content_width = content;
  c->width = width;
}

// Adds a flank's widths; false with *status set when it fails.
bool add_flank(PageGlobals* g, TableWidths* t, const Sides& s, int32_t slot, int32_t mode, LayoutSlack* slack,
               int32_t* position, Status* status) {
  Object* flank = flank_of(g, t, slot);
  if (!flank) return true;
  int32_t natural = 0, minimum = 0;
  *status = measure_flank(flank, mode, &natural, &minimum);
  if (failed(*status)) return false;
  // The slack is what the flank could still give up; the position advances by its natural width in
  // this mode.
  slack->flank += natural - minimum;
  *position += natural + s.inner + 2 * s.padding;
  return true;
}

struct Search {
  int32_t total = 0, mode = 1;
  double fraction = 0;
};

// Reads the columns of the list of all columns into a vector.
std::vector<ColumnSpec*> all_columns(TableWidths* t) {
  std::vector<ColumnSpec*> v;
  for (ColumnSpec* c = t->m.columns; c; c = c->next_in_list) v.push_back(c);
  return v;
}

// Every column its own panel, no identifier columns.
int32_t one_panel_each(TableWidths* t) {
  int32_t n = 0;
  for (ColumnSpec* c = t->m.columns; c; c = c->next_in_list) c->panel = n++;
  t->identifier_columns = 0;
  return n;
}

// Balancing: a narrower width that gives no more panels spreads the columns
// more evenly. The panel numbers of the accepted try stand.
int32_t balance(PageGlobals* g, TableWidths* t, int32_t total, int32_t available, int32_t threshold,
                ColumnSpec* start, int32_t idw, int32_t count, int32_t min_width) {
  // s is the width at which the panels would be evenly filled, and narrow is a quarter of an
  // average column less. With total 1000, identifiers 100, 3 panels and 10 columns, s is 400 and
  // narrow 375; if 600 is available, the tries are 375, 400 and 500.
  const int32_t s = idw + (total - idw) / count;
  const int32_t narrow = s - (total / t->column_count) / 4;
  if (narrow + min_width >= available) return count;  // the panel numbers of the first count stand
  for (int32_t w : {narrow, s, (s + available) / 2}) {
    const int32_t n = try_panels(g, t, w, threshold, start);
    if (n >= 0 && n <= count) return n;
  }
  // Each try overwrites the panel numbers, so when none is accepted the full width is divided
  // again to restore the first result.
  return try_panels(g, t, available, threshold, start);
}

// The first break threshold at which the columns from `start` fit; its count
// (or -1) and the threshold.
int32_t first_fitting(PageGlobals* g, TableWidths* t, int32_t available, ColumnSpec* start, int32_t* threshold) {
  // A column whose level is above the threshold stays with the next one, so going through the
  // levels upwards allows as few break places as will do. Negative levels are left out; if there
  // are no others, the threshold is 1 and every column may end a panel.
  std::vector<int32_t> levels;
  int32_t highest = 0;
  for (ColumnSpec* c = start; c; c = c->next_in_list) {
    if (c->break_level >= 0) levels.push_back(c->break_level);
    highest = std::max(highest, c->break_level);
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  if (levels.empty()) levels.push_back(highest + 1);
  for (int32_t h : levels) {
    *threshold = h;
    const int32_t n = try_panels(g, t, available, h, start);
    if (n >= 0) return n;
  }
  return -1;
}

// The identifier columns that leave room for the widest column; the first
// other column.
ColumnSpec* mark_identifiers(TableWidths* t, int32_t available, int32_t x0, int32_t widest, int32_t* fitted) {
  *fitted = 0;
  ColumnSpec* c = t->m.columns;
  for (; c && *fitted < t->identifier_columns; c = c->next_in_list) {
    // Identifier columns take room in each panel, so the widest column must still fit beside them:
    // with 500 available and a widest column of 120, they may reach 380 from x0. Panel -1 marks
    // those accepted.
    if (c->x + c->width - x0 > available - widest) break;
    c->panel = -1;
    ++*fitted;
  }
  return c;
}
}  // namespace

int32_t get_col_width(PageGlobals* g, TableWidths* t, ColumnSpec* c, int32_t* flags, int32_t available,
                      int32_t mode, double fraction, LayoutSlack* slack) {
  // A fixed or written width returns before any slack is added, so the search does not count on
  // such a column to shrink.
  if (c->fixed) return c->fixed;
  if (c->width_text && c->width_text_length > 0)
    return get_measure(g, c->width_text, c->width_text_length, available, flags);
  const int32_t region = region_width(g);
  // The order of the limits matters: the 30% floor is cut back by the region's 40% cap, and the
  // kept minimum then overrides both. Natural 200, minimum 20 and region 1000 give least 60, so
  // the column can give 140. Mode 4 drops the floor and the kept minimum.
  const int32_t natural = std::max(c->natural, c->minimum);
  int32_t least = c->minimum;
  if (mode < 4 && least < kNaturalShare * natural) least = to_units(kNaturalShare * natural);
  if (least > kRegionShare * region && !t->layout_table) least = to_units(kRegionShare * region);
  if (mode < 4 && least < c->kept_minimum) least = c->kept_minimum;
  double give = natural - least;
  int32_t width = natural;
  if (mode >= 2) {
    // A fraction of 0 means the mode's default. In mode 2 that is half, so a column of natural
    // width 200 that can give 140 becomes 130.
    double f = fraction != 0 ? fraction : mode == 2 ? kModeTwoFraction : kFullFraction;
    f = std::min(f, kFullFraction);
    width = to_units(natural - give * f);
    if (slack) slack->shrink += give * f;
  }
  // Mode 3 reports the slack as mode 4 would have it, without the 30% floor, so the caller can
  // tell whether going on to mode 4 is enough.
  if (mode == 3) give = natural - std::min(c->minimum, to_units(kRegionShare * region));
  if (slack) slack->column += give;
  return width < 0 ? 0 : width;
}

int32_t layout_cols(PageGlobals* g, TableWidths* t, int32_t mode, double fraction, LayoutSlack* slack,
                    int32_t available, int32_t start, Status* status) {
  *status = 0;
  LayoutSlack local;
  if (!slack) slack = &local;
  const Sides s = sides_of(g, t);
  double stretch = 0;
  int32_t position = start;
  for (int32_t pass = 0; pass < 2; ++pass) {
    // Only the table being measured raises the page's highest mode, and a layout in mode 1 does
    // not change it.
    if (t->self && t->self == g->measured_table && mode > std::max(g->highest_layout_mode, 1))
      g->highest_layout_mode = mode;
    t->m.highest_mode = std::max(t->m.highest_mode, mode);
    *slack = LayoutSlack{};
    // The stretched pass starts over, with position and slack reset, so nothing is counted twice.
    position = start;
    if (!add_flank(g, t, s, 2, mode, slack, &position, status)) return position;
    for (ColumnSpec* c = t->m.first_current; c; c = c->next_in_panel) {
      c->x = position;
      int32_t flags = 0;
      int32_t content = get_col_width(g, t, c, &flags, available, mode, fraction, slack);
      // When the part after the decimal point varies by more than this spread, the content must
      // hold the widest parts on both sides of the point, even if the mode allowed less. A grid
      // width, set next, overrides this.
      if (c->decimal_after - c->decimal_after_min > kDecimalSpread)
        content = std::max(content, c->decimal_before + c->decimal_after);
      if (grid_width(t, c->number) > 0) content = grid_width(t, c->number);
      place_column(g, t, s, c, c == t->m.first_current, content, flags, stretch);
      position += c->width;
    }
    if (!add_flank(g, t, s, 3, mode, slack, &position, status)) return position;
    // The first pass finds the unstretched total, and only a styled width more than 1% above it
    // leads to a second: 1200 over 1000 stretches by 1.2. A table wider than its styled width is
    // not shrunk here. The test for 0 guards the division.
    if (s.table_width == 0 || pass > 0 || position == 0) break;
    stretch = static_cast<double>(s.table_width) / position;
    if (stretch <= kSafety) break;
  }
  return position;
}

int32_t try_col_layouts(PageGlobals* g, TableWidths* t, int32_t available, int32_t start, int32_t highest,
                        int32_t* mode, double* fraction, Status* status) {
  const Sides s = sides_of(g, t);
  int32_t n = std::max(t->page_columns, 1);
  Search last;
  for (;;) {
    // The gaps between page columns come off first: 1000 available, unit 10 and two columns leave
    // (1000 - 30) / 2 = 485 for each.
    const int32_t column = to_units((available - kPageColumnGap * (n - 1) * static_cast<double>(s.unit)) / n);
    int32_t m = 1;
    double x = 0;
    bool fits = false;
    while (m <= highest) {
      LayoutSlack slack;
      const int32_t pass_mode = std::min(m, kLastMode);
      last = Search{layout_cols(g, t, pass_mode, x, &slack, column, start, status), pass_mode, x};
      if (failed(*status)) break;
      if (last.total <= column) {
        fits = true;
        break;
      }
      // shrink adds back what this try already gave up, so d is the excess over the natural
      // widths, less what the flanks are expected to yield. x is the share of the columns' slack
      // needed: column 485, total 600, slack 230 and no flanks give d = 115 and x = 0.505, and
      // mode 2 follows with that fraction.
      double d = last.total + slack.shrink - column;
      if (slack.flank != 0) d -= slack.flank * (m == 1 ? kModeTwoFraction : kNotEnough);
      x = slack.column != 0 ? d * kSafety / slack.column : kNoSlack;
      if (x <= kNotEnough) {
        ++m;
      } else if (m == 1 && kSkipModeTwo * slack.flank > d - slack.column) {
        // The columns alone cannot cover the excess, but with the flanks' slack they may, so mode
        // 2 is passed over and all the slack is used.
        m = 3;
        x = kFullFraction;
      } else if (highest == kLastMode) {
        // Where mode 4 is allowed, the remaining modes are still tried at full fraction; passing
        // highest ends the loop.
        ++m;
        x = kFullFraction;
      } else {
        break;
      }
    }
    if (failed(*status)) break;
    if (fits) {
      t->page_columns = std::max(n, 1);
      g->fewer_page_columns = 0;
      break;
    }
    // The flag is up while fewer page columns are tried and is cleared once the search settles.
    // With one column left the last layout stands even if too wide, and the caller must compare
    // the returned total with its width.
    g->fewer_page_columns = 1;
    if (n - 1 == 0) {
      t->page_columns = 1;
      g->fewer_page_columns = 0;
      break;
    }
    --n;
  }
  if (mode) *mode = last.mode;
  if (fraction) *fraction = last.fraction;
  return last.total;
}

// Fills panels from left to right with groups of columns that may not be parted and returns the
// number of panels, or -1 when a group is too wide for a panel of its own. It needs x and width
// from a finished layout and writes panel numbers even when it fails. With 500 to fill and three
// separate columns of 200, the first two share panel 0 and the third opens panel 1.
int32_t try_panels(PageGlobals* g, TableWidths* t, int32_t available, int32_t threshold, ColumnSpec* first) {
  if (!first) return 0;
  // Each panel starts at the first free column's x, which keeps the room to its left for the
  // identifier columns.
  const int32_t base = first->x;
  const int32_t avail = available - t->outer_rule;
  const int32_t region = region_width(g);
  int32_t count = 0, position = base;
  bool holds = false;
  ColumnSpec* c = first;
  while (c) {
    ColumnSpec* last = c;
    while (last->break_level > threshold && last->next_in_list) last = last->next_in_list;
    const int32_t end = position + (last->x + last->width - c->x);
    for (ColumnSpec* k = c;; k = k->next_in_list) {
      k->panel = count;
      if (k == last) break;
    }
    bool again = false;
    if (end > avail) {
      // Nothing else is in this panel, so a fresh one would not help; a higher threshold may split
      // the group. Otherwise the panel is closed and the same group is tried again in the next.
      if (!holds) return -1;
      if (position > avail) return -1;
      ++count;
      again = true;
    } else if (end > region || last->break_level < 0 || (t->flags & tableflag::group_panels)) {
      if (holds && end == avail) {
        again = true;
      }
      ++count;
    } else {
      holds = true;
      position = end;
      c = last->next_in_list;
      continue;
    }
    position = base;
    holds = false;
    if (!again) c = last->next_in_list;
  }
  // A panel still open at the end has not been counted yet.
  return count + (holds ? 1 : 0);
}

Status create_panels(PageGlobals* g, TableWidths* t, int32_t total, int32_t available) {
  if (t->flags & tableflag::full_width) t->outer_rule = sides_of(g, t).inner;
  const std::vector<ColumnSpec*> columns = all_columns(t);
  t->column_count = size32(columns.size());
  // At least one column is kept out of the identifiers, so there is something to divide into
  // panels.
  t->identifier_columns = std::max(0, std::min(t->identifier_columns, t->column_count - 1));
  Status st = 0;
  int32_t count = -1, threshold = 0, x0 = 0, idw = 0, narrowest = 0;
  ColumnSpec* start = nullptr;
  if (t->column_count > 0) {
    // Mode 3 is tried first. If the identifiers do not all fit beside the widest column, mode 4
    // narrows the columns further, and if that fails too, only those that fitted remain
    // identifiers.
    int32_t mode = 3;
    for (;;) {
      layout_cols(g, t, mode, kFullFraction, nullptr, available, 0, &st);
      if (failed(st)) return st;
      x0 = columns.front()->x;
      int32_t widest = 0;
      narrowest = columns.front()->width;
      for (ColumnSpec* c : columns) {
        // Clears the -1 marks of an earlier round before the identifiers are marked again.
        c->panel = 0;
        widest = std::max(widest, c->width);
        narrowest = std::min(narrowest, c->width);
      }
      int32_t fitted = 0;
      start = mark_identifiers(t, available, x0, widest, &fitted);
      if (fitted >= t->identifier_columns) break;
      if (mode == kLastMode) {
        t->identifier_columns = fitted;
        break;
      }
      mode = kLastMode;
    }
    idw = start ? start->x - x0 : 0;
    count = first_fitting(g, t, available, start, &threshold);
  }
  // A first count of 0 or -1 has nothing to balance (and nothing to divide by).
  if (count > 0 && !(t->flags & tableflag::no_balance))
    count = balance(g, t, total, available, threshold, start, idw, count, narrowest);
  // No threshold worked, so each column gets its own panel and none is repeated as an identifier.
  if (count <= 0) count = one_panel_each(t);
  t->m.panel_count = count;
  int32_t mode = 1;
  double fraction = 0;
  // The first loop only finds what each panel needs; the second lays them all out with the largest
  // mode and fraction found. If one settles in mode 1 and another in mode 2 at 0.4, both use mode
  // 2 at 0.4, so the panels are squeezed alike.
  for (int32_t j = 0; j < count; ++j) {
    set_panel(g, &t->m, j, 0, nullptr);
    int32_t m = 1;
    double x = 0;
    try_col_layouts(g, t, available, 0, kLastMode, &m, &x, &st);
    if (failed(st)) return st;
    mode = std::max(mode, m);
    fraction = std::max(fraction, x);
  }
  int32_t widest = 0;
  for (int32_t j = 0; j < count; ++j) {
    set_panel(g, &t->m, j, panelflag::mark_edges, nullptr);
    const int32_t end = layout_cols(g, t, mode, fraction, nullptr, available, 0, &st);
    if (failed(st)) return st;
    widest = std::max(widest, end - x0);
  }
  t->table_width = x0 + widest;
  set_panel(g, &t->m, -1, panelflag::all, nullptr);
  g->panels_laid_out = 1;
  if (t->flags & tableflag::full_width) {
    for (ColumnSpec* c : columns) {
      // Identifiers keep their width; the last column of each panel is widened to the common right
      // edge. With a table width of 500, one starting at 420 becomes 80 wide.
      if (c->panel < 0) continue;
      if (!c->next_in_list || c->next_in_list->panel != c->panel) c->width = t->table_width - c->x;
    }
  }
  return 0;
}

Status calculate_colwidths(PageGlobals* g, TableWidths* t, bool has_width, int32_t width, int32_t mode) {
  YOL_ASSERT(g && t);
  int32_t w = sides_of(g, t).table_width;
  if (w == 0) w = t->m.default_width;
  if (w == 0) w = region_width(g);
  // Records the width from the style, the default or the region, even when the caller's own width
  // is used for the layout.
  t->available = w;
  if (has_width) w = width;
  t->outer_rule = slot_units(g, t->m.record, envslot::border_width);
  g->panels_laid_out = 0;
  Status st = 0;
  // A mode given by the caller is used as it is, without a search, and panels are made only if the
  // table already had more than one.
  if (mode != 0) {
    const int32_t total = layout_cols(g, t, mode, 0, nullptr, w, 0, &st);
    if (failed(st) || t->m.panel_count <= 1) return st;
    return create_panels(g, t, total, w);
  }
  // With no more than one panel so far, the search stops short of mode 4, which lets columns fall
  // below 30% of their natural width.
  const int32_t highest = t->m.panel_count > 1 ? kLastMode : 3;
  const int32_t total = try_col_layouts(g, t, w, 0, highest, nullptr, nullptr, &st);
  if (failed(st)) return st;
  if (total > w || t->negative_level) return create_panels(g, t, total, w);
  t->table_width = total;
  return 0;
}
