// MARKUP.ODA `presentation`, first part: the request's items are sorted into
// one list per file (lists of any length), the options enter the options
// dictionary, the sub-contexts and the tagset strings are made, the tagset is
// bound (once per adapter), the event table and the tagset note are read and
// the style is chosen. The documents follow in oda_opening.cpp.
#include <algorithm>
#include <span>
#include <string>

#include "destinations/markup/adapter/body_names.h"
#include "destinations/markup/adapter/presentation.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/document/tagset_choice.h"
#include "host/parsing/expressions.h"
#include "host/services/format_submission.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kContextSize = 1024;
constexpr int32_t kFlagBytes = 16;
constexpr int32_t kStrayOption = 749;
// Asked for when the request names no tagset.
constexpr std::string_view kDefaultTagset = "tagsets.default";

// One file option: its three forms and where its name is kept.
struct FileOption {
  // The three ids are specific to one file; file_option turns the one that matched into the common
  // file_path, file_fileref or file_catalog form.
  int16_t physical, fileref, catalog;
  Group group;
  MupText text;
};
// Each id may occur in one row only, because file_option takes the first match. A new kind of file
// needs its row here and, if it keeps a URL or title, a place in the two tables below.
constexpr FileOption kFiles[] = {
    {attr::file_path, attr::file_fileref, attr::file_catalog, Group::body, MupText::body_file},
    {attr::contents_path, attr::contents_fileref, attr::contents_catalog, Group::contents, MupText::contents_file},
    {attr::page_path, attr::page_fileref, attr::page_catalog, Group::pages, MupText::pages_file},
    {attr::frame_path, attr::frame_fileref, attr::frame_catalog, Group::frame, MupText::frame_file},
    {attr::stylesheet_path, attr::stylesheet_fileref, attr::stylesheet_catalog, Group::sheet, MupText::sheet_file},
    {attr::code_path, attr::code_fileref, attr::code_catalog, Group::code, MupText::code_file},
    {attr::data_path, attr::data_fileref, attr::data_catalog, Group::data, MupText::data_file},
    {attr::path_path, attr::path_fileref, attr::path_catalog, Group::path, MupText::path},
    {attr::gpath_path, attr::gpath_fileref, attr::gpath_catalog, Group::gpath, MupText::gpath},
};

// The URL and the title each file keeps (count: none).
constexpr MupText kUrls[] = {MupText::body_url, MupText::contents_url, MupText::pages_url, MupText::frame_url,
                             MupText::sheet_url, MupText::code_url, MupText::data_url};
// Indexed by the Group value, as kUrls is, so the order must follow that enumeration from body to
// data. Path, gpath, event and none have no place in either table and must be sorted out before
// indexing.
constexpr MupText kTitles[] = {MupText::body_title,  MupText::contents_title, MupText::pages_title,
                               MupText::frame_title, MupText::sheet_title,    MupText::code_title,
                               MupText::data_title};

// Options set on the adapter as they come, for its documents.
constexpr int16_t kPassedOn[] = {attr::attribute_list, attr::record_separator, attr::translation_table,
                                 attr::codebase,       attr::classid,          attr::archive,
                                 attr::metatext,       attr::headtext,         attr::parameter_list,
                                 attr::language_text,  attr::encoding_name,    attr::author,
                                 attr::operator_name,  attr::entry_destination, attr::no_charset,
                                 attr::alias,          attr::device};

Status pass_on(Object* self, const AttributeItem& item) {
  // A copy is sent because the request's item is const here. An attribute the adapter reports as
  // not set is no failure, so one such option does not stop the request.
  AttributeItem copy = item;
  Status s = send(self, sel::set_attrs, copy);
  return status_is(s, st::attr_not_set) ? 0 : s;
}

const FileOption* file_option(int16_t id, int16_t* form) {
  // For contents_fileref the result is the contents row with form file_fileref. Without a match
  // null is returned and `form` keeps its old value.
  for (const FileOption& f : kFiles) {
    if (id == f.physical) *form = attr::file_path;
    else if (id == f.fileref) *form = attr::file_fileref;
    else if (id == f.catalog) *form = attr::file_catalog;
    else continue;
    return &f;
  }
  return nullptr;
}

