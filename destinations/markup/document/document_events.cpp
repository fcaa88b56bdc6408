// MARKUP.DOCUMENT event_out: one event call over the document. The call
// itself (finding the event, the variables, the flag stack) is event_call's;
// here the document answers what the call asks of it: the tagset's events,
// the recorded values, the documents of the adapter's other files, the style
// environments, the cleaning of texts and the output pieces. The statements
// of an event run through the tagset interpreter (tests may put another
// runner in its place with markup_set_event_runner).
#include <span>
#include <vector>

#include "destinations/markup/document/document.h"
#include "host/core/conditions.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/event_template.h"
#include "yol/include/string_services.h"
#include "yol/include/yol_services.h"

namespace {
MarkupEventRunner& runner() {
  static MarkupEventRunner r = markup_run_statements;
  return r;
}
// Whether the runner is the tagset interpreter (tests may put their own).
bool& tagset_runner() {
  static bool standard = true;
  return standard;
}
MarkupPieceWriter& writer() {
  static MarkupPieceWriter w;
  return w;
}

MarkupText recorded_text(int16_t id) {
  switch (id) {
    case attr::recorded_colcount: return MarkupText::colcount;
    case attr::recorded_procedure: return MarkupText::procedure;
    case attr::recorded_output_name: return MarkupText::output_name;
    case attr::tagset_split: return MarkupText::split;
    case attr::tagset_space: return MarkupText::space;
    default: return MarkupText::output_label;
  }
}

// The adapter's attribute holding the document of each file kind.
int16_t document_attribute(int32_t file) {
  constexpr int16_t kDocuments[] = {attr::adapter_document,    attr::contents_document, attr::pages_document,
                                    attr::frame_document,      attr::stylesheet_document, attr::code_document,
                                    attr::data_document};
  return file >= 1 && file <= 7 ? kDocuments[file - 1] : 0;
}

class DocumentCalls : public EventCallHost {
 public:
  explicit DocumentCalls(Object* doc) : doc_(doc), d_(markup_doc(doc)) {}

  Object* tagset_event(std::string_view name) override {
    if (!d_->tagset || name.empty()) return nullptr;
    return yolv::yolgstl(d_->tagset, d_->strings, nullptr, name.data(), size32(name.size()));
  }
  Object* default_event() override { return d_->default_event; }
  // With its string manager: the names are read through it.
  const void* tagset_identity() override { return d_->tagset && d_->strings ? d_->tagset : nullptr; }
  std::string event_name(Object* event) override { return handle_text(template_data(event)->name); }
  std::string handle_text(void* handle) override {
    return handle && d_->strings ? markup_handle_text(d_->strings, handle) : std::string();
  }
  int32_t file_kind() override { return d_->kind; }
  Status record(int16_t id, std::string_view text) override {
    return send(doc_, sel::set_attrs, item_text(id, text));
  }
  std::string recorded(int16_t id) override { return std::string(markup_text(d_, recorded_text(id))); }
  Status redirect(int32_t file, Object*, int32_t count, AttributeItem* items, bool* handled) override {
    Object* other = nullptr;
    Status s = markup_file_document(doc_, file, &other);
    *handled = other != nullptr;
    if (failed(s) || !other) return s;
    return send(other, sel::event_out, std::span(items, static_cast<size_t>(count)));
  }
  Status env_start(const EnvironmentStart& e) override {
    std::vector<AttributeItem> call;
    if (!e.style.empty()) call.push_back(item_text(attr::style, e.style));
    else if (e.style_object) call.push_back(item_obj(attr::style, e.style_object));
    else if (e.current_style) call.push_back(item_obj(attr::style, d_->style.object));
    else call.push_back(item_obj(0, nullptr));
    call.push_back(item_flag(attr::raw, e.style_flag ? 1 : 0));
    call.push_back(item_i32(attr::element_kind, sel::event_out));
    std::vector<AttributeItem> extra = e.extra ? *e.extra : std::vector<AttributeItem>{};
    if (!extra.empty()) call.push_back(item_list(kContinueList, extra.data(), static_cast<uint16_t>(extra.size())));
    return send(doc_, sel::env_start, std::span(call));
  }
  Status env_end() override { return send(doc_, sel::env_end, item_i32(attr::element_kind, 4)); }
  Status flush() override { return send(doc_, sel::flush_buf); }
  Status clean(std::string_view text, const CleanRequest& how, std::string* out) override {
    const int32_t from = how.first ? 0 : d_->clean.fill;
    Status s = 0;
    if (how.split) {
      AttributeItem call[] = {item_text(0, text), item_i32(attr::event_split_width, how.split_width),
                              item_i32(attr::column_width, how.width),
                              item_i32(attr::print_directives, how.print_directives), item_i32(attr::blank_mode, 0)};
      s = send(doc_, sel::split_string, std::span(call));
    } else {
      AttributeItem call[] = {item_text(0, text), item_i32(attr::print_directives, how.print_directives),
                              item_i32(attr::column_width, how.width), item_i32(attr::clear_first, how.first ? 1 : 0),
                              item_i32(attr::blank_mode, 0)};
      s = send(doc_, sel::clean_string, std::span(call));
    }
    if (failed(s)) return s;
    const int32_t start = how.first ? 0 : from;
    out->assign(d_->clean.bytes ? d_->clean.bytes + start : "", static_cast<size_t>(d_->clean.fill - start));
    return 0;
  }
  Status write_pieces() override {
    const Status s = writer() ? writer()(doc_) : 0;
    if (!failed(s)) return s;
    // A write that failed is logged once and raises the condition; the
    // call reports it as already told.
    if (!status_is(s, st::reported)) xprrlog(0, s);
    xyesxc(stepcond::failure);
    return st::reported;
  }
  Status run(const EventRun& r) override { return runner() ? runner()(doc_, r) : 0; }
  bool runs_tagset_statements() override { return tagset_runner(); }

