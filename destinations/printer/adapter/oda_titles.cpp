// PRINTER.ODA's new_title and byline: the procedure titles written as title
// paragraphs of the document (and kept in the title cache, so that a page
// start can write them again), and the by-line as the page-top caption.
#include <cctype>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/adapter/oda.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "yol/include/yol_services.h"

namespace {
// Turns procedure titles into format_paragraph messages and the by-line into a format_caption
// message, both sent to the adapter's document. A title line comes either from a title object,
// exported on the spot, or from the cache in the adapter's data; both routes end in the same
// write. The cache is shared state: a caching request fills the entries, each request that is not
// a replay records how many a replay shall cover, and a later replay reads both back. Titles that
// are only to be held take the same path with cache_only set, which stops before the write.
constexpr int32_t kTitleData = 14;
constexpr int32_t kKeepTitles = 2500;  // titles keep with what follows them
constexpr int32_t kCachingState = 3;
constexpr int32_t kWritingState = 1;
constexpr char kTitleCaption = 'T';
constexpr char kBylineCaption = 'Y';

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

bool debug_keyword(const char* keyword) { return yolv::zbugi(keyword) > 0; }

// One title as its object exports it.
struct TitleLine {
  std::string text;
  int32_t justification = 0;  // the upper-cased letter; 0 none
  int32_t align = 0;          // the second letter, when there is no first
  // Handed to the title object by address during the export, then copied to and from the cache at
  // exactly kTitleData bytes, so the cached array must be at least that long.
  uint8_t data[kTitleData] = {};
  int32_t space_before = 0, space_after = 0, lines_needed = 0;
};

// The answers are read back by their index in ask, so the order of this array is fixed: 2 and 3
// are the two letters, 4 the text handle, 5 to 7 the spacing and the lines needed. An item put in
// the middle shifts all reads after it.
Status export_title(Object* strings, Object* title, TitleLine* out) {
  AttributeItem ask[] = {item_text(attr::positional, ""),
                         item_ptr(attr::positional, out->data),
                         item_of(attr::horizontal_justify, ty::byte),
                         item_of(attr::text_align, ty::byte),
                         item_of(attr::text, ty::handle),
                         item_i32(attr::ts, 0),
                         item_i32(attr::caption_value, 0),
                         item_i32(attr::page_setting_2, 0)};
  Status s = send(title, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  // A zero byte means that no letter was set and leaves the field at 0. The cast through unsigned
  // char keeps a byte above 127 from turning into a negative number, which the cache would take
  // for the other letter.
  if (ask[2].v.b) out->justification = upper_char(static_cast<unsigned char>(ask[2].v.b));
  if (ask[3].v.b) out->align = static_cast<unsigned char>(ask[3].v.b);
  out->space_before = item_int(ask[5]);
  out->space_after = item_int(ask[6]);
  out->lines_needed = item_int(ask[7]);
  const char* text = nullptr;
  int32_t length = 0;
  // The text arrives as a handle that needs the string manager. Without a manager, without a
  // handle or after a failed lookup the text stays empty and the export still succeeds, so
  // new_title skips the line instead of stopping.
  if (strings && ask[4].v.ptr && !failed(yolv::yolgstr(strings, static_cast<StringHandle>(ask[4].v.ptr), &text, &length)))
    out->text.assign(text ? text : "", text ? static_cast<size_t>(length) : 0);
  return 0;
}

void keep(Object* self, PsoCachedTitle* entry, const TitleLine& t) {
  set_gen_string(nullptr, self->pool, &entry->text, t.text.data(), size32(t.text.size()), kNoSplit,
                 genflag::verbatim);
  // One signed number holds both letters: a justification 'C' is kept as 67, an alignment 'C'
  // without justification as -67, and 0 means neither. The justification wins when both are set.
  entry->justification = t.justification ? t.justification : -t.align;
  std::memcpy(entry->title_data, t.data, kTitleData);
  entry->space_before = t.space_before, entry->space_after = t.space_after, entry->lines_needed = t.lines_needed;
}

TitleLine replayed(const PsoCachedTitle& entry) {
  TitleLine t;
  t.text.assign(entry.text.text ? entry.text.text : "", static_cast<size_t>(entry.text.length));
  // Undoes the sign coding of keep: 67 gives back a justification, -67 an alignment. A stored 0
  // leaves both fields 0, so the line is written with the default alignment item.
  if (entry.justification > 0) t.justification = entry.justification;
  else t.align = -entry.justification;
  std::memcpy(t.data, entry.title_data, kTitleData);
  t.space_before = entry.space_before, t.space_after = entry.space_after, t.lines_needed = entry.lines_needed;
  return t;
}

Status write_title(Object* document, const TitleLine& t, bool caching, int32_t keep_with) {
  // The style names are string literals, so the view outlives the text it was chosen from.
  const std::string_view style = pso_title_style(t.text, t.data);
  // Exactly one alignment item goes out: the justification if there is one, else the alignment
  // letter, else a text_align item without a type.
  AttributeItem justify = t.justification ? byte_item(attr::horizontal_justify, static_cast<char>(t.justification))
                          : t.align       ? byte_item(attr::text_align, static_cast<char>(t.align))
                                          : item_of(attr::text_align, 0);
  return send(document, sel::format_paragraph, item_text(attr::into_set, t.text),
              byte_item(attr::vertical_alias, kTitleCaption), justify, item_i32(attr::ts, t.space_before),
              item_i32(attr::caption_value, t.space_after), item_i32(attr::page_setting_2, t.lines_needed),
              item_i32(attr::scan_directives, 1), item_i32(attr::user_text, caching ? kCachingState : kWritingState),
              item_i32(attr::keep_with, keep_with), item_text(attr::style, style));
}

// What new_title was asked.
struct TitleRequest {
  Object* strings;
  Object* const* list;
  int32_t count;
  bool caching, cache_only, replay, given_titles;
  int32_t position;  // 0: none
};

TitleRequest read_request(PsoOdaData* d, int32_t count, AttributeItem* items) {
  const EventItems in(count, items);
  // The values follow the field order of TitleRequest, so a new field must be added in both
  // places. The adapter's own strings and slots are the defaults that the items below can replace.
  TitleRequest r{d->title_strings, d->title_slots, d->title_slot_count, count == 0, false, false, false, 0};
  if (Object* strings = in.obj(attr::string_manager)) r.strings = strings;
  const bool write_now = in.flag(attr::write_now);
  const bool printer_title = in.flag(attr::printer_title);
  // Caching is off only for a request that has items, sets write_now and does not set
  // printer_title. With write_now and printer_title both set, the titles are written and cached.
  r.caching = count == 0 || printer_title || !write_now;
  r.cache_only = in.flag(attr::cache_only);
  r.replay = in.flag(attr::break_request);
  r.position = in.i32(attr::title_position, 0);
  // An item of another type is ignored and the adapter's own slots stay in use. An object array
  // with a null pointer does replace them, with a count of 0.
  if (const AttributeItem* list = in.find(attr::title_slots); list && list->type == kObjectArrayType) {
    r.list = static_cast<Object* const*>(list->p.ptr);
    r.count = r.list ? list->v.counted.len : 0;
    r.given_titles = true;
  }
  return r;
}

// Runs over the titles in order, taking each from the cache or from its object, storing it if
// asked and then writing it. The first failure ends the loop and is returned, with the earlier
// titles already stored or written.
Status new_title(Object* self, int32_t count, AttributeItem* items) {
  PsoOdaData* d = pso_oda(self);
  TitleRequest r = read_request(d, count, items);
  if (debug_keyword("-pso_no_proctitle")) r.caching = false;
  int32_t n = r.count;
  // A replay covers as many entries as the last other request recorded. That is the position when
  // one was given, since the titles then end at that entry: two titles at position 5 fill entries
  // 3 and 4, and the replay must run over all five to reach them.
  if (r.replay) n = d->cached_at_page_start;
  else d->cached_at_page_start = r.position > 0 ? r.position : n;
  // With keep_all every title gets kKeepTitles. Otherwise each title but the last gets the count
  // and the last gets 0: three titles are sent with 3, 3 and 0.
  const bool keep_all = r.caching || EventItems(count, items).flag(attr::titles_flag);
  Status s = 0;
  for (int32_t i = 0; i < n && !failed(s); ++i) {
    // A slot of -1 lies outside the cache. A replay skips it, while a title from an object is
    // still written, just not stored.
    const int32_t slot = pso_title_cache_entry(i, n, r.position);
    TitleLine t;
    if (r.replay) {
      if (slot < 0) continue;
      t = replayed(d->titles[slot]);
    } else {
      Object* title = i < r.count && r.list ? r.list[i] : nullptr;
      // A missing title takes up a vspace instead of a paragraph. Its cache entry is overwritten
      // with an empty line, so that a replay cannot bring back the text of an earlier title.
      if (!title) {
        if (r.caching && slot >= 0) keep(self, &d->titles[slot], TitleLine{});
        s = send(d->document, sel::vspace);
        continue;
      }
      s = export_title(r.strings, title, &t);
      if (failed(s)) break;
      // Storing comes before the test for empty text, so a title that has become empty also clears
      // its entry.
      if (r.caching && slot >= 0) keep(self, &d->titles[slot], t);
    }
    if (t.text.empty() || r.cache_only) continue;
    s = write_title(d->document, t, r.caching, keep_all ? kKeepTitles : (i + 1 < n ? n : 0));
  }
  // The closing vspace depends on the number of titles, not on their text, so it is sent even when
  // each of them was empty.
  if (!failed(s) && n > 0 && !r.cache_only) s = send(d->document, sel::vspace);
  return s;
}

YOL_METHOD(oda_new_title) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  // Without a document the method ends with success and leaves the cache untouched.
  if (failed(s) || !d->document) return s;
  return psooda_tail(new_title(self, count, items));
}

// The by-line: empty when asked to drop it or when by-lines are off; else
// the text given (kept), the text kept, or the by-group view's.
Status byline_text(Object* self, PsoOdaData* d, const EventItems& in, std::string* text) {
  // Tested before the BYLINE option, so the kept text is freed even while by-lines are off.
  if (in.flag(attr::clear_first)) {
    free_gen_string(self->pool, &d->byline);
    return 0;
  }
  int32_t on = 0;
  // A failed option lookup counts as off. The kept text is not touched, so it is used again once
  // the option is on.
  if (failed(xoptbgt("BYLINE", &on)) || !on) return 0;
  // An empty text item still counts as given: it replaces the kept text, and the next call without
  // a text then goes on to the by-group view, because the kept length is 0.
  if (const AttributeItem* given = in.find(attr::into_set); given && given->type == ty::text) {
    *text = std::string(given->text_view());
    return set_gen_string(nullptr, self->pool, &d->byline, text->data(), size32(text->size()),
                          kNoSplit, genflag::verbatim);
  }
  if (d->byline.length > 0) {
    text->assign(d->byline.text, static_cast<size_t>(d->byline.length));
    return 0;
  }
  if (!genoda_by_view(d)) return 0;
  AttributeItem line = item_of(attr::byline, ty::text);
  Status s = send(genoda_by_view(d), sel::get_attrs, line);
  if (!failed(s)) *text = std::string(line.text_view());
  return s;
}

YOL_METHOD(oda_byline) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s) || !d->document) return s;
  const EventItems in(count, items);
  // Answers in the caller's own items, before the text is known, so the answer is 1 even if the
  // by-line turns out empty or fails.
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::byline_answer) it = item_i32(attr::byline_answer, 1);
  std::string text;
  s = byline_text(self, d, in, &text);
  // The caption is sent for an empty text too; only a failure holds it back.
  if (!failed(s))
    s = send(d->document, sel::format_caption, item_text(attr::into_set, text),
             byte_item(attr::caption_position, kBylineCaption), item_text(attr::style, "ByLine"),
             item_i32(attr::keep_with, kKeepTitles));
  return psooda_tail(s);
}
}  // namespace

