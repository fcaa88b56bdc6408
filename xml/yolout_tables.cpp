// DATASTEP.YOLOUT: the table structure. Tables, sections, rows and cells go
// to the data object as data events (method 128 under the value 765), which
// every destination's null view has its document hear; the object keeps what
// is open so that each request first closes what it must.
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "xml/item_walk.h"
#include "xml/yolout_data.h"

namespace {
// Keeps a table as nested levels of section, row and cell, and reports their starts and ends as
// data events. A section, row or cell request first calls yolout_closeup, which ends open levels
// from the innermost outward, then sends its own start event and marks the level open once that
// succeeds. A row's letter can move the table to another section through requests the object sends
// to itself. Rows and sections are ignored without an open table, cells without an open row. The
// end of a table also ends an output that table_start opened and drops the inline styles.
constexpr int32_t kDataValue = 765;  // the value the null views subscribed their documents under
constexpr int32_t kNoValue = -1;

// Ties a section's two selectors to its state field through a member pointer, so closing and
// opening need no code per section. The name becomes the style text of the section's cells.
struct SectionRule {
  int32_t start;
  int32_t end;
  int32_t YoloutData::*state;
  std::string_view name;
};
constexpr SectionRule kSections[] = {
    {sel::head_start, sel::head_end, &YoloutData::head, "header"},
    {sel::body_start, sel::body_end, &YoloutData::body, "data"},
    {sel::foot_start, sel::foot_end, &YoloutData::foot, "footer"},
};

// Matches a start or an end selector. yolout_section uses the result without a null test, so it
// may be called only with the six selectors of kSections.
const SectionRule* section_of(int32_t selector) {
  for (const SectionRule& r : kSections)
    if (r.start == selector || r.end == selector) return &r;
  return nullptr;
}

// Stores no terminator; section_length alone marks the end, as with "header" and length 6. A name
// must fit the 16 characters of section_name.
void set_section_name(YoloutData* d, std::string_view name) {
  std::memcpy(d->section_name, name.data(), name.size());
  d->section_length = size32(name.size());
}

AttributeItem section_item(YoloutData* d) {
  return item_text(attr::style, std::string_view(d->section_name, static_cast<size_t>(d->section_length)));
}

Status event(YoloutData* d, int32_t selector) { return yolout_data_event(d, selector, {}); }

// The cell flags of an item 2378: letters of its first 16 characters.
int32_t cell_flags(std::string_view text) {
  // Letters combine in any order and case: "tb" gives 0x4000000 | 0x8000000 = 0xC000000. Other
  // characters add nothing.
  int32_t flags = 0;
  for (char c : text.substr(0, 16)) {
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 can have.
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'T': flags |= 0x4000000; break;
      case 'B': flags |= 0x8000000; break;
      case 'L': flags |= 0x1000000; break;
      case 'R': flags |= 0x2000000; break;
      case 'X': flags |= 0x10000000; break;
      default: break;
    }
  }
  return flags;
}

// One caller item of a cell request, translated.
AttributeItem cell_item(YoloutData* d, AttributeItem& it, int32_t* flags) {
  switch (it.id) {
    case attr::into_set:
    case attr::style:
      // A text (the cell's text, its style element) stays a text: as a number it would name nothing.
      if (it.type == ty::text) return it;
      return item_i32(it.id, item_as_i32(it));
    case attr::ol:
    case attr::ul:
    case attr::control:
    case attr::first_span_column:
    case attr::last_span_column: return item_i32(it.id, item_as_i32(it));
    case attr::word_mode: return item_byte(it.id, item_first_char(it));
    case attr::text: {
      AttributeItem text = it;
      text.id = attr::into_set;
      return text;
    }
    case attr::override_style: return item_obj(attr::override_style, yolout_parse(d, item_as_text(it)));
    // With "T" in one item and "lr" in a later one, the first carries 0x4000000 and the second
    // 0x7000000.
    case attr::edges_given:
      *flags |= cell_flags(item_as_text(it));
      return item_i32(attr::edges_given, *flags);
    // The justification a caller gives (JUST='R' for numbers) is the cell's alignment.
    case attr::horizontal_justify: return item_byte(attr::text_align, item_first_char(it));
    case attr::row_span: return item_i32(attr::cell_row_span, item_as_i32(it));
    case attr::column_span: return item_i32(attr::cell_col_span, item_as_i32(it));
    default: return item_i32(0, 0);
  }
}