int32_t& body_counter() {
  // Returned by reference so that break_name can advance the session's own counter. Without a
  // session block all callers share the static one.
  static int32_t none = 0;
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  return b ? b->markup_body_counter : none;
}

Status body_item(Presentation& p, const AttributeItem& it, int16_t form) {
  // Records the body's name in the parts later bodies are numbered from, and puts the finished
  // name in the body's list.
  const std::string_view name = it.text_view();
  if (name.empty()) {
    // An empty body name cancels the body of this call.
    p.named[static_cast<int32_t>(Group::body)] = false;
    return 0;
  }
  p.named[static_cast<int32_t>(Group::body)] = true;
  p.current = Group::body;
  p.body_name = name;
  // A fileref is passed on as it is: only names in the other two forms are split and numbered.
  if (form == attr::file_fileref) {
    p.add(Group::body, item_text(attr::file_fileref, name));
    return 0;
  }
  MarkupOdaData* d = p.d;
  // Reset first, so a failure on the way cannot leave the numbering mark of an earlier body
  // behind.
  d->session_numbered = 0;
  Status s = markup_oda_set_text(p.self, MupText::body_file, name);
  if (failed(s)) return s;
  // Base, number and rest are kept separately, so that a following body name can be built with
  // another number between the same two parts.
  const BodyName parts = break_name(0, name, &body_counter());
  d->session_numbered = parts.session_numbered ? 1 : 0;
  d->body_number = parts.number;
  if (failed(s = markup_oda_set_text(p.self, MupText::body_base, parts.base)) ||
      failed(s = markup_oda_set_text(p.self, MupText::body_extension, parts.rest)))
    return s;
  // With session numbering, the name to open is put together again from its parts, so that it
  // carries the number just taken from the counter.
  if (d->session_numbered) p.body_name = rebuilt_name(parts);
  p.add(Group::body, item_text(form, p.body_name));
  return 0;
}

Status file_item(Presentation& p, const AttributeItem& it, const FileOption& f, int16_t form) {
  if (f.group == Group::body) return body_item(p, it, form);
  // Makes this file the one that the suboptions after it belong to.
  p.current = f.group;
  p.named[static_cast<int32_t>(f.group)] = true;
  Status s = markup_oda_set_text(p.self, f.text, it.text_view());
  if (failed(s)) return s;
  // The two paths name places, not files to open: each gives a pair of items, the text and the
  // form it was given in.
  if (f.group == Group::path || f.group == Group::gpath) {
    const bool path = f.group == Group::path;
    p.add(f.group, item_text(path ? attr::path_path : attr::gpath_path, it.text_view()));
    p.add(f.group, item_i32(path ? attr::path_kind : attr::gpath_kind, form));
    return 0;
  }
  if (f.group == Group::sheet) p.d->style_flag = 1;
  p.add(f.group, item_text(form, it.text_view()));
  return 0;
}

Status url_item(Presentation& p, const AttributeItem& it) {
  const std::string_view url = it.text_view();
  // The same URL item means something else after each kind of file. Paths have an id of their own,
  // and an event keeps the item unchanged; these three leave here because kUrls has no place for
  // them.
  switch (p.current) {
    case Group::path: p.add(Group::path, item_text(attr::path_url, url)); return 0;
    case Group::gpath: p.add(Group::gpath, item_text(attr::gpath_url, url)); return 0;
    case Group::event: p.add(Group::event, it); return 0;
    default: break;
  }
  p.add(p.current, it);
  Status s = markup_oda_set_text(p.self, kUrls[static_cast<int32_t>(p.current)], url);
  if (failed(s)) return s;
  if (p.current == Group::sheet) p.d->style_flag = 1;
  if (p.current != Group::body) return 0;
  // A local copy: break_name may advance it while splitting the URL, and the session's counter
  // must not move twice for one body.
  int32_t counter = body_counter();
  const BodyName parts = break_name(1, url, &counter);
  // A URL names the body's file; the session's numbering follows the file name.
  if (failed(s = markup_oda_set_text(p.self, MupText::body_url_base, parts.base))) return s;
  return markup_oda_set_text(p.self, MupText::body_url_ext, parts.rest);
}

