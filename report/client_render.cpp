// render: the rendering walk of a report model. It makes an output manager
// for the report, keeps the user's titles and footnotes out of the way,
// defines the report's user formats, and walks the sections: each section's
// body is laid out as a grid whose cells are containers (laid out in turn) or
// elements handed to an adapter that makes one output object.
#include <algorithm>
#include <cstring>

#include "host/core/letter_case.h"
#include "host/core/pools.h"
#include "host/services/titles.h"
#include "report/include/cell_records.h"
#include "report/client_body_style.h"
#include "report/client_layout.h"
#include "report/client_options.h"
#include "report/client_page_setup.h"
#include "report/client_render.h"
#include "report/client_style.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// Report-model operations (class proxy, entry).
constexpr int32_t kModelObject = 5, kOwningModel = 3;
constexpr int32_t kReportModel = 7, kReport = 36, kFormatCatalog = 19;
constexpr int32_t kReportProxy = 9, kStyleSheet = 35, kSections = 48;
constexpr int32_t kSection = 55, kSameSection = 12, kBody = 31, kSubsections = 59, kTitlesHolder = 5,
                  kFootnotesHolder = 39;
constexpr int32_t kTitles = 70, kTitleElements = 16;
constexpr int32_t kFootnotes = 75, kFootnoteElements = 16;
constexpr int32_t kBodyProxy = 74, kBodyLayout = 38, kBodyChildren = 15;
constexpr int32_t kContainer = 116, kContainerLayout = 43, kContainerChildren = 56;
[[maybe_unused]] constexpr int32_t kVisual = 99, kKind = 22, kConstraint = 48;
constexpr int32_t kView = 33, kProperty = 48;
[[maybe_unused]] constexpr int32_t kConstraintProxy = 83, kRowSpan = 29, kColumnSpan = 41, kHorizontal = 48,
                                   kVertical = 36, kFill = 15;

constexpr char kManagerName[] = "QuvReport";
// The name make_manager sends to the new manager's dest method together with the leave_out flag.
constexpr char kLeftOut[] = "MONOSPACE";

// The lengths are compared first, which spares the two upper-case copies when they differ.
bool same(std::string_view a, std::string_view b) { return a.size() == b.size() && upper_case(a) == upper_case(b); }

// ---- Titles and footnotes ----

Status save_lines(Pool* pool, SavedLines* saved, int32_t count,
                  Status (*get)(int32_t, char*, int32_t, int32_t*)) {
  saved->count = 0;
  // At most ten lines are saved, and line i goes to index i - 1.
  for (int32_t i = 1; i <= std::min(count, 10); ++i) {
    int32_t length = 0;
    // The call without a buffer only asks for the length; the second call below fills a buffer of
    // that size.
    Status s = get(i, nullptr, 0, &length);
    if (failed(s)) return s;
    char* text = length > 0 ? static_cast<char*>(pool_alloc(pool, length)) : nullptr;
    if (length > 0 && !text) return st::out_of_memory;
    if (text && failed(s = get(i, text, length, &length))) {
      pool_free(pool, text);
      return s;
    }
    saved->text[i - 1] = text;
    saved->length[i - 1] = length;
    // The count follows each stored line, so when a later line fails, restore_lines still finds
    // and frees the ones before it.
    saved->count = i;
  }
  return 0;
}

// Both sets are copied before either is cleared, since the texts could not be read any more
// afterwards. restore_lines, called from clean_up, is the counterpart.
Status save_titles(Object* self, ClientData* d) {
  int32_t titles = 0, footnotes = 0;
  Status s = xtitinf(&titles, &footnotes);
  if (!failed(s)) s = save_lines(self->pool, &d->titles, titles, xtittgt);
  if (!failed(s)) s = save_lines(self->pool, &d->footnotes, footnotes, xtitfgt);
  if (failed(s)) return s;
  xtittst(1, "", 0);
  xtitfst(1, "", 0);
  ggtfupd('T');
  ggtfupd('F');
  return 0;
}

