// Generic documents under test: a session with the real string store, the
// generic document module registered in process, and a test package "TDOC"
// whose document, table, environment and manager classes derive from the
// generic ones and record what they are sent. One small style ("TDOC"."STYLE")
// holds the elements "Body", "UserText", "DataCell" and "HeaderCell".
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/ids.h"
#include "destinations/generic/quvmrk.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "support/yol_session.h"
#include "yol/include/string_services.h"

namespace testing_support {

// One recorded call: who received it, the selector, the items' ids.
struct Call {
  // Label given by the recording method: "doc", "doc-new", "table" or "table-new". Lookups compare
  // it exactly.
  std::string who;
  int32_t selector;
  std::vector<AttributeItem> items;  // the top-level items as they came
  // Every item with continuations followed (their lists are gone after the call;
  // texts and nested lists are not to be read from these).
  std::vector<AttributeItem> flat;
  // Set for table calls only. It stays null for document calls and for a table whose creation
  // failed.
  Object* receiver = nullptr;
  // Copies of the texts the items pointed at: the caller's texts are often
  // temporaries, gone by the time a test reads the call.
  std::vector<std::shared_ptr<std::string>> texts;
};

// Everything the recording methods saw during one test. SetUp assigns a fresh one, so counts start
// at zero in each test.
struct Recorder {
  std::vector<Call> calls;
  // Looked up by table_event after the call is recorded; a selector without an entry answers 0.
  std::map<int32_t, Status> table_answers;  // a table selector that fails
  int32_t tables_made = 0;
  int32_t tables_deleted = 0;
  int32_t environments_made = 0;
  int32_t environments_deleted = 0;
  int32_t managers_made = 0;
  int32_t fonts_made = 0;
  int32_t fonts_deleted = 0;
  int32_t colours_made = 0;
  // Gets one entry per write_style call, an empty string when the document had no record at that
  // moment.
  std::vector<std::string> styles_written;  // element names of write_style
  std::vector<std::string> manager_packages;

  int32_t count(std::string_view who, int32_t selector) const {
    int32_t n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches.
    for (const auto& c : calls) n += c.who == who && c.selector == selector;
    return n;
  }
  // Searches from the newest call back and gives null when nothing matches. The pointer goes into
  // the calls vector, so read it before sending anything that may record another call: growth of
  // the vector would leave it dangling.
  const Call* last(std::string_view who, int32_t selector) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->who == who && it->selector == selector) return &*it;
    return nullptr;
  }
};

// The class methods are plain functions with no fixture to hand, so they reach the shared record
// through this one static object.
inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline void record(std::string who, int32_t selector, int32_t count, AttributeItem* items, Object* receiver = nullptr) {
  Call c{std::move(who), selector, {}, {}, receiver};
  // This walk follows continuations, whereas the loop below sees only the count items passed
  // directly. Entries in flat keep the caller's original pointers.
  gen_each_item(count, items, [&](AttributeItem& it) { c.flat.push_back(it); });
  for (int32_t i = 0; i < count; ++i) {
    c.items.push_back(items[i]);
    if (items[i].type != ty::text || !items[i].p.text) continue;
    // Held by shared_ptr so the characters keep their address when the Call is moved or copied. A
    // plain vector of strings could move short texts, which live inside the string object, as it
    // grows.
    c.texts.push_back(std::make_shared<std::string>(items[i].text_view()));
    // Points the stored item at the copy made above, so a text in items stays readable as long as
    // the Call, or a copy of it, exists.
    c.items.back().p.text = c.texts.back()->data();
  }
  recorder().calls.push_back(std::move(c));
}

// ---- the test style: elements with a name and a few exported values ----
struct ElementData : YolData {
  // Must stay the first field after YolData: the ELEMENT class registered in SetUp places
  // attr::name at offset sizeof(YolData).
  StringHandle name;
};

// Exported values keyed by element address. TearDown empties the map, since a later object could
// be given the same address.
inline std::map<Object*, std::vector<AttributeItem>>& element_values() {
  static std::map<Object*, std::vector<AttributeItem>> v;
  return v;
}
// The map is ordered by name, so style_object_list hands the elements out as Body, DataCell,
// HeaderCell, UserText, whatever order they were made in.
inline std::map<std::string, Object*>& style_elements() {
  static std::map<std::string, Object*> e;
  return e;
}

