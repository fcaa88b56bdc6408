// GENDOC.ODA titles: `title` remembers or writes an output's titles and
// footnotes, `new_title` writes them as a full-width table without frame or
// rules (a title that starts with a print directive gets its message label),
// and `byline` writes the by-group line.
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/adapter/genoda_internal.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/core/options.h"
#include "yol/include/output_paths.h"

namespace {

// The titles of a call: a string manager and a counted list of title objects.
struct TitleSet {
  Object* strings = nullptr;
  Object* const* list = nullptr;
  int32_t count = 0;
};

// Finds the pair by id. When both ids are positional, place decides instead: the first positional
// item is the string manager, the second the list. A positional item of the wrong type still uses
// up its place but leaves its field empty. A null list forces the count to 0, so callers may loop
// without testing the pointer.
TitleSet titles_of(Items in, int16_t strings_id, int16_t list_id) {
  TitleSet t;
  int32_t positional = 0;
  for (AttributeItem& it : in) {
    const bool is_strings = it.id == strings_id && (strings_id != attr::positional || positional == 0);
    const bool is_list = it.id == list_id && (list_id != attr::positional || positional == 1);
    if (it.id == attr::positional) ++positional;
    if (is_strings && it.type == ty::object) t.strings = it.v.obj;
    else if (is_list && it.type == adapter::kObjectArray) {
      t.list = static_cast<Object* const*>(it.p.ptr);
      t.count = t.list ? it.v.counted.len : 0;
    }
  }
  return t;
}

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

// The label message of a print directive at the start of a title, and the
// characters it takes; 0 when the title has none.
int32_t directive_label(std::string_view text, size_t* skip) {
  // At least three characters are needed, so "%z" by itself is plain text, while "%1z" by itself
  // is a directive with nothing after it. `skip` is left untouched when 0 is returned.
  if (text.size() < 3 || text[0] != '%') return 0;
  if (text[1] == 'z' || text[1] == 'Z') {
    *skip = 2;
    return 95;
  }
  constexpr int32_t kLabels[] = {95, 97, 96, 98};  // "%1z" to "%4z"
  // "%2zText" gives index 1, label 97 and a skip of 3, leaving "Text". The table is not in
  // ascending order, so the label cannot be computed from the digit.
  if (text[1] >= '1' && text[1] <= '4' && (text[2] == 'z' || text[2] == 'Z')) {
    *skip = 3;
    return kLabels[text[1] - '1'];
  }
  return 0;
}

// Writes a table of one row, label beside text, nested in the cell that title_row has open. From
// the first failed send on, the remaining ones are skipped and that status is returned.
Status labelled_title(Object* document, int32_t label, std::string_view rest) {
  const char* label_text = nullptr;
  int32_t label_length = 0;
  // A message that cannot be read gives an empty label; the title itself is still written.
  if (failed(wkread(205, label, &label_text, &label_length)) || !label_text) label_length = 0;
  const std::string_view label_view(label_text ? label_text : "", static_cast<size_t>(label_length));
  Status s = send(document, sel::table_start, item_i32(attr::cell_padding, 3), item_i32(attr::image_border, 0),
                  item_text(attr::frame, "void"), item_text(attr::rules, "none"), item_i32(attr::border_spacing, 3));
  if (!failed(s)) s = send(document, sel::row_start);
  if (!failed(s))
    s = send(document, sel::format_cell, item_text(attr::into_set, label_view), item_text(attr::style, "ProcTitle"),
             item_text(attr::label_cell_text, ""), item_text(attr::vertical_alias, "top"),
             item_i32(attr::heading_cell, 1));
  if (!failed(s)) s = send(document, sel::format_cell, item_text(attr::into_set, rest), item_text(attr::empty_cell_text, ""));
  if (!failed(s)) s = send(document, sel::row_end);
  if (!failed(s)) s = send(document, sel::table_end);
  return s;
}

// A title's text as it was written: print directives stay for the label.
std::string title_text(Object* strings, void* handle) {
  // A missing manager or handle, or a failed lookup, gives an empty string, so title_row still
  // writes a row, with nothing in it. The text is copied because the item just lends its buffer.
  if (!strings || !handle) return {};
  AttributeItem get[] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                         item_i32(attr::resolve, 0), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = handle;
  get[1].v.counted.len = 0xFFFF;  // no data sources
  if (failed(send(strings, sel::get_string, std::span(get)))) return {};
  return std::string(get[3].text_view());
}

Status title_row(Object* document, Object* strings, Object* title) {
  AttributeItem ask[] = {item_text(attr::positional, ""), item_ptr(attr::positional, nullptr),
                         item_of(attr::horizontal_justify, ty::byte), item_of(attr::text_align, ty::byte),
                         item_of(attr::text, ty::handle)};
  // The title is asked for its justification, alignment and text handle before the row is opened,
  // so a refusal here leaves no row half written. The answers are read back by index, so the order
  // of `ask` matters.
  Status s = send(title, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  char justify = static_cast<char>(ask[2].v.b), align = static_cast<char>(ask[3].v.b);
  // The letters go on in upper case; 0, meaning none was given, is passed on as it is.
  if (justify) justify = static_cast<char>(upper_char(justify));
  if (align) align = static_cast<char>(upper_char(align));
  const std::string text = title_text(strings, ask[4].v.ptr);
  s = send(document, sel::row_start);
  if (failed(s)) return s;
  s = send(document, sel::cell_start, item_text(attr::positional, ""), item_text(attr::empty_cell_text, ""),
           item_text(attr::vertical_alias, "top"), byte_item(attr::horizontal_justify, justify),
           byte_item(attr::text_align, align));
  if (failed(s)) return s;
  size_t skip = 0;
  // A directive is cut off and replaced by its label, so "%zText" is written as the message for 95
  // beside "Text". Other text goes into the cell whole.
  if (const int32_t label = directive_label(text, &skip))
    s = labelled_title(document, label, std::string_view(text).substr(skip));
  else
    s = send(document, sel::put_string, item_text(attr::positional, text));
  if (!failed(s)) s = send(document, sel::cell_end);
  if (!failed(s)) s = send(document, sel::row_end);
  return s;
}

Status new_title(GenOdaData* d, Items in) {
  Status s = adapter::document_check(d);
  if (failed(s)) return s;
  TitleSet t = titles_of(in, attr::string_manager, attr::title_slots);
  // A list in the call wins, even an empty one; the remembered titles are used when the call has
  // no title_slots item.
  if (!in.has(attr::title_slots)) t = {d->title_strings, d->title_slots, d->title_slot_count};
  if (!d->document) return 0;
  s = send(d->document, sel::table_start, item_i32(attr::cell_padding, 3), item_text(attr::column_width, "100%"),
           item_i32(attr::image_border, 0), item_text(attr::frame, "void"), item_text(attr::rules, "none"),
           item_i32(attr::border_spacing, 5));
  if (failed(s)) return s;
  int32_t written = 0;
  for (int32_t i = 0; i < t.count && written < kTitleSlots; ++i) {
    // Empty slots are passed over and do not count towards the limit, so a title behind a gap is
    // still written.
    if (!t.list[i]) continue;
    s = title_row(d->document, t.strings, t.list[i]);
    if (failed(s)) return s;
    ++written;
  }
  s = send(d->document, sel::table_end);
  if (failed(s)) return s;
  // Remembered titles are spent once a table has been completed, also when the list came with the
  // call. After a failure, or without a document, the count stands and they can still be written.
  d->title_slot_count = 0;
  return 0;
}

// Keeps the pointers, not the titles, so the objects must still exist when new_title asks them for
// their text. Entries past the tenth are dropped, and clearing first leaves no pointer from a
// longer earlier list.
void remember(GenOdaData* d, const TitleSet& t) {
  d->title_strings = t.strings;
  std::memset(d->title_slots, 0, sizeof d->title_slots);
  const int32_t n = t.count < kTitleSlots ? t.count : kTitleSlots;
  for (int32_t i = 0; i < n; ++i) d->title_slots[i] = t.list[i];
  d->title_slot_count = n;
}

// Empty unless the entry is flagged as labelled and has a positive length. The result is a view,
// which title() copies before it sends the page event.
std::string_view entry_label(const GenOdaData* d) {
  const OutputPathNode* e = d->directory_entry;
  if (!e || !(e->flags & pathflag::labelled) || e->label_length <= 0) return {};
  return {output_path_label(e), static_cast<size_t>(e->label_length)};
}

// Without write_now the titles are just stored for a later new_title. Otherwise a pending page is
// begun first and the titles are then sent on through new_title, so that they land on the new
// page.
Status title(Object* self, GenOdaData* d, Items in) {
  Status s = adapter::document_check(d);
  if (failed(s)) return s;
  const TitleSet t = titles_of(in, attr::positional, attr::positional);
  if (!in.flag(attr::write_now)) {
    remember(d, t);
    return 0;
  }
  const bool note = in.flag(attr::note_title);
  const int32_t position = in.i32(attr::title_position);
  if (note) {
    // The position names one of the ten slots (0 to 9); any other is refused.
    // The count covers the slot, so that the next title table shows it.
    if (position < 0 || position >= kTitleSlots) return st::bad_item;
    // A call without titles empties the slot.
    d->title_slots[position] = t.count > 0 ? t.list[0] : nullptr;
    // Position 3 with a count of 0 raises the count to 4, and new_title skips whichever of slots 0
    // to 2 are null. With a count of 6 it stays 6, so later slots are not lost.
    if (d->title_slot_count < position + 1) d->title_slot_count = position + 1;
    if (!d->title_strings) d->title_strings = t.strings;
  }
  // Carries the type and id that titles_of looks for in new_title, so the titles of this call are
  // used there rather than the remembered ones.
  AttributeItem list = item_of(attr::title_slots, adapter::kObjectArray);
  list.v.counted.len = static_cast<uint16_t>(t.count);
  list.p.ptr = const_cast<Object**>(t.list);
  const AttributeItem position_item = item_i32(attr::title_position, position);
  const AttributeItem titles_item = item_i32(attr::titles_flag, in.i32(attr::titles_flag));
  const AttributeItem footnotes_item = item_i32(attr::footnotes_flag, in.i32(attr::footnotes_flag));
  if (d->page_pending) {
    const std::string label(entry_label(d));
    // The first page is named after the entry's label and flagged as first; later ones are sent
    // with page_again set and no name.
    if (d->first_page) {
      s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
               item_text(attr::name, label), item_i32(attr::first_page, 1), position_item);
    } else {
      s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1), position_item);
    }
    if (failed(s)) return s;
    // Cleared after the page event has succeeded, so a failed one leaves the page pending for the
    // next call.
    d->page_pending = 0;
    d->first_page = 0;
    // With a page just begun, a note stays in its slot for the next title table; without one, the
    // send below passes it on at once.
    if (note) return 0;
    return send(self, sel::new_title, item_obj(attr::string_manager, t.strings), list, item_i32(attr::write_now, 1),
                item_i32(attr::note_title, 0), position_item, titles_item, footnotes_item);
  }
  return send(self, sel::new_title, item_obj(attr::string_manager, t.strings), list, item_i32(attr::write_now, 1),
              item_i32(attr::note_title, note ? 1 : 0), position_item, titles_item, footnotes_item);
}

}  // namespace

YOL_METHOD(genoda_title) {
  TraceGuard trace(self, context, selector);
  return adapter::report(title(self, genoda_data(self), Items(count, items)));
}

YOL_METHOD(genoda_new_title) {
  TraceGuard trace(self, context, selector);
  return adapter::report(new_title(genoda_data(self), Items(count, items)));
}

YOL_METHOD(genoda_byline) {
  TraceGuard trace(self, context, selector);
  (void)count;
  (void)items;
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  // No document, no by view or by-lines switched off means there is nothing to write, which is a
  // success.
  if (!d->document || !genoda_by_view(d) || !adapter::byline_on()) return 0;
  AttributeItem line = item_of(attr::byline, ty::text);
  s = send(genoda_by_view(d), sel::get_attrs, line);
  if (failed(s)) return adapter::report(s);
  // The by view fills `line` with the text, which is copied before the next event goes out.
  const std::string text(line.text_view());
  AttributeItem centre = item_of(attr::text_align, ty::byte);
  centre.v.b = 'C';
  return adapter::report(send(d->document, sel::format_text, item_text(attr::positional, text), centre));
}