// Suboptions follow the file (or event) item before them; one before any is
// named in a warning and left out.
Status suboption(Presentation& p, const AttributeItem& it) {
  if (p.current == Group::none) {
    xpmlog(kTable, kStrayOption, {std::to_string(it.id)});
    return 0;
  }
  const bool paths = p.current == Group::path || p.current == Group::gpath;
  switch (it.id) {
    case attr::url: return url_item(p, it);
    case attr::printer_title:
      p.add(p.current, it);
      // Paths and events have no place in kTitles, so for them the item is only added to the list.
      if (!paths && p.current != Group::event)
        return markup_oda_set_text(p.self, kTitles[static_cast<int32_t>(p.current)], it.text_view());
      return 0;
    case attr::text: {
      // Copied because its id changes: what arrives as `text` goes into the file's list as
      // scalar_value. The column label below becomes `name` in the same way.
      AttributeItem copy = it;
      copy.id = attr::scalar_value;
      p.add(p.current, copy);
      return 0;
    }
    case attr::column_label: {
      AttributeItem copy = it;
      copy.id = attr::name;
      p.add(p.current, copy);
      return 0;
    }
    case attr::no_top_matter:
    case attr::no_bottom_matter:
      // For a path or gpath the two matter switches are dropped without a message.
      if (!paths) p.add(p.current, it);
      return 0;
    default: p.add(p.current, it); return 0;
  }
}

bool is_suboption(int16_t id) {
  // An id listed here goes to the current file or event. One that is not listed falls through to
  // destination_item, where it applies to the whole destination.
  constexpr int16_t kSub[] = {attr::url,           attr::printer_title,  attr::label,         attr::close_file_kind,
                              attr::event_target,  attr::control_options, attr::open_heading_option, attr::text,
                              attr::no_top_matter, attr::no_bottom_matter, attr::column_label};
  return std::find(std::begin(kSub), std::end(kSub), id) != std::end(kSub);
}

Status style_item(Presentation& p, const AttributeItem& it, int32_t index) {
  p.style_requested = true;
  if (it.type == ty::object) {
    if (!it.v.obj) return 0;
    AttributeItem copy = item_obj_out(0);
    // The adapter works on a duplicate, so the caller's style object stays the caller's. If
    // several style objects come in one request, the last one wins and the earlier duplicate is
    // deleted.
    Status s = send(it.v.obj, sel::duplicate, copy, item_i32(attr::copy_objects, 1));
    if (failed(s)) return s;
    if (p.style_object && p.style_object != copy.v.obj) host_delete(p.style_object);
    p.style_object = copy.v.obj;
    return 0;
  }
  p.style_name = it.text_view();
  // Remembered so that fall_back can search the style items that came before this one.
  p.style_index = index;
  return markup_oda_set_text(p.self, MupText::style_name, p.style_name);
}

Status option_value(Presentation& p, const AttributeItem& it) {
  // The value goes with the most recent option name, so a name has to come before its value. The
  // key stays set, and a second value without a new name is added under the same key.
  p.options_given = true;
  return send(p.d->options, sel::add, item_text(0, p.option_key), item_text(0, it.text_view()));
}

Status destination_item(Presentation& p, const AttributeItem& it, int32_t index) {
  MarkupOdaData* d = p.d;
  // Applies to the destination as a whole, whichever file came last. Repeated items overwrite one
  // another, and an id that is neither here nor in kPassedOn is ignored with success.
  switch (it.id) {
    case attr::tagset: p.tagset = it.text_view(); return 0;
    case attr::dest_name: p.keyword = it.text_view(); return 0;
    case attr::style: return style_item(p, it, index);
    case attr::event_option_name: p.option_key = it.text_view(); return 0;
    case attr::scalar_value: return option_value(p, it);
    case attr::base: p.base = it.text_view(); return 0;
    case attr::html_mark: p.mark = it.text_view(); return 0;
    case attr::region_start: p.event_start = true; return 0;
    case attr::event_finish: p.event_finish = true; return 0;
    case attr::gtitle: d->gtitle = item_int(it); return 0;
    case attr::gfootnote: d->gfootnote = item_int(it); return 0;
    case attr::newfile: d->newfile = item_int(it); return 0;
    // Set under another id: the adapter keeps a requested anchor as given_anchor.
    case attr::anchor: return pass_on(p.self, item_text(attr::given_anchor, it.text_view()));
    default: break;
  }
  if (std::find(std::begin(kPassedOn), std::end(kPassedOn), it.id) != std::end(kPassedOn)) return pass_on(p.self, it);
  return 0;
}

