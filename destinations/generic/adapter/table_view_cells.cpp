// GENDOC.TABLE_VIEW rows: one row event and one cell (or stacked cell) per
// value, with the value's items, and with the descriptive texts, raw value and
// format of the column when the subclass asks for them.
#include <cstring>
#include <forward_list>
#include <span>
#include <string>

#include "destinations/generic/adapter/row_items.h"
#include "destinations/generic/adapter/table_view_internal.h"
#include "destinations/generic/adapter/wzcmchr.h"
#include "host/formats/format_values.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"

namespace {

// Writes one table row as a series of events to the document object. tv_format_row opens the row,
// hands each visible column to a RowWriter and closes the row; the values must already have been
// refreshed for this row. For each value the writer gathers items in one reused list and sends
// either a plain cell or the parts of a stacked cell. When the view's extended flag is set, the
// list also carries descriptive texts, which are cached per column, and the raw value, format and
// merge partner, which are worked out for each row.
constexpr int32_t kRawField = 16;
// Passed as the decimals of a double's format request; tv_format_items gives the same code the
// name BEST.
constexpr int32_t kBestCode = 99;

// Returns a view into the caller's characters, so it lasts no longer than they do. Only blanks are
// removed, and an all-blank text becomes empty.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The raw value as text: characters as stored, integers and doubles written
// into 16 places and taken from the first non-blank. A number that does not
// fit, and any other type, give an empty text.
std::string raw_text(const GenColumn* c) {
  char field[kRawField];
  Status s = st::no_fit;
  // Types 1 and 20 are returned untrimmed at their stored length. The numeric types are copied out
  // with memcpy because the raw pointer may lie anywhere in a row record, and a length below the
  // number's size gives an empty text.
  switch (c->value_type) {
    case 1:
    case 20: return c->raw ? std::string(static_cast<const char*>(c->raw), static_cast<size_t>(c->raw_length)) : "";
    case 2:
    case 3:
    case 13: {
      int32_t v = 0;
      if (!c->raw || c->raw_length < 4) return "";
      std::memcpy(&v, c->raw, 4);
      s = wzcmchr(v, field, kRawField);
      break;
    }
    case 4: {
      int64_t v = 0;
      if (!c->raw || c->raw_length < 8) return "";
      std::memcpy(&v, c->raw, 8);
      s = wzclchr(v, field, kRawField) == 0 ? 0 : st::no_fit;
      break;
    }
    case 5: {
      double v = 0;
      if (!c->raw || c->raw_length < 8) return "";
      std::memcpy(&v, c->raw, 8);
      FormatRequest r;
      r.width = kRawField;
      r.decimals = kBestCode;
      r.value = &v;
      r.out = field;
      r.out_length = kRawField;
      s = zfmt(&r);
      break;
    }
    default: return "";
  }
  if (s != 0) return "";
  // The field has no terminator, so the view spans all 16 places and trimming finds the number: 42
  // among 14 blanks gives "42".
  return std::string(trimmed(std::string_view(field, kRawField)));
}

// A merge conflict is logged with the column's name; the partner item is left out.
void merge_conflict(GenTable* t, GenColumn* c) {
  xpmlog(580, 173, {tview::handle_text(t->strings, c->name)});
}

// Adds at most one item, the value of the column this one is merged with. The column's own flags
// are looked at first, then those of its neighbours. If A has merge_next and B follows it, A gets
// B's value as next_merged_text, and B, finding the flag on A, gets A's value as
// previous_merged_text. A column flagged in both directions is a conflict, whether met on itself
// or on the neighbour.
void merge_partner(GenTable* t, GenColumn* c, RowItems& items) {
  GenColumn* p = c->merge_before;
  GenColumn* f = c->merge_after;
  if (c->merge_previous) {
    if (c->merge_next) merge_conflict(t, c);
    else if (p) items.push_back(item_text(attr::previous_merged_text, p->value));
  } else if (c->merge_next) {
    if (f) items.push_back(item_text(attr::next_merged_text, f->value));
  } else if (p && p->merge_next) {
    if (p->merge_previous) merge_conflict(t, p);
    else items.push_back(item_text(attr::previous_merged_text, p->value));
  } else if (f && f->merge_previous) {
    if (f->merge_next) merge_conflict(t, f);
    else items.push_back(item_text(attr::next_merged_text, f->value));
  }
}

struct RowWriter {
  Object* view;
  GenTableViewData* d;
  // A forward_list keeps its strings in place when others are added, so items that refer to an
  // earlier raw text stay valid.
  std::forward_list<std::string> texts;  // raw texts of the row, alive until it is written
  RowItems items;                        // one value's items

