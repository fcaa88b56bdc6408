// MARKUP.ODA `system_titles`: the page's titles or footnotes as tagset
// events. A group holds a container table of one, two or four columns, one
// row per title line and one cell per title, each cell with its font, colours
// and justification as items; a tagset renders them as a table or as lines.
// The set-up pair (titles, then footnotes) sits inside one `page_setup`.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/title_reader.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/markup/adapter/oda.h"
#include "yol/include/control_blocks.h"
#include "yol/include/layout_records.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

using textout::find_item;
using textout::item_value;

namespace {
// Any other mode, such as 2, sends the same events as kWrite, but leaves the footnotes_written
// flag alone and sends nothing for an empty list.
constexpr int32_t kWrite = 0, kSetup = 1, kParent = 3;
constexpr int32_t kColspecLast = 20;
constexpr std::string_view kContainer = "SysTitleAndFooterContainer";

// The events of one list in one mode.
struct Events {
  // The same writer code serves all four combinations of list and mode. Only the event numbers
  // differ, and write_list picks the table.
  int32_t group, cell, container, specs, spec, row, segment;
};
constexpr Events kTitles = {tev::system_title_group, tev::system_title, tev::title_container,
                            tev::title_container_specs, tev::title_container_spec, tev::title_container_row,
                            tev::title_format_section};
constexpr Events kFootnotes = {tev::system_footer_group, tev::system_footer, tev::title_container,
                               tev::title_container_specs, tev::title_container_spec, tev::title_container_row,
                               tev::title_format_section};
constexpr Events kTitleSetup = {tev::system_title_setup_group, tev::system_title_setup, tev::title_setup_container,
                                tev::title_setup_container_specs, tev::title_setup_container_spec,
                                tev::title_setup_container_row, tev::title_setup_format_section};
constexpr Events kFootnoteSetup = {tev::system_footer_setup_group, tev::system_footer_setup,
                                   tev::title_setup_container, tev::title_setup_container_specs,
                                   tev::title_setup_container_spec, tev::title_setup_container_row,
                                   tev::title_setup_format_section};

// Both pointers refer into the caller's items, so a Request is valid only during the call that
// read it.
struct Request {
  int32_t kind = titlekind::titles;
  int32_t mode = kWrite;
  int32_t reverse = 0;
  bool paragraph = false;
  const AttributeItem* side = nullptr;  // 2802
  AttributeItem* answer = nullptr;      // 2778
};

Request read_request(int32_t count, AttributeItem* items) {
  Request r;
  // Kind and mode are positional: they count only as the first and second item, and only with id
  // 0. Anything else there leaves the default, titles in write mode. The remaining options are
  // found by id at any position.
  if (count > 0 && items[0].id == 0) r.kind = item_int(items[0]);
  if (count > 1 && items[1].id == 0) r.mode = item_int(items[1]);
  if (const AttributeItem* it = find_item(count, items, attr::reverse_order)) r.reverse = static_cast<int32_t>(item_value(*it));
  if (const AttributeItem* it = find_item(count, items, attr::paragraph_mode)) r.paragraph = item_value(*it) != 0;
  // Side space is read for titles only, so a footnote request has a null side and its widths are
  // never reduced.
  if (r.kind == titlekind::titles) r.side = find_item(count, items, attr::side_space);
  r.answer = find_item(count, items, attr::titles_written);
  return r;
}

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<uint8_t>(value);
  return it;
}

int32_t title_count(const TitleList* list) { return list->left + list->centre + list->right; }

// The answer holds for the whole table, since the counts cover every line of the list. A centred
// title on one line and a left one on another still give four columns; left and right without
// centre give two; several titles of one justification give one.
int32_t column_count(const TitleList* list) {
  if (title_count(list) < 2) return 1;
  if (list->centre > 0 && (list->left > 0 || list->right > 0)) return 4;
  if (list->centre == 0 && list->left > 0 && list->right > 0) return 2;
  return 1;
}

struct Extent {
  int32_t width = 100;
  int32_t span = 1;
};

