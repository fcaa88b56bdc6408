// GENDOC.ODA `system_titles`: the host's current titles (above an output) or
// footnotes (below it) written into the document. Each title line is made of
// left, centre and right parts; the lines become rows of a frameless container
// table of one, two or four columns so that the parts of a line share a row,
// or plain paragraphs when asked. Title lines the statements skip leave blank
// rows. A width to keep free beside the first line (for a logo, say) goes on
// the part at the side where the destination keeps that space.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "destinations/generic/adapter/genoda_internal.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "yol/include/control_blocks.h"
#include "yol/include/layout_records.h"
#include "yol/include/yol_services.h"

namespace {

// Style name put on the container table in start_table. Cells and paragraphs carry the title or
// footnote style instead, so the two are set independently.
constexpr std::string_view kContainer = "SysTitleAndFooterContainer";
constexpr int32_t kColspecLast = 20;  // the third positional value of every container colspec
constexpr int32_t kFillerControl = 1;

// What one call asks for. `kind` stays at titles when the call does not begin with a positional
// item. `answer` is the caller's own item, written back through this pointer, and is null when the
// call has no titles_written item.
struct Request {
  int32_t kind = titlekind::titles;
  int32_t reverse = 0;
  int32_t paragraph = 0;
  int32_t side = 0;
  AttributeItem* answer = nullptr;  // 2778
};

// The kind is read from the item at index 0 and just when that one is positional; a positional
// item further on is not looked at. The other values are found by id, so their order in the call
// does not matter.
Request read_request(Items in) {
  Request r;
  if (AttributeItem* first = in.at(0); first && first->id == attr::positional) r.kind = item_int(*first);
  r.reverse = in.i32(attr::reverse_order);
  r.paragraph = in.i32(attr::paragraph_mode);
  r.side = in.i32(attr::side_space);
  r.answer = in.find(attr::titles_written);
  return r;
}

// Where the destination keeps the side space: a horizontal letter and a
// vertical one ('T' or 'B'); none when the document has no globals record.
struct Placement {
  char horizontal = 0;
  char vertical = 0;
};

// Without a globals record both letters are 0. That matches none of the tests in side_space_kept,
// so the requested width then passes through unchanged.
Placement placement_of(GenOdaData* d) {
  const auto* g = static_cast<const PageGlobals*>(d->page_globals);
  return g ? Placement{g->title_space_horizontal, g->title_space_vertical} : Placement{};
}

// The side space is kept only on the side the destination reserves it.
int32_t side_space_kept(const Request& r, Placement p) {
  // A space reserved in the centre takes nothing from any part. part_items relies on this zero: a
  // centred part can then get margins just in a one-part line, which sends no width.
  if (p.horizontal == 'C') return 0;
  // With 'R' and 'T' and a requested side of 120, titles keep 120 and footnotes get 0; with 'R'
  // and 'B' it is the other way round.
  if (p.vertical == 'B' && r.kind == titlekind::titles) return 0;
  if (p.vertical == 'T' && r.kind == titlekind::footnotes) return 0;
  return r.side;
}

// The style element's own justification, the default for parts that give
// none; titles are centred when the style says nothing.
Status default_justification(Object* document, std::string_view style, char* out) {
  *out = 'C';
  // The style is resolved by opening an environment on the document, which puts the resolved list
  // into the third item; the code below reads it as probe[2], so its index matters. If env_start
  // fails, env_end is not sent and *out is still 'C'.
  AttributeItem probe[] = {item_i32(attr::no_cache, 1), item_text(attr::style, style), item_of(attr::resolved, 0)};
  Status s = send(document, sel::env_start, std::span<AttributeItem>(probe));
  if (failed(s)) return s;
  if (probe[2].type == ty::list && probe[2].p.items)
    if (const AttributeItem* j = gen_slot_item(probe[2].p.items, attr::horizontal_justify); j && gen_slot_set(*j))
      *out = gen_slot_letter(*j);
  // The letter has been copied out by now, so nothing refers to the resolved list once the
  // environment ends. Keep the read above this line, and leave no return between the two.
  return send(document, sel::env_end);
}

// ---- the layout ----

int32_t column_count(const TitleList* list) {
  // One count serves the whole list, since its lines share a table. Two output lines with a left
  // and a centre part among them give four columns; left and right without a centre give two; a
  // single kind of part, or fewer than two lines, gives one.
  if (list->output_lines < 2) return 1;
  if (list->centre > 0 && (list->left > 0 || list->right > 0)) return 4;
  if (list->centre == 0 && list->left > 0 && list->right > 0) return 2;
  return 1;
}


struct LineShape {
  int32_t parts = 0;
  bool centred = false;
};

LineShape shape_of(const std::vector<const TitleNode*>& line) {
  LineShape shape;
  char last = 0;
  for (const TitleNode* n : line) {
    // A part is a run of equal justification, so L, L, R makes two parts, not three. `last` starts
    // at 0, so a leading node without a letter adds no part; extent_of treats a count of 0 like 1.
    if (n->justification != last) ++shape.parts;
    last = n->justification;
    if (n->justification == 'C') shape.centred = true;
  }
  shape.parts = std::min(shape.parts, 3);
  return shape;
}

struct Extent {
  int32_t width;
  int32_t span;
};

// A part's share of the row by the line's shape and the part's justification.
// A span never passes the columns there are.
Extent extent_of(LineShape shape, char justification, int32_t columns) {
  // Kept for a line of one part: the full width across every column.
  Extent e{100, columns};
  const bool four = columns == 4;
  const bool centre = justification == 'C';
  // In four columns, left plus centre gives 33% over one column and 34% over two, which leaves one
  // column for close_row to fill. Left plus right gives 50% over two columns each, and all three
  // parts give 1 + 2 + 1.
  if (shape.parts == 2 && shape.centred) e = {centre ? 34 : 33, centre && four ? 2 : 1};
  else if (shape.parts == 2) e = {50, four ? 2 : 1};
  else if (shape.parts >= 3) e = {centre ? 34 : 33, centre ? 2 : 1};
  // A list of one output line gets one column, yet that line may have three parts. The centre's
  // span of 2 then drops to 1.
  e.span = std::min(e.span, columns);
  return e;
}

// ---- the walk ----

class TitleWriter {
 public:
  // Paragraph mode holds just with one column, because parts that share a row need cells;
  // otherwise the request is overridden and a table is written. `style` is kept as a view, so its
  // characters must outlive the writer.
  TitleWriter(Object* document, std::string_view style, int32_t columns, const Request& r, Placement p,
              int32_t side)
      : document_(document), style_(style), columns_(columns), paragraph_(r.paragraph && columns == 1),
        reverse_(r.reverse), placement_(p), side_(side) {}