// Moves the table into the section a row's letter asks for.
Status enter_section(Object* self, YoloutData* d, char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'H':
      // A closed section is -1, not unopened, so a header row arriving after any section has
      // started stays where the table is.
      if (d->head == section::unopened && d->body == section::unopened && d->foot == section::unopened)
        return yolout_self(self, sel::head_start);
      return 0;
    // A body row moves the table only out of an open header; with the body already open it stays
    // there.
    case 'B': return d->head == section::open ? yolout_self(self, sel::body_start) : 0;
    case 'F': {
      if (d->body == section::open) return yolout_self(self, sel::foot_start);
      if (d->head != section::open) return 0;
      // A footer straight after the header gets an empty body between them: body_start closes the
      // header, body_end closes the body, then foot_start opens the footer.
      Status s = yolout_self(self, sel::body_start);
      if (!failed(s)) s = yolout_self(self, sel::body_end);
      if (!failed(s)) s = yolout_self(self, sel::foot_start);
      return s;
    }
    default: return 0;
  }
}
}  // namespace

Status yolout_data_event(YoloutData* d, int32_t event, std::span<AttributeItem> items) {
  // The event number and the value go ahead of the caller's items, so a row start with four items
  // sends six.
  std::vector<AttributeItem> call;
  call.reserve(items.size() + 2);
  call.push_back(item_i32(attr::positional, event));
  call.push_back(item_i32(attr::aspect, kDataValue));
  call.insert(call.end(), items.begin(), items.end());
  return send(d->data, sel::changed, std::span<AttributeItem>(call));
}

// The level names the last thing to close: each return below stops there, and a level that matches
// none goes on to the section. For a section change with a cell open, the order sent is cell_end,
// row_end, then the section's end. Each flag drops only after its event succeeded, so a failure
// leaves that level marked open.
Status yolout_closeup(YoloutData* d, int32_t level) {
  Status s = 0;
  // A paragraph was opened by a broadcast: it is closed by one too, or the
  // destinations would never hear its end when no output is open.
  if (d->paragraph_open) {
    yolout_broadcast(d, sel::paragraph_end, {});
    d->paragraph_open = 0;
  }
  if (level == sel::paragraph_end) return s;
  if (d->cell_open) {
    if (failed(s = event(d, sel::cell_end))) return s;
    d->cell_open = 0;
  }
  if (level == sel::cell_end) return s;
  if (d->row_open) {
    if (failed(s = event(d, sel::row_end))) return s;
    d->row_open = 0;
  }
  if (level == sel::row_end) return s;
  for (const SectionRule& r : kSections) {
    if (d->*r.state != section::open) continue;
    if (failed(s = event(d, r.end))) return s;
    d->*r.state = section::closed;
    // At most one section ends per call, the first open one in the order of kSections.
    break;
  }
  return s;
}

Status yolout_table_start(Object* self, YoloutData* d, int32_t, int32_t count, AttributeItem* items) {
  if (d->table_open) {
    // This also ends an output the earlier table had opened itself, so the test of d->output below
    // then opens a fresh one.
    if (Status s = yolout_self(self, sel::table_end); failed(s)) return s;
  }
  std::string_view name, label, element = "table", inline_style;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::name) name = item_as_text(it);
    if (it.id == attr::label) label = item_as_text(it);
    if (it.id == attr::style) element = item_as_text(it);
    if (it.id == attr::override_style) inline_style = item_as_text(it);
  });
  // Within an output that is already open, the table's name and label are not used.
  if (!d->output) {
    if (Status s = yolout_open_output(d, name, label); failed(s)) return s;
  }
  // Set before the event is sent, so table_end still acts if the start event fails.
  d->table_open = 1;
  AttributeItem event_items[] = {item_i32(attr::notify_value, kNoValue), item_text(attr::style, element),
                                 item_obj(attr::override_style, yolout_parse(d, inline_style))};
  return yolout_data_event(d, sel::table_start, event_items);
}

