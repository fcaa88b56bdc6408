// MARKUP.ODA: pages around output objects. `setup` labels the view, breaks
// the page when one is asked for, gives every path level its contents entry,
// then writes the page anchor, the by-line and the text before the object;
// `new_page` ends a page (footnotes, page break, anchor, titles) and opens the
// next; `bygroup` follows the by-groups of a by view.
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/text_items.h"
#include "destinations/markup/adapter/oda.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/options.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

using textout::find_item;

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kBodyFailed = 512;
// Values of the newfile setting; the break, footnote and new-body decisions below all compare
// against them.
constexpr int32_t kPerPage = 3, kPerOutput = 2, kOnePerProcedure = 1;
constexpr int32_t kExportFlagBytes = 14;
constexpr uint8_t kPageFirstFlag = 0x40;
constexpr uint8_t kBylineFlag = 0x04;
constexpr int32_t kGraphSegments = 1, kGraph = 2;

// Lower-cased because view_message compares with lower-case names. A missing object, class or
// layout gives an empty name, which ends in the general label, message 551.
std::string class_name(Object* o) {
  if (!o || !o->cls || !o->cls->layout) return {};
  return lower_case(o->cls->layout->class_name);
}

// The label of a view kind, by its class name.
int32_t view_message(MarkupOdaData* d, const std::string& name) {
  // Besides choosing the message, the graph branch records view_kind. The other branches leave it
  // alone, so setup must reset it to 0 beforehand.
  if (name == "table_view" || name == "rpt_view") return 545;
  if (name == "tree_view") return 546;
  if (name == "grseg_view" || name == "graph_view" || name == "statgraphview") {
    d->view_kind = name == "grseg_view" ? kGraphSegments : name == "graph_view" ? kGraph : 0;
    return 547;
  }
  if (name == "batch_view") return 548;
  if (name == "print_view" || name == "rep_view") return 549;
  if (name == "freq_view") return 550;
  return 551;
}

Status next_anchor(Object* self, MarkupOdaData* d) {
  // Reserves a number for the next anchor without writing the anchor. A second call before the
  // anchor is written keeps the same number, since references_started makes advance 0. The flag is
  // cleared by whoever uses the number: turn_page or add_object.
  Status s = send(self, sel::make_ref, item_i32(attr::advance_number, d->references_started ? 0 : 1));
  d->references_started = 1;
  return s;
}

// True once there is something on the page, or waiting for it, that a break or footnotes would
// have to close.
bool page_counts(const MarkupOdaData* d) { return d->page_open || d->title_started_page || d->page_waiting; }