  Status write(const std::vector<std::vector<const TitleNode*>>& lines) {
    const TitleNode* previous = nullptr;
    bool first_line = true;
    for (size_t k = 0; k < lines.size(); ++k) {
      // Reversal turns the order of the lines, while the parts inside a line keep theirs.
      const auto& line = lines[reverse_ ? lines.size() - 1 - k : k];
      const LineShape shape = shape_of(line);
      for (const TitleNode* n : line) {
        if (previous && std::abs(n->title_line - previous->title_line) >= 2)
          if (Status s = gap(std::abs(n->title_line - previous->title_line) - 1); failed(s)) return s;
        if (Status s = entry(n, shape, first_line); failed(s)) return s;
        previous = n;
      }
      first_line = false;
    }
    return finish();
  }

  bool table_started() const { return table_started_; }

 private:
  // The items of one part, kept alive while its event is sent.
  struct PartItems {
    std::vector<AttributeItem> items;
    // Size items point into this array, so a PartItems must stay where it is until its event is
    // sent. Three places suffice: a centred part with two margins is alone in its line and has no
    // width, leaving one for the font size; other parts use at most one margin, one width and one
    // font size.
    SizeRecord sizes[3]{};
    int32_t used = 0;
    AttributeItem size(int16_t id, double value, int32_t unit) {
      sizes[used] = SizeRecord{value, unit, 0, nullptr};
      return item_ptr(id, &sizes[used++]);
    }
  };