  // The items of one value, up to the stacked-cell start.
  Status value_items(GenColumn* c) {
    // A fixed column keeps its blanks, and others are trimmed for into_set, while formatted_value
    // has the full text in both cases. For " 12.5 " the two items are "12.5" and " 12.5 ".
    if (c->fixed) {
      items.push_back(item_text(attr::into_set, c->value));
    } else {
      items.push_back(item_text(attr::into_set, trimmed(c->value)));
    }
    items.push_back(item_text(attr::formatted_value, c->value));
    if (c->fixed) items.push_back(item_i32(attr::keep_blanks, -1));
    items.push_back(item_obj(attr::style, c->data_style));
    if (c->justification)
      items.push_back(
          tview::byte_item(c->justification_source ? attr::text_align : attr::horizontal_justify, c->justification));
    if (c->data_object) items.push_back(tview::style_object_item(c->data_object, c->data_flag));
    // -1 stands for no setting, so a value of 0 is still sent.
    if (c->view_template_byte != -1) items.push_back(item_i32(attr::header_split, c->view_template_byte));
    if (c->identifier) items.push_back(item_i32(attr::heading_cell, 1));
    if (c->vertical_justification) items.push_back(tview::byte_item(attr::vertical_justify, c->vertical_justification));
    if (c->continue_above) items.push_back(item_i32(attr::continue_above, c->continue_above));
    if (d->extended) {
      // The cached texts live in the view's pool or the column records, so the items can refer to
      // them without a copy for each row.
      const ColumnTextCache* cache = nullptr;
      Status s = tv_column_texts(view, d->table, c, &cache);
      if (failed(s)) return s;
      items.push_back(item_text(attr::name, cache->name));
      items.push_back(item_text(attr::column_label, cache->label));
      items.push_back(item_i32(attr::control, 0));
      items.push_back(item_text(attr::label, cache->label_text));
      constexpr int16_t kTexts[] = {attr::alt_text, attr::long_desc, attr::abbrev, attr::acronym};
      for (int i = 0; i < 4; ++i) items.push_back(item_text(kTexts[i], cache->texts[i]));
    }
    items.push_back(item_i32(attr::value_type, c->value_type));
    items.push_back(item_i32(attr::unformatted_type, c->value_type));
    items.push_back(item_i32(attr::value_byte_length, c->raw_length));
    items.push_back(item_i32(attr::format_width, c->format_width));
    items.push_back(item_i32(attr::column_position, c->position));
    return 0;
  }

  // Adds up to 7 items to the at most 23 from value_items; the two stacked-value marks bring the
  // total to 32. Any new item counts against RowItems::kRoom.
  void extended_items(GenColumn* c) {
    items.push_back(item_ptr(attr::raw_value, const_cast<void*>(c->raw)));
    items.push_back(item_i32(attr::raw_length, c->raw_length));
    AttributeItem format[kFormatItems];
    // Only as many entries as tv_format_items reports are appended; the rest of the array is
    // unset.
    items.append(format, tv_format_items(c, format));
    const std::string& raw = texts.emplace_front(raw_text(c));
    items.push_back(item_text(attr::raw_text, raw));
    items.push_back(item_i32(attr::raw_text_length, size32(raw.size())));
    merge_partner(d->table, c, items);
  }

