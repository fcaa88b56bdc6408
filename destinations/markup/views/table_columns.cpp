// The description of a table's columns and headings that MARKUP.TABLE_VIEW
// gives the tagset before the generic column descriptions:
//   table_headers   the tree of headings, spanning headings around the
//                   columns they span, and a span_group per spanning heading;
//   row_group       the row-header (identifier) columns;
//   rowspec/cellspec  the heading as a grid, with column and row spans;
//   colspecs        one colspec_entry per column, stacked columns inside,
//                   the colgroup broken after the last identifier column.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/gen_table.h"
#include "destinations/markup/adapter/oda.h"
#include "destinations/markup/views/table_columns.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/table_view_records.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"

namespace {

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<uint8_t>(value);
  return it;
}

// Types 2 to 5 count as numbers: they get a decimals and format name mapping in format_items and
// fall under keep_centred_rule. Every other type is described as character data.
bool numeric(int32_t type) { return type >= 2 && type <= 5; }

// A heading's vertical letter: the style element's 274, else 'B' (as 2634).
AttributeItem vertical_item(Object* element) {
  if (element) {
    AttributeItem ask[] = {item_text(attr::positional, ""), item_ptr(attr::positional, nullptr),
                           item_of(attr::vertical_justify, ty::byte)};
    // The answer comes back in the third item, hence ask[2]. A failed call and a zero byte both
    // fall through to the default, which goes out under a different attribute, vertical_align.
    if (!failed(send(element, sel::export_interface, std::span(ask))) && ask[2].v.b)
      return byte_item(attr::vertical_justify, static_cast<char>(ask[2].v.b));
  }
  return byte_item(attr::vertical_align, 'B');
}

// A letter sent as text-align (2343) or as justification (273).
AttributeItem letter_item(char letter, bool as_align) {
  return byte_item(as_align ? attr::text_align : attr::horizontal_justify, letter);
}

struct Widths {
  int32_t column = 0, full = 0, template_width = 0;
};

// Taken over the column and every column of its stack.
Widths widths_of(const GenColumn* c) {
  // Each figure is a maximum, never a sum, because stacked columns share one physical column. With
  // format_width 8 and column_width 10 on top and 12 and 0 in the column stacked below it, column
  // becomes 12.
  Widths w;
  for (const GenColumn* v = c; v; v = v->stack_next) {
    w.column = std::max({w.column, v->format_width, v->column_width});
    w.full = std::max(w.full, v->column_width_second);
    w.template_width = std::max(w.template_width, v->break_level);
  }
  // Keeps full at least as large as column. If no column of the stack has a second width, full is
  // simply column.
  w.full = std::max(w.full, w.column);
  return w;
}

// The items a column's description ends with, by its type and decimals.
void format_items(const GenColumn* c, std::vector<AttributeItem>* out, std::string* name) {
  // Character columns send their decimals unmapped and the fixed format name "$"; the caller's
  // name string stays empty.
  if (!numeric(c->value_type)) {
    out->push_back(item_i32(attr::decimals_code, c->decimals));
    out->push_back(item_text(attr::format_name_text, "$"));
    return;
  }
  // The decimals field doubles as a code: 0 to 31 are real decimals with the column's own format
  // name, while larger values select "D" or "BEST" below. Precision stays -1 until a branch
  // supplies one.
  const int32_t code = c->decimals;
  int32_t precision = -1;
  if (code >= 0 && code <= 31) {
    precision = code;
    std::string_view n = c->format_name;
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
    *name = n;
  } else if (code == 98) {
    precision = 3, *name = "D";
  } else if (code >= 80 && code <= 90) {
    // The code carries the precision above a base of 80, so 84 gives "D" with precision 4.
    precision = code - 80, *name = "D";
  } else if (code == 99) {
    *name = "BEST";
  } else {
    // Any other code, such as 40 or -1, adds neither item, so the event goes out without decimals
    // and without a format name.
    return;
  }
  // "BEST" arrives here with precision still -1 and therefore sends its name alone.
  if (precision >= 0) out->push_back(item_i32(attr::decimals_code, precision));
  out->push_back(item_text(attr::format_name_text, *name));
}