// Only the first percent sign counts, and it needs three characters after it so that d[2] can be
// read. "%2z0" and "%-3z" give NoteContent; "%z1" has just two characters left and falls through
// to the title styles.
std::string_view pso_title_style(std::string_view text, const uint8_t* title_data) {
  const size_t percent = text.find('%');
  if (percent != std::string_view::npos && text.size() - percent - 1 >= 3) {
    const std::string_view d = text.substr(percent + 1);
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (d[0] == 'z' || (digit(d[0]) && d[1] == 'z') || (d[0] == '-' && digit(d[1]) && d[2] == 'z'))
      return "NoteContent";
  }
  constexpr int32_t kFixedByte = 5;
  // The low bit of the sixth data byte picks the fixed style. Null data is allowed and gives
  // ProcTitle.
  if (title_data && (title_data[kFixedByte] & 1)) return "ProcTitleFixed";
  return "ProcTitle";
}

// With a position the titles are lined up to end there: for two titles at position 5, indexes 0
// and 1 give entries 3 and 4. Three titles at position 1 give -2, -1 and 0, so the first two
// return -1. Entries at or past kPsoTitleCache return -1 as well.
int32_t pso_title_cache_entry(int32_t index, int32_t count, int32_t position) {
  const int32_t entry = position > 0 ? index + position - count : index;
  return entry >= 0 && entry < kPsoTitleCache ? entry : -1;
}