Status walk(Presentation& p) {
  // Item 0 is not an option and is skipped. Order carries meaning: in body file, URL, contents
  // file, URL, the first URL goes to the body's list and the second to the contents list.
  for (int32_t i = 1; i < p.count; ++i) {
    const AttributeItem& it = p.items[i];
    int16_t form = 0;
    Status s = 0;
    if (const FileOption* f = file_option(it.id, &form)) {
      s = file_item(p, it, *f, form);
    } else if (it.id == attr::dest_event) {
      p.current = Group::event;
      p.named[static_cast<int32_t>(Group::event)] = true;
      p.add(Group::event, it);
      p.add(Group::event, item_i32(attr::control, 0));
    } else if (it.id == attr::style && p.current == Group::event) {
      p.add(Group::event, it);
    } else if (is_suboption(it.id)) {
      s = suboption(p, it);
    } else {
      s = destination_item(p, it, i);
    }
    if (failed(s)) return s;
  }
  return 0;
}

Status settle_paths(Presentation& p) {
  // Runs after the whole walk, since a path's URL may come after the path. The items are set in
  // the order they were collected, path before gpath.
  for (Group g : {Group::path, Group::gpath}) {
    std::vector<AttributeItem>& list = p.group(g);
    if (list.empty()) continue;
    for (AttributeItem& it : list)
      if (Status s = pass_on(p.self, it); failed(s)) return s;
  }
  return 0;
}

TaskContext* owner_context(Object* self) {
  // The context that owns the adapter's pool is preferred, so that what is made under it lasts as
  // long as the adapter and not just as long as the task that happens to call.
  return self->pool && self->pool->owner ? self->pool->owner : host_current_context();
}

// The tagsets' context holds the adapter's documents, tagset and strings, and
// a context's sub-contexts end before it: when a program ends with the
// destination open, the tagsets' context goes before the adapter's. The
// adapter goes with it then, while what it holds still lives; its files are
// closed without their end (the log says so).
void end_with_tags(TaskContext* context, int32_t handle) {
  auto* ref = static_cast<ObjectRef*>(wtrsdata(context, handle));
  Object* adapter = ref ? ref->object : nullptr;
  // An empty reference means there is no adapter left to end.
  if (!adapter) return;
  obj_ref_unlink(ref);
  // The reference is unlinked before this, so the deletion cannot reach it again. The comparison
  // spares an adapter that holds a different tagset context by now.
  if (markup_oda(adapter)->tag_context == context) call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
}

Status watch_tag_context(Object* self, TaskContext* tags) {
  // Allocated in the tagsets' own pool, so the reference is there for as long as the context whose
  // end reads it. It is linked to the adapter only once the end handler is registered.
  auto* ref = static_cast<ObjectRef*>(pool_alloc(tags->pool, sizeof(ObjectRef)));
  if (!ref) return st::out_of_memory;
  int32_t handle = 0;
  if (Status s = wtrscrt(tags, &handle, ref, end_with_tags); failed(s)) return s;
  obj_ref_link(ref, self);
  return 0;
}

// The two sub-contexts of the tagsets and the tagset strings, once.
Status sub_contexts(Presentation& p) {
  MarkupOdaData* d = p.d;
  TaskContext* parent = owner_context(p.self);
  if (!parent) return st::no_task_block;
  Status s = 0;
  // Contexts and strings are each made only if missing, so a second presentation on the same
  // adapter reuses them.
  if (!d->expression_context) {
    if (failed(s = markup_join_context(parent, "_O_TRWH", kContextSize, &d->expression_context))) return s;
    if (failed(s = xowrinit(d->expression_context->pool ? d->expression_context->pool : p.self->pool))) return s;
  }
  if (!d->tag_context) {
    if (failed(s = markup_join_context(parent, "_O_TAGS", kContextSize, &d->tag_context))) return s;
    if (failed(s = xalinit(d->tag_context, &d->submission))) return s;
    if (failed(s = watch_tag_context(p.self, d->tag_context))) return s;
  }
  if (d->strings) return 0;
  // Made on the tagset context, so these strings end together with the tagsets that use them.
  AttributeItem task = item_ptr(attr::task_context, d->tag_context);
  return host_new_inst("yol", "string_manager", &d->strings, &task);
}