// Writes the description as a stream of events to the document, either whole through colspecs() or
// one step through operation(). Both share the table's linked column list and the heading grid.
// Columns come from the list, next for neighbours and stack_next for the columns stacked under one
// position; the grid says which heading or spanning heading owns each cell of each level. The grid
// is held by pointer and must outlive the object. Steps return at the first failed event, leaving
// the events opened so far unfinished.
class Describer {
 public:
  // The empty-heading style is looked up once here. It stays null when the table has no style
  // source, and heading_label then sends a null style.
  Describer(GenTable* t, Object* document, const TitleGrid* grid)
      : t_(t), doc_(document), grid_(grid),
        header_empty_(t->style_source ? yolv::yolgstl(t->style_source, t->strings, nullptr, "HeaderEmpty", 11)
                                      : nullptr) {}

  // One of the description's steps asked for by its selector.
  Status operation(int32_t selector, int32_t count, AttributeItem* items) {
    // An item the caller left out counts as 0, so short calls take the default mode of a step.
    const auto number = [&](int32_t i) { return i < count ? item_int(items[i]) : 0; };
    // Read before the selector is examined, but used just by the two selectors whose first item is
    // a column; for the others that item holds a number or the grid.
    auto* column = count > 0 ? static_cast<GenColumn*>(items[0].v.ptr) : nullptr;
    switch (selector) {
      case sel::write_colspec: return column ? write_colspec(column, number(1), number(2)) : st::bad_item;
      case sel::header_spec: return column ? header_spec(column, number(1), number(2)) : st::bad_item;
      case sel::write_colspecs: return write_colspecs(number(0));
      case sel::write_ltd_colspecs: return write_ltd_colspecs(number(0), number(1), number(2));
      case sel::write_allspecs: return write_allspecs(size32(grid_->rows.size()));
      default: return st::bad_item;
    }
  }

  Status colspecs() {
    // The order of the calls below is the order of the events in the document, and each start must
    // meet its finish before the next section begins. An empty grid gives 0 levels; the heading
    // steps then write nothing between the start and finish of table_headers.
    const int32_t levels = size32(grid_->rows.size());
    Status s = event({item_i32(0, tev::table_headers)});
    if (failed(s) || failed(s = span_groups(levels)) || failed(s = head_tree(top_level(levels), 1, count())) ||
        failed(s = event({item_i32(0, tev::table_headers), item_i32(attr::finish, 1)})))
      return s;
    // Without identifier columns the row_group is left out altogether. The 1 passed below selects
    // row-header mode; the range itself comes from the last identifier.
    if (last_identifier() > 0) {
      if (failed(s = event({item_i32(0, tev::row_group)})) || failed(s = write_colspecs(1)) ||
          failed(s = event({item_i32(0, tev::row_group), item_i32(attr::finish, 1)})))
        return s;
    }
    if (failed(s = write_allspecs(levels))) return s;
    // The colgroup opened here may be closed and reopened inside write_colspecs, so the finish
    // that follows closes whichever group is open at the end.
    if (failed(s = event({item_i32(0, tev::colspecs), item_i32(attr::visible_columns, count()),
                          item_i32(attr::event_current_style, 1)})) ||
        failed(s = event({item_i32(0, tev::colgroup), item_i32(attr::event_current_style, 1)})) ||
        failed(s = write_colspecs(0)) || failed(s = finish(tev::colgroup)))
      return s;
    return finish(tev::colspecs);
  }

 private:
  int32_t count() const { return t_->visible_count; }

  Status event(std::vector<AttributeItem> items) { return send(doc_, sel::event_out, std::span(items)); }
  Status finish(int32_t number) {
    return event({item_i32(0, number), item_i32(attr::finish, 1), item_i32(attr::event_current_style, 1)});
  }

  // A linear search by position. It returns null when no column has that position, and head_tree
  // then writes nothing for the cell.
  GenColumn* column_at(int32_t position) const {
    for (GenColumn* c = t_->first; c; c = c->next)
      if (c->position == position) return c;
    return nullptr;
  }

