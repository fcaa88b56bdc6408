// GENDOC.ODA across a destination's life: `init`, page requests, `setup` and
// `end_output` around every output object, the results-directory levels, and
// the end of a run and of the destination.
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/adapter/genoda_internal.h"
#include "destinations/generic/include/adapter/title_reader.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"

namespace {

// Used for both page values when neither the output nor the page request gives one. It must differ
// from -1, which page_settings uses for "not given".
constexpr int32_t kPageDefault = 2;
// The export receives only the address of this buffer and not its size, so the array has to be
// large enough for all that the export writes.
constexpr int32_t kExportFlagBytes = 14;
// This bit and the next are tested in the first byte of the exported flags, and the page bit is
// looked at first: with 0x44 a page is requested and the byline branch is not reached.
constexpr uint8_t kPageFirstFlag = 0x40;
constexpr uint8_t kBylineFlag = 0x04;

// A page value: an int32, or a double cut to an integer.
int32_t page_value(const AttributeItem& it) {
  // The fraction is dropped, so 2.9 becomes 2.
  if (it.type == ty::dbl) return static_cast<int32_t>(it.v.d);
  return item_int(it);
}

// Writes only the fields whose items are present, and a later item overrides an earlier one. The
// caller resets the page defaults first; byline_request is not reset by a page request, so it
// keeps its value until an item changes it or genoda_init clears it.
void read_page_items(GenOdaData* d, Items in) {
  for (AttributeItem& it : in) {
    if (it.id == attr::continuation) {
      // A continuation holds a nested item list, which is read in place so that its items take
      // their turn in the order.
      read_page_items(d, Items(it.v.counted.len, it.p.items));
    } else if (it.id == attr::page_setting_1) {
      d->page_default_1 = page_value(it);
    } else if (it.id == attr::page_setting_2) {
      d->page_default_2 = page_value(it);
    } else if (it.id == attr::byline) {
      d->byline_request = item_int(it) ? 1 : 0;
    }
  }
}

bool class_name_is(Object* o, std::string_view name) {
  // A missing view or class simply does not match. Only the object's own class name is compared,
  // so a derived class with another name does not match either.
  if (!o || !o->cls || !o->cls->layout) return false;
  const std::string& n = o->cls->layout->class_name;
  return wzsteqn(n.data(), size32(n.size()), name.data(), size32(name.size())) == 1;
}

// The output's own page values, else the page defaults.
Status page_settings(GenOdaData* d, const OutputInterface* out, uint8_t flags[kExportFlagBytes]) {
  // -1 marks a value as not given until the end of this function. If the output gives 1 for the
  // first value and nothing for the second, the results are 1 and page_default_2. Without a
  // template both come from the defaults and the flags stay as the caller cleared them.
  d->page_setting_1 = -1;
  d->page_setting_2 = -1;
  if (out->templ) {
    const std::string_view name = adapter::handle_text(out->string_manager, out->name);
    const std::string copy(name);
    AttributeItem ask[] = {item_text(attr::positional, copy), item_ptr(attr::positional, flags),
                           item_of(attr::page_setting_1, ty::i32), item_of(attr::page_setting_2, ty::i32)};
    Status s = send(out->templ, sel::export_interface, std::span(ask));
    if (failed(s)) return s;
    // A positive item status means the value was not delivered, so the -1 stays and the default is
    // used below.
    if (ask[2].status <= 0) d->page_setting_1 = item_int(ask[2]);
    if (ask[3].status <= 0) d->page_setting_2 = item_int(ask[3]);
  }
  if (d->page_setting_1 == -1) d->page_setting_1 = d->page_default_1;
  if (d->page_setting_2 == -1) d->page_setting_2 = d->page_default_2;
  return 0;
}

// The label of the current results-directory entry when it carries one.
std::string_view entry_label(const GenOdaData* d) {
  const OutputPathNode* e = d->directory_entry;
  if (!e || !(e->flags & pathflag::labelled) || e->label_length <= 0) return {};
  return {output_path_label(e), static_cast<size_t>(e->label_length)};
}

// Opens the page that was requested earlier. The first page takes the directory entry's label as
// its name, or page_name when there is no label; later pages are sent with page_again set and no
// name. The counters and page_pending change only after new_page succeeds, so a failed page stays
// requested. Clearing first_page is left to paging.
Status start_page(Object* self, GenOdaData* d) {
  Status s = 0;
  if (d->first_page) {
    std::string_view name = entry_label(d);
    if (name.empty()) name = d->page_name.view();
    // The view points into the path entry or into d->page_name, so a copy keeps the name steady
    // while new_page runs.
    const std::string copy(name);
    s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
             item_text(attr::name, copy), item_i32(attr::first_page, 1));
    if (failed(s)) return s;
    d->first_page_count += 1;
    d->first_pages_started += 1;
  } else {
    s = send(self, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1));
    if (failed(s)) return s;
  }
  d->page_pending = 0;
  return 0;
}