void restore_lines(Pool* pool, SavedLines* saved, Status (*set)(int32_t, const char*, int32_t)) {
  set(1, "", 0);
  for (int32_t i = 0; i < saved->count; ++i) {
    if (saved->length[i] > 0) set(i + 1, saved->text[i], saved->length[i]);
    // The pool buffer is freed and its entry emptied whether or not the set succeeded, so the list
    // is ready for the next render and holds no stale pointers.
    if (saved->text[i]) pool_free(pool, saved->text[i]);
    saved->text[i] = nullptr;
    saved->length[i] = 0;
  }
  saved->count = 0;
}

// ---- The walk ----

class Walk {
 public:
  // The walk has no state of its own beyond these. The section stack, the adapters and the output
  // manager live in the client data, so client_render_element can make another Walk and work on
  // the same render.
  Walk(Object* self, ClientData* d) : self_(self), d_(d), m_(client_model(d)) {}

  // Sends a page command to the output manager when the named style property is "always", in any
  // letter case. A null element asks for no break.
  Status page_break(ModelRef element, const char* property) {
    if (!element) return 0;
    int32_t depth = 0;
    Status s = client_push_frame(d_, 0, &depth);
    if (failed(s)) return s;
    // The value is copied into a string, so it can still be compared after the frame is popped.
    const std::string value = m_.text(kView, kProperty, element, {model_ref(m_.new_text(property))});
    client_pop_to(d_, depth);
    return same(value, "always") ? send(d_->adapter.output_manager, sel::page) : 0;
  }

  // Renders one section with its subsections, which section_steps reaches by calling back here.
  // The section is on the stack while its steps run.
  Status section(ModelRef section, bool* rendered) {
    *rendered = false;
    int32_t depth = 0;
    Status s = client_push_frame(d_, 0, &depth);
    if (failed(s)) return s;
    bool group = false;
    s = push_section(section);
    // The count is the nesting depth, so 1 means an outermost section. Just that one opens a group
    // in the output manager, and its subsections' output falls inside it: for a section with two
    // subsections there is one group, not three.
    if (!failed(s) && d_->section_count == 1) {
      s = send(d_->adapter.output_manager, sel::group, item_flag(attr::entire_page, 0));
      group = !failed(s);
    }
    if (!failed(s)) s = section_steps(section, rendered);
    // The group is closed also when the steps failed, since an open one would take in what
    // follows. The status of closing counts only if nothing failed before it.
    if (group) {
      const Status end = send(d_->adapter.output_manager, sel::end_run);
      if (!failed(s)) s = end;
    }
    if (d_->section_count > 0) --d_->section_count;
    client_pop_to(d_, depth);
    return s;
  }

  // A visual element (or none: a placeholder) through its adapter.
  Status element(ModelRef element, char h, char v, char fill) {
    Status s = page_break(element, "pageBreakBefore");
    if (failed(s)) return s;
    const std::string kind = element ? m_.text(kVisual, kKind, element) : std::string();
    // A container gets no adapter. Its children go through client_render_layout, as a section's
    // body does, under the container's own style, so containers may be nested.
    if (element && same(kind, "Container")) {
      int32_t depth = 0;
      if (failed(s = client_push_frame(d_, 0, &depth))) return s;
      Object* style = nullptr;
      s = client_translate_style(self_, d_, m_.ref(kView, 14, element), element, &style);
      // Required by the call but not passed on: the caller of element learns just the status, not
      // whether the container placed anything.
      bool rendered = false;
      if (!failed(s))
        s = client_render_layout(self_, d_, m_.ref(kContainer, kContainerLayout, element),
                                 m_.ref(kContainer, kContainerChildren, element), style, &rendered);
      // The translated style belongs to this call and is deleted whether the layout succeeded or
      // not. It may be null when the translation failed.
      if (style) host_delete(style);
      client_pop_to(d_, depth);
    } else {
      s = adapt(element, kind, h, v, fill);
    }
    if (failed(s) || !element) return s;
    return page_break(element, "pageBreakAfter");
  }