  int32_t last_identifier() const {
    // Identifiers need not be adjacent: with identifiers at positions 1 and 3 the answer is 3, and
    // column 2 falls into the row-header part as well. Zero means there are none.
    int32_t last = 0;
    for (const GenColumn* c = t_->first; c; c = c->next)
      if (c->identifier) last = c->position;
    return last;
  }

  const TitleCell* entry(int32_t level, int32_t position) const {
    // Levels and positions count from 1, and level 1 is the lowest, next to the columns. Null
    // marks the end of a level, which the walking loops use to stop, so a short or empty row is no
    // error.
    if (level < 1 || level > size32(grid_->rows.size())) return nullptr;
    const TitleRow& row = grid_->rows[static_cast<size_t>(level - 1)];
    if (position < 1 || position > size32(row.size())) return nullptr;
    return &row[static_cast<size_t>(position - 1)];
  }
  // Unlike entry, this indexes without a check: level must lie between 1 and the number of grid
  // rows.
  bool has_entries(int32_t level) const { return !grid_->rows[static_cast<size_t>(level - 1)].empty(); }
  int32_t top_level(int32_t levels) const {
    // Skips empty levels from the top, since starting head_tree on one would end it at once. With
    // 0 levels it returns 0, for which entry finds nothing.
    int32_t n = levels;
    while (n > 1 && !has_entries(n)) --n;
    return n;
  }

  // The keep-centred rule: a centred number is right-justified unless the
  // column or the table keeps it centred.
  void keep_centred_rule(GenColumn* c) const {
    // The change is made in the column record itself, so everything written later sees 'R',
    // including header_spec, which does not apply the rule but may fall back on the column's
    // letter.
    if (numeric(c->value_type) && c->justification == 'C' && !c->keep_centred &&
        !flag_bit(t_->table_flags, tablebit::justify_all))
      c->justification = 'R';
  }

  // The texts and figures every description of a column carries.
  struct ColumnTexts {
    std::string name, dname, label, format_name;
  };
  ColumnTexts texts_of(const GenColumn* c) const {
    return {markup_string(t_->strings, c->name), markup_string(t_->strings, c->label_text),
            markup_string(t_->strings, c->label), {}};
  }
  void figures(const GenColumn* c, const Widths& w, std::vector<AttributeItem>* v) const {
    v->push_back(item_i32(attr::column_position, c->position));
    v->push_back(item_i32(attr::value_type, c->value_type));
    v->push_back(item_i32(attr::raw_text_length, c->format_width));
    v->push_back(item_i32(attr::unformatted_type, c->value_type));
    v->push_back(item_i32(attr::value_type, c->value_type));
    v->push_back(item_i32(attr::colwidth, w.column));
    v->push_back(item_i32(attr::format_width, c->format_width));
  }

  AttributeItem split_item(int32_t split, bool suppressed) const {
    return item_i32(attr::word_mode, suppressed ? 0 : split);
  }

  // The column's heading as a label event, or an empty one.
  Status heading_label(const GenColumn* c, AttributeItem horizontal) {
    // An absent heading is one event marked empty, with no finish after it; the horizontal letter
    // passed in is not used.
    if (!c->print_header || c->header.empty())
      return event({item_i32(0, tev::col_header_label), item_i32(attr::control, 0),
                    item_obj(attr::style, header_empty_), item_i32(attr::control_options, 1),
                    item_i32(attr::empty, 1)});
    Status s = event({item_i32(0, tev::col_header_label), item_i32(attr::control, 0),
                      split_item(c->header_split, c->header_split_suppressed), item_i32(attr::is_stacked, 0),
                      item_text(attr::position, "top"), item_obj(attr::style, c->header_style), horizontal,
                      vertical_item(c->header_template), item_i32(attr::keep_blanks, c->fixed ? 1 : 0),
                      item_i32(attr::control_options, 0), item_i32(attr::empty, 0),
                      item_text(attr::scalar_value, c->header)});
    return failed(s) ? s : event({item_i32(0, tev::col_header_label), item_i32(attr::finish, 1)});
  }