// The levels of the output's path from the top down, each to `make_dir`.
Status make_dirs(Object* self, OutputPathNode* node) {
  if (!node) return 0;
  // The recursion handles the parent first: for a path a, b, c the sends go out as a, b, c, and a
  // failure at b keeps c from being sent. A null node ends the recursion, so an output without a
  // path sends nothing.
  Status s = make_dirs(self, node->parent);
  if (failed(s)) return s;
  return send(self, sel::make_dir, item_ptr(attr::positional, node));
}

Status paging(Object* self, GenOdaData* d, OutputInterface* out, Object* view) {
  const uint32_t options = d->oda.base.options ? *d->oda.base.options : 0;
  if ((options & sessopt::monitor_started) && !d->suppress_directory_record) {
    Object* server = adapter::server_of(d);
    if (server) {
      Status s = send(server, sel::dirf_open, item_ptr(attr::positional, out), item_obj(attr::positional, view),
                      item_i64(attr::positional, d->generic_paging), item_obj(attr::positional, genoda_by_view(d)));
      if (failed(s)) return s;
    }
  }
  uint8_t flags[kExportFlagBytes] = {};
  // The page values are settled before the page request below, because genoda_page puts both
  // defaults back to kPageDefault. The current output thus still uses the defaults that were in
  // force when it arrived.
  Status s = page_settings(d, out, flags);
  if (failed(s)) return s;
  if (flags[0] & kPageFirstFlag) {
    s = send(self, sel::page);
    if (failed(s)) return s;
  } else if (adapter::byline_on() && (d->byline_request || (flags[0] & kBylineFlag)) && !d->page_pending) {
    s = send(self, sel::byline, item_i32(attr::page_pending, 0));
    if (failed(s)) return s;
  }
  // Tested after the branches above because the page request sets page_pending, so the page it
  // asks for is opened within this same setup.
  if (d->page_pending) {
    s = start_page(self, d);
    if (failed(s)) return s;
  }
  // Cleared even when no page was opened here. genoda_term reads a zero as the sign that output
  // went through paging and a closing page may be due.
  d->first_page = 0;
  if (!d->generic_titles) return 0;
  return make_dirs(self, static_cast<OutputPathNode*>(out->path_node));
}

Status write_titles(Object* self, const OutputInterface* out) {
  if (out->first_notes.count > 0) {
    Status s = send(self, sel::title, item_obj(attr::positional, out->string_manager),
                    output_note_item(attr::positional, out->first_notes), item_i32(attr::write_now, 1),
                    item_i32(attr::titles_flag, 1));
    if (failed(s)) return s;
  }
  // The second notes are only announced here, by their count. Their text follows the output's body
  // and is written in genoda_end_output.
  if (out->second_notes.count <= 0) return 0;
  return send(self, sel::has_after_notes, item_i32(attr::positional, out->second_notes.count));
}

