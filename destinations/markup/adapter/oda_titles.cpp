// MARKUP.ODA: procedure titles and notes (`new_title`), titles given with an
// output object (`title`) and a graph's titles and footnotes (`graph_titles`),
// each as tagset events on the body. A note's "%1z" to "%4z" prefix makes it
// an error, warning, note or fatal event.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/markup/adapter/oda.h"
#include "host/core/letter_case.h"
#include "host/services/title_store.h"
#include "yol/include/output_paths.h"
#include "yol/include/tagset_vocabulary.h"

using textout::find_item;

namespace {
// Turns titles into tagset events on the document body, by three routes. New titles and notes are
// read from title objects, given with the request or kept in the adapter's slots, and sent as one
// event a title between the start and finish of a group. Titles given with an output object first
// get their missing contents entries and a page reference made, then go on to the parent class.
// Graph titles come line by line from the title store, and their pieces are written into the
// document inside an environment. The adapter's data carries the contents depth and the page flags
// that these routes share.
constexpr int32_t kTitlesShown = 10;

// A borrowed view of title slots: nothing here frees the list or its objects, and both the list
// and single slots may be null.
struct Titles {
  Object* strings = nullptr;
  Object** list = nullptr;
  int32_t count = 0;
};

// A title object's justification and its text as it was written.
struct TitleText {
  char justification = 0;
  std::string text;
};

Status read_title(Object* strings, Object* title, TitleText* out) {
  // The answers are read back by position, so the justification must stay at index 2 and the text
  // at index 3.
  AttributeItem ask[] = {item_text(attr::positional, ""), item_ptr(attr::positional, nullptr),
                         item_of(attr::horizontal_justify, ty::byte), item_of(attr::text, ty::handle)};
  Status s = send(title, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  // Zero stays zero, for no justification; a letter is raised to upper case, so 'c' and 'C' both
  // give 'C'.
  out->justification = ask[2].v.b ? static_cast<char>(upper_char(static_cast<char>(ask[2].v.b))) : 0;
  out->text = markup_string(strings, ask[3].v.ptr);
  return 0;
}

// prefix is the number of leading characters to cut from the text before it is sent; 0 sends it
// whole.
struct Kind {
  int32_t event;
  std::string_view style;
  size_t prefix;
};

// The event and style of a title by its prefix.
Kind kind_of(std::string_view text) {
  // text[2] is read below, so a text of two characters such as "%z" stays an ordinary title and
  // keeps its characters.
  if (text.size() >= 3 && text[0] == '%') {
    const char level = text[1];
    const bool z = lower_char(text[2]) == 'z';
    // The z may be in either case: "%2Zcheck" becomes a warning whose text is "check".
    if (z && level == '4') return {tev::fatal, "fatalcontent", 3};
    if (z && level == '3') return {tev::note, "notecontent", 3};
    if (z && level == '2') return {tev::warning, "warncontent", 3};
    if (z && level == '1') return {tev::error, "errorcontent", 3};
    // With no digit the prefix is two long: "%zbad" is an error with the text "bad". A digit
    // outside 1 to 4, as in "%5zbad", falls through to an ordinary title with its text whole.
    if (lower_char(level) == 'z') return {tev::error, "errorcontent", 2};
  }
  return {tev::proc_title, "ProcTitle", 0};
}

Titles titles_of(MarkupOdaData* d, int32_t count, AttributeItem* items, bool* explicit_list) {
  Titles t{d->title_strings, d->title_slots, d->title_slot_count};
  // A list in the request replaces the adapter's slots even when it is empty. The flag is only
  // ever raised here, so the caller must start it at false.
  if (const AttributeItem* given = find_item(count, items, attr::title_slots)) {
    *explicit_list = true;
    t.list = static_cast<Object**>(given->p.ptr);
    t.count = given->v.counted.len;
  }
  // The string manager is replaced separately from the list, and a null one in the request leaves
  // the adapter's in place.
  if (const AttributeItem* strings = find_item(count, items, attr::string_manager); strings && strings->v.obj)
    t.strings = strings->v.obj;
  return t;
}

// Sends the group's start, one event for each filled slot and the group's finish, all at the same
// depth. `marked` is a slot index counted from 0; a negative one marks nothing.
Status title_group(MarkupOdaData* d, const Titles& t, int32_t group, bool redefine, int32_t is_title,
                   int32_t is_note, int64_t marked) {
  const int32_t depth = d->contents_depth + 1;
  Status s = markup_body_event(d, {item_i32(0, group), item_i32(attr::event_stack_handling, 1),
                                   item_i32(attr::contents_depth, depth)});
  if (failed(s)) return s;
  // Slots past the tenth are left out: a count of 12 sends at most 10 titles.
  const int32_t shown = std::min(t.count, kTitlesShown);
  for (int32_t i = 0; i < shown; ++i) {
    // An empty slot still uses up its index, so `marked` means the place in the list and not the
    // place among the titles sent.
    if (!t.list || !t.list[i]) continue;
    TitleText title;
    if (failed(s = read_title(t.strings, t.list[i], &title))) return s;
    const Kind k = kind_of(title.text);
    AttributeItem justification = item_of(attr::horizontal_justify, ty::byte);
    justification.v.b = static_cast<uint8_t>(title.justification);
    // Redefining changes the event alone. Style and cut still follow the prefix, so "%1zX" goes
    // out as a redefinition in "errorcontent" with the text "X".
    std::vector<AttributeItem> call = {item_i32(0, redefine ? tev::proc_title_redef : k.event),
                                       item_i32(attr::title_is_title, is_title),
                                       item_i32(attr::title_is_note, is_note),
                                       item_i32(attr::empty, 1),
                                       item_i32(attr::control, 0),
                                       item_i32(attr::print_directives, 1),
                                       item_i32(attr::event_stack_handling, 1),
                                       item_text(attr::style, k.style),
                                       justification,
                                       item_i32(attr::contents_depth, depth)};
    if (i == marked) call.push_back(item_i32(attr::printit, 1));
    // The cut cannot run past the end, because kind_of gives a nonzero prefix only for texts of
    // three characters or more.
    call.push_back(item_text(attr::scalar_value, std::string_view(title.text).substr(k.prefix)));
    if (failed(s = markup_body_event(d, std::move(call)))) return s;
  }
  return markup_body_event(d, {item_i32(0, group), item_i32(attr::finish, 1), item_i32(attr::event_current_style, 1),
                               item_i32(attr::contents_depth, depth)});
}

// The levels of the path a note belongs to that have no contents entry yet.
Status note_levels(Object* self, MarkupOdaData* d, OutputPathNode* node, const std::string& plain,
                   const std::string& anchored) {
  if (!node) return 0;
  // Walks from the root down the child links so that parents get their entries before children.
  // For a path A, B, C with only A visited and C as the node, make_dir is sent for B and then C.
  for (OutputPathNode* level = node->root; level; level = level->child) {
    if (textout::visited_find(&d->visited, level->level_id)) continue;
    Status s = send(self, sel::make_dir, item_ptr(0, level), item_text(0, plain), item_text(0, anchored));
    if (failed(s)) return s;
    if (level == node) break;
  }
  return 0;
}

// The segments of one graph title line, each written as it is.
Status graph_line(MarkupOdaData* d, int64_t text_length, const char* pool, int64_t commands,
                  const TitleCommand* line) {
  // A 'V' command suppresses the next 'T' or 'X' piece: V, T, T writes only the second T. Commands
  // with other letters in between leave the flag standing.
  bool skip_next = false;
  for (int64_t i = 0; i < commands; ++i) {
    const TitleCommand& c = line[i];
    if (c.letter() == 'V') {
      skip_next = true;
      continue;
    }
    if (c.letter() != 'T' && c.letter() != 'X') continue;
    if (skip_next) {
      skip_next = false;
      continue;
    }
    const int64_t at = c.offset();
    const int64_t length = c.piece_length();
    // A piece that does not lie wholly within the pool is dropped without an error: offset 8 and
    // length 4 in a text of 10 would end at 12.
    if (!pool || at < 0 || length < 0 || at + length > text_length) continue;
    Status s = send(d->document, sel::put_string,
                    item_text(attr::into_set, std::string_view(pool + at, static_cast<size_t>(length))));
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

YOL_METHOD(mupoda_new_title) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  bool explicit_list = false;
  const Titles given = titles_of(d, count, items, &explicit_list);
  const int32_t is_title = static_cast<int32_t>(markup_number(count, items, attr::note_title));
  const int32_t is_note = static_cast<int32_t>(markup_number(count, items, attr::write_now));
  // The default of -1 matches no slot, so no title gets printit unless a position was asked for.
  const int64_t marked = markup_number(count, items, attr::title_position, -1);
  Status s = title_group(d, given, explicit_list ? tev::proc_note_group : tev::proc_title_group, false, is_title,
                         is_note, marked);
  if (failed(s) || !(is_title && is_note && explicit_list)) return s;
  // After a list of notes with both flags set, the adapter's own slots are sent again as redefined
  // titles, read with the adapter's string manager and not the request's.
  const Titles saved{d->title_strings, d->title_slots, d->title_slot_count};
  return title_group(d, saved, tev::proc_title_group, true, is_title, is_note, marked);
}

YOL_METHOD(mupoda_title) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  std::string plain, anchored;
  // Both forms of the reference are built before any page flag changes, so a failure here leaves
  // the adapter's state as it was.
  Status s = markup_reference(self, {item_i32(attr::file_label, 1), item_i32(attr::lookup_id, 0)}, &plain);
  if (failed(s) || failed(s = markup_reference(self, {item_i32(attr::file_label, 1), item_i32(attr::frame, 1)}, &anchored)))
    return s;
  if (count >= 3) {
    const AttributeItem* node = find_item(count, items, attr::store, 2);
    if (markup_number(count, items, attr::write_now) && node &&
        failed(s = note_levels(self, d, static_cast<OutputPathNode*>(node->v.ptr), plain, anchored)))
      return s;
    // Raising output_on_page keeps later calls out of this branch for as long as the flag stands.
    if (!d->output_on_page && (d->page_open || d->page_waiting)) {
      d->output_on_page = d->title_started_page = 1;
      // Only the first reference asks for the number to advance; references_started is set even
      // when this send fails.
      s = send(self, sel::make_ref, item_i32(attr::advance_number, d->references_started ? 0 : 1));
      d->references_started = 1;
      if (failed(s)) return s;
    }
  }
  // A negative count is passed on as an empty span; cast directly to size_t it would become a huge
  // length.
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

YOL_METHOD(mupoda_graph_titles) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  if (!d->document) return 0;
  // A non-null pointer in the first item selects footnotes; a null one, or no items, selects
  // titles.
  const bool footnotes = count > 0 && items[0].v.ptr != nullptr;
  const char kind = footnotes ? titlestore::footnotes : titlestore::titles;
  const std::string_view style = footnotes ? "SystemFooter" : "SystemTitle";
  int32_t lines = 0;
  int64_t text_length = 0, bytes = 0;
  const char* pool = nullptr;
  const TitleCommand* line = nullptr;
  // Asked with 0, ggtitle yields the number of lines, which bounds the loop below.
  Status s = ggtitle(kind, &lines, &text_length, &pool, &bytes, &line);
  if (failed(s)) return s;
  if (failed(s = send(d->document, sel::env_start, item_text(attr::style, style)))) return s;
  for (int32_t number = 1; number <= lines && !failed(s); ++number) {
    // ggtitle takes this argument by pointer, so it gets a copy and the loop's own counter cannot
    // be changed.
    int32_t which = number;
    if (failed(s = ggtitle(kind, &which, &text_length, &pool, &bytes, &line))) break;
    const int64_t commands = bytes / kTitleCommandSize;
    // A line with no whole command gets no title event at all.
    if (commands <= 0 || !line) continue;
    // Opens the title without text; graph_line then writes the pieces, and the finish event closes
    // it.
    s = markup_body_event(d, {item_i32(0, tev::title), item_i32(attr::empty, 1), item_i32(attr::control, 0),
                              item_i32(attr::contents_depth, d->contents_depth + 1), item_text(attr::style, style)});
    if (!failed(s)) s = graph_line(d, text_length, pool, commands, line);
    if (!failed(s))
      s = markup_body_event(d, {item_i32(0, tev::title), item_i32(attr::control, 0), item_text(attr::style, style),
                                item_i32(attr::finish, 1)});
  }
  // Once the environment has started it is ended even after a failed line, and the earlier failure
  // is the one returned.
  const Status ended = send(d->document, sel::env_end);
  return failed(s) ? s : ended;
}