  // The heading's letter, else the column's, else 'C'.
  AttributeItem heading_letter(const GenColumn* c, bool centre_as_align) const {
    // The letter and the attribute it travels under belong together: the source flag beside each
    // letter decides between text_align and horizontal_justify.
    if (c->header_justification) return letter_item(c->header_justification, c->header_justification_source);
    if (!centre_as_align && c->justification) return letter_item(c->justification, c->justification_source);
    // With centre_as_align false this is reached just when the column has no letter either, and
    // 'C' then goes out as text_align.
    return letter_item('C', centre_as_align || !c->justification || c->justification_source);
  }

  Status write_colspec(GenColumn* c, int32_t number, int32_t empty) {
    // Must come before the items are built, because the column's justification is copied into them
    // below.
    keep_centred_rule(c);
    const ColumnTexts x = texts_of(c);
    const Widths w = widths_of(c);
    std::vector<AttributeItem> v = {item_i32(0, number)};
    // A sub_header_colspec carries neither the empty mark nor the current style, so the empty
    // argument has no effect for it. For other events, empty is 1 where no finish follows and 0
    // where the caller nests more inside and finishes it.
    if (number != tev::sub_header_colspec) {
      v.push_back(item_i32(attr::empty, empty));
      v.push_back(item_i32(attr::event_current_style, 1));
    }
    v.insert(v.end(), {item_i32(attr::fmt_max_length, w.full), item_i32(attr::template_width, w.template_width),
                       byte_item(attr::horizontal_justify, c->justification), item_text(attr::name, x.name),
                       item_text(attr::column_label, x.dname), item_i32(attr::control, 0),
                       item_text(attr::label, x.label), item_text(attr::scalar_value, c->header),
                       item_obj(attr::style, c->data_style)});
    figures(c, w, &v);
    v.push_back(item_i32(attr::keep_blanks, c->fixed ? 1 : 0));
    v.push_back(item_i32(attr::is_stacked, c->stack_next ? 1 : 0));
    std::string format_name;
    format_items(c, &v, &format_name);
    Status s = event(std::move(v));
    // For every other event number the work ends here, and a start that needs a finish is left to
    // the caller.
    if (failed(s) || number != tev::sub_header_colspec) return s;
    // With no heading letter of its own the heading is centred, but the column still decides the
    // attribute. A column holding 'R' with its source flag unset sends 'C' as horizontal_justify;
    // a column without a letter sends 'C' as text_align.
    const bool header_align = c->header_justification ? c->header_justification_source
                                                      : !(c->justification && !c->justification_source);
    const char letter = c->header_justification ? c->header_justification : 'C';
    if (failed(s = heading_label(c, letter_item(letter, header_align)))) return s;
    return event({item_i32(0, tev::sub_header_colspec), item_i32(attr::finish, 1)});
  }

  Status header_spec(const GenColumn* c, int32_t number, int32_t flag) {
    // The flag goes out twice, as stack handling and as the empty mark: 1 makes the heading a
    // self-contained event, 0 leaves it open for the caller to finish, as the row headers do.
    return event({item_i32(0, number), item_i32(attr::control, 0), split_item(c->header_split, c->header_split_suppressed),
                  item_text(attr::scalar_value, c->header), item_i32(attr::event_stack_handling, flag),
                  item_i32(attr::empty, flag), item_obj(attr::style, c->header_style),
                  item_i32(attr::keep_blanks, c->fixed ? -1 : 0), heading_letter(c, false),
                  vertical_item(c->header_template)});
  }

  Widths span_widths(const GenSpan* span) const {
    Widths w;
    for (const GenColumn* c = t_->first; c; c = c->next) {
      // Columns side by side add up, while each one contributes the maximum of its own stack. Two
      // columns of width 8 and 12 give a span of 20.
      if (c->position < span->first || c->position > span->last) continue;
      const Widths one = widths_of(c);
      w.column += one.column;
      w.full += one.full;
    }
    return w;
  }