Status setup(Object* self, GenOdaData* d, Items in) {
  Status s = adapter::document_check(d);
  if (failed(s)) return s;
  // The reference is made for every output, before the items are checked. The number advance is 1
  // only while references_started is 0, and that field is set after success, so a failed first
  // attempt is repeated as a first one.
  s = send(self, sel::make_ref, item_i32(attr::advance_number, d->references_started == 0 ? 1 : 0));
  if (failed(s)) return s;
  d->references_started = 1;
  if (in.size() < 2 || !in[0].v.ptr) return st::bad_item;
  auto* out = static_cast<OutputInterface*>(in[0].v.ptr);
  Object* view = in[1].v.obj;
  d->view_kind = 0;
  // A by_view is only remembered, for the directory record that paging sends with later outputs.
  // It gets no page and no titles of its own.
  if (class_name_is(view, "by_view")) {
    genoda_set_by_view(d, view);
    return 0;
  }
  // view_kind is 1 for a grseg_view, 2 for a graph_view and 0 for other views. It holds until
  // genoda_end_output resets it.
  if (class_name_is(view, "grseg_view")) d->view_kind = 1;
  else if (class_name_is(view, "graph_view")) d->view_kind = 2;
  // With generic_paging on, paging runs and the titles follow. With only generic_titles on, just
  // the titles are written, and with both off nothing more happens.
  if (d->generic_paging) {
    s = paging(self, d, out, view);
    if (failed(s)) return s;
  } else if (!d->generic_titles) {
    return 0;
  }
  return write_titles(self, out);
}

// Called at the end of a run and again at delete, so the counts are zeroed together with the lists
// they describe.
void free_system_titles(Object* self, GenOdaData* d) {
  yolfretf(&d->system_titles, self);
  yolfretf(&d->system_footnotes, self);
  d->system_title_count = 0;
  d->system_footnote_count = 0;
}

Status end_run(Object* self, GenOdaData* d) {
  free_system_titles(self, d);
  return d->document ? send(d->document, sel::end_run) : 0;
}

}  // namespace

YOL_METHOD(genoda_init) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  s = send_to(self, context->parent, sel::init);
  if (failed(s)) return adapter::report(s);
  d->init_counter = 0;
  d->page_pending = 0;
  d->first_page = 1;
  d->byline_request = 0;
  d->page_default_1 = kPageDefault;
  d->page_default_2 = kPageDefault;
  std::string_view name;
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::name) name = it.text_view();
  d->page_name.set(name);
  // Sent last, because genoda_page sets page_pending, which was cleared above. No page is opened
  // yet: the first setup that goes through paging does that, with first_page still 1.
  return adapter::report(send(self, sel::page));
}

YOL_METHOD(genoda_page) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  // Each request starts again from the defaults. After a request with a first value of 1, a
  // request without items brings both back to 2.
  d->page_default_1 = kPageDefault;
  d->page_default_2 = kPageDefault;
  read_page_items(d, Items(count, items));
  // A request only marks the page; paging opens it for the next output. Two requests in a row
  // therefore give one page.
  d->page_pending = 1;
  return 0;
}

YOL_METHOD(genoda_setup) {
  TraceGuard trace(self, context, selector);
  return adapter::report(setup(self, genoda_data(self), Items(count, items)));
}

YOL_METHOD(genoda_end_output) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  Items in(count, items);
  if (in.empty() || !in[0].v.ptr) return adapter::report(st::bad_item);
  const auto* out = static_cast<const OutputInterface*>(in[0].v.ptr);
  // These are the notes that write_titles announced, written now that the body is complete and
  // before the document is flushed.
  if (out->second_notes.count > 0) {
    s = send(self, sel::title, item_obj(attr::positional, out->string_manager),
             output_note_item(attr::positional, out->second_notes), item_i32(attr::write_now, 1),
             item_i32(attr::footnotes_flag, 1));
    if (failed(s)) return adapter::report(s);
  }
  if (!d->document) {
    d->view_kind = 0;
    return adapter::report(s);
  }
  s = send(d->document, sel::flush_buf);
  // view_kind is reset only after a successful flush, so a failed flush leaves it as setup set it.
  if (!failed(s)) d->view_kind = 0;
  return adapter::report(s);
}

