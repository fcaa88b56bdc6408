// HTML.ODA: what the adapter writes around output objects. `setup` names the
// anchor of each output and lets the generic adapter page and title it;
// `make_dir`/`end_dir` give every procedure, folder and output object one
// entry (and a nested list) in the contents file and report it to the server;
// `add_object`/`end_object` are entries the caller names; `new_page` ends and
// starts pages (rule, anchor, date line, pages-file entry, titles, by-line);
// `new_title` writes title and note lines (severity codes as banners);
// `byline`, `bygroup` and `system_titles` complete the page.
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/html/adapter/oda.h"
#include "destinations/html/adapter/oda_requests.h"
#include "host/classes/methods.h"
#include "host/formats/format_dates.h"
#include "host/stores/itemstore_db.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kPageWord = 712;
constexpr int32_t kSwitchFailed = 512;
// Room for the link text in report_level. The buffer belongs to the caller, and full_href is told
// this capacity through the item's cap.
constexpr int32_t kHrefRoom = 1024;
// new_title writes at most this many lines, whatever count the slots carry.
constexpr int32_t kTitleLines = 10;
// The item type new_title requires before it reads a title_slots item as an array of object
// pointers.
constexpr uint16_t kObjectArray = 26;

// ---- small readers ----
std::string text_of(Object* o, int16_t id) {
  // A null object, a failed send and an item left with a nonzero status all give an empty string,
  // so callers cannot tell a missing text from an empty one.
  AttributeItem it = item_of(id, ty::text);
  if (!o || failed(send(o, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

const SessionControlBlock* session() { return yolv::yolggcb(host_current_context()); }

// Null when there is no session block; report_level then marks levels as reported without sending
// anything.
Object* server() {
  const SessionControlBlock* b = session();
  return b ? b->server.object : nullptr;
}

// The frame that contents and pages links open in: "body" when a frame file is in use, otherwise
// an empty target.
std::string_view target(const HtmlOdaData* h) { return h->frame_mode ? "body" : ""; }

// Compares class names without regard to case. An object without a class or layout matches
// nothing, so a null view in setup counts as not by-group.
bool class_named(Object* o, std::string_view name) {
  if (!o || !o->cls || !o->cls->layout) return false;
  const std::string& n = o->cls->layout->class_name;
  if (n.size() != name.size()) return false;
  for (size_t i = 0; i < n.size(); ++i)
    if (lower_char(n[i]) != lower_char(name[i])) return false;
  return true;
}

// The body's current anchor name, written into the body.
Status place_anchor(HtmlOdaData* h, std::string_view path = {}) {
  // The name is read back from the body, so make_ref must have run first. Both flags are cleared
  // before the send, which means a pending anchor counts as used even when writing it fails.
  const std::string name = text_of(h->body, attr::reference_name);
  h->anchor_set = h->byline_anchor = 0;
  if (path.empty()) return send(h->body, sel::document_ref, item_text(attr::ref_name, name));
  return send(h->body, sel::document_ref, item_text(attr::ref_name, name), item_text(attr::document_path, path));
}

// Asks make_ref for a new number only when no anchor is pending. Two calls without a place_anchor
// between them send 1 and then 0, so a name that was not yet written is not skipped. The anchor is
// marked pending whatever make_ref answers.
Status next_anchor(Object* self, HtmlOdaData* h) {
  Status s = send(self, sel::make_ref, item_i32(attr::advance_number, h->anchor_set ? 0 : 1));
  h->anchor_set = 1;
  return s;
}

// ---- contents entries ----
textout::VisitedLevel* find_visited(HtmlOdaData* h, int32_t level) { return textout::visited_find(&h->visited, level); }

// The list grows in the object's own pool, so its memory belongs to that pool.
Status add_visited(Object* self, HtmlOdaData* h, int32_t level) { return textout::visited_add(self->pool, &h->visited, level); }

// True for the prefix followed by digits and nothing else: "ByGroup1" and "ByGroup12" match,
// "ByGroupA" does not.
bool by_group_level(const OutputPathNode* node) {
  constexpr std::string_view kPrefix = "ByGroup";
  // The bare word "ByGroup" is refused here; without this test it would pass below, since no
  // character after the prefix could fail the digit check.
  if (!node || node->name_length <= size32(kPrefix.size())) return false;
  const std::string_view name(output_path_name(node), static_cast<size_t>(node->name_length));
  return name.substr(0, kPrefix.size()) == kPrefix &&
         name.find_first_not_of("0123456789", kPrefix.size()) == std::string_view::npos;
}

// Name and label are taken by their stored lengths, not up to a terminator. An empty label falls
// back to the name.
std::string node_text(const OutputPathNode* node, bool with_label) {
  if (with_label && node->label_length > 0) return {output_path_label(node), static_cast<size_t>(node->label_length)};
  return {output_path_name(node), static_cast<size_t>(node->name_length)};
}

// Writes the entry of a level met for the first time. A level without a parent starts a new top
// entry and sets the depth back to 1; any other is nested in the list its parent opened. A
// non-leaf level also opens a list for its children, which end_dir closes.
Status contents_entry(Object* self, HtmlOdaData* h, const OutputPathNode* node, bool label_on) {
  Object* toc = h->contents;
  const bool leaf = node->flags & pathflag::leaf;
  const bool labelled = label_on && node->label_length > 0;
  Status s = 0;
  if (!node->parent) {
    h->contents_depth = 1;
    if (!toc) return 0;
    // A rule separates this top entry from the one before it, so it is left out while the adapter
    // is still on its first page.
    if (h->first_page_count >= 1 && h->adapter_page_number >= 2 &&
        failed(s = send(toc, sel::put_style_item, item_i32(0, attr::rule_style))))
      return s;
    // A leaf at the top is a plain item. Otherwise the style tells whether the text shown is the
    // label or the name, and it must agree with the choice node_text makes from the same flag.
    const std::string_view style = leaf ? "ContentItem" : labelled ? "ContentProcLabel" : "ContentProcName";
    s = send(toc, sel::list_entry, item_text(attr::ref_name, node_text(node, labelled)), item_text(attr::style, style),
             item_text(attr::event_target, target(h)));
    if (failed(s) || failed(s = oda_set_text(self, OdaText::folder_text, ""))) return s;
    return leaf ? 0 : send(toc, sel::list_start, item_text(attr::style, "ContentFolder"));
  }
  // Only a level that opens a list deepens the contents: an output object's
  // entry does not, so that ending its folder's list leaves the depth as it was.
  if (!leaf) ++h->contents_depth;
  // The depth is counted before this test, so it is kept even when no contents file is open.
  if (!toc) return 0;
  // The by-group test comes first, so a by-group level gets its own style even when it is a leaf.
  // The list opened below uses the same style as the entry.
  const std::string_view style = by_group_level(node) ? "ByContentFolder" : leaf ? "ContentItem" : "ContentFolder";
  s = send(toc, sel::list_entry, item_text(attr::ref_name, node_text(node, labelled)),
           item_text(attr::event_target, target(h)), item_text(attr::style, style));
  if (failed(s) || leaf) return s;
  return send(toc, sel::list_start, item_text(attr::style, style));
}

// The anchor of a new output, with the node's path, once the page has output.
Status output_anchor(Object* self, HtmlOdaData* h, OutputPathNode* node, bool byline_on) {
  // All three must hold: an output has started, the page already has output, and a name is
  // waiting. On a page without output the anchor stays pending.
  if (h->new_output && h->page_has_output && h->anchor_set) {
    char* path = nullptr;
    int32_t length = 0;
    const Status formed = yolv::yolforp(node, self->pool, pathform::names, '/', 0, nullptr, &path, &length);
    // A path that could not be formed is no failure: the text stays empty and place_anchor writes
    // the name alone. The text is copied because the pool memory is freed right after.
    const std::string text = !failed(formed) && path ? std::string(path, static_cast<size_t>(length)) : std::string();
    if (path) pool_free(self->pool, path);
    Status s = place_anchor(h, text);
    if (failed(s)) return s;
  }
  // The by-line mark survives only for a by-group level with the BYLINE option on, where the
  // byline method can still place the anchor.
  if (!(by_group_level(node) && byline_on)) h->byline_anchor = 0;
  if ((node->flags & pathflag::leaf) && h->view_kind == 0 && h->body)
    return send(h->body, sel::yol_tag, item_text(attr::ref_name, "TABLE"), item_i32(attr::transfer, 1));
  return 0;
}

// The server hears of each level once, with the link to it.
void report_level(Object* self, HtmlOdaData* h, OutputPathNode* node) {
  // Hidden levels were never added to the list, so they are not found here and the server does not
  // hear of them.
  textout::VisitedLevel* v = find_visited(h, node->level_id);
  if (!v || v->reported) return;
  Object* to = server();
  // With no server the level is marked all the same, so later calls return at once.
  if (!to) {
    v->reported = 1;
    return;
  }
  // The buffer must outlive the event below, because the href item points into it.
  std::string buffer(kHrefRoom, '\0');
  AttributeItem href = item_of(0, ty::text);
  href.v.counted.cap = kHrefRoom;
  href.p.ptr = buffer.data();
  Status s = send(self, sel::full_href, href, item_i32(attr::file_label, 1));
  if (!failed(s))
    s = send(to, sel::event, item_i32(0, 1), item_ptr(attr::special_chars, node), item_text(0, href.text_view()));
  // A failed link or event leaves the mark at 0, so the next make_dir for this level tries again.
  // The failure itself is not passed to the caller.
  if (!failed(s)) v->reported = 1;
}

// ---- titles ----
struct TitleLine {
  std::string text;
  char code = 0, justify = 0;
};

// Fetches a title line's two placement codes and its string handle, then asks the string manager
// for the text. The codes are upper-cased, and 0 means none was given.
Status read_line(Object* strings, Object* line, TitleLine* out) {
  // The order matters: the results are read by position, 2 and 3 for the codes and 4 for the
  // handle.
  AttributeItem ask[] = {item_text(attr::positional, ""), item_ptr(attr::positional, nullptr),
                         item_of(attr::horizontal_justify, ty::byte), item_of(attr::text_align, ty::byte),
                         item_of(attr::text, ty::handle)};
  Status s = send(line, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  out->code = ask[2].v.b ? static_cast<char>(upper_char(static_cast<char>(ask[2].v.b))) : 0;
  out->justify = ask[3].v.b ? static_cast<char>(upper_char(static_cast<char>(ask[3].v.b))) : 0;
  // Without a string manager or a handle the line still succeeds with empty text, and so does a
  // get_string that fails, so one unreadable string does not stop the remaining titles.
  if (!strings || !ask[4].v.ptr) return 0;
  AttributeItem get[] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                         item_i32(attr::resolve, 0), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = ask[4].v.ptr;
  get[1].v.counted.len = 0xFFFF;
  if (!failed(send(strings, sel::get_string, std::span(get)))) out->text = get[3].text_view();
  return 0;
}

// Severity at the start of a line: 1 error, 2 warning, 3 note, 4 fatal; the
// characters the code takes.
int32_t severity(std::string_view text, size_t* skip) {
  // The marker is a percent sign, an optional digit from 1 to 4, and a z in either case.
  // "%2zCheck" gives 2 with skip 3, leaving "Check"; "%zCheck" gives 1 with skip 2. A result of 0
  // leaves skip untouched.
  if (text.size() < 3 || text[0] != '%') return 0;
  if (lower_char(text[1]) == 'z') return *skip = 2, 1;
  if (text[1] >= '1' && text[1] <= '4' && lower_char(text[2]) == 'z') return *skip = 3, text[1] - '0';
  return 0;
}

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

// Writes a severity line as a one-row table nested in a cell of the title row: the banner cell
// first, then the text without its marker. The level must be 1 to 4, since level - 1 indexes both
// style tables; level 2 picks "WarnBanner" and "WarnContent".
Status banner_line(Object* body, const TitleLine& l, int32_t level, std::string_view rest) {
  constexpr std::string_view kBanners[] = {"ErrorBanner", "WarnBanner", "NoteBanner", "FatalBanner"};
  constexpr std::string_view kContents[] = {"ErrorContent", "WarnContent", "NoteContent", "FatalContent"};
  // The line's placement codes go to both the outer cell and the nested table. A code of 0 is left
  // out, so that the style decides.
  std::vector<AttributeItem> placing;
  if (l.code) placing.push_back(byte_item(attr::horizontal_justify, l.code));
  if (l.justify) placing.push_back(byte_item(attr::text_align, l.justify));
  // From here each step runs only if the one before succeeded, and the first failure is the
  // answer.
  Status s = send(body, sel::cell_start, std::span(placing));
  std::vector<AttributeItem> note = placing;
  note.insert(note.begin(), item_text(attr::style, "Note"));
  if (!failed(s)) s = send(body, sel::table_start, std::span(note));
  if (!failed(s)) s = send(body, sel::row_start);
  if (!failed(s))
    s = send(body, sel::format_cell, byte_item(attr::vertical_justify, 't'),
             item_text(attr::style, kBanners[level - 1]), byte_item(attr::text_align, 'L'));
  if (!failed(s))
    s = send(body, sel::format_cell, item_text(attr::style, kContents[level - 1]), item_i32(attr::keep_blanks, 0),
             item_text(attr::cell_text, rest), item_i32(attr::print_directives, 1), byte_item(attr::text_align, 'L'));
  if (!failed(s)) s = send(body, sel::row_end);
  if (!failed(s)) s = send(body, sel::table_end);
  if (!failed(s)) s = send(body, sel::cell_end);
  if (!failed(s)) s = send(body, sel::put_pre_post_style_items, item_i32(0, 0));
  return s;
}

Status title_line(Object* body, Object* strings, Object* line) {
  // An empty slot still takes up a row, so the lines after it keep their place. The row is written
  // as ready markup instead of through the row and cell calls.
  if (!line)
    return send(body, sel::put_string, item_text(attr::cell_text, "<TR> <TD> &nbsp; </TD> </TR>"),
                item_i32(attr::keep_blanks, 1), item_i32(attr::end_line, 1));
  TitleLine l;
  Status s = read_line(strings, line, &l);
  if (failed(s) || failed(s = send(body, sel::row_start))) return s;
  // skip is set only when severity finds a marker; the plain branch uses the whole text and does
  // not read it.
  size_t skip = 0;
  if (const int32_t level = severity(l.text, &skip)) {
    s = banner_line(body, l, level, std::string_view(l.text).substr(skip));
  } else {
    std::vector<AttributeItem> cell = {item_text(attr::style, "ProcTitle"), item_text(attr::cell_text, l.text),
                                       item_i32(attr::keep_blanks, 0), item_i32(attr::print_directives, 1)};
    if (l.code) cell.push_back(byte_item(attr::horizontal_justify, l.code));
    if (l.justify) cell.push_back(byte_item(attr::text_align, l.justify));
    s = send(body, sel::format_cell, std::span(cell));
  }
  return failed(s) ? s : send(body, sel::row_end);
}

// ---- pages ----
std::string page_text(int32_t number) {
  // Builds the text of a pages-file entry: the word from the message table, a no-break space in
  // UTF-8, and the number. When the word cannot be read its length becomes 0, and the entry is
  // just the space and the number.
  const char* word = nullptr;
  int32_t length = 0;
  if (failed(wkread(kTable, kPageWord, &word, &length)) || !word) length = 0;
  return std::string(word ? word : "", static_cast<size_t>(length)) + "\xC2\xA0" + std::to_string(number);
}

// The date line of a body, contents or pages page, placed as the style says.
Status put_date(Object* document) {
  // Nothing is written when the DATE option is off or there is no document.
  if (!host_option_on("DATE") || !document) return 0;
  // The second item is filled by the document with the style's date position. A style that has
  // none leaves it empty or of another type, and no date line appears.
  AttributeItem place[] = {item_i32(0, attr::date_position), item_of(attr::cell_text, ty::text)};
  Status s = send(document, sel::put_style_item, std::span(place));
  if (failed(s) || place[1].type != ty::text || place[1].text_view().empty()) return s;
  // Only the first letter counts, in either case: c, l or r. Any other position means no date,
  // which is not a failure.
  const char where = lower_char(place[1].text_view()[0]);
  if (where != 'c' && where != 'l' && where != 'r') return 0;
  std::string date = datetime_text(itemstore_now(), 40);
  // Leading blanks are dropped so that the cell's alignment places the date; a text of blanks
  // alone becomes empty.
  date.erase(0, date.find_first_not_of(' ') == std::string::npos ? date.size() : date.find_first_not_of(' '));
  s = send(document, sel::table_start, item_text(attr::column_width, "100%"));
  if (!failed(s)) s = send(document, sel::row_start);
  if (!failed(s))
    s = send(document, sel::format_cell, byte_item(attr::vertical_justify, 't'), item_text(attr::cell_text, date),
             byte_item(attr::text_align, upper_char(where)));
  if (!failed(s)) s = send(document, sel::row_end);
  if (!failed(s)) s = send(document, sel::table_end);
  return s;
}

// Keeps the pages file in step with new_page. A step's first page writes a heading and opens its
// list, each page start adds one numbered entry, and a closing page ends the list without an entry
// of its own.
Status pages_entry(HtmlOdaData* h, const odareq::NewPage& in, bool start, bool first) {
  Object* pages = h->pages;
  if (!pages || !in.get<attr::contents_flag>().flag(true)) return 0;
  Status s = 0;
  if (first) {
    // A step's list of pages ends where the next step's entry starts, so
    // that the pages file holds one open list at most, however many steps.
    if (h->pages_list_open && failed(s = send(pages, sel::list_end))) return s;
    // Cleared once the old list has ended, so a failure before the new list opens does not leave
    // the flag claiming an open one.
    h->pages_list_open = 0;
    if (h->first_page_count >= 0 && h->adapter_page_number >= 2 &&
        failed(s = send(pages, sel::put_style_item, item_i32(0, attr::rule_style))))
      return s;
    // The caller's label heads the step if there is one; otherwise the page name held by the
    // generic level does, in a different style.
    const std::string label(in.get<attr::name>().text());
    s = label.empty() ? send(pages, sel::list_entry, item_text(attr::ref_name, h->page_name.view()),
                             item_text(attr::style, "PagesProcName"), item_text(attr::event_target, target(h)))
                      : send(pages, sel::list_entry, item_text(attr::ref_name, label),
                             item_text(attr::style, "PagesProcLabel"), item_text(attr::event_target, target(h)));
    if (failed(s) || failed(s = send(pages, sel::list_start, item_text(attr::style, "PagesItem")))) return s;
    h->pages_list_open = 1;
  }
  // Tested before start, so a closing page gets no number entry even when it also begins a page.
  // With no list open there is nothing to end.
  if (in.get<attr::closing_page>()) {
    if (!h->pages_list_open) return 0;
    h->pages_list_open = 0;
    return send(pages, sel::list_end);
  }
  if (!start) return 0;
  // The number is already that of the new page, because new_page raises it before calling here.
  return send(pages, sel::list_entry, item_text(attr::ref_name, page_text(h->adapter_page_number)),
              item_i32(attr::href_text, 1), item_text(attr::event_target, target(h)), item_i32(attr::entry_level, 0),
              item_text(attr::style, "PagesItem"));
}

Status start_body_page(Object* self, HtmlOdaData* h, bool anchor_given) {
  // Read before the next two calls, since next_anchor sets the flag and place_anchor clears it.
  const bool pending = h->anchor_set;
  Status s = next_anchor(self, h);
  if (failed(s) || failed(s = place_anchor(h))) return s;
  // A pending anchor belongs to output already announced, so page_has_output is then left alone.
  // Otherwise the new page starts empty, unless the caller gave an anchor and the mode is not 3.
  if (!pending) h->page_has_output = anchor_given && h->new_file_mode != 3 ? 1 : 0;
  h->output_since_switch = 0;
  if (h->page_has_output) return 0;
  s = send(h->body, sel::env_start, item_text(attr::style, "BodyDate"), item_i32(attr::element_kind, sel::new_page));
  if (!failed(s)) s = put_date(h->body);
  // Sent even when the date failed, so the environment does not stay open. The earlier failure is
  // still the one answered.
  Status e = send(h->body, sel::env_end, item_i32(attr::element_kind, sel::new_page));
  return failed(s) ? s : e;
}

// Ends the current page and starts the next. The order is fixed: footnotes go out while the old
// body is current, then the body file may be switched, then come the rule, the anchor and date,
// the pages entry, and last the titles and by-line.
Status new_page(Object* self, HtmlOdaData* h, int32_t count, AttributeItem* items) {
  const auto in = ev::read_request<odareq::kNewPage>(count, items);
  if (failed(in.status)) return in.status;
  const bool start = in.get<attr::page_begin>().flag(true);
  const bool first = in.get<attr::first_page>().flag();
  const bool closing = static_cast<bool>(in.get<attr::closing_page>());
  const bool anchor_given = static_cast<bool>(in.get<attr::given_anchor>());
  const int32_t mode = h->new_file_mode;
  const bool paging_mode = mode == 1 || mode == 3;
  if (start) {
    // A closing page takes no page number, so the numbers in the pages file have no gap for it.
    ++h->init_counter;
    if (!closing) ++h->adapter_page_number;
  }
  const bool written = h->page_has_output || h->title_anchor || h->output_since_switch;
  Status s = 0;
  // Footnotes are skipped for an empty page, and for a first page in modes 1 and 3.
  if (written && in.get<attr::page_again>().flag(true) && (!first || !paging_mode) &&
      failed(s = send(self, sel::system_titles, item_i32(0, 1))))
    return s;
  // In modes 2 and 3 a page start asks for a new body file. From here on h->body may be another
  // document, so it must not be kept from before this call.
  if (start && (mode == 2 || mode == 3) &&
      failed(s = send(self, sel::new_body, item_i32(0, mode), item_i32(attr::link_only, 1)))) {
    oda_log_failure(s);
    // The message is logged unless it already was. Answering st::reported then keeps the calling
    // method from logging it a second time.
    if (!status_is(s, st::reported)) xpmlog(kTable, kSwitchFailed, {oda_label(self)});
    return st::reported;
  }
  if (anchor_given && !h->page_has_output && mode != 3) h->page_has_output = 1;
  if (!h->body) return 0;
  // Worked out again because new_body ran in between and the line above may have set
  // page_has_output; the earlier value describes the page that ended.
  const bool still_written = h->page_has_output || h->title_anchor || h->output_since_switch;
  if (still_written && start && (!first || !paging_mode) &&
      failed(s = send(h->body, sel::put_style_item, item_i32(0, attr::rule_style))))
    return s;
  if (start && failed(s = start_body_page(self, h, anchor_given))) return s;
  if (failed(s = pages_entry(h, in, start, first))) return s;
  if (start) {
    if (failed(s = send(self, sel::system_titles, item_i32(0, 0)))) return s;
    // new_title sets the slot count to 0 once its lines are out, so the same titles are not
    // repeated on the next page.
    if (h->title_slot_count > 0 && failed(s = send(self, sel::new_title))) return s;
    if (!in.get<attr::no_byline>().flag() && failed(s = send(self, sel::byline))) return s;
  }
  // The caller's document item is filled in place, last of all, so that it names the body in use
  // after any switch.
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::document_object) items[i] = item_obj(attr::document_object, h->body);
  return 0;
}

}  // namespace

YOL_METHOD(htmoda_setup) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // The view is the second item; with fewer items there is none and the output is treated as an
  // ordinary one.
  Object* view = count > 1 ? items[1].v.obj : nullptr;
  const bool by_view = class_named(view, "by_view");
  h->new_output = 1;
  // A page with nothing on it needs no new name here; start_body_page has its own call for that.
  if (h->page_has_output || h->output_since_switch) {
    Status s = next_anchor(self, h);
    if (failed(s)) return s;
    if (by_view) h->byline_anchor = 1;
  }
  // The generic level pages, makes the contents levels and writes the titles;
  // the anchor is this level's, named above.
  h->references_started = 1;
  // These fields must be set before the call below, which hands paging and titles to the generic
  // level.
  h->generic_paging = 2;
  h->generic_titles = 1;
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  // Set after the generic level is done, so a page started during that call still sees the state
  // from before this output. A by-group view does not itself count as output.
  if (!by_view) h->page_has_output = 1;
  return 0;
}

YOL_METHOD(htmoda_title) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // For a title that comes before any output was set up: it names the anchor itself. title_anchor
  // makes new_page treat the page as written, and new_output keeps a second title from naming
  // another anchor.
  if (!h->new_output && (h->page_has_output || h->output_since_switch)) {
    h->new_output = h->title_anchor = 1;
    Status s = next_anchor(self, h);
    if (failed(s)) return s;
  }
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// Called for each level of an output's path. A visible level met for the first time is recorded,
// gets its contents entry and may place the output's anchor; a level seen before, or a hidden one,
// only has the anchor placed.
YOL_METHOD(htmoda_make_dir) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  auto* node = count > 0 ? static_cast<OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (!node) return st::bad_item;
  const bool byline_on = host_option_on("BYLINE");
  const bool label_on = host_option_on("LABEL");
  Status s = 0;
  if (!find_visited(h, node->level_id) && !(node->flags & pathflag::hidden)) {
    // Recorded before the entry is written: report_level looks the level up later, and end_dir
    // relies on the record to know that a list was opened.
    if (failed(s = add_visited(self, h, node->level_id)) || failed(s = contents_entry(self, h, node, label_on)))
      return s;
    if (failed(s = output_anchor(self, h, node, byline_on))) return s;
  } else if (h->new_output) {
    // A level seen before: the output's anchor goes in at once.
    if (h->anchor_set && h->body && failed(s = place_anchor(h))) return s;
    // Cleared here as well, because without a body place_anchor is not called.
    h->anchor_set = h->byline_anchor = 0;
  }
  report_level(self, h, node);
  return 0;
}

YOL_METHOD(htmoda_end_dir) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // A text item means the caller named no node, so it must not be read as a pointer.
  const auto* node = count > 0 && items[0].type != ty::text ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  Status s = 0;
  if (node) {
    // Ends a list only for a level that opened one: it was recorded and is not a leaf. A hidden
    // level has no record, and ending a list for it would close its parent's.
    if (find_visited(h, node->level_id) && !(node->flags & pathflag::leaf) && h->contents) {
      s = send(h->contents, sel::list_end);
      --h->contents_depth;
    }
  } else if (h->contents_depth >= 2 && h->contents) {
    s = send(h->contents, sel::list_end);
  }
  if (failed(s)) return s;
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

YOL_METHOD(htmoda_add_object) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  const auto in = ev::read_request<odareq::kAddObject>(count, items);
  if (failed(in.status)) return in.status;
  std::string label(in.get<attr::cell_text>().text());
  // When body files are switched per page, an unnamed object still gets an entry, under this text.
  // In other modes an empty label means no entry.
  if (label.empty() && (h->new_file_mode == 2 || h->new_file_mode == 3)) label = "Continued";
  const bool children = in.get<attr::has_children>().flag();
  Status s = 0;
  // An omitted item counts as true, so the anchor is written only when the caller turns link_only
  // off.
  if (!in.get<attr::link_only>().flag(true)) {
    if (failed(s = next_anchor(self, h)) || failed(s = place_anchor(h))) return s;
  }
  h->page_has_output = 1;
  if (!h->contents || label.empty()) return 0;
  AttributeItem style = item_text(attr::style, children ? "ContentFolder" : "ContentItem");
  // The given style replaces the default for the entry and for the list opened for its children.
  if (const AttributeItem* given = in.get<attr::style>().item()) style = *given;
  s = send(h->contents, sel::list_entry, item_text(attr::ref_name, label), item_text(attr::event_target, target(h)),
           style, item_i32(attr::anchor, 0));
  if (failed(s)) return s;
  // Raised with or without children, because end_object takes one off without looking at that.
  ++h->contents_depth;
  return children ? send(h->contents, sel::list_start, style) : 0;
}