  Status span_title(const GenSpan* span, int32_t rows, int32_t number, int32_t stacked, int32_t flag) {
    const Widths w = span_widths(span);
    // Serves three events. As span_group and header_spec it is sent with flag 0, and the caller
    // nests columns and then finishes it; as cellspec in the grid it is sent with flag 1 and
    // stands alone.
    return event({item_i32(0, number), item_i32(attr::is_stacked, stacked), item_i32(attr::empty, flag),
                  item_i32(attr::control, 0), split_item(span->header_split, span->header_split_suppressed),
                  item_i32(attr::event_stack_handling, flag), item_text(attr::scalar_value, span->text),
                  item_obj(attr::style, span->style), item_i32(attr::first_span_column, span->first),
                  item_i32(attr::last_span_column, span->last), item_i32(attr::cell_row_span, rows),
                  item_i32(attr::keep_blanks, 0), vertical_item(span->templ),
                  byte_item(attr::horizontal_justify, span->justification ? span->justification : 'c'),
                  item_i32(attr::colwidth, w.column), item_i32(attr::fmt_max_length, w.full)});
  }

  // Each column of the range; a stacked column again with each of its stack.
  Status write_ltd_colspecs(int32_t first, int32_t last, int32_t number) {
    for (GenColumn* c = t_->first; c; c = c->next) {
      if (c->position < first || c->position > last) continue;
      Status s = write_colspec(c, number, 1);
      if (failed(s)) return s;
      if (!c->stack_next) continue;
      // The loop starts at the column itself, so a stack of two yields three descriptions: the
      // column, the column again, then the one below it.
      for (GenColumn* v = c; v; v = v->stack_next)
        if (failed(s = write_colspec(v, number, 1))) return s;
    }
    return 0;
  }

  Status span_groups(int32_t levels) {
    // Remembers the owner of the cell before, so a heading spanning several positions opens one
    // group and not one per position. It is not reset between levels.
    const void* previous = nullptr;
    for (int32_t n = levels; n >= 1; --n) {
      for (int32_t p = 1; p <= count(); ++p) {
        const TitleCell* e = entry(n, p);
        if (!e) break;
        if (e->kind == titlecell::spanning && e->owner && e->owner != previous) {
          const auto* span = static_cast<const GenSpan*>(e->owner);
          // Spans above level 1 are marked as stacked, those directly over the columns are not.
          Status s = span_title(span, e->row_span, tev::span_group, n != 1 ? 1 : 0, 0);
          if (failed(s) || failed(s = write_ltd_colspecs(span->first, span->last, tev::span_header_colspec)) ||
              failed(s = event({item_i32(0, tev::span_group), item_i32(attr::finish, 1)})))
            return s;
        }
        previous = e->owner;
      }
    }
    return 0;
  }

  Status nonspanning_col(GenColumn* c) {
    // Applied first because the column's letter is used twice below, for the column and for its
    // heading label.
    keep_centred_rule(c);
    const ColumnTexts x = texts_of(c);
    const Widths w = widths_of(c);
    std::vector<AttributeItem> v = {item_i32(0, tev::sub_header_colspec),
                                    byte_item(attr::horizontal_justify, c->justification),
                                    item_text(attr::name, x.name),
                                    item_text(attr::column_label, x.dname),
                                    item_text(attr::label, x.label),
                                    item_obj(attr::style, c->data_style)};
    figures(c, w, &v);
    v.insert(v.end(), {item_i32(attr::fmt_max_length, w.full), item_i32(attr::template_width, w.template_width),
                       item_i32(attr::keep_blanks, c->fixed ? 1 : 0), item_i32(attr::is_stacked, c->stack_next ? 1 : 0)});
    std::string format_name;
    format_items(c, &v, &format_name);
    Status s = event(std::move(v));
    // Here the label takes the column's own letter, always as text_align, and not the heading's
    // letter that write_colspec prefers.
    if (failed(s) || failed(s = heading_label(c, letter_item(c->justification, true)))) return s;
    if (c->stack_next) {
      // The walk begins with the column itself, so the top of the stack appears both as the
      // enclosing sub_header_colspec and as its first stacked entry. Each entry is finished before
      // the next one starts, which keeps them siblings.
      for (GenColumn* m = c; m; m = m->stack_next) {
        if (failed(s = write_colspec(m, tev::sub_header_stacked_colspec_entry, 0)) ||
            failed(s = header_spec(m, tev::sub_header_stacked_colspec_head, 1)) ||
            failed(s = finish(tev::sub_header_stacked_colspec_entry)))
          return s;
      }
    }
    return event({item_i32(0, tev::sub_header_colspec), item_i32(attr::finish, 1)});
  }