// Answers an export request by filling the caller's items in place. Asked for attr::font_weight,
// the HeaderCell element returns that item holding 7; ids without a stored value are left
// untouched, and the status is 0 either way.
inline Status element_export(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  AttributeItem* list = items;
  int32_t n = count;
  // The request may come wrapped in a single list item; then the inner items and their length
  // replace the outer ones.
  if (count >= 1 && items[0].type == ty::list) list = items[0].p.items, n = items[0].v.counted.len;
  const auto& values = element_values()[self];
  // Starts at 1 because the first item is not treated as a request. If an element stored the same
  // id twice, the later value would win, as the inner loop does not stop at a match.
  for (int32_t i = 1; i < n; ++i)
    for (const AttributeItem& v : values)
      if (v.id == list[i].id) {
        list[i].type = v.type;
        list[i].v = v.v;
        list[i].p = v.p;
        list[i].status = v.status;
      }
  return 0;
}

inline Status style_export_obj(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Items come in pairs, a name followed by the slot for its object. With a count of 5, items 0-1
  // and 2-3 are handled and item 4 is ignored.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    auto it = style_elements().find(std::string(items[i].text_view()));
    // An unknown name is no error here: its slot gets a null object and the call still answers 0.
    items[i + 1] = item_obj(0, it == style_elements().end() ? nullptr : it->second);
  }
  return 0;
}

inline Pool* session_pool_of(Object* o) {
  // Instance data lie directly behind the Object header and begin with YolData, so skipping the
  // header reaches the session pointer.
  const auto* d = reinterpret_cast<YolData*>(reinterpret_cast<char*>(o) + sizeof(Object));
  return d->session->host_session->pool;
}

inline Status style_object_list(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Checked before allocating, because the answer is written into the first item.
  if (count < 1) return st::bad_item;
  auto n = size32(style_elements().size());
  // Eight bytes per object pointer, so the four elements made in SetUp take 32 bytes. The array
  // comes from the session's pool, not from this function's stack, so it outlives the call.
  auto* array = static_cast<Object**>(pool_alloc(session_pool_of(self), int64_t{n} * 8));
  int32_t i = 0;
  for (auto& [name, element] : style_elements()) array[i++] = element;
  items[0] = item_of(0, 26);
  items[0].v.counted.len = static_cast<uint16_t>(n);
  items[0].p.ptr = array;
  return 0;
}

// ---- recording classes of the test package ----
inline Status doc_record(Object*, ClassRecord*, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  // Records and answers 0 without passing the call to the parent class, so the parent's own
  // handling of these selectors does not run.
  record("doc", sel, n, items);
  return 0;
}
inline Status doc_caption_end(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                              Callable*) {
  record("doc", sel, n, items);
  // Unlike doc_record, this goes on to the parent class after recording, so the generic caption
  // handling still takes place and its status is returned.
  return wobmth(self, ctx->parent, sel, n, items);
}
inline Status doc_write_style(Object* self, ClassRecord*, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  record("doc", sel, n, items);
  const DocumentData* d = gendoc_data(self);
  // The style name is read from the document's current record while the call is running, and
  // copied because the record may change afterwards.
  recorder().styles_written.push_back(d->record ? std::string(d->record[envslot::rule_name].text_view()) : "");
  return 0;
}

// format_function: "<name:arguments>" into the result string (from the document's pool).
inline Status doc_format_function(Object* self, ClassRecord*, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  record("doc", sel, n, items);
  Items in(n, items);
  auto* result = static_cast<GenString*>(in.ptr(attr::function_result));
  // For example, name "page" with argument "3" gives "<page:3>", which shows a test both that the
  // function was called and what it was passed.
  const std::string text = "<" + std::string(in.text(attr::function_name)) + ":" +
                           std::string(in.text(attr::function_argument)) + ">";
  // Without a result string there is nowhere to write; the call has been recorded already and
  // counts as successful.
  if (!result) return 0;
  return append_gen_string(nullptr, self->pool, result, text.data(), size32(text.size()), kNoSplit,
                           genflag::verbatim);
}

inline Status doc_new_recorded(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                               Callable*) {
  // Recorded before the parent runs, so the items appear as the creator passed them and a creation
  // that then fails is still on record.
  record("doc-new", sel, n, items);
  return call_fixed(self, ctx->parent, sel, n, items);
}

