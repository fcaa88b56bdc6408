// MEASURED.ODA's titles and notes: each line a one-column container table on
// the document, a note's "%1z" to "%4z" marker making a banner cell before its
// content; and `title`, which reports the directory levels of an output first.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/adapter/oda.h"
#include "destinations/measured/document/measured_state.h"
#include "host/core/letter_case.h"
#include "yol/include/output_paths.h"

namespace {
constexpr int32_t kTitlesShown = 10;
constexpr size_t kTitleData = 14;
constexpr std::string_view kContainer = "TitleAndNoteContainer";

struct TitleLine {
  std::string text;
  bool fixed = false;         // bit 0 of the title data: a fixed-pitch line
  int32_t blank_lines = -1;   // 371; -1 not set
  char justify = 0;           // 273; 0 none
  char align = 0;             // 2343; 0 none
  int32_t number = 0;         // 619
};

// A zero byte stays 0, the "none" of TitleLine, while a lower-case letter such as 'c' becomes 'C'.
char upper(uint8_t c) { return c ? static_cast<char>(upper_char(static_cast<char>(c))) : 0; }

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

// Works in two steps: the title object gives its settings and a handle to its text, then the
// string manager turns the handle into text. With no manager, no handle or a failed lookup the
// text stays empty and the call still succeeds.
Status read_line(Object* strings, Object* title, bool notes, TitleLine* out) {
  uint8_t data[kTitleData] = {};
  // The answers are read back by index below, so an item added or moved here must be followed
  // there.
  AttributeItem ask[] = {item_text(attr::positional, ""),     item_ptr(attr::positional, data),
                         item_of(attr::horizontal_justify, ty::byte), item_of(attr::text_align, ty::byte),
                         item_of(attr::text, ty::handle),     item_i32(attr::ts, 0),
                         item_i32(attr::page_setting_2, 0)};
  Status s = send(title, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  out->justify = upper(static_cast<uint8_t>(ask[2].v.b));
  out->align = upper(static_cast<uint8_t>(ask[3].v.b));
  out->fixed = (data[0] & 1) != 0;
  // A positive status is taken as "not set": -1 leaves the number of blank lines to note_lead,
  // while a set 0 means none.
  out->blank_lines = ask[5].status > 0 ? -1 : item_int(ask[5]);
  out->number = ask[6].status > 0 ? 0 : item_int(ask[6]);
  if (!strings || !ask[4].v.ptr) return 0;
  AttributeItem get[] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                         item_i32(attr::resolve, notes ? 0 : 1), item_text(attr::drop_letters, "a"),
                         item_of(attr::buffer, ty::text)};
  get[0].v.ptr = ask[4].v.ptr;
  get[1].v.counted.len = 0xFFFF;  // no data sources
  if (!failed(send(strings, sel::get_string, std::span(get)))) out->text = get[4].text_view();
  return 0;
}

// One title or note as a container table of one row.
Status write_line(Object* doc, const TitleLine& l, bool notes) {
  // Titles keep an empty banner with drop 0, so a marker in a title is not cut off here.
  const MeasBanner b = notes ? meas_note_banner(l.text) : MeasBanner{};
  // Whatever stands before the marker goes with it: "ab%2zLow" has its marker at 2, drop is 5, and
  // "Low" is left.
  const std::string_view text = std::string_view(l.text).substr(std::min(b.drop, l.text.size()));
  std::vector<AttributeItem> start = {item_text(attr::style, kContainer)};
  if (notes) start.push_back(item_i32(attr::page_setting_2, l.number));
  if (l.justify) start.push_back(byte_item(attr::horizontal_justify, l.justify));
  if (l.align) start.push_back(byte_item(attr::text_align, l.align));
  Status s = send(doc, sel::table_start, std::span(start));
  if (!failed(s)) s = send(doc, sel::row_start);
  if (!failed(s) && !b.banner.empty())
    s = send(doc, sel::format_cell, byte_item(attr::vertical_align, 'T'), item_text(attr::style, b.banner),
             byte_item(attr::text_align, 'L'));
  if (failed(s)) return s;
  const std::string_view style = !b.content.empty() ? b.content : l.fixed ? "ProcTitleFixed" : "ProcTitle";
  std::vector<AttributeItem> cell = {item_text(attr::style, style), item_text(attr::cell_text, text),
                                     item_i32(attr::keep_blanks, l.fixed ? 1 : 0), item_i32(attr::scan_directives, 1)};
  if (notes) {
    cell.push_back(item_i32(attr::print_directives, 1));
    // Beside a banner cell the content is 'L' whatever the note asks; without one, justify 'C'
    // wins over align 'R', and 'A' stands when neither is set.
    const char just = !b.banner.empty() ? 'L' : l.justify ? l.justify : l.align ? l.align : 'A';
    cell.push_back(byte_item(attr::text_align, just));
  } else {
    if (l.justify) cell.push_back(byte_item(attr::horizontal_justify, l.justify));
    if (l.align) cell.push_back(byte_item(attr::text_align, l.align));
  }
  s = send(doc, sel::format_cell, std::span(cell));
  if (!failed(s)) s = send(doc, sel::row_end);
  if (!failed(s)) s = send(doc, sel::table_end);
  return s;
}

struct TitleRequest {
  Object* strings = nullptr;
  Object* const* list = nullptr;
  int32_t count = 0;
  int32_t page = 0;    // 292
  bool notes = false;  // 358
  bool before = false;  // 2418
  bool after = false;   // 2419
};

// The generic adapter's own slots serve until the caller sends a list. A list item with a null
// pointer gives a count of 0, so no lines are written; one of another type is ignored.
TitleRequest read_request(Object* self, int32_t count, AttributeItem* items) {
  GenOdaData* g = genoda_data(self);
  TitleRequest r{g->title_strings, g->title_slots, g->title_slot_count};
  bool listed = false;
  gen_each_item(count, items, [&](AttributeItem& it) {
    switch (it.id) {
      case attr::string_manager:
        if (it.type == ty::object) r.strings = it.v.obj;
        break;
      case attr::title_slots:
        if (it.type == kObjectArrayType) {
          listed = true;
          r.list = static_cast<Object* const*>(it.p.ptr);
          r.count = r.list ? it.v.counted.len : 0;
        }
        break;
      case attr::note_title: r.page = item_int(it); break;
      case attr::write_now: r.notes = item_int(it) != 0; break;
      case attr::titles_flag: r.before = item_int(it) != 0; break;
      case attr::footnotes_flag: r.after = item_int(it) != 0; break;
      default: break;
    }
  });
  (void)listed;
  return r;
}

// What comes before the lines; *done when the request ends there.
Status lead_in(Object* self, const TitleRequest& r, int32_t count, bool* done) {
  MeasuredOdaData* m = meas_oda(self);
  Object* doc = meas_oda_document(self);
  // A call with no items is how PageBreak::titles() asks for the lines; the page break has done
  // its own spacing, so nothing is written first.
  if (count == 0) {
    m->titles_changed = 0;
    return 0;
  }
  if (!r.notes) {
    Status s = r.after ? meas_fire(doc, "paragraph", Fire::start) : 0;
    m->titles_changed = 0;
    return s;
  }
  if (r.before && !r.after) return 0;
  if (r.after) return meas_fire(doc, "paragraph", Fire::start);
  if (!m->titles_changed) return 0;
  // Titles changed since the last page need a new page before the notes. A page of 0 makes
  // new_page return at once without writing, and the notes go on; any other value ends this call
  // after the page break.
  const Status s = send(self, sel::new_page, item_i32(attr::entire_page, r.page));
  *done = failed(s) || r.page != 0;
  return s;
}

// The spacing has three sources in turn: the note's own count, even 0; note_blank_lines when the
// request has `before` set; otherwise 1. It runs again for each note, ahead of its line.
Status note_lead(Object* doc, MeasuredOdaData* m, const TitleLine& l, const TitleRequest& r) {
  const int32_t blanks = l.blank_lines >= 0 ? l.blank_lines : r.before ? m->note_blank_lines : 1;
  Status s = 0;
  for (int32_t i = 0; i < blanks && !failed(s); ++i) s = meas_fire(doc, "paragraph", Fire::start);
  m->title_continuation = r.before ? 1 : 0;
  return s;
}
}  // namespace