  // The headings of one level over a range of positions, the levels below
  // reached through the spanning headings.
  Status head_tree(int32_t level, int32_t from, int32_t last) {
    // Local to the call, so a descent into a lower level starts afresh and can still meet the span
    // it came from as a new owner.
    const void* previous = nullptr;
    Status s = 0;
    for (int32_t p = from; p <= last && !failed(s); ++p) {
      const TitleCell* e = entry(level, p);
      if (!e) break;
      const bool fresh = e->owner && e->owner != previous;
      previous = e->owner;
      if (e->kind == titlecell::spanning && fresh) {
        const auto* span = static_cast<const GenSpan*>(e->owner);
        if (failed(s = span_title(span, e->row_span, tev::header_spec, 1, 0))) return s;
        // Above level 1 the span encloses the headings below it, found by recursion over its own
        // positions; at level 1 it encloses the columns directly. Either way this runs between the
        // span's start and its finish.
        s = level == 1 ? write_ltd_colspecs(span->first, span->last, tev::sub_header_colspec)
                       : head_tree(level - 1, span->first, span->last);
        if (!failed(s)) s = event({item_i32(0, tev::header_spec), item_i32(attr::finish, 1)});
        // Moves past the columns the span has already written; taking the maximum keeps the loop
        // from stepping backwards.
        p = std::max(p, span->last);
      } else if (e->kind == titlecell::heading && fresh) {
        s = nonspanning_col(const_cast<GenColumn*>(static_cast<const GenColumn*>(e->owner)));
      } else if (e->kind == titlecell::covered && fresh && level == 1) {
        // A cell covered from above can still have columns to write. If a span over positions 2 to
        // 3 fills levels 2 and 1, level 2 opens it and descends, and level 1, finding cells
        // covered by that same span, writes columns 2 and 3.
        const int32_t first = e->owner_kind == titlecell::spanning ? static_cast<const GenSpan*>(e->owner)->first : p;
        const int32_t end = e->owner_kind == titlecell::spanning ? static_cast<const GenSpan*>(e->owner)->last : p;
        s = write_ltd_colspecs(first, end, tev::sub_header_colspec);
        p = std::max(p, end);
      } else if (!e->owner) {
        // A cell without an owner has no heading at this level. The column is written on level 1,
        // and from higher levels the search goes on downwards for this one position.
        if (level == 1) {
          if (GenColumn* c = column_at(p)) s = nonspanning_col(c);
        } else {
          s = head_tree(level - 1, p, p);
        }
      }
    }
    return s;
  }

  Status write_colspecs(int32_t mode) {
    const int32_t last = last_identifier();
    // In row-header mode without identifiers, mode itself is the last position to write, so 3
    // gives the first three columns. In mode 0 it leaves the cut at 0, which requests no break of
    // the colgroup.
    const int32_t cut = last > 0 ? last : mode;
    Status s = 0;
    for (GenColumn* c = t_->first; c && !failed(s); c = c->next) {
      if (mode != 0) {
        // Ending the loop here, and not skipping, relies on the column list being in ascending
        // position order.
        if (c->position > cut) break;
        if (failed(s = header_spec(c, tev::row_header_spec, 0)) ||
            failed(s = write_colspec(c, tev::sub_rowheader_colspec, 1)))
          return s;
        s = event({item_i32(0, tev::row_header_spec), item_i32(attr::finish, 1)});
        continue;
      }
      // The separator stands between columns, so the first one gets none.
      if (c != t_->first && failed(s = event({item_i32(0, tev::colspecsep), item_i32(attr::control_options, 1),
                                               item_i32(attr::empty, 1), item_i32(attr::event_current_style, 1)})))
        return s;
      // The entry stays open while its heading and any stacked columns are written inside it, and
      // is finished after the stack.
      if (failed(s = write_colspec(c, tev::colspec_entry, 0)) || failed(s = header_spec(c, tev::sub_colspec_header, 1)))
        return s;
      // For a stacked column the inner entries start with the column itself; an unstacked one
      // makes the loop end at once.
      for (GenColumn* m = c->stack_next ? c : nullptr; m; m = m->stack_next)
        if (failed(s = write_colspec(m, tev::stacked_colspec_entry, 0)) ||
            failed(s = header_spec(m, tev::sub_stacked_colspec_header, 1)) ||
            failed(s = finish(tev::stacked_colspec_entry)))
          return s;
      if (failed(s = finish(tev::colspec_entry))) return s;
      // With identifiers at positions 1 and 2 of 5, the first colgroup ends after column 2 and a
      // second one holds columns 3 to 5. The new group is left open for the caller to finish.
      if (c->position == cut)
        s = failed(s = finish(tev::colgroup)) ? s : event({item_i32(0, tev::colgroup), item_i32(attr::event_current_style, 1)});
    }
    return s;
  }