// The template's page values (371, 619), else those `page` recorded; the
// export's flag record says whether the template asks for a page first.
Status template_pages(MarkupOdaData* d, const OutputInterface* out, uint8_t flags[kExportFlagBytes]) {
  // The recorded values go in first, so they stand whenever there is no template or it leaves a
  // value unanswered.
  d->page_setting_1 = d->page_default_1;
  d->page_setting_2 = d->page_default_2;
  if (!out->templ) return 0;
  const char* text = nullptr;
  int32_t length = 0;
  std::string name;
  // A name that cannot be read is no error; the template is then asked with an empty name.
  if (out->name && !failed(yolv::yolgstr(out->string_manager, out->name, &text, &length)) && text)
    name.assign(text, static_cast<size_t>(length > 0 ? length : 0));
  AttributeItem ask[] = {item_text(attr::positional, name), item_ptr(attr::positional, flags),
                         item_of(attr::ts, ty::i32), item_of(attr::page_setting_2, ty::i32)};
  Status s = send(out->templ, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  // A positive status keeps the recorded default; zero or a negative status accepts the template's
  // value.
  if (ask[2].status <= 0) d->page_setting_1 = item_int(ask[2]);
  if (ask[3].status <= 0) d->page_setting_2 = item_int(ask[3]);
  return 0;
}

// The references of an output's place, without and with its anchor.
struct References {
  std::string plain, anchored;
};

Status references(Object* self, References* r) {
  // Both texts describe the same place and are built together, since each `make_dir` call needs
  // the pair.
  Status s = markup_reference(self, {item_i32(attr::file_label, 1), item_i32(attr::lookup_id, 0)}, &r->plain);
  if (failed(s)) return s;
  return markup_reference(self, {item_i32(attr::file_label, 1), item_i32(attr::frame, 1)}, &r->anchored);
}

// Every level of the output's path, from the top down, then its own.
Status make_dirs(Object* self, OutputPathNode* node, const References& r) {
  if (!node) return 0;
  // Starts at the root and follows the child links, stopping before the node itself. If root and
  // node are the same, the loop does nothing and one `make_dir` is sent in total. The node's own
  // entry comes after the loop, so it is also sent when the chain ends without reaching it.
  for (OutputPathNode* level = node->root; level && level != node; level = level->child) {
    Status s = send(self, sel::make_dir, item_ptr(0, level), item_text(0, r.plain), item_text(0, r.anchored));
    if (failed(s)) return s;
  }
  return send(self, sel::make_dir, item_ptr(0, node), item_text(0, r.plain), item_text(0, r.anchored));
}

// The pages file's entry of the page just begun: its link is the
// reference of the anchor the body wrote for the page.
Status page_entry(Object* self, MarkupOdaData* d) {
  // Must run after the page's anchor event: both the link and the anchor name are read from the
  // reference current at that moment.
  std::string href;
  Status s = markup_reference(self, {item_i32(attr::file_label, 0), item_i32(attr::lookup_id, 1)}, &href);
  if (failed(s)) return s;
  return markup_body_event(d, {item_i32(0, tev::page_anchor), item_text(attr::style, "PagesItem"),
                               item_i32(attr::empty, 1), item_text(attr::slot23_alias, href),
                               item_text(attr::anchor, markup_doc_text(d->document, attr::reference_name))});
}

// A by view takes this short way through setup: no view label, page request, path entries, by-line
// or notes. It reserves an anchor number if needed and makes itself known as the current by view.
Status by_view_setup(Object* self, MarkupOdaData* d, Object* view) {
  d->output_on_page = 1;
  Status s = 0;
  if (page_counts(d) && failed(s = next_anchor(self, d))) return s;
  genoda_set_by_view(d, view);
  if (failed(s = send(self, sel::byvars))) return s;
  References r;
  return references(self, &r);
}

// The page a request asked for, before the object.
Status requested_page(Object* self, MarkupOdaData* d, bool* page_anchor, bool* byline) {
  Status s = 0;
  // A first page passes page_again 0, which new_page reads as no footnotes; any other request
  // passes 1 and closes the old page with them. Both suppress the by-line inside new_page, because
  // setup writes it later, after the path entries.
  if (d->first_page) {
    const std::string name(d->page_name.view());
    s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::no_byline, 1),
             item_i32(attr::page_again, 0), item_text(attr::name, name), item_i32(attr::first_page, 1));
    if (failed(s)) return s;
    d->first_page_count += 1;
    d->first_pages_started += 1;
    *page_anchor = true;
  } else {
    s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::no_byline, 1),
             item_i32(attr::page_again, 1));
    if (failed(s)) return s;
  }
  // Cleared only after new_page has returned: while it runs, numbered_split and turn_page still
  // read first_page. After a failure the request stays pending.
  d->page_pending = d->first_page = 0;
  *byline = true;
  return 0;
}