  static AttributeItem byte_item(int16_t id, char value) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = value;
    return it;
  }

  static int32_t height_unit(int32_t unit) {
    switch (unit) {
      case 1: return layout_unit::pt;
      case 2: return layout_unit::in;
      case 3: return layout_unit::cm;
      case 5: return layout_unit::percent;
      default: return layout_unit::none;
    }
  }

  void part_items(const TitleNode* n, LineShape shape, Extent e, bool first_line, PartItems* p) const {
    auto& v = p->items;
    v.reserve(16);
    // First means first as written, which under reversal is the last line of the list. The space
    // goes on the part at the reserved side, or on the sole part of a line whatever its
    // justification.
    if (first_line && side_ && (n->justification == placement_.horizontal || shape.parts == 1)) {
      const double space = side_;
      if (n->justification == 'C') {
        // Equal margins on both sides keep a centred title in the middle: a side of 80 narrows the
        // line by 160 pixels.
        v.push_back(p->size(attr::margin_left, space, layout_unit::px));
        v.push_back(p->size(attr::margin_right, space, layout_unit::px));
      } else {
        v.push_back(p->size(placement_.horizontal == 'L' ? attr::margin_left : attr::margin_right, space,
                            layout_unit::px));
      }
    }
    if (e.width != 100 && !paragraph_) v.push_back(p->size(attr::style_width, e.width, layout_unit::percent));
    if (e.span > 1) v.push_back(item_i32(attr::cell_col_span, e.span));
    if (n->font_length > 0) {
      v.push_back(item_text(attr::font_face, std::string_view(n->font, static_cast<size_t>(n->font_length))));
      // A title that names a font also states the absence of bold and italic, so that weight and
      // slant from the style do not carry over. Without a font, the style's own values are left
      // alone.
      if (!n->bold) v.push_back(item_i32(attr::font_weight, 0));
      if (!n->italic) v.push_back(item_i32(attr::font_style, 0));
    }
    if (n->colour_given) v.push_back(item_text(attr::foreground_color, std::string_view(n->colour.hex, 7)));
    if (n->background_given)
      v.push_back(item_text(attr::background_color, std::string_view(n->background.hex, 7)));
    if (n->bold) v.push_back(item_i32(attr::font_weight, 5));
    if (n->italic) v.push_back(item_i32(attr::font_style, 1));
    if (n->underline) v.push_back(item_i32(attr::underline, 1));
    if (n->height_given) v.push_back(p->size(attr::font_size, n->height, height_unit(n->height_unit)));
    if (n->justification) v.push_back(byte_item(attr::horizontal_justify, n->justification));
    if (n->link && !n->link->empty()) v.push_back(item_text(attr::slot23_alias, *n->link));
  }

  static std::string_view text_of(const TitleNode* n) {
    return n->text ? std::string_view(n->text, static_cast<size_t>(n->text_length)) : std::string_view();
  }

  AttributeItem continued(PartItems& p) const {
    return item_list(kContinueList, p.items.data(), static_cast<uint16_t>(p.items.size()));
  }

  Status entry(const TitleNode* n, LineShape shape, bool first_line) {
    const Extent e = extent_of(shape, n->justification, columns_);
    PartItems p;
    part_items(n, shape, e, first_line, &p);
    const std::string_view text = text_of(n);
    // Three cases: a first part, or any part when no line is open (at the start and after a gap),
    // begins a row; a further part closes the open cell and begins the next; anything else is
    // added as text to the cell already open.
    if (n->state == titlestate::first || !line_open_) return line_start(n, e, text, p);
    if (n->state == titlestate::further) {
      if (Status s = close_cell(); failed(s)) return s;
      if (Status s = send(document_, sel::cell_start, item_text(attr::style, style_), item_text(attr::into_set, text),
                          continued(p));
          failed(s))
        return s;
      cell_open_ = true;
      cells_used_ += e.span;
      return 0;
    }
    if (!cell_open_) return 0;
    // More text of the same part: its width was given with the cell.
    for (AttributeItem& it : p.items)
      if (it.id == attr::style_width) it = item_of(attr::style_width, 0);
    // The width item was replaced by an item of type 0 rather than erased, so the list keeps its
    // length and order.
    return send(document_, sel::format_text, item_text(attr::into_set, text), item_text(attr::style, style_),
                continued(p));
  }