  // ---- the heading grid ----
  struct Level {
    // A run gathers neighbouring empty cells to be written as one wide cell: run is its number of
    // columns, run_rows its row span and run_start its first position.
    int32_t run = 0, run_rows = 0, run_start = 0;
    bool started = false;
  };

  Status start_rowspec(Level* l) {
    // The row opens with its first real output, and opening it again does nothing, so each branch
    // of grid_level can call this freely.
    if (l->started) return 0;
    l->started = true;
    return event({item_i32(0, tev::rowspec), item_i32(attr::event_current_style, 1)});
  }

  Status cell(Level* l, int32_t position, std::vector<AttributeItem> items) {
    // The row must be open before the separator, and the separator must precede the cell. Position
    // 1 has nothing to its left and gets none.
    Status s = start_rowspec(l);
    if (!failed(s) && position > 1) s = event({item_i32(0, tev::cellspecsep), item_i32(attr::empty, 1)});
    return failed(s) ? s : event(std::move(items));
  }

  std::vector<AttributeItem> flushed_run(const Level& l) const {
    return {item_i32(0, tev::cellspec), item_i32(attr::empty, 1), item_i32(attr::event_stack_handling, 1),
            item_text(attr::style, "HeaderEmpty"), item_i32(attr::cell_col_span, l.run),
            item_i32(attr::cell_row_span, l.run_rows), item_i32(attr::control_options, 1),
            item_i32(attr::heading_cell, 1)};
  }

  Status flush_run(Level* l) {
    // Called before a cell with content goes out, so that the empty columns to its left are
    // written first. Clearing run keeps them from being written again.
    if (l->run == 0) return 0;
    Status s = cell(l, l->run_start, flushed_run(*l));
    l->run = 0;
    return s;
  }

  void add_to_run(Level* l, int32_t position, int32_t rows, bool take_rows) {
    if (l->run == 0) l->run_start = position;
    ++l->run;
    if (take_rows) l->run_rows = rows;
  }

  // The first heading below a hole gives the hole its style and width.
  Status hole(Level* l, int32_t level, int32_t position) {
    // The pending run lies to the left of this hole and has to be written before the hole's own
    // cell.
    if (Status s = flush_run(l); failed(s)) return s;
    // Searches downwards and skips levels without an owner at this position. An owning heading
    // gives width 1; a span over positions 2 to 4 gives width 3.
    for (int32_t below = level - 1; below >= 1; --below) {
      if (!has_entries(below)) continue;
      const TitleCell* e = entry(below, position);
      if (!e || !e->owner) continue;
      Object* style = nullptr;
      int32_t width = 1;
      if (e->owner_kind == titlecell::heading) {
        style = static_cast<const GenColumn*>(e->owner)->header_style;
      } else if (e->owner_kind == titlecell::spanning) {
        const auto* span = static_cast<const GenSpan*>(e->owner);
        style = span->style;
        width = span->last - span->first + 1;
      }
      // The first owner found settles the matter: if it has no style, lower levels are not tried
      // and the hole joins the run of empty cells.
      if (!style) break;
      return cell(l, position, {item_i32(0, tev::cellspec), item_i32(attr::empty, 1),
                                item_i32(attr::event_stack_handling, 1), item_i32(attr::control_options, 1),
                                item_obj(attr::style, style), item_i32(attr::cell_col_span, width)});
    }
    add_to_run(l, position, 0, false);
    return 0;
  }