Status setup(Object* self, MarkupOdaData* d, int32_t count, AttributeItem* items) {
  // Item 0 must hold the output interface and item 1 the view; the view itself may be null and
  // then gets the general label.
  if (count < 2 || !items[0].v.ptr) return st::bad_item;
  auto* out = static_cast<OutputInterface*>(items[0].v.ptr);
  Object* view = items[1].v.obj;
  d->view_kind = 0;
  const std::string name = class_name(view);
  if (name == "by_view") return by_view_setup(self, d, view);
  const char* label = nullptr;
  int32_t length = 0;
  // A message that cannot be read gives an empty label and does not stop the output.
  if (failed(wkread(kTable, view_message(d, name), &label, &length)) || !label) length = 0;
  Status s = markup_oda_set_text(self, MupText::view_label, std::string_view(label ? label : "", static_cast<size_t>(length)));
  if (failed(s)) return s;
  d->output_on_page = 1;
  // With a page already in use, the number is reserved now, so the references below and the
  // object's own anchor agree on it.
  if (page_counts(d) && failed(s = next_anchor(self, d))) return s;
  // The notice needs a path, notices switched on and a session server; if one is missing, the
  // output simply goes on without it.
  if (out->path_node && markup_notices_on()) {
    const SessionControlBlock* block = yolv::yolggcb(host_current_context());
    if (Object* server = block ? block->server.object : nullptr;
        server && failed(s = send(server, sel::dirf_open, item_ptr(attr::positional, out),
                                  item_obj(attr::positional, view), item_i64(attr::positional, d->notice_kind),
                                  item_obj(attr::positional, genoda_by_view(d)))))
      return s;
  }
  // Zeroed so that an output without a template has both flag bits off: no page first, and a
  // by-line only if byline_request asks for it.
  uint8_t flags[kExportFlagBytes] = {};
  if (failed(s = template_pages(d, out, flags))) return s;
  bool byline = false, page_anchor = false;
  if (flags[0] & kPageFirstFlag) {
    if (failed(s = send(self, sel::page))) return s;
  } else {
    // Left off while a page is pending, because requested_page turns the by-line on itself.
    byline = host_option_on("BYLINE") && (d->byline_request || (flags[0] & kBylineFlag)) && !d->page_pending;
  }
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  if (d->document && failed(s = send(d->document, sel::get_attrs, open))) return s;
  // Tested after the `page` request above, so a page that leaves page_pending set is opened within
  // this same setup.
  if (d->page_pending && failed(s = requested_page(self, d, &page_anchor, &byline))) return s;
  References r;
  // Taken after a requested page, which may have changed both the body file and the anchor the
  // references name.
  if (failed(s = references(self, &r))) return s;
  if (failed(s = make_dirs(self, static_cast<OutputPathNode*>(out->path_node), r))) return s;
  // Only a first page gets its pages entry here; turn_page skips the entry while first_page is set
  // and writes it itself in the other cases.
  if (page_anchor && failed(s = page_entry(self, d))) return s;
  if (byline && failed(s = send(self, sel::byline))) return s;
  if (out->first_notes.count > 0) {
    s = send(self, sel::title, item_obj(attr::positional, out->string_manager),
             output_note_item(attr::positional, out->first_notes), item_i32(attr::write_now, 1));
    if (failed(s)) return s;
  }
  // Set last: from here the page has content, so the next setup reserves an anchor and the next
  // page gets its break.
  d->page_open = 1;
  return 0;
}

struct PageRequest {
  bool closing = false;     // 494: the page counter only
  bool begin = true;        // 949
  bool footnotes = true;    // 950
  bool open_now = false;    // 2024
  bool no_byline = false;   // 2989
  AttributeItem* document = nullptr;  // 765
};

PageRequest read_page(int32_t count, AttributeItem* items) {
  PageRequest r;
  r.closing = markup_number(count, items, attr::closing_page) != 0;
  // Absent items count as 1 here and for footnotes, so an empty request begins an ordinary page
  // and writes the old one's footnotes.
  r.begin = markup_number(count, items, attr::page_begin, 1) != 0;
  r.footnotes = markup_number(count, items, attr::page_again, 1) != 0;
  r.open_now = markup_number(count, items, attr::given_anchor) != 0;
  r.no_byline = markup_number(count, items, attr::no_byline) != 0;
  // Points into the caller's own items, so that new_page can write its answer back there.
  r.document = find_item(count, items, attr::document_object);
  return r;
}

// A numbered page of a destination whose files split by procedure or page
// has its footnotes and break from the file's own end.
bool numbered_split(const MarkupOdaData* d) {
  return d->first_page && (d->newfile == kOnePerProcedure || d->newfile == kPerPage);
}

Status page_titles(Object* self, MarkupOdaData* d) {
  Status s = 0;
  // Pairs of kind and mode, sent in this order. The pair (1, 0) is missing because new_page sends
  // it earlier, for the page that is ending.
  for (const auto& [kind, mode] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 0}})
    if (failed(s = send(self, sel::system_titles, item_i32(0, kind), item_i32(0, mode)))) return s;
  if (d->title_slot_count != 0) s = send(self, sel::new_title);
  return s;
}