// A title's share of the row by the justifications on its line; `p` is the
// percentage the request takes off every width.
Extent extent_of(const std::vector<const TitleNode*>& line, char justification, int32_t columns, int32_t p) {
  // Only the justifications present on this line matter here, while `columns` comes from the whole
  // list. A line can therefore need fewer cells than the table has columns, and the spans make up
  // the difference.
  bool left = false, centre = false, right = false;
  for (const TitleNode* n : line) {
    left |= n->justification == 'L';
    centre |= n->justification == 'C';
    right |= n->justification == 'R';
  }
  const int32_t kinds = (left ? 1 : 0) + (centre ? 1 : 0) + (right ? 1 : 0);
  const bool is_centre = justification == 'C';
  // One justification on the line: the cell takes the full row. With p = 10 it is 90 percent wide
  // and spans every column.
  if (kinds <= 1) return {100 - p, columns};
  // Left and right without a centre: with p = 10 each gets 50 - 5 = 45 percent, together 90. In a
  // four-column table each spans two columns, otherwise one.
  if (!centre) return {50 - (p + 1) / 2, columns == 4 ? 2 : 1};
  if (!is_centre) return {33 - p / 3, 1};
  // The centre takes the odd percent and the two middle columns. With p = 0 the row is 33 + 34 +
  // 33 = 100, with p = 10 it is 30 + 30 + 30 = 90, and the spans 1 + 2 + 1 fill four columns.
  return {34 - (p + 2) / 3, kinds == 3 || columns == 4 ? 2 : 1};
}


// Walks one title list and keeps track of what is open: container, row and cell, in that nesting.
// A cell is left open after its start event because a later title may continue its text; the next
// cell, row or gap, or the end of the list, closes it.
class TitleEvents {
 public:
  TitleEvents(MarkupOdaData* d, const Events& e, std::string_view style, int32_t columns, const Request& r,
              bool paragraph)
      : d_(d), e_(e), style_(style), columns_(columns), r_(r), paragraph_(paragraph),
        side_(r.side ? static_cast<int32_t>(item_value(*r.side)) : 0) {}

  Status write(const TitleList* list) {
    auto lines = title_lines(list);
    // Only the order of the lines is reversed; the titles within a line keep theirs.
    if (r_.reverse) std::reverse(lines.begin(), lines.end());
    const TitleNode* previous = nullptr;
    for (const auto& line : lines) {
      for (const TitleNode* n : line) {
        if (previous && std::abs(n->title_line - previous->title_line) >= 2)
          if (Status s = gap(std::abs(n->title_line - previous->title_line) - 1); failed(s)) return s;
        if (Status s = entry(line, n); failed(s)) return s;
        previous = n;
      }
    }
    // The last row is still open after the loop and must be finished before the container that
    // holds it.
    if (Status s = close_row(); failed(s)) return s;
    return container_ ? event({item_i32(0, e_.container), item_i32(attr::finish, 1)}) : 0;
  }

 private:
  // The items of one cell, kept alive while its event is sent.
  struct CellItems {
    std::vector<AttributeItem> items;
    // The width item points at this record, so the CellItems that cell_items filled must stay in
    // place until the event has been sent; hence it is passed on by reference.
    SizeRecord width{};
    std::string colour, background;
  };

  int32_t depth() const { return d_->contents_depth + 1; }

  Status event(std::vector<AttributeItem> items) { return markup_body_event(d_, std::move(items)); }

  void cell_items(const TitleNode* n, Extent e, CellItems* c) const {
    auto& v = c->items;
    // A full-width cell carries no width item, nor does any cell in paragraph mode, where there is
    // no container table.
    if (e.width != 100 && !paragraph_) {
      c->width = SizeRecord{static_cast<double>(e.width), layout_unit::percent, 0, nullptr};
      v.push_back(item_ptr(attr::style_width, &c->width));
    }
    if (e.span > 1) v.push_back(item_i32(attr::cell_col_span, e.span));
    // With a font given, a title that is not bold or italic says so explicitly with a zero.
    // Without a font, no weight or style item is sent unless the title is bold or italic.
    if (n->font_length > 0) {
      v.push_back(item_text(attr::font_face, std::string_view(n->font, static_cast<size_t>(n->font_length))));
      if (!n->bold) v.push_back(item_i32(attr::font_weight, 0));
      if (!n->italic) v.push_back(item_i32(attr::font_style, 0));
    }
    if (n->colour_given) v.push_back(item_text(attr::foreground_color, c->colour.assign(n->colour.hex, 7)));
    if (n->background_given && n->state != titlestate::continues)
      v.push_back(item_text(attr::font_size, c->background.assign(n->background.hex, 7)));
    if (n->bold) v.push_back(item_i32(attr::font_weight, 5));
    if (n->italic) v.push_back(item_i32(attr::font_style, 1));
    if (n->underline) v.push_back(item_text(attr::text_decoration, "underline"));
    if (n->justification) v.push_back(byte_item(attr::horizontal_justify, n->justification));
    if (n->link && !n->link->empty()) v.push_back(item_text(attr::slot23_alias, *n->link));
  }