  Status grid_level(int32_t level) {
    Level l;
    const void* previous = nullptr;
    Status s = 0;
    for (int32_t p = 1; p <= count() && !failed(s); ++p) {
      const TitleCell* e = entry(level, p);
      if (!e) break;
      const void* owner = e->owner;
      if (e->kind == titlecell::hole) {
        if (failed(s = start_rowspec(&l))) return s;
        s = hole(&l, level, p);
      } else if (!owner && e->kind != titlecell::covered) {
        // One cell can have just one row span, so a change ends the run. Row spans 1, 1, 2 give a
        // cell two columns wide, then a new run starting at position 3.
        if (l.run > 0 && l.run_rows != e->row_span) {
          s = cell(&l, l.run_start, {item_i32(0, tev::cellspec), item_i32(attr::empty, 1),
                                     item_text(attr::style, "HeaderEmpty"), item_i32(attr::cell_col_span, l.run),
                                     item_i32(attr::cell_row_span, l.run_rows)});
          l.run = 0;
        }
        add_to_run(&l, p, e->row_span, true);
      } else if (!owner || owner == previous || e->kind == titlecell::covered) {
        // A covered cell or a further cell of the same owner writes nothing itself, but the row
        // must still exist, because the heading covering it counts on it for its row span.
        s = start_rowspec(&l);
      } else {
        // An owned heading: the empty cells waiting to its left go out first, then the separator,
        // then the heading itself.
        if (failed(s = start_rowspec(&l)) || failed(s = flush_run(&l))) return s;
        if (p > 1 && failed(s = event({item_i32(0, tev::cellspecsep), item_i32(attr::empty, 1)}))) return s;
        if (e->kind == titlecell::heading) {
          s = header_spec(static_cast<const GenColumn*>(owner), tev::cellspec, 1);
        } else {
          const auto* span = static_cast<const GenSpan*>(owner);
          s = span_title(span, e->row_span, tev::cellspec, 0, 1);
          // One placeholder for each column the span covers beyond its first: a span over
          // positions 2 to 4 sends two.
          for (int32_t extra = span->first; !failed(s) && extra < span->last; ++extra)
            s = event({item_i32(0, tev::cellspecspan), item_i32(attr::empty, 1)});
          // The placeholders already stand for the remaining positions, so the walk resumes after
          // the span.
          p = std::max(p, span->last);
        }
      }
      previous = owner;
    }
    // If nothing opened the row, the level held just ownerless cells of a single row span; the
    // pending run is dropped and no rowspec is written for it.
    if (failed(s) || !l.started) return s;
    if (l.run > 0) {
      if (failed(s = event(flushed_run(l)))) return s;
      for (int32_t i = 0; i < l.run && !failed(s); ++i) s = event({item_i32(0, tev::cellspecspan), item_i32(attr::empty, 1)});
      if (failed(s)) return s;
    }
    return finish(tev::rowspec);
  }

  Status write_allspecs(int32_t levels) {
    // Rows go out from the highest level down to level 1, the order in which the headings stand
    // above the columns.
    for (int32_t n = levels; n >= 1; --n)
      if (has_entries(n))
        if (Status s = grid_level(n); failed(s)) return s;
    return 0;
  }

  GenTable* t_;
  Object* doc_;
  const TitleGrid* grid_;
  Object* header_empty_;
};

}  // namespace

Status markup_table_columns(GenTable* table, Object* document, const TitleGrid& grid) {
  return Describer(table, document, &grid).colspecs();
}

Status markup_table_operation(GenTable* table, Object* document, int32_t selector, int32_t count,
                              AttributeItem* items) {
  // Static, so that the pointer the Describer keeps stays valid; having no levels, it makes
  // write_allspecs succeed without output when no grid was passed.
  static const TitleGrid kNoGrid;
  const auto grid_of = [&]() -> const TitleGrid* {
    return count > 0 && items[0].v.ptr ? static_cast<const TitleGrid*>(items[0].v.ptr) : &kNoGrid;
  };
  // The first item is taken as a grid for write_allspecs alone. For other selectors it is a column
  // or a number, and reading it as a grid would be invalid.
  Describer d(table, document, selector == sel::write_allspecs ? grid_of() : &kNoGrid);
  return d.operation(selector, count, items);
}
