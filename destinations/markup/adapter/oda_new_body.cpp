// MARKUP.ODA `new_body`: the body file ends and the body document opens the
// next file of the split destination (a new file per output, page or
// by-group), numbered after the body's name; and the client notices of the
// files, sent when the session asks for them.
#include <span>
#include <string>

#include "destinations/markup/adapter/body_names.h"
#include "destinations/markup/adapter/notices.h"
#include "destinations/markup/adapter/oda.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// Moves a split destination from one body file to the next on the same document object, and sends
// the client its file and line notices. A request passes through `next_body`, which decides
// whether a new file is due, then `finish_body` if the current file is open, then `open_next`. The
// name parts are stored on the destination first, because `open_next` builds the file name from
// them and the running number. Page flags and that number live in `MarkupOdaData`; the session
// counter is shared through the session control block.
constexpr int32_t kTable = 580;
constexpr uint32_t kClientNotices = 0x100;  // session option: notices of files
constexpr int32_t kNoticeClass = 8;
constexpr int32_t kOpened = 16;
constexpr int32_t kPerOutput = 2, kPerPage = 3, kPerByGroup = 5;

std::string document_text(Object* document, int16_t id, Status* s) {
  AttributeItem it = item_of(id, ty::text);
  if (failed(*s = send(document, sel::get_attrs, it))) return {};
  return it.status == 0 ? std::string(it.text_view()) : std::string();
}

int32_t document_int(Object* document, int16_t id, Status* s) {
  AttributeItem it = item_of(id, ty::i32);
  if (failed(*s = send(document, sel::get_attrs, it))) return 0;
  return it.status == 0 ? item_int(it) : 0;
}

// Answers a reference so that `open_next` can advance the counter in place and `break_name` can be
// given its address. Without a session control block it refers to a static integer, and the
// session's own counter is not involved.
int32_t& session_counter() {
  static int32_t none = 0;
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->markup_body_counter : none;
}

bool splits(int32_t mode) { return mode == kPerOutput || mode == kPerPage || mode == kPerByGroup; }

struct Request {
  int32_t mode = 0;
  const AttributeItem* name = nullptr;
  AttributeItem* out = nullptr;  // 765
};

// Item 0 is the mode by position; the rest are found by id in any order, and a later duplicate
// replaces an earlier one. `name` and `out` point into the caller's items, so a `Request` must not
// outlive the call.
Request read_request(int32_t count, AttributeItem* items) {
  Request r;
  if (count > 0) r.mode = item_int(items[0]);
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::file_path && items[i].type == ty::text) r.name = &items[i];
    else if (items[i].id == attr::document_object) r.out = &items[i];
  }
  return r;
}

// The body written so far ends, in a "Body" environment of its own when the
// split asks for one.
Status finish_body(Object* self, MarkupOdaData* d, int32_t mode) {
  // Modes 2, 3 and 5 end with an environment on every path; the branches differ in whether
  // `new_page` is sent first. Mode 3 skips it, and so does a body whose footnotes are written.
  // Mode 2 with a page open and no footnotes written sends it, then starts the environment.
  bool environment = mode == kPerPage;
  if (!environment && d->footnotes_written) {
    environment = mode == kPerOutput || mode == kPerByGroup;
  } else if (!environment && d->page_open) {
    Status s = send(self, sel::new_page, item_i32(attr::page_begin, 0), item_i32(attr::no_byline, 1),
                    item_i32(attr::page_again, 1));
    if (failed(s)) return s;
    environment = splits(mode);
  } else if (!environment) {
    environment = mode == kPerOutput || mode == kPerByGroup;
  }
  Status s = 0;
  if (environment && failed(s = send(d->document, sel::env_start, item_text(attr::style, "Body")))) return s;
  if (failed(s = markup_close_document(self, d->document, 1, 1))) return s;
  // `environment` equals `splits(mode)` on every path above, so this pairs with the `env_start`. A
  // change to one condition needs the same change in the other.
  if (splits(mode)) s = send(d->document, sel::env_end);
  return s;
}

// A negative number adds no digits: base "report" and extension ".html" give "report3.html" for 3
// but "report.html" for -1.
std::string numbered(std::string_view base, int64_t number, std::string_view extension) {
  std::string out(base);
  if (number >= 0) out += std::to_string(number);
  out += extension;
  return out;
}