Status choose_tagset(Presentation& p) {
  MarkupOdaData* d = p.d;
  // Once a tagset is bound it stays: one named in a later request changes nothing.
  // initialize_pending is therefore set only on the call that binds it.
  if (d->tagset) return 0;
  p.initialize_pending = true;
  const auto lookup = [&](std::string_view name) { return markup_lookup_tagset(p.self, d->strings, name); };
  // The leading :: picks the shared function, not this one. It gets a lookup, the name wanted or
  // the default, and the fallback that belongs to the destination's keyword.
  const TagsetChoice c =
      ::choose_tagset(lookup, p.tagset.empty() ? kDefaultTagset : std::string_view(p.tagset), fallback_tagset(p.keyword));
  if (!c.tagset) return st::reported;
  d->tagset = c.tagset;
  // Stores the name of the tagset actually found, which after a fallback differs from the one
  // requested.
  return markup_oda_set_text(p.self, MupText::tagset_name, c.name);
}

// The note a tagset asks to be written to the log when it is opened.
Status read_note(Presentation& p) {
  MarkupOdaData* d = p.d;
  uint8_t flags[kFlagBytes] = {};
  AttributeItem ask[] = {item_of(0, kObjectArrayType), item_ptr(0, flags), item_of(attr::tagset_note, ty::handle)};
  Status s = send(d->tagset, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  // A tagset without a note is the normal case and no failure; an earlier note is then left in
  // place.
  if (ask[2].status != 0 || !ask[2].v.ptr) return 0;
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(d->strings, static_cast<StringHandle>(ask[2].v.ptr), &text, &length)) || !text ||
      length <= 0)
    return 0;
  // The old note is released only after the new text is known to be readable, so at most one is
  // held at a time.
  if (d->tagset_note) pool_free(p.self->pool, d->tagset_note);
  d->tagset_note = static_cast<char*>(pool_alloc(p.self->pool, length + 1));
  if (!d->tagset_note) return st::out_of_memory;
  std::copy_n(text, length, d->tagset_note);
  return 0;
}

// ---- style ----
Object* look_up_style(Presentation& p, std::string_view name) {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  Object* server = b ? b->server.object : nullptr;
  Object* strings = p.d->oda.string_manager;
  // Returns null when there is no session server or no name, which callers treat as a style not
  // found.
  if (!server || name.empty()) return nullptr;
  // The name is tried as given, then below Styles: "Journal" is looked up as "Journal" and, if
  // that fails, as "Styles.Journal".
  if (Object* s = yolv::yolgstl(server, strings, nullptr, name.data(), size32(name.size()))) return s;
  const std::string joined = "Styles." + std::string(name);
  return yolv::yolgstl(server, strings, nullptr, joined.data(), size32(joined.size()));
}

std::string style_name_of(Object* style, Object* strings) {
  AttributeItem it = item_of(attr::name, ty::handle);
  if (!style || failed(send(style, sel::get_attrs, it)) || it.status != 0) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(strings, static_cast<StringHandle>(it.v.ptr), &text, &length)) || !text) return {};
  return std::string(text, static_cast<size_t>(length));
}

bool same_name(std::string_view a, std::string_view b) { return upper_case(a) == upper_case(b); }

Status make_style_strings(Object* self, MarkupOdaData* d) {
  // One string manager serves all of the adapter's styles. own_strings notes that the adapter made
  // it; a manager that is already there is left untouched.
  if (d->oda.string_manager) return 0;
  AttributeItem task = item_ptr(attr::task_context, owner_context(self));
  Status s = host_new_inst("yol", "string_manager", &d->oda.string_manager, &task);
  if (!failed(s)) d->own_strings = d->oda.string_manager;
  return s;
}

void set_style(MarkupOdaData* d, Object* style) {
  // Both fields must name the same style, so changes go through this function.
  d->oda.interface_object = style;
  d->own_style = style;
}