YOL_METHOD(genoda_end_run) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return s;
  return end_run(self, d);
}

YOL_METHOD(genoda_term) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  // The closing page and the end of the run are skipped when first_page is still set, and also
  // when newfile and bodytitle are both on. The system titles are then freed by genoda_delete
  // instead.
  if (!d->first_page && !(d->newfile && d->bodytitle)) {
    s = send(self, sel::new_page, item_i32(attr::contents_flag, 0), item_i32(attr::closing_page, 1),
             item_i32(attr::page_begin, 0), item_i32(attr::page_again, 1), item_i32(attr::terminating, 1));
    if (failed(s)) return adapter::report(s);
    // new_page can succeed although the document has been marked as failed meanwhile, so the flag
    // is read again before the run is ended.
    if (failed(adapter::document_check(d))) return adapter::report(st::reported);
    s = end_run(self, d);
    if (failed(s)) return adapter::report(s);
  }
  s = send_to(self, context->parent, sel::term, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return adapter::report(s);
  // The slots are cleared in place because title_slots_pointer keeps pointing at this array.
  // title_strings is dropped without being deleted here.
  std::memset(d->title_slots, 0, sizeof d->title_slots);
  d->title_strings = nullptr;
  d->title_slot_count = 0;
  return 0;
}

// The root `delete` runs once, whatever came before it: the document is
// closed and deleted only when what the concrete adapter owned went first.
YOL_METHOD(genoda_delete) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  // Views still open go first: they close their tables in the document.
  Status s = send(self, sel::deleting, item_i32(attr::reader_items, -1), item_obj(attr::adapter_object, self),
                  item_i32(attr::positional, 4));
  if (failed(s)) return s;
  if (d->owned_object) {
    s = host_delete(d->owned_object);
    if (!failed(s)) d->owned_object = nullptr;
  }
  if (!failed(s) && d->document) {
    // A document that fails to close is deleted all the same: nothing else
    // holds it once the adapter is gone.
    s = send(d->document, sel::close);
    Status deleted = host_delete(d->document);
    d->document = nullptr;
    // The close status wins over the delete status, so the first failure is the one returned.
    if (!failed(s)) s = deleted;
  }
  free_system_titles(self, d);
  genoda_set_by_view(d, nullptr);
  // The base part may point at the same style object. That pointer is cleared before the style is
  // deleted, so the parent's delete does not meet a dead object; a pointer to some other object is
  // left alone. The string manager below is treated the same way.
  if (d->own_style && d->own_style == d->oda.interface_object) d->oda.interface_object = nullptr;
  if (d->own_style) host_delete(d->own_style);
  if (d->own_strings && d->own_strings == d->oda.string_manager) d->oda.string_manager = nullptr;
  if (d->own_strings) host_delete(d->own_strings);
  d->own_style = d->own_strings = nullptr;
  trace.exit();  // the object is gone after the root delete
  Status root = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // Only the local statuses may be used at this point. An earlier failure takes precedence over
  // the result of the root delete.
  return failed(s) ? s : root;
}

YOL_METHOD(genoda_dirf) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Status s = adapter::document_check(d);
  if (failed(s)) return adapter::report(s);
  Items in(count, items);
  auto* entry = in.empty() ? nullptr : static_cast<OutputPathNode*>(in[0].v.ptr);
  if (selector == sel::directory_start) {
    // Only the first start is kept, and it stores the entry's parent when there is one. If b lies
    // under a, starting b stores a, and later starts change nothing until a dirf with no entry, or
    // with a top-level one such as a, clears it. The stored entry supplies the name of the first
    // page through entry_label.
    if (!d->directory_entry && entry) d->directory_entry = entry->parent ? entry->parent : entry;
  } else if (!entry || !entry->parent) {
    d->directory_entry = nullptr;
  }
  return 0;
}