// The break between two pages and the anchor the new one starts with.
Status turn_page(Object* self, MarkupOdaData* d, const PageRequest& r) {
  Status s = 0;
  // An unused page gets no break, so the first page of a body does not begin with one.
  if (page_counts(d) && !numbered_split(d) &&
      failed(s = markup_body_event(d, {item_i32(0, tev::pagebreak), item_text(attr::style, "Body"),
                                       item_i32(attr::event_stack_handling, 1), item_i32(attr::empty, 1)})))
    return s;
  // Read before the flag is reset below, as it decides both whether a number is taken and whether
  // page_open may change.
  const bool anchor_was_pending = d->references_started != 0;
  if (failed(s = send(self, sel::make_ref, item_i32(attr::advance_number, anchor_was_pending ? 0 : 1))) ||
      failed(s = markup_anchor_event(d)))
    return s;
  // With a reserved number page_open is left as it stands. Otherwise it follows the request:
  // open_now with newfile 0 gives 1, with newfile 3 it gives 0.
  if (!anchor_was_pending) d->page_open = r.open_now && d->newfile != kPerPage;
  d->page_waiting = d->references_started = 0;
  // Comes after the anchor event, whose reference it links to. A closing page gets no entry, and a
  // first page gets its entry from setup.
  if (!r.closing && !d->first_page && failed(s = page_entry(self, d))) return s;
  return page_titles(self, d);
}

Status new_page(Object* self, MarkupOdaData* d, const PageRequest& r, Status* body_failure) {
  Status s = send(self, sel::byvars);
  if (failed(s)) return s;
  if (r.begin) {
    // Every begun page raises page_counter, but a closing page leaves page_number alone: from 4
    // and 4, a closing page gives 5 and 4.
    ++d->page_counter;
    if (!r.closing) ++d->page_number;
  }
  // Footnotes belong to the page that is ending, so they are written before `new_body` can switch
  // files; break, anchor and titles follow in the file then current.
  if (page_counts(d) && r.footnotes && !numbered_split(d) &&
      failed(s = send(self, sel::system_titles, item_i32(0, 1), item_i32(0, 0))))
    return s;
  if (r.begin && (d->newfile == kPerPage || d->newfile == kPerOutput)) {
    s = send(self, sel::new_body, item_i32(0, d->newfile), item_i32(attr::link_only, 1));
    // Kept apart from other failures because only a body that could not be opened gets message 512
    // and becomes st::reported in mupoda_new_page.
    if (failed(s)) {
      *body_failure = s;
      return s;
    }
  }
  if (r.open_now && !d->page_open && d->newfile != kPerPage) d->page_open = 1;
  AttributeItem prologue = item_of(attr::prologue_off, ty::i32);
  if (d->document && failed(s = send(d->document, sel::get_attrs, prologue))) return s;
  if (r.begin && failed(s = turn_page(self, d, r))) return s;
  if (!r.no_byline && failed(s = send(self, sel::byline))) return s;
  // Filled in last, so the caller receives the document in use after a possible change of body.
  if (r.document) *r.document = item_obj(attr::document_object, d->document);
  return 0;
}
}  // namespace

YOL_METHOD(mupoda_setup) {
  TraceGuard trace(self, context, selector);
  return setup(self, markup_oda(self), count, items);
}

YOL_METHOD(mupoda_new_page) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  Status body_failure = 0;
  const Status s = new_page(self, d, read_page(count, items), &body_failure);
  if (!failed(s)) return s;
  xprrlog(0, s);
  if (!failed(body_failure)) return s;
  std::string label(d->entry_destination.view());
  if (label.empty()) label = d->oda.destination_name;
  xpmlog(kTable, kBodyFailed, {label});
  return st::reported;
}

YOL_METHOD(mupoda_bygroup) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  Object* object = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  Status s = 0;
  // No object means that the by-groups are over: the end event is written, then footnotes if a
  // page is open.
  if (!object) {
    s = markup_body_event(d, {item_i32(0, tev::bygroup_end), item_i32(attr::empty, 1), item_i32(attr::control_options, 1)});
    if (!failed(s) && d->page_open) s = send(self, sel::system_titles, item_i32(0, 1), item_i32(0, 0));
    return s;
  }
  // The first item's id tells an end from a start. The end withdraws the dependency made below for
  // the same aspect and then empties the stored by variables.
  if (items[0].id == attr::finish) {
    s = send(object, sel::remove_dependent, item_obj(0, self), item_i32(attr::aspect, sel::bygroup));
    if (!failed(s) && d->byvars) s = send(d->byvars, sel::remove_all);
    return s;
  }
  // Registers the adapter for the object's `bygroup` aspect, then reads the by variables at once
  // so the first group has its values too.
  s = send(object, sel::add_dependent, item_obj(0, self), item_i32(attr::aspect, sel::bygroup));
  if (failed(s)) return s;
  return send(self, sel::byvars);
}