  Status line_start(const TitleNode* n, Extent e, std::string_view text, PartItems& p) {
    // The previous line is closed here, when the next one begins, because its unused columns are
    // known just then. The last line is left to finish().
    if (Status s = close_row(); failed(s)) return s;
    if (Status s = start_table(); failed(s)) return s;
    line_open_ = true;
    if (paragraph_) {
      Status s = send(document_, sel::paragraph_start, item_i32(attr::reverse_order, reverse_),
                      item_text(attr::into_set, text), item_text(attr::style, style_), continued(p));
      cell_open_ = !failed(s);
      return s;
    }
    if (Status s = send(document_, sel::row_start, item_i32(attr::reverse_order, reverse_)); failed(s)) return s;
    row_open_ = true;
    cells_used_ = 0;
    // A centred part that opens a row in four columns needs an empty first column to stand in the
    // middle: filler 1, centre 2, and a right part or another filler takes the fourth. A centre
    // alone in its line spans all four and needs none.
    if (columns_ == 4 && n->justification == 'C' && e.span < 4) {
      if (Status s = filler(); failed(s)) return s;
      cells_used_ = 1;
    }
    if (Status s = send(document_, sel::cell_start, item_text(attr::into_set, text), item_text(attr::style, style_),
                        continued(p));
        failed(s))
      return s;
    cell_open_ = true;
    cells_used_ += e.span;
    return 0;
  }

  Status start_table() {
    // Called for each new line, but the table and its column specifications are sent once. The
    // table opens with the first real part, so an empty walk writes no table at all.
    if (paragraph_ || table_started_) return 0;
    Status s = send(document_, sel::table_start, item_text(attr::style, kContainer));
    if (failed(s)) return s;
    table_started_ = true;
    if (failed(s = send(document_, sel::colspec_start))) return s;
    for (std::string_view w : title_column_widths(columns_))
      if (failed(s = send(document_, sel::colspec, item_text(attr::positional, w), byte_item(attr::positional, 'C'),
                          item_i32(attr::positional, kColspecLast))))
        return s;
    return send(document_, sel::colspec_end);
  }

  Status filler() {
    SizeRecord third{33, layout_unit::percent, 0, nullptr};
    return send(document_, sel::format_cell, item_text(attr::style, style_), item_ptr(attr::style_width, &third),
                item_i32(attr::control_options, kFillerControl));
  }

  Status close_cell() {
    if (!cell_open_) return 0;
    // The flag is cleared before the send, so a later close_row does not end the same cell twice.
    cell_open_ = false;
    return send(document_, paragraph_ ? sel::paragraph_end : sel::cell_end);
  }

  Status close_row() {
    if (Status s = close_cell(); failed(s)) return s;
    if (!row_open_) return 0;
    // Left plus centre uses 1 + 2 of four columns, and one filler completes the row. It must come
    // after the open cell is closed and before row_end.
    if (cells_used_ < columns_)
      if (Status s = filler(); failed(s)) return s;
    row_open_ = false;
    return send(document_, sel::row_end);
  }

  // Blank rows (or paragraphs) for title lines that hold nothing.
  Status gap(int32_t missing) {
    if (Status s = close_row(); failed(s)) return s;
    // Makes the next part begin a new row through line_start, even if its state is not `first`.
    // The table is already open here, since write() calls gap() just after some part has been
    // written.
    line_open_ = false;
    for (int32_t i = 0; i < missing; ++i) {
      Status s = 0;
      if (paragraph_) {
        s = send(document_, sel::format_paragraph, item_i32(attr::reverse_order, reverse_));
      } else {
        s = send(document_, sel::row_start, item_i32(attr::reverse_order, reverse_));
        if (!failed(s))
          s = send(document_, sel::format_cell, item_i32(attr::cell_col_span, columns_), item_text(attr::text, " "),
                   item_text(attr::style, style_));
        if (!failed(s)) s = send(document_, sel::row_end);
      }
      if (failed(s)) return s;
    }
    return 0;
  }