Status yolout_table_end(Object*, YoloutData* d, int32_t, int32_t, AttributeItem*) {
  if (!d->table_open) return 0;
  Status s = yolout_closeup(d, sel::table_end);
  if (!failed(s)) s = event(d, sel::table_end);
  if (failed(s)) return s;
  // Only an output that table_start opened ends with its table; one from add_output stays for the
  // next.
  if (d->output && !d->output_explicit) {
    s = send(d->data, sel::term, item_i32(attr::delete_on_term, 0));
    if (!failed(s)) s = send(d->manager, sel::end_output, item_obj(attr::positional, d->output));
    if (failed(s)) return s;
    d->output = nullptr;
  }
  // The styles go after the end events, since the table's own events and its cells refer to them.
  if (failed(s = yolout_drop_styles(d))) return s;
  // Cleared last, so a failure in an earlier step leaves the table marked open.
  d->table_open = 0;
  return s;
}

Status yolout_section(Object*, YoloutData* d, int32_t selector, int32_t, AttributeItem*) {
  if (!d->table_open) return 0;
  const SectionRule* r = section_of(selector);
  // An end selector matches none of the inner levels, so closeup runs through to the section; for
  // an end request that is all the work, and nothing is sent if nothing was open.
  yolout_closeup(d, r->end);
  if (selector == r->end) return 0;
  set_section_name(d, r->name);
  const Status s = event(d, r->start);
  if (!failed(s)) d->*r->state = section::open;
  return s;
}

Status yolout_row(Object* self, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items) {
  if (!d->table_open) return 0;
  yolout_closeup(d, sel::row_end);
  if (selector == sel::row_end) return 0;
  std::string_view letter;
  char control = 0;
  int32_t panel = 0, keep = 0;
  walk_items(count, items, [&](AttributeItem& it) {
    if (it.id == attr::section_letter) letter = item_as_text(it);
    if (it.id == attr::control_column) control = item_first_char(it);
    if (it.id == attr::datapanel) panel = item_as_i32(it);
    if (it.id == attr::keep_with) keep = item_as_i32(it);
  });
  // The section changes before the row event, so the new section's start is heard ahead of its
  // first row. Only the first letter is looked at.
  if (!letter.empty()) {
    if (Status s = enter_section(self, d, letter.front()); failed(s)) return s;
  }
  AttributeItem event_items[] = {item_i32(attr::notify_value, kNoValue), item_i32(attr::keep_with, keep),
                                 item_i32(attr::row_kind, panel & 3), item_byte(attr::control_column, control)};
  const Status s = yolout_data_event(d, sel::row_start, event_items);
  if (!failed(s)) d->row_open = 1;
  return s;
}

Status yolout_cell(Object*, YoloutData* d, int32_t selector, int32_t count, AttributeItem* items) {
  if (!d->row_open) return 0;
  yolout_closeup(d, sel::cell_end);
  if (selector == sel::cell_end) return 0;
  // The list holds one entry more than count and its size travels as 16 bits, so the largest
  // count, 0xFFFE, fills it at 0xFFFF.
  if (count >= 0xFFFF) return st::bad_item;
  std::vector<AttributeItem> list;
  list.reserve(static_cast<size_t>(count) + 1);
  // The section's style goes first, ahead of any style the caller gives.
  list.push_back(section_item(d));
  int32_t flags = 0;
  for (int32_t i = 0; i < count; ++i) list.push_back(cell_item(d, items[i], &flags));
  // Flags of several 2378 items accumulate: each carries the sum so far, the last all of them.
  AttributeItem event_item[] = {item_list(attr::notify_value, list.data(), static_cast<uint16_t>(list.size()))};
  const Status s = yolout_data_event(d, selector, event_item);
  // Another selector passes through as an event but leaves no cell open, so no cell_end follows
  // it.
  if (!failed(s) && selector == sel::cell_start) d->cell_open = 1;
  return s;
}