inline Status table_new(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  // The parent must run first: only after it succeeds does items[0] hold the new table, which is
  // recorded as the receiver. A failed creation is recorded with a null receiver and not counted.
  Status s = call_fixed(self, ctx->parent, sel, n, items);
  if (!failed(s)) ++recorder().tables_made;
  record("table-new", sel, n, items, failed(s) ? nullptr : items[0].v.obj);
  return s;
}
inline Status table_event(Object* self, ClassRecord*, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  record("table", sel, n, items, self);
  auto it = recorder().table_answers.find(sel);
  // An entry in table_answers lets a test make one chosen table call fail while the others
  // succeed.
  return it == recorder().table_answers.end() ? 0 : it->second;
}
inline Status table_release(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  // Counts the release message, then has the object delete itself; self must not be used after
  // that.
  ++recorder().tables_deleted;
  return wobmth(self, nullptr, sel::delete_, 0, nullptr);
}
inline Status env_new_counted(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                              Callable*) {
  Status s = call_fixed(self, ctx->parent, sel, n, items);
  if (!failed(s)) ++recorder().environments_made;
  return s;
}
inline Status env_delete_counted(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                                 Callable*) {
  // Counted before the parent destroys the environment, so the count includes a delete that the
  // parent fails.
  ++recorder().environments_deleted;
  return wobmth(self, ctx->parent, sel, n, items);
}
// As a destination's environment does: the resolved record takes the specified values.
inline Status env_resolve_copy(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  EnvironmentData* e = genenv_data(self);
  // Slot 0 is skipped; slots 1 up to and including kLastStyleSlot are copied. The parent's resolve
  // is not called.
  for (int32_t k = 1; k <= kLastStyleSlot; ++k) e->resolved[k] = e->specified[k];
  return 0;
}
inline Status mgr_new_counted(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items,
                              Callable*) {
  Status s = call_fixed(self, ctx->parent, sel, n, items);
  if (!failed(s)) {
    ++recorder().managers_made;
    // Several packages can share these methods, so the package name is noted to tell whose manager
    // was created.
    recorder().manager_packages.push_back(ctx->layout->package);
  }
  return s;
}
inline Status font_new(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, ctx->parent, sel, n, items);
  // FONT and COLOR share this method; the class name picks the counter, and a failed creation
  // touches neither.
  if (!failed(s)) ++(ctx->layout->class_name == "FONT" ? recorder().fonts_made : recorder().colours_made);
  return s;
}
inline Status font_delete(Object* self, ClassRecord* ctx, int32_t sel, int32_t n, AttributeItem* items, Callable*) {
  if (ctx->layout->class_name == "FONT") ++recorder().fonts_deleted;
  return call_fixed(self, ctx->parent, sel, n, items);
}

// Registers the five recording classes under the given package name. A test can call it again with
// another name; the methods and counters are then shared by both packages.
inline void add_test_package(const std::string& package) {
  const int32_t yol_size = static_cast<int32_t>(sizeof(YolData));
  // The instance size equals the generic DocumentData, so gendoc_data works on these documents and
  // no fields are added. The environment and manager below follow the same pattern.
  add_test_class({package, "DOCUMENT", "GENDOC.DOCUMENT", static_cast<int32_t>(sizeof(DocumentData)),
                  {{sel::new_, doc_new_recorded, 0},
                   {sel::break_line, doc_record},
                   {sel::event_out, doc_record},
                   {sel::write_styles, doc_record},
                   {sel::format_text, doc_record},
                   {sel::flush, doc_record},
                   {sel::close, doc_record},
                   {sel::caption_end, doc_caption_end},
                   {sel::write_style, doc_write_style},
                   {sel::format_function, doc_format_function}},
                  {}});
  add_test_class({package, "TABLE", "YOL.YOL", yol_size + 8,
                  {{sel::new_, table_new, 0},
                   {sel::table_end, table_event},
                   {sel::release, table_release},
                   {sel::cell_start, table_event},
                   {sel::cell_end, table_event},
                   {sel::row_start, table_event},
                   {sel::row_end, table_event},
                   {sel::colspec, table_event},
                   {sel::head_start, table_event},
                   {sel::body_start, table_event},
                   {sel::colspec_start, table_event},
                   {sel::colspec_end, table_event},
                   {sel::set_inhibit_bottom, table_event}},
                  {}});
  add_test_class({package, "ENVIRONMENT", "GENDOC.ENVIRONMENT", static_cast<int32_t>(sizeof(EnvironmentData)),
                  {{sel::new_, env_new_counted, 0}, {sel::delete_, env_delete_counted}, {sel::resolve, env_resolve_copy}},
                  {}});
  add_test_class({package, "ENV_MGR", "GENDOC.ENV_MGR", static_cast<int32_t>(sizeof(EnvMgrData)),
                  {{sel::new_, mgr_new_counted, 0}},
                  {}});
  add_test_class({package, "FONT", "YOL.YOL", yol_size + 8,
                  {{sel::new_, font_new, 0}, {sel::delete_, font_delete}},
                  {}});
  add_test_class({package, "COLOR", "YOL.YOL", yol_size + 8, {{sel::new_, font_new, 0}}, {}});
}

