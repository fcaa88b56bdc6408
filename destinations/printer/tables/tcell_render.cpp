// PRINTER.TCELL's render (tcell.h): the cell drawn in the document's two
// render passes, its background in the first, its rules, note, link and
// text lines in the second. Text that reaches the region's usable bottom
// stops there; the cell keeps where it stopped and the style in force, and
// its next rendering, on the next page, goes on from there.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "destinations/printer/tables/cell_background.h"
#include "destinations/printer/tables/link_mark.h"
#include "destinations/printer/tables/region_cell.h"
#include "destinations/printer/tables/tcell.h"
#include "host/core/narrowing.h"
#include "host/graphics/pdfmark.h"

namespace {
constexpr int32_t kUnset = static_cast<int32_t>(0x80000001u);
constexpr int32_t kNoBackgrounds = 0x400;  // document option: no cell background is filled
constexpr int32_t kFlyoverMarks = 0x200;
constexpr int32_t kLinkMarks = 0x100;
constexpr int32_t kHidden = 0x10000000;
constexpr int32_t kSlotFlyover = 16;
constexpr int32_t kSlotUrl = 23;
constexpr int32_t kSlotLinkColour = 53;
constexpr size_t kMarkText = 256;
constexpr char kDecimal = '.';
constexpr int32_t kSideSlots[4] = {envslot::border_top_width, envslot::border_bottom_width,
                                   envslot::border_left_width, envslot::border_right_width};

struct Box {
  int32_t x, top, width, height;
};
// Rule thicknesses, in the order top, bottom, left, right.
struct Rules {
  int32_t side[4];
  int32_t top() const { return side[0]; }
  int32_t bottom() const { return side[1]; }
  int32_t left() const { return side[2]; }
  int32_t right() const { return side[3]; }
};

// One render of one cell.
struct Drawing {
  Object* self;
  GenCellData* c;
  PsoCellData* p;
  PageGlobals* g;
  PsoDocData* doc;
  AttributeItem* style;
  Box box{};
  Rules rules{};
  int32_t combined = 0;
  int32_t note_shift = 0;
  int32_t content_shift = 0;  // vertical justification
  int32_t pad = 0;            // between the side rules and the text
  int32_t pad_top = 0;        // between the top rule and the first line
};

int32_t units(const Drawing& d, int32_t slot, bool horizontal) {
  if (!d.style) return 0;
  const int32_t v = pg_slot_units(d.g, d.style[slot], horizontal);
  return v == kUnset ? 0 : v;
}

std::string_view slot_text(const AttributeItem* style, int32_t slot) {
  if (!style || style[slot].type != ty::text) return {};
  return style[slot].text_view();
}

// A cell in columns is drawn only while one of them is in the current panel.
bool visible(const GenCellData* c) {
  const ColumnSpec* col = c->first_column;
  if (!col) return true;
  for (int32_t k = 0; k < c->span && col; ++k, col = col->next_in_list)
    if (!col->hidden) return true;
  return false;
}

// The width of the columns the cell spans.
int32_t columns_width(const GenCellData* c) {
  int64_t width = 0;
  const ColumnSpec* col = c->first_column;
  for (int32_t k = 0; k < c->span && col; ++k, col = col->next_in_list) width += col->width;
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

int32_t column_x(const GenCellData* c) {
  const ColumnSpec* col = c->first_column;
  for (int32_t k = 0; k < c->span && col; ++k, col = col->next_in_list)
    if (!col->hidden) return col->x;
  return 0;
}

// Left, centre or right in the width the cell may take, unless the
// placement gave the x.
int32_t free_x(const Drawing& d, int32_t width) {
  if (d.p->x_given) return d.p->x;
  const int32_t room = d.c->content_width > 0 ? d.c->content_width : current_minipage(d.g)->width;
  const char j = d.style ? gen_slot_letter(d.style[envslot::horizontal]) : 'L';
  const int32_t free = room - width;
  return d.p->x + (j == 'R' ? free : j == 'C' ? free / 2 : 0);
}

// The cell's padding: its style's, and for a cell in table columns at least
// what its first column keeps inside its rule (the table's cell padding,
// which the column widths were reckoned with). The top one is the style's
// alone: the row's height was measured with it.
void paddings(Drawing& d) {
  const AttributeItem* own = d.style ? gen_slot_item(d.style, attr::cell_padding) : nullptr;
  const int32_t across = own ? std::max(0, pg_slot_units(d.g, *own, true)) : 0;
  d.pad_top = own ? std::max(0, pg_slot_units(d.g, *own, false)) : 0;
  const ColumnSpec* col = d.c->first_column;
  d.pad = std::max(across, col ? col->content_offset - d.rules.left() : 0);
}

Status geometry(Drawing& d, const EventItems& in) {
  GenCellData* c = d.c;
  Status s = send(d.self, sel::measure, item_i32(attr::measure_kind, c->first_column ? 0 : 1),
                  item_i32(attr::table_section, in.i32(attr::table_section, section::body)),
                  item_i32(attr::cell_row_number, in.i32(attr::cell_row_number, 0)));
  if (failed(s)) return s;
  const int32_t ascent = c->box.w[lbox::ascent], depth = c->box.w[lbox::depth];
  const int32_t height = in.i32(attr::render_height, 0);
  const int32_t own = ascent + depth;
  d.box.width = c->first_column ? columns_width(c) : c->box.w[lbox::width];
  d.box.height = height > 0 ? height : own;
  d.box.x = (c->first_column ? column_x(c) + d.p->x : free_x(d, d.box.width)) + in.i32(attr::layout_x, 0);
  d.box.top = d.p->y - ascent + in.i32(attr::layout_y, 0);
  const char v = static_cast<char>(c->box.w[lbox::justify]);
  if (v == 'B' || v == 'b') d.content_shift = std::max(0, d.box.height - own);
  else if (v == 'C' || v == 'c' || v == 'M' || v == 'm') d.content_shift = std::max(0, d.box.height - own) / 2;
  d.combined = c->bits | in.i32(attr::row_flag_word, 0);
  for (int k = 0; k < 4; ++k) d.rules.side[k] = std::max(0, units(d, kSideSlots[k], k >= 2));
  paddings(d);
  return 0;
}

int32_t region_background(const Drawing& d) {
  const int32_t own = d.doc ? d.doc->levels[d.g->minipage_depth].background : -1;
  return own >= 0 ? own : d.g->default_colours[1];
}

// Pass 1: the box inside its rules in the style's background colour, when
// that differs from the region's, then the style's background picture.
Status background(Drawing& d) {
  const Box& b = d.box;
  const CellArea inner{b.x + d.rules.left(), b.top + d.rules.top(), b.width - d.rules.left() - d.rules.right(),
                       b.height - d.rules.top() - d.rules.bottom()};
  const int32_t colour = record_slot_colour(d.style, envslot::background_color);
  Status s = 0;
  if (!(d.g->flags & kNoBackgrounds) && colour >= 0 && colour != region_background(d))
    s = put_rect(d.g, inner.x, inner.top, inner.width, inner.height, colour);
  return failed(s) ? s : pso_cell_background_image(d.g, d.style, inner);
}

// The sides the style gives a width, in its border colour.
Status draw_rules(Drawing& d) {
  const Box& b = d.box;
  const Rules& r = d.rules;
  const int32_t colour = record_slot_colour(d.style, envslot::border_color);
  const int32_t at[4][4] = {{b.x, b.top, b.width, r.top()},
                            {b.x, b.top + b.height - r.bottom(), b.width, r.bottom()},
                            {b.x, b.top, r.left(), b.height},
                            {b.x + b.width - r.right(), b.top, r.right(), b.height}};
  for (const auto& rect : at) {
    Status s = put_rect(d.g, rect[0], rect[1], rect[2], rect[3], colour);
    if (failed(s)) return s;
  }
  return 0;
}

// The note unit: a sixth of an inch.
int32_t note_unit(const PageGlobals* g) { return std::max(1, g->res_x / 6); }

Status flyover(Drawing& d) {
  const std::string_view text = slot_text(d.style, kSlotFlyover);
  if (!(d.g->flags & kFlyoverMarks) || text.empty()) return 0;
  const std::string contents(text.substr(0, kMarkText));
  static const std::string kTitle = "Flyover";
  const MinipageRecord* m = current_minipage(d.g);
  const int32_t unit = note_unit(d.g);
  PdfmarkItem items[3];
  items[0].key = "Title", items[0].key_length = 5, items[0].value_kind = markvalue::string;
  items[0].value.text = kTitle.data(), items[0].extra.length = size32(kTitle.size());
  items[1].key = "Contents", items[1].key_length = 8, items[1].value_kind = markvalue::string;
  items[1].value.text = contents.data(), items[1].extra.length = size32(contents.size());
  items[2].key = "Rect", items[2].key_length = 4, items[2].value_kind = markvalue::rect;
  items[2].value.point = {d.box.x + m->left, d.box.top + m->top};
  items[2].extra.size = {std::max(d.box.width, 4 * unit), std::max(d.box.height, 3 * unit)};
  PdfmarkSpec spec;
  spec.kind = markkind::ann;
  spec.items = items;
  spec.item_count = 3;
  d.note_shift = unit;
  return pdf_spcl(d.g, spec);
}

Status link(Drawing& d) {
  const std::string_view text = slot_text(d.style, kSlotUrl);
  if (!(d.g->flags & kLinkMarks) || text.empty()) return 0;
  const LinkBox box{d.box.x, d.box.top, d.box.width, d.box.height};
  return pso_write_link(d.g, text, {}, box, record_slot_colour(d.style, kSlotLinkColour));
}

// One line of the text as the line breaker found it.
struct Line {
  int32_t start, length;  // of its text, leading blanks skipped
  LineBox box;
  AttributeItem* record;
};

// The lines the text breaks into from `from`. With a height (the room left
// below the first line's top; negative: no limit) only the lines that fill it
// and two more are broken, which is all one page can draw or needs to know
// of: a long text is not broken to its end on every page it goes on over.
struct Broken {
  std::vector<Line> lines;
  bool complete = true;           // the lines reach the end of the text
  int32_t rest = 0;               // else where the text goes on after them
  AttributeItem* rest_record = nullptr;  // with this style
};

Status break_lines(Drawing& d, int32_t from, AttributeItem* record, int64_t height, Broken* out) {
  GenCellData* c = d.c;
  const int32_t room = (c->content_width > 0 ? c->content_width : current_minipage(d.g)->width) -
                       units(d, envslot::margin_left, true) - units(d, envslot::margin_right, true) - d.note_shift;
  int32_t indent = from == 0 ? units(d, envslot::indent, true) : 0;
  d.g->last_record = nullptr;
  int64_t used = 0;
  int32_t beyond = 0;
  int32_t position = from;
  while (position < c->text.length) {
    if (height >= 0 && beyond >= 2) {
      out->complete = false;
      out->rest = position;
      out->rest_record = record;
      return 0;
    }
    Line line{position, 0, LineBox{}, record};
    int32_t skip = 0, flags = 0;
    const int32_t n = next_line(d.g, c->text.text, c->text.length, std::max(1, room - indent), record, &position,
                                &skip, &line.box, &flags);
    if (n < 0) return st::reported;
    line.start += skip;
    line.length = n;
    out->lines.push_back(line);
    FontData* font = nullptr;
    int32_t colour = -1;
    update_style(d.g, &record, &font, &colour, nullptr, 1);
    indent = 0;
    used += line.box.w[lbox::ascent] + line.box.w[lbox::depth];
    if (height >= 0 && used > height) ++beyond;
    if (n == 0 && position <= line.start) break;
  }
  return 0;
}

// The justification letter of a line: 'D' is drawn as 'R' where decimal
// alignment does not apply (outside the body, or a cell of several columns).
char line_justification(const Drawing& d, AttributeItem* record) {
  char j = 'L';
  FontData* font = nullptr;
  set_style_(d.g, record, &font, nullptr, &j);
  const ColumnSpec* col = d.c->first_column;
  if (j == 'D' && !(d.c->section == section::body && d.c->span == 1 && col && col->decimal_after > 2)) j = 'R';
  return j;
}

// For a decimal line: how far left of the right edge its decimal character stands.
int32_t decimal_offset(Drawing& d, const Line& line) {
  const int32_t width = d.c->first_column->decimal_after;
  const std::string_view t(d.c->text.text + line.start, static_cast<size_t>(line.length));
  const size_t dot = t.find(kDecimal);
  if (dot == std::string_view::npos) return width;
  LineExtent rest{0, 0, 0};
  int32_t flags = 0;
  if (failed(measure_line(d.g, t.data() + dot, size32(t.size() - dot), line.record, &rest, &flags)))
    return width;
  return width - rest.width;
}

Status draw_line(Drawing& d, const Line& line, int32_t baseline, bool first) {
  const char j = line_justification(d, line.record);
  const int32_t offset = j == 'D' ? decimal_offset(d, line) : 0;
  const int32_t indent = first && d.p->resume == 0 ? units(d, envslot::indent, true) : 0;
  const int32_t free = d.box.width - d.rules.left() - d.rules.right() - 2 * d.pad - d.note_shift -
                       std::max(1, line.box.w[lbox::width]) - offset - indent -
                       units(d, envslot::margin_left, true) - units(d, envslot::margin_right, true);
  const int32_t shift = j == 'C' ? free / 2 : (j == 'R' || j == 'D') ? free : 0;
  std::string text(d.c->text.text + line.start, static_cast<size_t>(line.length));
  // A group's opener carries the line's justification, so that the line keeps
  // its edge once the page count is written into it.
  if (text.size() >= 3 && text[0] == esc::introducer && text[1] == '<') text[2] = j;
  const int32_t x =
      d.box.x + d.note_shift + d.rules.left() + d.pad + units(d, envslot::margin_left, true) + shift + indent;
  return put_line(d.g, text.data(), size32(text.size()), x, baseline, line.record);
}

// Where the text stops on this page: it goes on from the start of `line`.
void stop_at(Drawing& d, const Line& line) {
  d.p->resume = line.start > 0 ? line.start : -1;
  d.p->resume_style = line.record;
}

// While a cell's text is laid out and drawn, the images in its lines are
// sized against the area inside its rules and paddings, and a table cell's
// leaders end at its own right edge instead of the region's.
class CellFrame {
 public:
  explicit CellFrame(const Drawing& d) : g_(d.g), box_{d.g->image_box[0], d.g->image_box[1]},
      box_set_(d.g->image_box_set), limit_(d.g->leader_limit) {
    const Box& b = d.box;
    const int32_t right = b.x + b.width - d.rules.right() - d.pad;
    const int32_t left = b.x + d.rules.left() + d.pad + d.note_shift + units(d, envslot::margin_left, true);
    g_->image_box[0] = std::max(1, right - left - units(d, envslot::margin_right, true));
    g_->image_box[1] = std::max(1, b.height - d.rules.top() - d.rules.bottom() -
                                       units(d, envslot::margin_top, false) - units(d, envslot::margin_bottom, false));
    g_->image_box_set = 1;
    if (d.c->first_column) g_->leader_limit = std::max(1, right);
    g_->leader_state = 0;
  }
  ~CellFrame() {
    g_->image_box[0] = box_[0];
    g_->image_box[1] = box_[1];
    g_->image_box_set = box_set_;
    g_->leader_limit = limit_;
  }
  CellFrame(const CellFrame&) = delete;
  CellFrame& operator=(const CellFrame&) = delete;

 private:
  PageGlobals* g_;
  int32_t box_[2];
  int32_t box_set_, limit_;
};

Status text_lines(Drawing& d) {
  const CellFrame frame(d);
  const int32_t from = d.p->resume > 0 ? d.p->resume : 0;
  const bool resumed = d.p->resume != 0;
  AttributeItem* record = resumed && d.p->resume_style ? d.p->resume_style
                                                        : (d.c->text_style ? d.c->text_style : d.c->style);
  d.p->resume = 0;
  d.p->resume_style = nullptr;
  const PsoLevel* level = d.doc ? &d.doc->levels[d.g->minipage_depth] : nullptr;
  const MinipageRecord* m = current_minipage(d.g);
  const int32_t bottom = level ? pso_usable_bottom(*level, *m) : m->height;
  const bool hidden = (d.combined & kHidden) != 0;
  const bool whole = (d.p->marks & cellmark::never_split) != 0;
  int32_t y = d.box.top + d.content_shift + (from == 0 ? units(d, envslot::margin_top, false) + d.pad_top : 0);
  Broken broken;
  Status s = break_lines(d, from, record, whole ? -1 : std::max<int64_t>(0, int64_t{bottom} - y), &broken);
  if (failed(s)) return s;
  const std::vector<Line>& lines = broken.lines;
  const FontData* font = static_cast<const FontData*>(d.g->default_font);
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    if (k > 0 && font) y += get_leading(font, &lines[k - 1].box, &line.box);
    const int32_t baseline = y + line.box.w[lbox::ascent];
    const int32_t under = baseline + line.box.w[lbox::depth] + d.rules.bottom();
    const int32_t next_height = font ? font->line_height : line.box.w[lbox::ascent] + line.box.w[lbox::depth];
    const bool room_for_two = under + next_height <= bottom;
    const bool last = broken.complete && k + 1 == lines.size();
    const bool next_last = broken.complete && k + 2 == lines.size();
    const bool draw = room_for_two || whole || (resumed && k == 0) || (under <= bottom && last);
    if (!draw && (under > bottom || next_last)) {
      stop_at(d, line);  // the last two lines go to the next page together
      return 0;
    }
    if (!hidden) {
      s = draw_line(d, line, baseline, k == 0);
      if (failed(s)) return s;
    }
    y = baseline + line.box.w[lbox::depth];
    d.p->drawn_bottom = under;
  }
  // Every line broken was drawn, and the text goes on after them.
  if (!broken.complete) {
    d.p->resume = broken.rest > 0 ? broken.rest : -1;
    d.p->resume_style = broken.rest_record;
  }
  return 0;
}

// What a region's cell holds is drawn inside its rules, in the pass the
// document is in.
Status held_objects(Drawing& d) {
  const Box& b = d.box;
  return pso_region_draw(d.self, b.x + d.rules.left(), b.top + d.rules.top(),
                         b.width - d.rules.left() - d.rules.right(), b.height - d.rules.top() - d.rules.bottom());
}

Status pass_two(Drawing& d, const EventItems& in) {
  Status s = draw_rules(d);
  if (failed(s)) return s;
  if (in.flag(attr::continued_from_page) && d.p->resume == 0 && !d.p->start_option) return 0;
  s = flyover(d);
  if (!failed(s)) s = link(d);
  if (failed(s) || d.c->nested) return s;
  if (pso_region_count(d.self) > 0) return held_objects(d);
  return text_lines(d);
}
}  // namespace

Status psotcell_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  GenCellData* c = gencell_data(self);
  PsoCellData* p = pso_cell(self);
  if (!c->globals) return 0;
  if (!visible(c)) {
    p->resume = 0;
    return 0;
  }
  Drawing d{self, c, p, c->globals, nullptr, c->text_style ? c->text_style : c->style};
  if (Object* doc = c->globals->document) d.doc = pso_doc(doc);
  const EventItems in(count, items);
  Status s = geometry(d, in);
  if (failed(s)) return s;
  const int32_t pass = d.doc && d.doc->render_pass ? d.doc->render_pass : 2;
  if (pass == 1) {
    s = background(d);
    return failed(s) || pso_region_count(self) == 0 ? s : held_objects(d);
  }
  if (!d.doc) s = background(d);  // drawn outside a document's passes: both at once
  if (!failed(s)) s = pass_two(d, in);
  const MinipageRecord* m = current_minipage(d.g);
  p->rendered_on = m->sequence;
  return s;
}