// The old style goes when no document can still use it; else the list keeps it.
Status retire_style(Presentation& p) {
  MarkupOdaData* d = p.d;
  // Leaves the adapter without a current style; choose_style must set a new one afterwards.
  Object* old = d->oda.interface_object;
  if (!old) return 0;
  Object* body = d->document;
  // The old style is unused only if contents and pages files are gone and the body is too, or is
  // closed in a mode that splits files. With newfile 0 even a closed body keeps the style alive.
  const bool unused = !markup_oda_file(d, MarkupFile::contents) && !markup_oda_file(d, MarkupFile::pages) &&
                      (!body || (d->newfile != 0 && !p.body_open));
  if (!unused) {
    set_style(d, nullptr);
    // Kept within reach as well as on the list, so that fall_back can return to it if the new name
    // is not found.
    d->previous_style = old;
    return send(d->style_list, sel::add, item_obj(0, old));
  }
  // The document's environment was built on the old style, so it is removed before that style is
  // deleted.
  if (body) {
    if (Status s = send(body, sel::del_envmgr); failed(s)) return s;
  }
  // The styles kept earlier are deleted, then the list is emptied so that it holds no pointers to
  // them. The string manager goes last, after the styles that were looked up through it.
  send(d->style_list, sel::apply, item_i32(attr::apply_selector, sel::delete_));
  Status s = send(d->style_list, sel::remove_all);
  host_delete(old);
  set_style(d, nullptr);
  d->previous_style = nullptr;
  if (d->oda.string_manager) host_delete(d->oda.string_manager);
  d->oda.string_manager = d->own_strings = nullptr;
  return s;
}

// The previous style, the earlier style items of the request, then the default.
Status fall_back(Presentation& p) {
  MarkupOdaData* d = p.d;
  // Set only if retire_style kept the old style, which then becomes current again without a new
  // lookup.
  if (d->previous_style) {
    const std::string name = style_name_of(d->previous_style, d->oda.string_manager);
    xpmlog(kTable, 225, {p.style_name, name});
    Status s = markup_oda_set_text(p.self, MupText::style_name, name);
    // Taken off the list because it is current again; left there, it would be deleted with the
    // retired styles and a second time as the old style.
    if (!failed(s)) s = send(d->style_list, sel::remove, item_obj(0, d->previous_style));
    set_style(d, d->previous_style);
    d->previous_style = nullptr;
    return s;
  }
  // Searches backwards, so the nearest earlier style wins: with A, B, C named and C missing, B is
  // tried before A. Style objects and repeats of the name that failed are passed over.
  for (int32_t i = p.style_index - 1; i >= 1; --i) {
    const AttributeItem& it = p.items[i];
    if (it.id != attr::style || it.type != ty::text || same_name(it.text_view(), p.style_name)) continue;
    if (Object* found = look_up_style(p, it.text_view())) {
      xpmlog(kTable, 225, {p.style_name, std::string(it.text_view())});
      set_style(d, found);
      return 0;
    }
  }
  // No fallback message when the missing style was the default itself; message 226 below then says
  // enough.
  if (!same_name(p.style_name, "Styles.Default") && !same_name(p.style_name, "Default"))
    xpmlog(kTable, 225, {p.style_name, "Styles.Default"});
  // A missing default is logged but is no failure: the presentation goes on with no style set.
  if (Object* found = look_up_style(p, "Styles.Default")) set_style(d, found);
  else xpmlog(kTable, 226);
  return 0;
}