// Titles handed over to be held: the generic adapter keeps them, and they
// go into the printer's title cache unwritten, for the page starts that
// write the cached titles. Titles to be written now are the generic
// adapter's.
Status psooda_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  Status s = psooda_guard(d);
  if (failed(s)) return s;
  // The parent goes first because the slots and their count are read from the adapter's data
  // afterwards and must include what it has just kept.
  s = wobmth(self, context->parent, selector, count, items);
  const EventItems in(count, items);
  if (failed(s) || in.flag(attr::write_now) || !d->document) return s;
  AttributeItem list = item_of(attr::title_slots, kObjectArrayType);
  list.v.counted.len = static_cast<uint16_t>(d->title_slot_count);
  list.p.ptr = d->title_slots;
  // write_now at 0 makes new_title cache, and cache_only keeps it from writing paragraphs. The
  // position is passed on because it decides which cache entries are filled.
  AttributeItem held[] = {item_obj(attr::string_manager, d->title_strings), list, item_i32(attr::write_now, 0),
                          item_i32(attr::printer_title, in.i32(attr::printer_title, 0)),
                          item_i32(attr::title_position, in.i32(attr::title_position, 0)),
                          item_i32(attr::titles_flag, in.i32(attr::titles_flag, 0)), item_i32(attr::cache_only, 1)};
  return send(self, sel::new_title, std::span(held));
}