 private:
  Object* doc_;
  MarkupDocData* d_;
};
}  // namespace

void markup_set_event_runner(MarkupEventRunner r, MarkupPieceWriter w) {
  tagset_runner() = !r;
  runner() = r ? std::move(r) : MarkupEventRunner(markup_run_statements);
  writer() = std::move(w);
}

Status markup_file_document(Object* doc, int32_t file, Object** found) {
  *found = nullptr;
  const int16_t id = document_attribute(file);
  MarkupDocData* d = markup_doc(doc);
  if (!d->adapter || !id) return 0;
  AttributeItem ask = item_of(id, ty::object);
  Status s = send(d->adapter, sel::get_attrs, std::span(&ask, 1));
  if (!failed(s)) *found = ask.v.obj;
  return s;
}

namespace {
// As event_out: no tag sub-context, or no call state, writes nothing; then
// `none` is the answer, else `ask`'s of the document's calls.
template <class Answer, class Ask>
Answer ask_calls(Object* doc, Answer none, Ask ask) {
  MarkupDocData* d = markup_doc(doc);
  if ((d->tag_context && !xytrhdl(d->tag_context)) || !d->calls) return none;
  DocumentCalls calls(doc);
  return ask(calls, *d->calls);
}
}  // namespace

bool markup_event_would_run(Object* doc, int32_t number, bool finish) {
  return ask_calls(doc, false, [&](DocumentCalls& calls, EventCallState& state) {
    return event_would_run(calls, state, number, finish);
  });
}

bool markup_event_has_list(Object* doc, int32_t number, bool finish) {
  return ask_calls(doc, false, [&](DocumentCalls& calls, EventCallState& state) {
    return event_has_list(calls, state, number, finish);
  });
}

VariablesRead markup_event_reads(Object* doc, int32_t number) {
  return ask_calls(doc, VariablesRead::everything(), [&](DocumentCalls& calls, EventCallState& state) {
    return event_reads(calls, state, number);
  });
}

YOL_METHOD(mupdoc_event_out) {
  (void)context, (void)selector;
  MarkupDocData* d = markup_doc(self);
  // A document whose tag sub-context has gone writes nothing more.
  if (d->tag_context && !xytrhdl(d->tag_context)) return 0;
  if (!d->calls) return 0;
  DocumentCalls calls(self);
  return event_out(calls, *d->calls, count, items);
}