  // Sends one cell for a lone column, or one stacked cell for a chain. For a stack of A and B the
  // order is stacked_cell_start with A's items, value start and end for A, value start and end for
  // B, then stacked_cell_end. A failing event ends the column at once with its status.
  Status column(GenColumn* head) {
    Object* doc = d->document;
    const bool stacked = head->stack_next != nullptr;
    for (GenColumn* c = head; c; c = c->stack_next) {
      items.clear();
      Status s = value_items(c);
      if (failed(s)) return s;
      // Sent once, before the extended items are added; the same list then goes on to serve the
      // head's own stacked_value_start.
      if (stacked && c == head) {
        s = send(doc, sel::stacked_cell_start, items.span());
        if (failed(s)) return s;
      }
      if (d->extended) extended_items(c);
      if (!stacked) {
        s = send(doc, sel::cell_start, items.span());
        if (!failed(s)) s = send(doc, sel::cell_end, item_i32(attr::heading_cell, c->identifier ? 1 : 0));
        if (failed(s)) return s;
        continue;
      }
      const bool last = c->stack_next == nullptr;
      if (last) items.push_back(item_i32(attr::last_stacked_value, 1));
      items.push_back(item_i32(attr::first_stacked_value, c == head ? 1 : 0));
      s = send(doc, sel::stacked_value_start, items.span());
      if (!failed(s)) s = send(doc, sel::stacked_value_end, item_i32(attr::last_stacked_value, last ? 1 : 0));
      if (!failed(s) && last)
        s = send(doc, sel::stacked_cell_end, item_i32(attr::heading_cell, c->identifier ? 1 : 0));
      if (failed(s)) return s;
    }
    return 0;
  }
};

}  // namespace

// Codes 0 to 31 are the decimals of the column's own format. Codes 80 to 90 mean format D with the
// code less 80, so 85 gives 5 decimals, and 98 means D with 3. Code 99 gives the name BEST alone,
// and other codes add nothing.
int32_t tv_format_items(const GenColumn* c, AttributeItem (&out)[kFormatItems]) {
  const int32_t code = c->decimals;
  if (code >= 0 && code <= 31) {
    out[0] = item_i32(attr::decimals_code, code);
    out[1] = item_text(attr::format_name_text, trimmed(c->format_name));
  } else if (code >= 80 && code <= 90) {
    out[0] = item_i32(attr::decimals_code, code - 80);
    out[1] = item_text(attr::format_name_text, "D");
  } else if (code == 98) {
    out[0] = item_i32(attr::decimals_code, 3);
    out[1] = item_text(attr::format_name_text, "D");
  } else if (code == 99) {
    out[0] = item_text(attr::format_name_text, "BEST");
    return 1;
  } else {
    return 0;
  }
  return 2;
}

Status tv_column_texts(Object* view, GenTable* t, GenColumn* c, const ColumnTextCache** out) {
  ColumnTextCache& k = c->cache;
  *out = &k;
  if (k.filled) return 0;
  // The texts are gathered in a separate record and stored in one step, so a failure halfway
  // leaves the cache unfilled and the next call starts over. Once filled, the cache is not read
  // afresh, so a later change of the column's handles goes unseen.
  ColumnTextCache fresh{};
  Status s = tview::pool_text(view, t->strings, c->name, &fresh.name);
  if (!failed(s)) s = tview::pool_text(view, t->strings, c->label, &fresh.label);
  if (!failed(s)) s = tview::pool_text(view, t->strings, c->label_text, &fresh.label_text);
  for (int i = 0; i < 4 && !failed(s); ++i) s = tview::pool_text(view, t->strings, c->texts[i], &fresh.texts[i]);
  if (failed(s)) return s;  // what was copied stays in the pool until the view goes
  fresh.format_name = trimmed(c->format_name);
  fresh.filled = true;
  k = fresh;
  return 0;
}

// Relies on tv_format_row_entry for a non-null table, an open table and refreshed values.
YOL_METHOD(tv_format_row) {
  (void)context;
  (void)selector;
  GenTableViewData* d = gen_table_view_data(self);
  GenTable* t = d->table;
  Status s = send(d->document, sel::row_start, tview::byte_item(attr::control_column, t->control_value));
  if (failed(s)) return s;
  // The writer lives until row_end has been sent, and its raw texts go with it.
  RowWriter w{self, d, {}, {}};
  for (GenColumn* c = t->first; c; c = c->next) {
    s = w.column(c);
    if (failed(s)) return s;
  }
  return send(d->document, sel::row_end);
}