Status psooda_new_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* c) {
  return oda_new_title(self, context, selector, count, items, c);
}
Status psooda_byline(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable* c) {
  return oda_byline(self, context, selector, count, items, c);
}

// The system titles and footnotes written by the generic adapter as
// paragraphs of the printer document; the footnotes' lines come in reverse
// order and are anchored to the bottom of the page, the last line lowest.
Status psooda_system_titles(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  PsoOdaData* d = pso_oda(self);
  // Only the first item is looked at; without a positional item there the request is for titles.
  const int32_t kind = count > 0 && items[0].id == attr::positional ? item_int(items[0]) : 0;
  constexpr int32_t kFootnotes = 1;  // the positional kind of the footnotes
  const bool footnotes = kind == kFootnotes;
  // The parent gets this list instead of the caller's items. The entry at index 2 is its answer
  // and is read after the call: the extra line follows only when titles were really written, and
  // never after footnotes.
  AttributeItem sent[] = {item_i32(attr::positional, kind), item_i32(attr::reverse_order, footnotes ? 1 : 0),
                          item_i32(attr::titles_written, 0), item_i32(attr::paragraph_mode, 1),
                          item_i32(attr::side_space, 0)};
  Status s = send_to(self, context->parent, selector, std::span(sent));
  if (!failed(s) && !footnotes && item_int(sent[2]) && d->document)
    s = send(d->document, sel::vspace, item_double(attr::extra_lines, 1.0));
  return s;
}