  static std::string_view text_of(const TitleNode* n) {
    return n->text ? std::string_view(n->text, static_cast<size_t>(n->text_length)) : std::string_view();
  }

  AttributeItem continued(CellItems& c) const {
    // The list item refers to the vector's own storage, so nothing may be added to c.items after
    // this.
    return item_list(attr::continuation, c.items.data(), static_cast<uint16_t>(c.items.size()));
  }

  Status entry(const std::vector<const TitleNode*>& line, const TitleNode* n) {
    const Extent e = extent_of(line, n->justification, columns_, side_);
    CellItems c;
    cell_items(n, e, &c);
    // A title also starts a row when none is open, whatever its state, for example after a gap has
    // closed the previous one.
    if (n->state == titlestate::first || !row_open_) return line_start(n, e, c);
    // A further title on the same line gets its own cell in the open row.
    if (n->state == titlestate::further) {
      if (Status s = close_cell(); failed(s)) return s;
      return cell_start(n, e, c);
    }
    if (!cell_open_) return 0;
    // The remaining case adds text to the open cell, whose start event has already carried the
    // width. The item is blanked in place, so the rest of the list keeps its positions.
    for (AttributeItem& it : c.items)
      if (it.id == attr::style_width) it = item_of(attr::style_width, 0);
    return event({item_i32(0, e_.segment), item_i32(attr::control_options, 1), item_i32(attr::empty, 1),
                  item_i32(attr::control, 0), item_text(attr::scalar_value, text_of(n)), continued(c)});
  }

  Status cell_start(const TitleNode* n, Extent e, CellItems& c) {
    Status s = event({item_i32(0, e_.cell), item_i32(attr::control, 0), item_text(attr::scalar_value, text_of(n)),
                      item_text(attr::style, style_), item_i32(attr::contents_depth, depth()), continued(c)});
    if (failed(s)) return s;
    cell_open_ = true;
    // close_row compares this sum with the column count to see whether the row needs filling up.
    used_ += e.span;
    return 0;
  }

  Status line_start(const TitleNode* n, Extent e, CellItems& c) {
    // The previous row must be closed first, because close_row still needs the old value of used_,
    // which is reset below.
    Status s = close_row();
    if (failed(s) || failed(s = start_container())) return s;
    if (failed(s = event({item_i32(0, e_.row), item_i32(attr::reverse_order, r_.reverse)}))) return s;
    row_open_ = true;
    used_ = 0;
    // A centred title that begins a four-column row needs an empty first column to stay in the
    // middle. Centre and right then give 1 + 2 + 1 = 4. A centred title alone on its line spans
    // all four and needs none.
    if (columns_ == 4 && n->justification == 'C' && e.span < 4) {
      if (failed(s = filler())) return s;
      used_ = 1;
    }
    return cell_start(n, e, c);
  }

  Status start_container() {
    // Runs for every row but acts once per list. In paragraph mode the rows and cells are sent
    // without a container, and write then sends no container finish.
    if (paragraph_ || container_) return 0;
    std::vector<AttributeItem> start = {item_i32(0, e_.container), item_text(attr::style, kContainer)};
    if (r_.side) start.push_back(byte_item(attr::horizontal_justify, 'L'));
    Status s = event(start);
    if (failed(s)) return s;
    container_ = true;
    if (failed(s = event({item_i32(0, e_.specs)}))) return s;
    for (std::string_view w : title_column_widths(columns_))
      if (failed(s = event({item_i32(0, e_.spec), item_i32(attr::control_options, 1), item_i32(attr::empty, 1),
                            item_text(attr::column_width, w), byte_item(attr::horizontal_justify, 'C'),
                            item_i32(attr::value_type, kColspecLast)})))
        return s;
    return event({item_i32(0, e_.specs), item_i32(attr::finish, 1)});
  }

