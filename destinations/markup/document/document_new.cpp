// MARKUP.DOCUMENT new and open. The parent's new makes the object and opens
// the file; during the open the text-output level asks get_file_code, which
// binds the tagset. This level then copies the tagset's settings, finds the
// default and cell-format events, takes the event table and
// dictionaries (its adapter's, or its own), and stamps the date, time and
// release texts.
#include <span>
#include <string>

#include "destinations/markup/document/document.h"
#include "destinations/markup/document/output_type.h"
#include "yol/include/template_element.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/release.h"
#include "yol/include/yol_services.h"

namespace {
constexpr std::string_view kGenericLongRelease = "X.XX.XXLXDXXXXXXXX";
constexpr std::string_view kGenericRelease = "X";

const StampClock* g_clock = nullptr;

// What new reads of its items (continuations followed).
struct NewItems {
  int32_t count;
  AttributeItem* items;
  AttributeItem* find(int16_t id) const { return textout::find_item(count - 1, items + 1, id); }
  std::string_view text(int16_t id) const {
    const AttributeItem* it = find(id);
    return it ? textout::item_text_of(*it) : std::string_view{};
  }
  // The file option through which the file is named: the last one given.
  int16_t file_option() const {
    int16_t last = 0;
    for (int32_t i = 1; i < count; ++i)
      if (items[i].id == attr::file_fileref || items[i].id == attr::file_path || items[i].id == attr::file_catalog)
        last = items[i].id;
    return last;
  }
};

// Where the adapter keeps the full path of each file kind.
int16_t path_attribute(int32_t kind) {
  constexpr int16_t kPaths[] = {attr::file_label,      attr::contents_file_path, attr::pages_file_path, attr::frame_path,
                                attr::stylesheet_file, attr::code_file,     attr::data_file_path};
  return kind >= 1 && kind <= 7 ? kPaths[kind - 1] : 0;
}

Status tell_adapter_path(Object* self, const NewItems& in) {
  MarkupDocData* d = markup_doc(self);
  const int16_t id = path_attribute(d->kind);
  if (in.file_option() != attr::file_fileref || !d->adapter || !id) return 0;
  return send(d->adapter, sel::set_attrs, item_text(id, textout::owned_view(d->file_label)));
}

Status take_items(Object* self, NewItems in) {
  MarkupDocData* d = markup_doc(self);
  if (AttributeItem* stream = in.find(attr::section_stream)) *stream = item_obj(attr::section_stream, d->own_stream.object);
  if (AttributeItem* f = in.find(attr::event_resolver)) d->resolver = f->v.ptr;
  if (AttributeItem* f = in.find(attr::event_resolver_data)) d->resolver_data = f->v.i64;
  d->started = 1;
  if (AttributeItem* kind = in.find(attr::markup_file_kind)) d->kind = item_int(*kind);
  Status s = 0;
  const std::pair<MarkupText, int16_t> texts[] = {{MarkupText::base_name, attr::base},
                                                  {MarkupText::url, attr::url},
                                                  {MarkupText::title, attr::document_title}};
  for (const auto& [t, id] : texts)
    if (failed(s = markup_set_text(self, t, in.text(id)))) return s;
  const std::string_view name = in.text(attr::tagset);
  // A bound tagset whose lookup fell back keeps the default's name.
  if (markup_text(d, MarkupText::tagset_name).empty() && failed(s = markup_set_text(self, MarkupText::tagset_name, name)))
    return s;
  d->html4 = names_html4(name) ? 1 : 0;
  return 0;
}

Object* event_named(MarkupDocData* d, std::string_view name) {
  if (!d->tagset || name.empty()) return nullptr;
  return yolv::yolgstl(d->tagset, d->strings, nullptr, name.data(), size32(name.size()));
}

Status find_events(Object* self) {
  MarkupDocData* d = markup_doc(self);
  AttributeItem ask[] = {item_i32(0, 0), item_ptr(0, nullptr), item_of(attr::default_event, ty::handle)};
  if (d->tagset) send(d->tagset, sel::export_interface, std::span(ask));
  const std::string name = ask[2].status == 0 && ask[2].v.ptr
                               ? markup_handle_text(d->strings, ask[2].v.ptr)
                               : std::string();
  d->default_event = event_named(d, name);
  d->cellspec_event = event_named(d, "cellspec");
  if (!d->cellspec_event) d->cellspec_event = d->default_event;
  return 0;
}

// The texts of the creators, the release and the time stamps.
Status stamp(Object* self, const NewItems& in, bool generic) {
  MarkupDocData* d = markup_doc(self);
  const DocumentStamps st = document_stamps(generic, markup_clock(), host_release().name, host_release().long_text);
  const std::pair<MarkupText, std::string_view> texts[] = {
      {MarkupText::time, st.time},
      {MarkupText::date, st.date},
      {MarkupText::release, generic ? kGenericRelease : std::string_view(st.release)},
      {MarkupText::creator, in.text(attr::creator_text)},
      {MarkupText::creator_user, in.text(attr::creator_user)},
      {MarkupText::creator_host, in.text(attr::creator_host)},
      {MarkupText::empty, ""},
      {MarkupText::long_release, generic ? kGenericLongRelease : std::string_view(st.long_release)},
  };
  Status s = 0;
  for (const auto& [t, text] : texts)
    if (failed(s = markup_set_text(self, t, text))) return s;
  if (!generic && d->operator_name.length == 0 && failed(s = textout::owned_set(self->pool, &d->operator_name, st.long_release)))
    return s;
  if (generic) return 0;
  if (failed(s = markup_set_text(self, MarkupText::zoned_date, st.zoned_date))) return s;
  return markup_set_text(self, MarkupText::zoned_time, st.zoned_time);
}

Status build(Object* self, NewItems in, bool generic) {
  MarkupDocData* d = markup_doc(self);
  Status s = tell_adapter_path(self, in);
  if (!failed(s)) s = take_items(self, in);
  // A document given a ready stream opened no file: its tagset binds now.
  if (!failed(s) && !d->tagset) {
    if (AttributeItem* t = in.find(attr::tagset_object); t && t->type == ty::object && t->v.obj) {
      d->tagset = t->v.obj;
      // A tagset given whole is read with the string manager it was restored with.
      if (!d->strings) d->strings = template_data(d->tagset)->string_manager;
    } else {
      s = markup_bind_tagset(self, in.text(attr::tagset));
    }
  }
  if (!failed(s)) s = markup_export_settings(self, true);
  if (failed(s)) return s;
  if (d->file_code == 7) {
    // LaTeX documents take their environments from the LATEX classes.
    d->package.set("LATEX");
    if (failed(s = send(self, sel::renew, std::span(in.items + 1, static_cast<size_t>(in.count - 1))))) return s;
  }
  if (failed(s = find_events(self))) return s;
  if (AttributeItem* indent = in.find(attr::indent_step); indent && item_int(*indent) >= 0)
    d->indent_step = item_int(*indent);
  s = d->adapter ? markup_borrow_stores(self) : markup_own_stores(self);
  if (failed(s)) return s;
  if (d->calls && in.find(attr::adapter_event_table)) d->calls->table = nullptr;
  if (failed(s = send(self, sel::charmap))) return s;
  if (Object* options = in.find(attr::event_options) ? in.find(attr::event_options)->v.obj : nullptr)
    if (failed(s = send(options, sel::copy_into, item_obj(0, d->options)))) return s;
  return stamp(self, in, generic);
}
}  // namespace

void markup_set_clock(const StampClock* clock) { g_clock = clock; }
const StampClock& markup_clock() {
  static const StampClock machine = StampClock::system();
  return g_clock ? *g_clock : machine;
}

YOL_METHOD(mupdoc_new) {
  (void)selector;
  const bool generic = host_option_on("GENERIC");
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* doc = items[0].v.obj;
  TraceGuard trace(doc, context, sel::new_);
  markup_doc(doc)->started = 1;
  s = build(doc, NewItems{count, items}, generic);
  if (!failed(s)) return s;
  // A document that could not be made whole is not handed out.
  trace.cancel();
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  return s;
}

YOL_METHOD(mupdoc_open) {
  TraceGuard trace(self, context, selector);
  const AttributeItem* url = textout::find_last(count, items, attr::url);
  Status s = wobmth(self, context->parent, sel::open, count, items);
  if (failed(s) || !url || textout::item_text_of(*url).empty()) return s;
  return markup_set_text(self, MarkupText::url, textout::item_text_of(*url));
}