YOL_METHOD(htmoda_end_object) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  const auto in = ev::read_request<odareq::kEndObject>(count, items);
  if (failed(in.status)) return in.status;
  Status s = 0;
  // The caller must pass the same has_children value as to add_object, since nothing recorded here
  // tells whether a list was opened.
  if (in.get<attr::has_children>().flag() && h->contents) s = send(h->contents, sel::list_end);
  --h->contents_depth;
  return s;
}

YOL_METHOD(htmoda_new_page) {
  TraceGuard trace(self, context, selector);
  Status s = new_page(self, html_oda(self), count, items);
  // All failures of new_page pass through here, so its early returns need no logging of their own.
  oda_log_failure(s);
  return s;
}

YOL_METHOD(htmoda_new_title) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // The lines kept by the generic level are the default; items in the call may replace the string
  // manager, the slots or both.
  Object* strings = h->title_strings;
  Object* const* lines = h->title_slots;
  int32_t n = h->title_slot_count;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::string_manager && items[i].type == ty::object) strings = items[i].v.obj;
    if (items[i].id == attr::title_slots && items[i].type == kObjectArray) {
      lines = static_cast<Object* const*>(items[i].p.ptr);
      n = lines ? items[i].v.counted.len : 0;
    }
  }
  Object* body = h->body;
  // Leaves without touching the slot count, so the lines stay queued.
  if (!body) return 0;
  Status s = 0;
  // The gap is needed only when something already stands above the titles.
  if (h->page_has_output && failed(s = send(body, sel::paragraph))) return s;
  if (failed(s = send(body, sel::table_start, item_text(attr::style, "TitleAndNoteContainer")))) return s;
  for (int32_t i = 0; i < n && i < kTitleLines; ++i)
    if (failed(s = title_line(body, strings, lines[i]))) return s;
  if (failed(s = send(body, sel::table_end))) return s;
  // Reached only after all rows and the table's end were written; after a failure the count keeps
  // its value.
  h->title_slot_count = 0;
  return send(body, sel::paragraph);
}