  Status filler() {
    // The record is local, which is enough because the event is sent before the method returns.
    // The filler cell gets no finish event and does not count itself in used_; line_start does
    // that where it matters.
    SizeRecord third{33, layout_unit::percent, 0, nullptr};
    Status s = event({item_i32(0, e_.cell), item_text(attr::style, style_), item_ptr(attr::style_width, &third),
                      item_i32(attr::empty, 1), item_i32(attr::control_options, 1),
                      item_i32(attr::contents_depth, depth())});
    return s;
  }

  Status close_cell() {
    if (!cell_open_) return 0;
    // Cleared before the event is sent, so the finish is not sent a second time even if it fails.
    cell_open_ = false;
    return event({item_i32(0, e_.cell), item_i32(attr::finish, 1), item_i32(attr::contents_depth, depth())});
  }

  Status close_row() {
    Status s = close_cell();
    if (failed(s) || !row_open_) return s;
    // One filler is enough: the line that falls short is left and centre in four columns, 1 + 2 =
    // 3. It has to come after the open cell's finish and before the row's.
    if (used_ < columns_ && failed(s = filler())) return s;
    row_open_ = false;
    return event({item_i32(0, e_.row), item_i32(attr::finish, 1)});
  }

  // An empty row spanning every column for each title line that holds nothing.
  Status gap(int32_t missing) {
    // The rows sent below are complete in themselves and leave row_open_ false, so the next title
    // opens a row of its own.
    Status s = close_row();
    for (int32_t i = 0; !failed(s) && i < missing; ++i) {
      s = event({item_i32(0, e_.row), item_i32(attr::reverse_order, r_.reverse)});
      if (!failed(s))
        s = event({item_i32(0, e_.cell), item_text(attr::style, style_), item_i32(attr::cell_col_span, columns_),
                   item_i32(attr::contents_depth, depth()), item_i32(attr::control_options, 1),
                   item_i32(attr::empty, 1)});
      if (!failed(s)) s = event({item_i32(0, e_.row), item_i32(attr::finish, 1)});
    }
    return s;
  }

  MarkupOdaData* d_;
  // This and r_ are references: the event table and the request must outlive the writer.
  const Events& e_;
  std::string_view style_;
  int32_t columns_;
  const Request& r_;
  bool paragraph_;
  int32_t side_;
  bool container_ = false, row_open_ = false, cell_open_ = false;
  int32_t used_ = 0;
};

// The justification the style's environment gives, the list's default.
Status default_justification(MarkupOdaData* d, std::string_view style, char* out) {
  *out = 0;
  // Without a document there is no environment to ask, and the justification stays 0, meaning none
  // given.
  if (!d->document) return 0;
  AttributeItem ask[] = {item_text(attr::style, style), item_of(attr::resolved, 0)};
  // The answer comes back in ask[1]. It is read, and the letter copied out, before env_end closes
  // what env_start opened. If env_start fails, env_end is not sent.
  Status s = send(d->document, sel::env_start, std::span<AttributeItem>(ask));
  if (failed(s)) return s;
  if (ask[1].type == ty::list && ask[1].p.items)
    if (const AttributeItem* j = gen_slot_item(ask[1].p.items, attr::horizontal_justify); j && gen_slot_set(*j))
      *out = gen_slot_letter(*j);
  return send(d->document, sel::env_end);
}

// Titles or footnotes flagged as belonging to the graph are left out here, but only for this one
// view kind.
bool inside_graph(const MarkupOdaData* d, const Request& r) {
  constexpr int32_t kGraphSegments = 1;
  if (d->view_kind != kGraphSegments) return false;
  return r.kind == titlekind::titles ? d->gtitle != 0 : d->gfootnote != 0;
}

