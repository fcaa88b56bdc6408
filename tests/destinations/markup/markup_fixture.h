// Tagsets stored and restored for the tests: a session with the real string
// store and a template store, the markup module and the template compiler
// registered in process, and a template-path manager that restores the
// tagsets this fixture stored, as the real one does (a new TEMPLATE.TAGSET
// sent `restore` with the id it was asked under). Tagsets are stored from
// hand-built bytes or compiled from their statements, and listed as source.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "destinations/markup/quvxml.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "support/class_builder.h"
#include "tests/yolm/listing_fixture.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yol/include/event_template.h"
#include "yol/include/string_services.h"
#include "yolm/quvyolm.h"

namespace testing_support {

class MarkupStoreTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    host_register_module("quvxml", quvxml);
    current() = this;
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, path_restore}}, {}});
    ASSERT_EQ(host_new_inst("test", "paths", &paths_, nullptr), 0);
  }
  void TearDown() override {
    for (Object* o : restored_) template_data(o)->parent = nullptr;
    for (auto it = restored_.rbegin(); it != restored_.rend(); ++it) host_delete(*it);
    restored_.clear();
    cache_.clear();
    host_delete(paths_);
    host_options_reset();
    current() = nullptr;
    ListingTest::TearDown();
  }

  // Stores a tagset in the store under its name.
  void store(const std::string& name, TagsetBuilder& tagset) {
    ASSERT_EQ(store_tagset(store_, manager_, name, tagset), 0);
    stored_.insert(name);
  }
  // Compiles a tagset's statements and stores it under its name; the tagset
  // compiled, null when its statements did not parse.
  Object* compile(const std::string& name, std::string_view statements) {
    ParseControl control{};
    Object* t = define("tagset", statements, &control);
    EXPECT_EQ(control.state, parse_state::ok) << statements << "\n" << log_;
    if (!t || control.state != parse_state::ok) return nullptr;
    EXPECT_EQ(persist(t, name), 0) << log_;
    stored_.insert(name);
    return t;
  }

  // Restores a stored tagset (asked under an id, 0 for none); null when the
  // store has none of that name. Its status in *status.
  Object* restore(const std::string& name, int16_t asked_as = 0, Status* status = nullptr) {
    Status s = st::class_not_found;
    Object* o = nullptr;
    if (auto hit = cache_.find(name); hit != cache_.end() && asked_as != 0) {
      if (status) *status = 0;
      return hit->second;
    }
    if (stored_.count(name)) {
      IsHandle dir = 0;
      EXPECT_EQ(xysopen(store_, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                        is_access::read, nullptr),
                0);
      AttributeItem extra = item_obj(attr::string_manager, manager_);
      EXPECT_EQ(host_new_inst("template", "tagset", &o, nullptr, 1, &extra), 0);
      if (o) {
        restored_.push_back(o);
        cache_[name] = o;
        AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_),
                                  item_obj(attr::positional, paths_), item_obj(asked_as, nullptr)};
        s = send(o, sel::restore, items);
      }
      xysclos(dir, 1);
    }
    if (status) *status = s;
    return o;
  }

  std::string text_of(StringHandle h) { return h ? yolgstr_copy(manager_, h) : std::string(); }

  // The event child of a tagset (own or inherited) by name.
  static Object* event_of(Object* tagset, std::string_view name) {
    AttributeItem items[2] = {item_text(attr::positional, name), item_obj_out(attr::positional)};
    return failed(send(tagset, sel::export_obj, items)) ? nullptr : items[1].v.obj;
  }
  static EventData* data_of_event(Object* tagset, std::string_view name) {
    Object* e = event_of(tagset, name);
    return e ? event_data(e) : nullptr;
  }
  // The commands of a list, in order.
  static std::vector<EventCommand*> commands(const EventList& l) {
    std::vector<EventCommand*> out;
    for (EventCommand* c = l.first; c; c = c->next) out.push_back(c);
    return out;
  }

  int32_t logged(std::string_view text) const {
    int32_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  Object* paths_ = nullptr;
  std::vector<Object*> restored_;
  std::set<std::string> stored_;
  std::map<std::string, Object*> cache_;  // what the path manager restored, as its cache keeps it
  std::vector<std::pair<std::string, int16_t>> asked_;  // what the path manager was asked, and under which id

 private:
  static MarkupStoreTest*& current() {
    static MarkupStoreTest* t = nullptr;
    return t;
  }
  // items: 0 the name (handle or text), 1 the string manager, 2 the cache
  // (its id the attribute asked for), 3 the object out.
  static Status path_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
    MarkupStoreTest* t = current();
    if (!t || count < 4) return st::bad_item;
    const std::string name = items[0].type == ty::handle
                                 ? yolgstr_copy(items[1].v.obj, static_cast<StringHandle>(items[0].v.ptr))
                                 : std::string(items[0].text_view());
    t->asked_.emplace_back(name, items[2].id);
    Status s = 0;
    Object* o = t->restore(name, items[2].id, &s);
    items[3] = item_obj(attr::positional, failed(s) ? nullptr : o);
    return failed(s) ? s : 0;
  }
};

}  // namespace testing_support
