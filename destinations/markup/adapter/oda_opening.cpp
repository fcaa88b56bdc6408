// MARKUP.ODA `presentation`, second part: one markup document per file named,
// in the order code, data, style sheet, body, contents, pages, frame; the
// tagset's "initialize" (once, to the first document made after the tagset
// was bound) or "options_set" (to the body; options given before the body
// exists wait for it), each file's start, the frame from the other files'
// references, the mark, the requested event, the tagset's note, and the
// exit that reports a destination left without a body.
#include <cinttypes>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "destinations/markup/adapter/presentation.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"

namespace {
// Makes the markup documents a request names, starts each one, and then runs the mark and the
// requested event on the body. `mupoda_presentation` reads the request into a `Presentation`,
// which carries the item groups and pending flags through `open_files`. Each step creates its
// document, logs it, sends the notice, lets `opening_event` send what is pending, and starts the
// file. The order matters: the frame needs references from the body, contents and pages, and a
// call that leaves no body stops before those later files.
constexpr int32_t kTable = 580;
constexpr int32_t kProcedureWord = 713;
constexpr int32_t kOpened = 16;
constexpr int32_t kClosed = 32;
constexpr int32_t kLineNotice = 256;

struct FileStep {
  Group group;
  MarkupFile kind;
  int32_t message;
  int32_t notice;  // the notice's file kind, 0 none
};
constexpr FileStep kCode{Group::code, MarkupFile::code, 510, 2};
constexpr FileStep kData{Group::data, MarkupFile::data, 578, 2};
constexpr FileStep kSheet{Group::sheet, MarkupFile::stylesheet, 513, 0};
constexpr FileStep kBody{Group::body, MarkupFile::body, 511, 1};
constexpr FileStep kContents{Group::contents, MarkupFile::contents, 509, 2};
constexpr FileStep kPages{Group::pages, MarkupFile::pages, 618, 3};
constexpr FileStep kFrame{Group::frame, MarkupFile::frame, 508, 4};

// A document class that has no start for a file kind writes none.
Status started(Status s) { return status_is(s, st::no_method) ? 0 : s; }

// The body has a field of its own; the other kinds share an array that begins at kind 2, so kind 3
// is `files[1]`. A new kind needs a value of at least 2 and room in that array.
Object** slot_of(MarkupOdaData* d, MarkupFile kind) {
  return kind == MarkupFile::body ? &d->document : &d->files[static_cast<int32_t>(kind) - 2];
}

std::string group_file(Presentation& p, Group g) {
  for (const AttributeItem& it : p.group(g))
    if (it.type == ty::text && (it.id == attr::file_path || it.id == attr::file_fileref || it.id == attr::file_catalog))
      return std::string(it.text_view());
  return {};
}

Status make_document(Presentation& p, const FileStep& f, Object** out) {
  MarkupOdaData* d = p.d;
  // Taken by reference because the continuation item below passes these items by pointer with a
  // 16-bit length. The group must not grow or move until `host_new_inst` returns.
  std::vector<AttributeItem>& list = p.group(f.group);
  const std::string_view package = p.self->cls->layout->package;
  AttributeItem task = item_ptr(attr::task_context, d->tag_context ? d->tag_context : host_current_context());
  const AttributeItem made[] = {
      item_text(attr::tagset, markup_oda_text(d, MupText::tagset_name)),
      item_obj(attr::tagset_object, d->tagset),
      item_obj(attr::string_manager, d->strings),
      item_text(attr::base, p.base),
      item_text(attr::translation_table, d->translation_table.view()),
      item_text(attr::record_separator, d->record_separator.view()),
      item_text(attr::encoding_name, d->encoding_name.view()),
      item_text(attr::language_text, d->language_text.view()),
      item_text(attr::author, markup_oda_text(d, MupText::author)),
      item_text(attr::operator_name, markup_oda_text(d, MupText::operator_name)),
      item_i32(attr::style_flag, d->style_flag),
      item_obj(attr::adapter, p.self),
      item_obj(attr::style, d->oda.interface_object),
      item_ptr(attr::member_name, nullptr),
      item_i32(attr::markup_file_kind, static_cast<int32_t>(f.kind)),
      item_list(attr::continuation, list.data(), static_cast<uint16_t>(list.size())),
  };
  return host_new_inst(package, "document", out, &task, static_cast<int32_t>(std::size(made)), made);
}

Status send_event(Object* document, std::string_view name, std::initializer_list<AttributeItem> more) {
  std::vector<AttributeItem> items = {item_text(0, name)};
  items.insert(items.end(), more.begin(), more.end());
  return send(document, sel::event_out, std::span(items));
}

// "initialize" to the first document after the tagset was bound; else the
// options of this call to the body, once it exists.
Status opening_event(Presentation& p, Object* document) {
  // Each flag is cleared before its send, so a failed event is not repeated. One call sends at
  // most one event. With both pending and code and body named, the code file gets "initialize" and
  // the body then gets "options_set". If the body comes first, it gets "initialize" and the
  // options wait until the next file reaches here. "options_set" goes to the body whichever
  // document was passed in.
  if (p.initialize_pending) {
    p.initialize_pending = false;
    return send_event(document, "initialize", {item_i32(attr::empty, 1)});
  }
  if (!p.options_given || !p.d->document) return 0;
  p.options_given = false;
  return send_event(p.d->document, "options_set", {item_i32(attr::empty, 1)});
}

Status notice(Presentation& p, Object* document, int32_t kind, int32_t argument) {
  if (kind == 0 || !markup_notices_on()) return 0;
  return markup_send_file_notice(document, kind, p.d->notice_kind, argument);
}

// A file other than the body: a document that cannot be made is logged and
// left out; a failing notice, event or start ends the call.
Status other_file(Presentation& p, const FileStep& f, const std::function<Status(Object*)>& start) {
  if (!p.is_named(f.group)) return 0;
  Object** slot = slot_of(p.d, f.kind);
  Status s = make_document(p, f, slot);
  if (failed(s)) {
    // The emptied slot makes `mupoda_close_files` pass over this kind, and the 0 lets the
    // remaining files open.
    xprrlog(0, s);
    *slot = nullptr;
    return 0;
  }
  xpmlog(kTable, f.message, {p.label, group_file(p, f.group)});  // once the file is open
  // A status that is not zero but not a failure either is logged, and the document is kept and
  // started.
  if (s != 0) xprrlog(0, s);
  if (failed(s = notice(p, *slot, f.notice, kOpened))) return s;
  if (failed(s = opening_event(p, *slot))) return s;
  return start(*slot);
}

// A new body inside a procedure carries the procedure's frame.
Status procedure_frame(Presentation& p) {
  MarkupOdaData* d = p.d;
  if (!d->in_procedure) return 0;
  Status s = send(d->document, sel::event_out, item_i32(0, mupevent::proc), item_i32(attr::event_current_style, 1),
                  item_text(attr::name, d->page_name.view()));
  if (failed(s)) return s;
  const char* word = nullptr;
  int32_t length = 0;
  // If the word cannot be read, the length becomes 0 and the branch event still goes out, with an
  // empty value.
  if (failed(wkread(kTable, kProcedureWord, &word, &length)) || !word) length = 0;
  return send(d->document, sel::event_out, item_i32(0, mupevent::proc_branch), item_i32(attr::control, 0),
              item_text(attr::style, "ContentProcName"),
              item_text(attr::scalar_value, std::string_view(word ? word : "", static_cast<size_t>(length))),
              item_i32(attr::no_cache, 1), item_i32(attr::contents_depth, d->contents_depth));
}

Status body_file(Presentation& p) {
  MarkupOdaData* d = p.d;
  if (!p.is_named(Group::body)) return 0;
  d->page_open = d->title_started_page = d->page_waiting = 0;
  Status s = make_document(p, kBody, &d->document);
  // Unlike the other files, a body that cannot be made ends the call. The null document also makes
  // `mupoda_presentation` log message 512 and answer `reported`.
  if (failed(s)) {
    d->document = nullptr;
    return s;
  }
  xpmlog(kTable, kBody.message, {p.label, p.body_name});  // once the file is open
  AttributeItem content = item_of(attr::markup_content_flags, ty::i64);
  if (failed(s = send(d->document, sel::get_attrs, content))) return s;
  // Read before the body's own notice because that notice needs it. Later notices for contents,
  // pages, frame and following bodies use the same value, while the code, data and style sheet
  // steps run before it is refreshed.
  d->notice_kind = content.v.i64;
  if (failed(s = notice(p, d->document, kBody.notice, kOpened))) return s;
  s = send(p.self, sel::make_ref, item_i32(attr::advance_number, p.first_body ? 1 : 0));
  d->references_started = 1;
  if (failed(s) || failed(s = opening_event(p, d->document))) return s;
  // Comes after `opening_event`, so a pending "initialize" reaches the tagset before the body's
  // start.
  if (failed(s = send(d->document, sel::doc_start, item_text(attr::style, "Body")))) return s;
  return procedure_frame(p);
}

// The file kind is 3 for "Pages" and 2 for anything else, and is set before the start so that the
// start runs with it. For "Pages" it is set again afterwards, so the document ends with 3 whatever
// the start did to it.
Status contents_start(Object* document, std::string_view element) {
  Status s = send(document, sel::set_attrs, item_i32(attr::markup_file_kind, element == "Pages" ? 3 : 2));
  if (!failed(s)) s = started(send(document, sel::contents_start, item_text(attr::style, element)));
  if (!failed(s) && element == "Pages") s = send(document, sel::set_attrs, item_i32(attr::markup_file_kind, 3));
  return s;
}

std::string document_text(Object* document, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (!document || failed(send(document, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

// The frame joins the body, contents and pages files by their references.
Status frame_start(Presentation& p, Object* frame) {
  MarkupOdaData* d = p.d;
  // An existing document answers its URL, or its file path when the URL is empty. Without a
  // document the name given in this request is used, which is empty if the group names no file.
  const auto reference = [&](Object* document, Group g) {
    if (!document) return group_file(p, g);
    std::string url = document_text(document, attr::url);
    return url.empty() ? document_text(document, attr::file_path) : url;
  };
  Object* contents = markup_oda_file(d, MarkupFile::contents);
  Object* pages = markup_oda_file(d, MarkupFile::pages);
  const std::string refs[] = {reference(d->document, Group::body), reference(contents, Group::contents),
                              reference(pages, Group::pages)};
  // The first six items carry id 0 and are told apart by position: three references, then three
  // objects, both in the order body, contents, pages. A missing document still takes its place as
  // null, so the positions do not shift.
  Status s = started(send(frame, sel::top_page, item_text(0, refs[0]), item_text(0, refs[1]), item_text(0, refs[2]),
                  item_obj(0, d->document), item_obj(0, contents), item_obj(0, pages), item_text(attr::style, "Frame")));
  if (failed(s)) return s;
  return notice(p, frame, kFrame.notice, kClosed);
}

Status mark(Presentation& p) {
  if (p.mark.empty()) return 0;
  if (markup_notices_on()) {
    if (Status s = markup_send_line_notice(p.d->document, p.mark, p.d->notice_kind, kLineNotice); failed(s)) return s;
  }
  return send_event(p.d->document, "mark", {item_text(attr::scalar_value, p.mark)});
}

// The event of the request runs on the body; whether it starts, finishes or
// both follows its two flags.
Status requested_event(Presentation& p) {
  std::vector<AttributeItem>& list = p.group(Group::event);
  if (list.empty()) return 0;
  // Equal flags, both set or both clear, add `empty`; only the finish flag adds `finish`; only the
  // start flag adds neither. These items are appended to the request's own group, so running this
  // twice on one `Presentation` would add them twice.
  if (p.event_start == p.event_finish) list.push_back(item_i32(attr::empty, 1));
  else if (p.event_finish) list.push_back(item_i32(attr::finish, 1));
  list.push_back(item_i32(attr::event_clear_links, 1));
  return send(p.d->document, sel::event_out, std::span(list));
}

void write_note(MarkupOdaData* d, Object* self) {
  if (!d->tagset_note) return;
  xpslog("%*s", static_cast<int>(std::char_traits<char>::length(d->tagset_note)), d->tagset_note);
  pool_free(self->pool, d->tagset_note);
  // Clearing the pointer keeps a later call from logging the note again or freeing it twice.
  d->tagset_note = nullptr;
}

Status open_files(Presentation& p) {
  MarkupOdaData* d = p.d;
  Status s = 0;
  // A body left from an earlier call moves to its next file before anything else opens, unless
  // this request names a body or `body_open` is set. The mode sent is the destination's own
  // `newfile`, which `next_body` requires before it acts.
  if (d->document && !p.is_named(Group::body) && d->newfile != 0 && !p.body_open)
    if (failed(s = send(p.self, sel::new_body, item_i32(0, d->newfile)))) return s;
  const auto start = [](int32_t selector) {
    return [selector](Object* doc) { return started(send(doc, selector)); };
  };
  if (failed(s = other_file(p, kCode, start(sel::code_start))) || failed(s = other_file(p, kData, start(sel::data_start))) ||
      failed(s = other_file(p, kSheet, start(sel::stylesheet_start))) || failed(s = body_file(p)))
    return s;
  if (!d->document) return 0;
  // A body named by fileref cannot go on splitting, so message 233 is logged and `newfile` drops
  // to 0. After that, a `new_body` request with mode 2, 3 or 5 returns without opening a file.
  if (d->newfile != 0) {
    AttributeItem form = item_of(attr::file_kind, ty::i32);
    if (failed(s = send(d->document, sel::get_attrs, form))) return s;
    if (item_int(form) == attr::file_fileref) {
      xpmlog(kTable, 233);
      d->newfile = 0;
    }
  }
  if (failed(s = other_file(p, kContents, [](Object* doc) { return contents_start(doc, "Contents"); })) ||
      failed(s = other_file(p, kPages, [](Object* doc) { return contents_start(doc, "Pages"); })) ||
      failed(s = other_file(p, kFrame, [&](Object* doc) { return frame_start(p, doc); })))
    return s;
  if (failed(s = mark(p))) return s;
  return requested_event(p);
}
}  // namespace

Status presentation_open(Presentation& p) {
  Status s = open_files(p);
  // Runs whatever `open_files` answered, so the note is logged and its memory returned to the pool
  // after a failure too.
  write_note(p.d, p.self);
  return s;
}

YOL_METHOD(mupoda_presentation) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  MarkupOdaData* d = markup_oda(self);
  d->oda.selection = static_cast<SelectionList*>(items[0].v.ptr);
  if (d->oda.selection && !d->oda.selection->first) {
    d->oda.selection->empty_match = 1;
    d->oda.selection->sense = 0;
  }
  d->first_page_count = d->init_counter = 0;
  send(self, sel::set_attrs, item_text(attr::device, ""));
  Presentation p{self, d, items, count};
  Status s = presentation_read(p);
  // The label must be settled before `presentation_open`, because the message for each opened file
  // carries it. The destination name serves when no entry destination was given.
  p.label = d->entry_destination.view();
  if (p.label.empty()) p.label = d->oda.destination_name;
  if (!failed(s)) s = presentation_open(p);
  if (p.style_object) host_delete(p.style_object);
  // The body decides readiness, not the status: if a later step such as the frame fails, the
  // destination is still marked ready and the failure is returned.
  if (d->document) {
    d->ready = 1;
    return s;
  }
  // A status of `reported` has already been logged, so only other nonzero statuses are written
  // before message 512.
  if (s != 0 && !status_is(s, st::reported)) xprrlog(0, s);
  xpmlog(kTable, 512, {p.label});
  return st::reported;
}