 private:
  // The array starts at 8 entries and doubles when full: 8, 16, 32. Pointer and capacity change
  // only after the reallocation succeeded, so a failure leaves the old array usable.
  Status push_section(ModelRef section) {
    if (d_->section_count == d_->section_capacity) {
      const int32_t capacity = std::max(8, d_->section_capacity * 2);
      auto* bigger = static_cast<ModelRef*>(xmrealc(self_->pool, d_->sections, capacity * sizeof(ModelRef)));
      if (!bigger) return st::out_of_memory;
      d_->sections = bigger;
      d_->section_capacity = capacity;
    }
    d_->sections[d_->section_count++] = section;
    return 0;
  }

  // The order sets the order of the output: the break before, the section's own body, its
  // subsections, a placeholder if nothing was placed, then the break after. The first failure ends
  // the section.
  Status section_steps(ModelRef section, bool* rendered) {
    Status s = page_break(section, "pageBreakBefore");
    if (failed(s)) return s;
    int32_t depth = 0;
    if (failed(s = client_push_frame(d_, 0, &depth))) return s;
    ModelRef body = m_.ref(kSection, kBody, section);
    Object* style = nullptr;
    s = client_translate_style(self_, d_, body ? m_.ref(kView, 14, body) : nullptr, body, &style);
    if (!failed(s))
      s = client_render_layout(self_, d_, m_.ref(kBodyProxy, kBodyLayout, body),
                               m_.ref(kBodyProxy, kBodyChildren, body), style, rendered);
    // The style is needed only during the layout, and is deleted before the status is checked so
    // that a failed layout does not leak it.
    if (style) host_delete(style);
    client_pop_to(d_, depth);
    if (failed(s)) return s;
    ModelRef subs = m_.as_array(m_.ref(kSection, kSubsections, section));
    // Each subsection gets a frame of its own. One that placed an element makes its parent count
    // as rendered too, so the parent needs no placeholder.
    for (int32_t i = 0, n = m_.length(subs); i < n; ++i) {
      if (failed(s = client_push_frame(d_, 0, &depth))) return s;
      bool sub_rendered = false;
      s = this->section(m_.element(subs, i), &sub_rendered);
      client_pop_to(d_, depth);
      if (failed(s)) return s;
      *rendered = *rendered || sub_rendered;
    }
    // Neither the body nor a subsection placed anything. A section that has titles, or else
    // footnotes, still gets one element without a model behind it and then counts as rendered;
    // with neither it yields no output beyond its page breaks.
    if (!*rendered) {
      if (has_elements(m_.ref(kSection, kTitlesHolder, section), kTitles, kTitleElements)) {
        if (failed(s = element(nullptr, 'C', 'M', 'H'))) return s;
        *rendered = true;
      } else if (has_elements(m_.ref(kSection, kFootnotesHolder, section), kFootnotes, kFootnoteElements)) {
        element(nullptr, 'C', 'M', 'H');
        *rendered = true;
      }
    }
    return page_break(section, "pageBreakAfter");
  }

  // A null holder counts as having no elements.
  bool has_elements(ModelRef holder, int32_t proxy, int32_t entry) {
    return holder && m_.length(m_.as_array(m_.ref(proxy, entry, holder))) > 0;
  }