YOL_METHOD(htmoda_byline) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  HtmlOdaData* h = html_oda(self);
  // No by-line when view kind 1 carries its titles in the graph, when there is no by-group view or
  // body, or when the option is off.
  if ((h->view_kind == 1 && h->gtitle) || !genoda_by_view(h) || !h->body || !host_option_on("BYLINE")) return 0;
  const std::string text = text_of(genoda_by_view(h), attr::byline);
  Status s = 0;
  // Done before the empty-text test, so a pending anchor is placed even when the view has no
  // by-line to show.
  if (h->anchor_set && failed(s = place_anchor(h))) return s;
  if (text.empty()) return 0;
  Object* body = h->body;
  if (failed(s = send(body, sel::table_start, item_text(attr::style, "BylineContainer")))) return s;
  if (!failed(s)) s = send(body, sel::row_start);
  if (!failed(s))
    s = send(body, sel::format_cell, item_text(attr::cell_text, text), item_i32(attr::print_directives, 1),
             item_text(attr::style, "ByLine"));
  if (!failed(s)) s = send(body, sel::row_end);
  if (!failed(s)) s = send(body, sel::table_end);
  if (!failed(s)) s = send(body, sel::paragraph);
  return s;
}

YOL_METHOD(htmoda_bygroup) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // With an object the call only adds or removes this adapter as that object's dependent for the
  // by-group aspect. Without one it ends a by-group: the footnotes are written if the page has
  // output.
  if (count > 0 && items[0].type == ty::object && items[0].v.obj) {
    Object* source = items[0].v.obj;
    const int32_t how = items[0].id == attr::function_state ? sel::remove_dependent : sel::add_dependent;
    return send(source, how, item_obj(attr::copy_out, self), item_i32(attr::aspect, sel::bygroup));
  }
  return h->page_has_output ? send(self, sel::system_titles, item_i32(0, 1)) : 0;
}

YOL_METHOD(htmoda_system_titles) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  // 1 asks for footnotes; any other value, or no item, asks for titles.
  const int32_t which = count > 0 ? item_int(items[0]) : 0;
  if (which == 1) {
    // new_page, bygroup and the end of the run can each ask for the same page's footnotes. The
    // flag lets the first request through, and the next request for titles clears it.
    if (h->footnotes_written) return 0;
    h->footnotes_written = 1;
    if (h->view_kind == 1 && h->gfootnote) return 0;
  } else {
    h->footnotes_written = 0;
    if (h->view_kind == 1 && h->gtitle) return 0;
  }
  return send_to(self, context->parent, selector, item_i32(0, which), item_i32(attr::parent_titles, 1));
}