Status choose_style(Presentation& p) {
  MarkupOdaData* d = p.d;
  // Noted before retire_style, which clears the current style.
  const bool had_style = d->oda.interface_object != nullptr;
  // A request without a style keeps the current one and only makes sure there is a string manager;
  // the default is looked up just when there is no style yet.
  if (!p.style_object && p.style_name.empty()) {
    Status s = make_style_strings(p.self, d);
    if (failed(s) || had_style) return s;
    // Without a style named, Styles.Default is the choice itself, not a
    // fallback: no message, as the HTML destination does.
    if (Object* found = look_up_style(p, "Styles.Default")) set_style(d, found);
    else xpmlog(kTable, 226);
    if (!d->document || !d->oda.interface_object) return 0;
    return send(d->document, sel::new_envmgr, item_obj(attr::style, d->oda.interface_object),
                item_obj(attr::adapter, p.self));
  }
  Status s = retire_style(p);
  if (failed(s)) return s;
  // A style given by name is looked up through the string manager, which retire_style may just
  // have deleted, so it has to exist again before the search.
  if (!p.style_object || !had_style) {
    if (failed(s = make_style_strings(p.self, d))) return s;
  }
  if (p.style_object) {
    set_style(d, p.style_object);
    // Ownership passes to the adapter, so the request lets go of the duplicate.
    p.style_object = nullptr;
    return 0;
  }
  p.by_name = true;
  if (Object* found = look_up_style(p, p.style_name)) set_style(d, found);
  else if (failed(s = fall_back(p))) return s;
  if (!d->document) return 0;
  // A document that already exists gets a new environment, as its old one still belongs to the
  // style before.
  return send(d->document, sel::new_envmgr, item_obj(attr::style, d->oda.interface_object), item_obj(attr::adapter, p.self));
}

// A body named while a procedure runs: the procedure's frame ends in the old body.
Status leave_old_body(Presentation& p) {
  MarkupOdaData* d = p.d;
  // Needed only when a new body replaces the old one in the middle of a procedure. It has to run
  // before close_named, while the old body can still take the finish of its `proc` event.
  if (!p.is_named(Group::body) || !d->in_procedure) return 0;
  send(p.self, sel::dirf, item_ptr(0, nullptr));
  if (!d->document) return 0;
  return send(d->document, sel::event_out, item_i32(0, mupevent::proc), item_i32(attr::event_current_style, 1),
              item_i32(attr::finish, 1), item_i32(attr::event_stack_handling, 0));
}

// Every file named is closed first, the data file first and the body last.
Status close_named(Presentation& p) {
  // The numbers are close_file_kind values, from 1 for the body to 7 for data. Path, gpath and
  // event are not listed, having no file to close.
  constexpr std::pair<Group, int32_t> kOrder[] = {{Group::data, 7},  {Group::code, 6},     {Group::sheet, 5},
                                                  {Group::frame, 4}, {Group::pages, 3},    {Group::contents, 2},
                                                  {Group::body, 1}};
  for (const auto& [g, kind] : kOrder) {
    if (!p.is_named(g)) continue;
    if (Status s = send(p.self, sel::close_files, item_i32(attr::close_file_kind, kind)); failed(s)) return s;
  }
  // With a reference number already pending, the new body does not count as the first.
  if (p.is_named(Group::body) && !p.d->references_started) p.first_body = true;
  return 0;
}
}  // namespace

bool markup_document_open(Object* document) {
  if (!document) return false;
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  // A document that cannot answer counts as closed.
  return !failed(send(document, sel::get_attrs, open)) && item_int(open) != 0;
}

Status presentation_read(Presentation& p) {
  MarkupOdaData* d = p.d;
  // The whole request is sorted before anything acts on it, because later items can complete or
  // cancel earlier ones. An error here comes before any file is closed.
  Status s = walk(p);
  if (failed(s)) return s;
  d->style_flag = 1;
  if (failed(s = settle_paths(p))) return s;
  if (failed(s = leave_old_body(p)) || failed(s = close_named(p))) return s;
  // The contexts come first: looking up a tagset needs the string manager that sub_contexts makes,
  // and read_note needs the tagset.
  if (failed(s = sub_contexts(p)) || failed(s = choose_tagset(p))) return s;
  // The table is made once and kept for later presentations. The nothrow form turns a lack of
  // memory into a status like any other failure here.
  if (!d->events && !(d->events = new (std::nothrow) EventTable)) return st::out_of_memory;
  if (failed(s = read_note(p))) return s;
  if (d->document) {
    AttributeItem open = item_of(attr::open_flag, ty::i32);
    if (failed(s = send(d->document, sel::get_attrs, open))) return s;
    // Has to be known before choose_style, since retire_style decides by it whether the old style
    // may be deleted. Without a document it keeps its earlier value.
    p.body_open = item_int(open) != 0;
  }
  return choose_style(p);
}