class GendocTest : public YolSession {
 protected:
  void SetUp() override {
    // The base session has to exist before modules, classes and objects are added, and TearDown
    // closes it last.
    YolSession::SetUp();
    host_register_module("quvmrk", quvmrk);
    manager_ = with_string_store();
    // A failure here leaves SetUp early and skips the test body, but TearDown still runs; it copes
    // with nothing having been made.
    ASSERT_NE(manager_, nullptr);
    host_message_define(580, 389, "M389 %1");
    host_log_capture(&log_);
    host_log_reset_counts();
    // Reset before any class is registered or object created, so nothing from an earlier test is
    // counted.
    recorder() = Recorder{};
    add_test_package("TDOC");
    add_test_class({"TDOC", "STYLE", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)) + 8,
                    {{sel::export_obj, style_export_obj}, {sel::object_list, style_object_list}},
                    {}});
    add_test_class({"TDOC", "ELEMENT", "YOL.YOL", static_cast<int32_t>(sizeof(ElementData)),
                    {{sel::export_style, element_export}},
                    {{attr::name, static_cast<int32_t>(sizeof(YolData)), attraccess::read_write,
                      ty::handle, 0, 0, 0}}});
    style_ = make("TDOC", "STYLE");
    element("Body", {});
    element("UserText", {item_text(attr::font_face, "Courier")});
    element("DataCell", {byte_item(attr::text_align, 'R')});
    element("HeaderCell", {byte_item(attr::text_align, 'C'), item_i32(attr::font_weight, 7)});
  }
  void TearDown() override {
    // Deletes in reverse order of creation, so the elements go before the style they belong to.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    made_.clear();
    // This map and the next are static and hold raw object pointers; left filled, they would offer
    // deleted elements to the next test.
    element_values().clear();
    style_elements().clear();
    // The capture points at log_, a member of this fixture, so it is detached before the fixture
    // goes away.
    host_log_capture(nullptr);
    if (HasFailure()) std::fprintf(stderr, "log:\n%s", log_.c_str());
    host_options_reset();
    YolSession::TearDown();
  }

  static AttributeItem byte_item(int16_t id, char letter) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = letter;
    return it;
  }

  // Objects made here are kept in made_ and deleted by TearDown. A failed creation is reported as
  // a test failure and returns null.
  Object* make(std::string_view package, std::string_view cls, std::vector<AttributeItem> items = {}) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr, size32(items.size()), items.data()), 0) << cls;
    if (o) made_.push_back(o);
    return o;
  }
  Object* element(const std::string& name, std::vector<AttributeItem> values) {
    Object* e = make("TDOC", "ELEMENT");
    auto* d = reinterpret_cast<ElementData*>(reinterpret_cast<char*>(e) + sizeof(Object));
    d->name = yolstxt(manager_, name.data(), size32(name.size()));
    element_values()[e] = std::move(values);
    // A second element with the same name replaces the first in the lookup, while the first object
    // stays in made_ and is still deleted.
    style_elements()[name] = e;
    return e;
  }

  // A new document of the test package with its manager bound to the style.
  Object* document() {
    // Not added to made_, so TearDown does not delete the document; that is left to the test.
    Object* doc = nullptr;
    AttributeItem style = item_obj(attr::style, style_);
    EXPECT_EQ(host_new_inst("TDOC", "DOCUMENT", &doc, nullptr, 1, &style), 0);
    return doc;
  }
  // Call this for an object from make that has been deleted during the test, or TearDown would
  // delete it a second time.
  void forget(Object* o) { std::erase(made_, o); }

  // Takes the items by value, so anything a method writes into them is lost to the caller; only
  // the status comes back.
  static Status send(Object* o, int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(o, nullptr, selector, size32(items.size()), items.data());
  }
  // Reads through the document's env_mgr, so it needs a live document that still has its manager.
  static EnvMgrData* manager_of(Object* doc) { return envmgr_data(gendoc_data(doc)->env_mgr); }
  static int32_t depth(Object* doc) { return manager_of(doc)->depth; }

  Object* manager_ = nullptr;
  Object* style_ = nullptr;
  std::vector<Object*> made_;
  std::string log_;
};

}  // namespace testing_support