  Status finish() {
    // The last row is still open when the walk ends and must be closed before the table. In
    // paragraph mode this ends the paragraph, and no table_end follows.
    if (Status s = close_row(); failed(s)) return s;
    return table_started_ ? send(document_, sel::table_end) : 0;
  }

  Object* document_;
  std::string_view style_;
  int32_t columns_;
  bool paragraph_;
  int32_t reverse_;
  Placement placement_;
  int32_t side_;
  bool table_started_ = false;
  bool row_open_ = false;
  bool cell_open_ = false;
  bool line_open_ = false;
  int32_t cells_used_ = 0;
};

Status write_list(GenOdaData* d, const TitleList* list, const Request& r, std::string_view style, int32_t side) {
  const int32_t columns = column_count(list);
  Object* document = d->document;
  if (r.kind == titlekind::footnotes && !r.paragraph)
    if (Status s = send(document, sel::paragraph); failed(s)) return s;
  TitleWriter writer(document, style, columns, r, placement_of(d), side);
  if (Status s = writer.write(title_lines(list)); failed(s)) return s;
  // The same test as in the writer's constructor. Titles asked for as paragraphs but needing two
  // or four columns come out as a table, and so still get the separating paragraph.
  const bool paragraph = r.paragraph && columns == 1;
  if (r.kind == titlekind::titles && !paragraph) return send(document, sel::paragraph);
  return 0;
}

Status system_titles(Object* self, GenOdaData* d, const Request& r) {
  const int32_t side = side_space_kept(r, placement_of(d));
  const bool footnotes = r.kind == titlekind::footnotes;
  TitleList** slot = footnotes ? &d->system_footnotes : &d->system_titles;
  // The list from an earlier call is released before anything else, even when there is no document
  // to write to. The slot belongs to the object data, so the new list stays there after this call.
  yolfretf(slot, self);
  const std::string_view style = footnotes ? "SystemFooter" : "SystemTitle";
  if (!d->document) return 0;
  char justification = 0;
  if (Status s = default_justification(d->document, style, &justification); failed(s)) return s;
  SessionControlBlock* block = yolv::yoltini(adapter::task_of(self));
  // Without a control block the option counts as off.
  const int32_t use_options = block && (block->options & sessopt::use_gopt) ? 1 : 0;
  // The style's justification goes in here as the default for parts that give none, which is why
  // it is looked up first. On failure the slot is released again, so no half-built list remains.
  if (Status s = yolgettf(r.kind, slot, self, justification, use_options, genoda_by_view(d)); failed(s)) {
    yolfretf(slot, self);
    return s;
  }
  // No titles is a success, and the caller's answer stays 0.
  if (!*slot || !(*slot)->first) return 0;
  (footnotes ? d->system_footnote_count : d->system_title_count) = 1;
  if (Status s = write_list(d, *slot, r, style, side); failed(s)) return s;
  if (r.answer) answer_i32(*r.answer, 1);
  return 0;
}

}  // namespace

YOL_METHOD(genoda_system_titles) {
  TraceGuard trace(self, context, selector);
  const Request r = read_request(Items(count, items));
  // The answer is set to 0 before any work, so every early return or failure in system_titles
  // reports that nothing was written; 1 is stored there after the whole list has gone out.
  if (r.answer) answer_i32(*r.answer, 0);
  bool handled = false;
  // Section titles get the first chance. When they take the call, their status is returned and the
  // host's titles are not read.
  Status s = genoda_section_titles(self, r.kind, r.reverse, r.side, r.answer, &handled);
  if (handled) return s;
  return system_titles(self, genoda_data(self), r);
}
