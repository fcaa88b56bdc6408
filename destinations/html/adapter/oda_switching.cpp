// HTML.ODA: switching body files. With a new-file mode the adapter closes
// the current body file at the mode's boundaries and reopens the same body
// document on the next numbered name (`new_body`): mode 2 at every output
// object (`add_output`) and page of one, 3 at every page, 5 at every by-group
// directory (`directory_start`), any mode at every `init`. The contents and
// pages files stay open across switches, so their entries point into the
// numbered body files.
#include <span>
#include <string>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/html/adapter/oda.h"
#include "destinations/html/adapter/oda_requests.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/file_notice.h"
#include "yol/include/output_paths.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kBodyFile = 1;
constexpr int32_t kSwitchFailed = 512;

bool body_open(const HtmlOdaData* h) {
  if (!h->body) return false;
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  return !failed(send(h->body, sel::get_attrs, open)) && item_int(open) != 0;
}

std::string text_of(Object* o, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (!o || failed(send(o, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

// The next file's name: base, number (when there is one) and extension.
std::string numbered(std::string_view base, int64_t number, std::string_view extension) {
  std::string name(base);
  if (number >= 0) name += std::to_string(number);
  name += extension;
  return name;
}

// Step 8 of a switch: the counter goes on from the last file; only a numbered
// name given with this switch sets it anew (so "x7.html" is followed by x8,
// x9 ..., never written over).
void advance_counter(HtmlOdaData* h, bool named_with_number, int64_t given) {
  if (named_with_number) h->body_counter = given;
  else h->body_counter = h->body_counter < 0 ? 1 : h->body_counter + 1;
  if (h->default_name) oda_set_default_name_counter(oda_default_name_counter() + 1);
}

Status take_new_name(Object* self, HtmlOdaData* h, std::string_view name, int32_t kind, bool* numbered_name,
                     int64_t* number) {
  NameParts parts;
  Status s = oda_break_name(kind == attr::file_path ? 0 : 3, name, &parts);
  if (failed(s)) return s;
  if (failed(s = oda_set_text(self, OdaText::body_base, parts.base))) return s;
  if (failed(s = oda_set_text(self, OdaText::body_extension, parts.extension))) return s;
  h->default_name = parts.default_name;
  *numbered_name = parts.number >= 0;
  *number = parts.number;
  return 0;
}

// Closes the body file in hand: the page it ends first, unless its footnotes
// are out or nothing was written on it.
Status close_body(Object* self, HtmlOdaData* h) {
  if (!body_open(h)) return 0;
  if (h->new_file_mode != 3 && !h->footnotes_written && h->page_has_output) {
    Status s = send(self, sel::new_page, item_i32(attr::page_begin, 0), item_i32(attr::end_of_page, 1),
                    item_i32(attr::page_again, 1));
    if (failed(s)) return s;
  }
  return oda_close_document(h->body, kBodyFile);
}

Status reopen_body(Object* self, HtmlOdaData* h, int32_t kind, const std::string& name, const std::string& url) {
  const std::string table = text_of(self, attr::translation_table), separator = text_of(self, attr::line_end);
  const std::string encoding = text_of(self, attr::encoding_name);
  AttributeItem open[] = {item_text(attr::translation_table, table),
                          item_text(attr::line_end, separator),
                          item_text(attr::encoding_name, encoding),
                          item_obj(attr::adapter, self),
                          item_obj(attr::style, h->style),
                          item_text(static_cast<int16_t>(kind ? kind : attr::file_path), name),
                          item_text(attr::url, url),
                          item_i32(attr::style_flag, h->style_sheet)};
  Status s = send(h->body, sel::open, std::span(open));
  if (failed(s)) return s;
  oda_announce(h->body, kBodyFile, htmlnotice::opened);
  if (failed(s = send(h->body, sel::doc_start, item_text(attr::style, "Body")))) return s;
  s = send(self, sel::make_ref, item_i32(attr::advance_number, h->anchor_set ? 0 : 1));
  h->anchor_set = 1;
  return s;
}

Status switch_body(Object* self, HtmlOdaData* h, int32_t reason, const AttributeItem* new_name) {
  const int32_t kind = oda_file_kind(h->body);
  bool named_with_number = false;
  int64_t given = -1;
  Status s = 0;
  if (new_name && failed(s = take_new_name(self, h, new_name->text_view(), kind, &named_with_number, &given)))
    return s;
  const std::string base(oda_text(h, OdaText::body_base)), extension(oda_text(h, OdaText::body_extension));
  const std::string url_base(oda_text(h, OdaText::body_url_base)), url_ext(oda_text(h, OdaText::body_url_ext));
  if (failed(s = close_body(self, h))) return s;
  h->output_since_switch = h->page_has_output = h->title_anchor = h->new_output = 0;
  advance_counter(h, named_with_number, given);
  const std::string name = numbered(base, h->body_counter, extension);
  const std::string url = url_base.empty() ? std::string() : numbered(url_base, h->body_counter, url_ext);
  if (failed(s = reopen_body(self, h, kind, name, url))) return s;
  xpmlog(kTable, 511, {oda_label(self), name});  // once the file is open
  if (reason == 2 || reason == 5) s = send(self, sel::page);
  return s;
}

// A failed switch closes the destination: logged (message 512 unless the
// file was named with its reason already), and a status that tells the
// server it was reported.
Status switch_failed(Object* self, Status s) {
  oda_log_failure(s);
  if (!status_is(s, st::reported)) xpmlog(kTable, kSwitchFailed, {oda_label(self)});
  return st::reported;
}

bool by_group_level(const OutputPathNode* node) {
  constexpr std::string_view kPrefix = "ByGroup";
  if (!node || node->name_length <= size32(kPrefix.size())) return false;
  const std::string_view name(output_path_name(node), static_cast<size_t>(node->name_length));
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  return name.find_first_not_of("0123456789", kPrefix.size()) == std::string_view::npos;
}

std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

Status log_nonzero(Status s) {
  if (s != 0) oda_log_failure(s);
  return s;
}
}  // namespace

Status htmoda_new_body(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  const int32_t reason = count > 0 && items[0].id == 0 ? item_int(items[0]) : -1;
  const AttributeItem* new_name = ev::read_request<odareq::kNewBody>(count, items).get<attr::file_path>().item();
  if (new_name && new_name->type != ty::text) new_name = nullptr;
  const bool mode_switches = h->new_file_mode == 2 || h->new_file_mode == 3 || h->new_file_mode == 5;
  Status s = 0;
  if (h->body && reason == h->new_file_mode &&
      (h->page_has_output || new_name || (mode_switches && h->output_since_switch)))
    s = switch_body(self, h, reason, new_name);
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::document_object) items[i] = item_obj(attr::document_object, h->body);
  return s;
}

Status htmoda_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  h->new_output = 0;
  if (h->new_file_mode != 0) {
    Status s = send(self, sel::new_body, item_i32(0, h->new_file_mode));
    if (failed(s)) return switch_failed(self, s);
  }
  if (!h->output_since_switch) h->output_since_switch = h->page_has_output;
  h->page_has_output = h->title_anchor = 0;
  h->footnotes_written = 0;
  return log_nonzero(send_to(self, context->parent, sel::init, given(count, items)));
}

Status htmoda_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  if (html_oda(self)->new_file_mode == 2) {
    Status s = send(self, sel::new_body, item_i32(0, 2));
    if (failed(s)) return switch_failed(self, s);
  }
  return log_nonzero(send_to(self, context->parent, sel::add_output, given(count, items)));
}

Status htmoda_directory_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlOdaData* h = html_oda(self);
  const auto* node = count > 0 && items[0].type != ty::text ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  if (h->new_file_mode != 5 || !by_group_level(node))
    return log_nonzero(send_to(self, context->parent, selector, given(count, items)));
  Status s = send(self, sel::new_body, item_i32(0, 5));
  if (failed(s)) return switch_failed(self, s);
  Status parent = log_nonzero(send_to(self, context->parent, selector, given(count, items)));
  return s == 0 ? parent : s;
}