Status write_list(Object* self, MarkupOdaData* d, const Request& r) {
  const bool footnotes = r.kind == titlekind::footnotes;
  if (r.mode == kWrite) {
    // Footnotes are written once until the next titles: after titles, footnotes, footnotes, the
    // second footnote request does nothing. Writing titles resets the flag. It is set before the
    // graph check, so footnotes left to the graph count as written too.
    if (footnotes && d->footnotes_written) return 0;
    (footnotes ? d->footnotes_written = 1 : d->footnotes_written = 0);
  }
  if (inside_graph(d, r)) return 0;
  TitleList** slot = footnotes ? &d->system_footnotes : &d->system_titles;
  // The list stays in the adapter's data after the call. The next call for the same kind that gets
  // this far hands the old one to yolfretf before a new one is read into the slot.
  yolfretf(slot, self);
  const std::string_view style = footnotes ? "SystemFooter" : "SystemTitle";
  char justification = 0;
  Status s = default_justification(d, style, &justification);
  if (failed(s)) return s;
  SessionControlBlock* block = yolv::yoltini(host_current_context());
  const int32_t use_options = block && (block->options & sessopt::use_gopt) ? 1 : 0;
  if (failed(s = yolgettf(r.kind, slot, self, justification, use_options, genoda_by_view(d)))) {
    yolfretf(slot, self);
    return s;
  }
  const TitleList* list = *slot;
  // Only titles in write mode announce that there are none. Empty footnotes and an empty set-up
  // list send nothing.
  if (!list || !list->first) {
    if (footnotes || r.mode != kWrite) return 0;
    return markup_body_event(d, {item_i32(0, tev::no_system_titles), item_i32(attr::control_options, 1),
                                 item_i32(attr::empty, 1)});
  }
  (footnotes ? d->system_footnote_count : d->system_title_count) = 1;
  const Events& e = r.mode == kSetup ? (footnotes ? kFootnoteSetup : kTitleSetup) : (footnotes ? kFootnotes : kTitles);
  if (failed(s = markup_body_event(d, {item_i32(0, e.group), item_i32(attr::event_stack_handling, 1),
                                       item_i32(attr::contents_depth, d->contents_depth + 1),
                                       item_i32(attr::visible_columns, title_count(list))})))
    return s;
  const int32_t columns = column_count(list);
  // Paragraph mode is honoured only where no table is needed. Several columns rule it out, and so
  // does a right-justified title combined with side space.
  const bool keeps_paragraph = columns == 1 && !(list->right > 0 && r.side);
  TitleEvents writer(d, e, style, columns, r, r.paragraph && keeps_paragraph);
  if (failed(s = writer.write(list))) return s;
  return markup_body_event(d, {item_i32(0, e.group), item_i32(attr::finish, 1), item_i32(attr::event_current_style, 1),
                               item_i32(attr::contents_depth, d->contents_depth + 1)});
}
}  // namespace

YOL_METHOD(mupoda_system_titles) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  const Request r = read_request(count, items);
  // The parent gets the items unchanged; neither the lists nor the written flag are touched.
  if (r.mode == kParent) return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count)));
  const bool setup_titles = r.mode == kSetup && r.kind == titlekind::titles;
  const bool setup_footnotes = r.mode == kSetup && r.kind == titlekind::footnotes;
  Status s = 0;
  // The titles request opens page_setup and the footnotes request finishes it, so the two set-up
  // calls have to come in that order. If the opening event fails, the list is not written.
  if (setup_titles)
    s = markup_body_event(d, {item_i32(0, tev::page_setup), item_i32(attr::event_stack_handling, 1),
                              item_i32(attr::contents_depth, d->contents_depth + 1)});
  if (!failed(s)) s = write_list(self, d, r);
  // Reports success, not output: the answer is 1 even if the list was empty or left to the graph.
  // It overwrites the item in the caller's own list.
  if (r.answer) *r.answer = item_i32(attr::titles_written, failed(s) ? 0 : 1);
  // The finish is sent even if the footnotes failed, so that page_setup does not stay open. The
  // earlier failure remains the answer.
  if (setup_footnotes) {
    const Status finish = markup_body_event(d, {item_i32(0, tev::page_setup), item_i32(attr::finish, 1),
                                                item_i32(attr::event_current_style, 1),
                                                item_i32(attr::contents_depth, d->contents_depth + 1)});
    if (!failed(s)) s = finish;
  }
  return s;
}