  // Makes the adapter for one element, records it for deletion and has it render. Tables and
  // graphs have adapters of their own; other kinds, and the placeholder with its null element,
  // take Element_adapter.
  Status adapt(ModelRef element, const std::string& kind, char h, char v, char fill) {
    const bool table = element && same(kind, "Table");
    const char* cls = table ? "Table_adapter" : element && same(kind, "Graph") ? "Graph_adapter" : "Element_adapter";
    TaskContext* task = self_->pool ? self_->pool->owner : nullptr;
    // What the adapter shares with this client: the task, both managers, the proxy table and the
    // client itself.
    AttributeItem extra[] = {item_ptr(attr::task_context, task),
                             item_obj(attr::string_manager, d_->adapter.string_manager),
                             item_obj(attr::output_manager_of, d_->adapter.output_manager),
                             item_ptr(attr::proxy_table, const_cast<void**>(d_->adapter.proxy_table)),
                             item_obj(attr::report_client, self_)};
    Object* adapter = nullptr;
    Status s = host_new_inst("BI", cls, &adapter, nullptr, static_cast<int32_t>(std::size(extra)), extra);
    if (failed(s)) return s;
    // Recorded before it renders, so clean_up deletes the adapter also when rendering fails.
    if (failed(s = remember(adapter))) return s;
    AttributeItem more[] = {item_i32(attr::datapanel, d_->table_flags)};
    AttributeItem e = item_of(attr::positional, ty::v64);
    // Null for a placeholder.
    e.v.ptr = element;
    auto byte = [](int16_t id, char c) {
      AttributeItem it = item_of(id, ty::byte);
      it.v.b = static_cast<int8_t>(c);
      return it;
    };
    // The trailing list is passed with length 1 for a table and 0 for the rest, so only tables
    // receive the flags chosen by the page set-up.
    return send(adapter, sel::render, e, byte(attr::horizontal_justify, h), byte(attr::vertical_justify, v),
                byte(attr::fill, fill), item_list(kContinueList, more, table ? 1 : 0));
  }

  // Every adapter made during a render is deleted at its end (once each).
  Status remember(Object* adapter) {
    for (int32_t i = 0; i < d_->adapter_count; ++i)
      if (d_->adapters[i] == adapter) return 0;
    // The list is a fixed array, and a full one is answered as out of memory.
    if (d_->adapter_count == kMostAdapters) return st::out_of_memory;
    d_->adapters[d_->adapter_count++] = adapter;
    return 0;
  }

  Object* self_;
  ClientData* d_;
  Model m_;
};

// Every section of a report, or one.
Status walk(Object* self, ClientData* d, int32_t selector, ModelRef object) {
  const Model m = client_model(d);
  Walk w(self, d);
  ModelRef report = m.ref(kReportModel, kReport, m.ref(kModelObject, kOwningModel, object));
  Status s = 0;
  // For one section the object is the section itself. The report's own breaks before and after are
  // left out, as they belong around the whole report.
  if (selector == sel::render_section) {
    bool rendered = false;
    return w.section(object, &rendered);
  }
  if (failed(s = w.page_break(report, "pageBreakBefore"))) return s;
  ModelRef sections = m.as_array(m.ref(kReportProxy, kSections, report));
  for (int32_t i = 0, n = m.length(sections); i < n; ++i) {
    // A frame for each section keeps the depth the same from one to the next, however many
    // sections the report has.
    int32_t depth = 0;
    if (failed(s = client_push_frame(d, 0, &depth))) return s;
    bool rendered = false;
    s = w.section(m.element(sections, i), &rendered);
    client_pop_to(d, depth);
    if (failed(s)) return s;
  }
  return w.page_break(report, "pageBreakAfter");
}

// Makes the output manager and stores it in the adapter data, where the walk and the adapters find
// it. It must run before any page break or group is sent.
Status make_manager(Object* self, ClientData* d) {
  ClassRecord* cls = nullptr;
  Status s = host_find_class("yol", "manager", &cls);
  if (failed(s)) return s;
  AttributeItem name = item_of(attr::name, ty::handle);
  // The size is reduced by one to leave out the terminating null.
  name.v.ptr = yolv::yoltxt(kManagerName, static_cast<int32_t>(sizeof kManagerName - 1));
  AttributeItem items[] = {item_obj_out(attr::positional), item_ptr(attr::task_context, self->pool->owner), name,
                           item_obj_out(attr::string_manager_out)};
  s = call_fixed(cls->class_object, cls, sel::new_, static_cast<int32_t>(std::size(items)), items);
  if (failed(s)) return s;
  // Items 0 and 3 are filled in by the call. The manager is stored before dest is sent, so
  // clean_up deletes it when that fails. If no string manager came back, the one from yolgsm is
  // used.
  d->adapter.output_manager = items[0].v.obj;
  d->adapter.string_manager = items[3].v.obj ? items[3].v.obj : yolv::yolgsm();
  AttributeItem leave_out = item_flag(attr::leave_out, 1);
  return send(d->adapter.output_manager, sel::dest, item_text(attr::query_name, kLeftOut), leave_out);
}