Status open_next(Object* self, MarkupOdaData* d, const Request& r, int32_t form, int64_t explicit_number) {
  d->page_waiting = d->page_open = d->title_started_page = d->output_on_page = 0;
  // An explicit number of -1 means none was given, and counting goes on from the last body.
  // Counting skips 0: after 4 comes 5, but after -1 comes 1. An explicit 0 is kept.
  if (explicit_number != -1) d->body_number = explicit_number;
  else if (++d->body_number == 0) ++d->body_number;
  if (d->session_numbered) ++session_counter();
  const std::string file = numbered(markup_oda_text(d, MupText::body_base), d->body_number,
                                    markup_oda_text(d, MupText::body_extension));
  const std::string_view url_base = markup_oda_text(d, MupText::body_url_base);
  const std::string url =
      url_base.empty() ? std::string() : numbered(url_base, d->body_number, markup_oda_text(d, MupText::body_url_ext));
  Status s = markup_oda_set_text(self, MupText::body_file, file);
  if (!failed(s)) s = markup_oda_set_text(self, MupText::body_url, url);
  if (failed(s)) return s;
  std::string label(d->entry_destination.view());
  if (label.empty()) label = d->oda.destination_name;
  AttributeItem open[] = {item_text(attr::translation_table, d->translation_table.view()),
                          item_text(attr::record_separator, d->record_separator.view()),
                          item_text(attr::encoding_name, d->encoding_name.view()),
                          item_text(attr::author, markup_oda_text(d, MupText::author)),
                          item_text(attr::language_text, d->language_text.view()),
                          item_text(attr::operator_name, markup_oda_text(d, MupText::operator_name)),
                          item_obj(attr::adapter, self),
                          item_obj(attr::style, d->oda.interface_object),
                          item_text(static_cast<int16_t>(form), file),
                          item_text(attr::url, url)};
  if (failed(s = send(d->document, sel::open, std::span(open)))) return s;
  xpmlog(kTable, 511, {label, file});  // once the file is open
  if (markup_notices_on() && failed(s = markup_send_file_notice(d->document, 1, d->notice_kind, kOpened))) return s;
  if (failed(s = send(d->document, sel::doc_start, item_text(attr::style, "Body")))) return s;
  s = send(self, sel::make_ref, item_i32(attr::advance_number, d->references_started ? 0 : 1));
  // Set before the status is tested, so a failed `make_ref` also counts as started and the next
  // body passes 0 for `advance_number`.
  d->references_started = 1;
  if (failed(s)) return s;
  if (r.mode == kPerOutput || r.mode == kPerByGroup) s = send(self, sel::page);
  return s;
}

Status next_body(Object* self, MarkupOdaData* d, const Request& r) {
  // A mode other than the destination's own split, or no body, is a success that changes nothing.
  // The next test also requires an open page, a new name, or a waiting page in a split mode.
  if (d->newfile != r.mode || !d->document) return 0;
  if (!d->page_open && !r.name && !(splits(r.mode) && d->page_waiting)) return 0;
  Status s = 0;
  // The file kind doubles as an item id: `open_next` passes the new file name under it, so the
  // next file is named in the same form as the last. A kind of 0 becomes `file_path`.
  const int32_t form = document_int(d->document, attr::file_kind, &s);
  if (failed(s)) return s;
  int64_t explicit_number = -1;
  if (r.name) {
    const BodyName parts = break_name(0, r.name->text_view(), &session_counter());
    if (parts.session_numbered) d->session_numbered = 1;
    explicit_number = parts.number;
    if (failed(s = markup_oda_set_text(self, MupText::body_base, parts.base)) ||
        failed(s = markup_oda_set_text(self, MupText::body_extension, parts.rest)))
      return s;
  }
  const int32_t open = document_int(d->document, attr::open_flag, &s);
  if (failed(s)) return s;
  if (open && failed(s = finish_body(self, d, r.mode))) return s;
  return open_next(self, d, r, form == 0 ? attr::file_path : form, explicit_number);
}
}  // namespace

bool markup_notices_on() {
  const SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b && (b->options & kClientNotices);
}

Status markup_send_file_notice(Object* document, int32_t file_kind, int64_t default_kind, int32_t argument) {
  Status s = 0;
  const std::string format = document_text(document, attr::stream_option_text, &s);
  if (failed(s)) return s;
  const int32_t form = document_int(document, attr::file_kind, &s);
  if (failed(s)) return s;
  std::string full;
  // An opening notice in a format other than RTF skips the label, so `full` stays empty and the
  // path below comes from `file_path`. Closing notices prefer the label and use `file_path` only
  // when it is empty.
  if (argument != kOpened || notice_is_rtf(format)) {
    full = document_text(document, attr::file_label, &s);
    if (failed(s)) return s;
  }
  if (notice_is_rtf(format)) {
    const auto record = markup_rtf_notice(form, full);
    return xamsend(kNoticeClass, markupnotice::rtf_kind, argument, record.data(), size32(record.size()));
  }
  std::string path = full;
  if (path.empty()) path = document_text(document, attr::file_path, &s);
  if (failed(s)) return s;
  const std::string url = document_text(document, attr::url, &s);
  if (failed(s)) return s;
  const auto record = markup_file_notice(file_kind, form, path, url);
  return xamsend(kNoticeClass, notice_content_kind(format, static_cast<int32_t>(default_kind)), argument,
                 record.data(), size32(record.size()));
}

Status markup_send_line_notice(Object* document, std::string_view line, int64_t default_kind, int32_t argument) {
  Status s = 0;
  const std::string format = document_text(document, attr::stream_option_text, &s);
  if (failed(s)) return s;
  const int32_t form = document_int(document, attr::file_kind, &s);
  if (failed(s)) return s;
  const int32_t kind =
      notice_is_rtf(format) ? markupnotice::rtf_kind : notice_content_kind(format, static_cast<int32_t>(default_kind));
  const auto record = markup_line_notice(form, line);
  return xamsend(kNoticeClass, kind, argument, record.data(), size32(record.size()));
}

YOL_METHOD(mupoda_new_body) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  const Request r = read_request(count, items);
  Status s = next_body(self, d, r);
  // Filled even when `next_body` fails or opens nothing, so the caller gets the current body
  // document, or null if there is none.
  if (r.out) *r.out = item_obj(attr::document_object, d->document);
  return s;
}