// The order of the search, not of the text, decides: "%1z one %4z" gives the fatal banner, as
// "%4z" is looked for first. "%z" is the same as "%1z". For "%2zLow" drop is 3, where the content
// begins.
MeasBanner meas_note_banner(std::string_view text) {
  constexpr std::string_view kMarkers[] = {"%4z", "%1z", "%z", "%2z", "%3z"};
  for (std::string_view marker : kMarkers) {
    const size_t at = text.find(marker);
    if (at == std::string_view::npos) continue;
    if (at > 0 && text[at - 1] == '%') return {};  // "%%1z" is written, not a marker
    switch (marker[1]) {
      case '1':
      case 'z': return {"ErrorBanner", "ErrorContent", at + marker.size()};
      case '2': return {"WarnBanner", "WarnContent", at + marker.size()};
      case '3': return {"NoteBanner", "NoteContent", at + marker.size()};
      default: return {"FatalBanner", "FatalContent", at + marker.size()};
    }
  }
  return {};
}

YOL_METHOD(measoda_new_title) {
  TraceGuard trace(self, context, selector);
  Object* doc = meas_oda_document(self);
  if (!doc) return 0;
  const TitleRequest r = read_request(self, count, items);
  bool done = false;
  Status s = lead_in(self, r, count, &done);
  if (failed(s) || done) return s;
  const int32_t slots = std::min(r.count, kTitlesShown);
  for (int32_t i = 0; i < slots && !failed(s); ++i) {
    // An empty slot still takes up one paragraph, unlike a title of blanks, which is skipped
    // below.
    if (!r.list[i]) {
      s = meas_fire(doc, "paragraph", Fire::start);
      continue;
    }
    TitleLine l;
    if (failed(s = read_line(r.strings, r.list[i], r.notes, &l))) return s;
    if (r.notes && failed(s = note_lead(doc, meas_oda(self), l, r))) return s;
    // Titles alone are dropped when blank; an empty note is still written, after its spacing.
    if (!r.notes && l.text.find_first_not_of(' ') == std::string::npos) continue;
    s = write_line(doc, l, r.notes);
  }
  if (!failed(s) && slots > 0 && !r.notes) s = meas_fire(doc, "paragraph", Fire::start);
  return s;
}

YOL_METHOD(measoda_title) {
  TraceGuard trace(self, context, selector);
  const auto all = std::span(items, static_cast<size_t>(count > 0 && items ? count : 0));
  Items in(count, items);
  // A call that does not write now marks the titles as changed; lead_in reads the mark when notes
  // are written, and a page break clears it through new_title.
  if (count < 3 || !in.flag(attr::write_now)) {
    meas_oda(self)->titles_changed = 1;
    return send_to(self, context->parent, selector, all);
  }
  auto* node = static_cast<OutputPathNode*>(in.ptr(attr::store));
  if (in.flag(attr::titles_flag) || in.flag(attr::footnotes_flag) || !node)
    return send_to(self, context->parent, selector, all);
  // The node list: the output's level and the levels above it.
  for (OutputPathNode* n = node; n; n = n->parent)
    if (Status s = send(self, sel::make_dir, item_ptr(attr::positional, n)); failed(s)) return s;
  // Levels already reported come back from make_dir with 0, so walking the same parents again for
  // a later output sends no second report.
  return send_to(self, context->parent, selector, all);
}