void clean_up(Object* self, ClientData* d, int32_t selector, int32_t depth) {
  // After a single section the options and body styles stay changed, so that the report's next
  // section, rendered by another call, still runs under them. The rest is undone after each call.
  if (selector == sel::render) {
    client_restore_options(d);
    client_restore_body_styles(self, d);
  }
  restore_lines(self->pool, &d->titles, xtittst);
  restore_lines(self->pool, &d->footnotes, xtitfst);
  ggtfupd('T');
  ggtfupd('F');
  d->section_count = 0;
  // The manager is deleted while the adapters that were given it still exist; they follow below.
  if (d->adapter.output_manager) host_delete(d->adapter.output_manager);
  d->adapter.output_manager = nullptr;
  d->adapter.string_manager = nullptr;
  for (int32_t i = 0; i < d->adapter_count; ++i) host_delete(d->adapters[i]);
  d->adapter_count = 0;
  // The style sheet was obtained inside the frame popped at the end here, so the pointer must not
  // stay behind.
  d->style_sheet = nullptr;
  client_clear_margins(d);
  client_pop_to(d, depth);
}
}  // namespace

// The entry for rendering one element from outside the walk. It relies on the managers that
// client_render has set up.
Status client_render_element(Object* self, ClientData* d, ModelRef element, char h, char v, char fill) {
  return Walk(self, d).element(element, h, v, fill);
}

// 788 a whole report, 814 one section. Items: {0, 7} the model object (a
// section for 814), {0, 7} the proxy table.
Status client_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  ClientData* d = client_data(self, context);
  Items in(count, items);
  if (in.size() >= 2) d->adapter.proxy_table = static_cast<void* const*>(in[1].v.ptr);
  ModelRef object = in.size() >= 1 ? in[0].v.ptr : nullptr;
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  const Model m = client_model(d);
  if (object) {
    // The manager comes before the titles and the walk, and each later step runs only while the
    // status is good. No step returns early, so control always arrives at clean_up.
    s = make_manager(self, d);
    if (!failed(s)) s = save_titles(self, d);
    ModelRef model = m.ref(kModelObject, kOwningModel, object);
    ModelRef report = m.ref(kReportModel, kReport, model);
    if (!failed(s) && report) {
      d->style_sheet = m.ref(kReportProxy, kStyleSheet, report);
      // Formats and body style are prepared once per report: for a whole report in this call, for
      // single sections only with the report's first. If sections A, B and C are rendered in turn,
      // A does the preparation, while B and C skip it.
      bool first = true;
      if (selector == sel::render_section) {
        ModelRef sections = m.as_array(m.ref(kReportProxy, kSections, report));
        first = m.length(sections) > 0 && m.truth(kSection, kSameSection, object, {model_ref(m.element(sections, 0))});
      }
      if (first) {
        // A model without a format catalog has nothing to load and goes straight on.
        if (ModelRef catalog = m.ref(kReportModel, kFormatCatalog, model)) {
          AttributeItem c = item_of(attr::positional, ty::v64), t = item_of(attr::positional, ty::v64);
          c.v.ptr = catalog;
          t.v.ptr = const_cast<void**>(d->adapter.proxy_table);
          s = send(self, sel::load_formats, c, t);
        }
        if (!failed(s)) client_carry_body_style(self, d, report);
      }
      if (!failed(s)) s = walk(self, d, selector, object);
    }
  }
  // Runs after success and failure alike, and pops every frame down to the depth noted at the
  // start. Its own steps do not change the status answered.
  clean_up(self, d, selector, depth);
  return s;
}
