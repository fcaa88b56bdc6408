// A session with a template-store path manager over fresh QUVUSER and QUVHELP
// libraries, the messages its methods write (with texts that show their
// substitutions), a captured log, and a small template class "TESTTMPL.PLAIN"
// whose body is one text: `restore` reads it from the member "_def_",
// `persist` writes it there. The text "fail" makes its restore fail; the text
// "broken" makes its persist write half a member and fail.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/services/results.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/os_manager.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/stores/template_lookup.h"
#include "yol/stores/template_stores.h"

namespace testing_support {

struct PlainData {
  int16_t length;  // attribute 577: the body text
  // Length and text form one cell at offset 0, where attribute 577 is registered, so the two must
  // stay first and together.
  char text[62];
  int32_t restores;
  Object* cache;  // the cache its restore was given
  int16_t cache_id;
};

constexpr int16_t kPlainText = 577;

inline Status plain_restore(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  auto* d = data_of<PlainData>(self, ctx);
  // The cache is read from items[3] below, so fewer than four items are refused first.
  if (n < 4) return st::bad_item;
  d->cache = items[3].v.obj;
  d->cache_id = items[3].id;
  OpenRecord r{};
  IsHandle m = 0;
  Status s =
      xysopen(stream_of(items[0]), &m, "_def_", 5, nullptr, is_kind::member, is_access::read | is_access::whole, &r);
  if (failed(s)) return s;
  // The text is copied while the member is still open, and anything beyond the 62 characters of
  // the field is cut off.
  d->length = static_cast<int16_t>(std::min(r.length, 62));
  std::memcpy(d->text, r.buffer, static_cast<size_t>(d->length));
  xysclos(m, 0);
  ++d->restores;
  // By now the member is closed and the fields are filled, so the deliberate failure leaves no
  // handle open.
  return std::string_view(d->text, d->length) == "fail" ? st::stream_unreadable : 0;
}

inline Status plain_persist(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem* items, Callable*) {
  auto* d = data_of<PlainData>(self, ctx);
  IsHandle m = 0;
  Status s = xysopen(stream_of(items[0]), &m, "_def_", 5, nullptr, is_kind::member, is_access::write_new, nullptr);
  if (failed(s)) return s;
  const std::string_view text(d->text, d->length);
  // For "broken" just "bro" is written, 3 of 6 characters, so a partial member is there when the
  // error is returned.
  itemstore_append(m, text.data(), text == "broken" ? 3 : text.size());
  Status c = xysclos(m, 0);
  // The member has been closed either way; for ordinary texts the status of that close is the
  // result.
  return text == "broken" ? st::stream_not_written : c;
}

class TemplatePathTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    // Names are turned into handles in this string store, and persist and restore pass it on, so
    // it must exist before any of them runs.
    strings_ = with_string_store();
    ASSERT_NE(strings_, nullptr);
    block_ = yolggcb(nullptr);
    ASSERT_NE(block_, nullptr);
    add_test_class({"TESTTMPL",
                    "PLAIN",
                    "BASE.OBJECT",
                    static_cast<int32_t>(sizeof(PlainData)),
                    {{sel::restore, plain_restore}, {sel::persist, plain_persist}},
                    {{kPlainText, 0, attraccess::read_write, ty::text, 60, 0, 0}}});
    for (const auto& [table, number, text] : kMessages) host_message_define(table, number, text);
    host_log_capture(&log_);
    host_results_take();
    ASSERT_EQ(host_new_inst("yol", "os_manager", &manager_, nullptr), 0);
  }
  void TearDown() override {
    for (Object* o : dropped_) restore_cache_drop(o);
    for (Object* c : caches_) xmpoold(restore_cache_release(c, nullptr));
    for (Object* o : objects_) host_delete(o);
    // SetUp may have stopped at a failed assertion before the manager was made.
    if (manager_) {
      EXPECT_EQ(host_delete(manager_), 0);
    }
    // Counted after the manager is deleted, because until then it may still hold stores of its
    // path open.
    EXPECT_EQ(itemstore_open_handles(), 0) << "stores left open";
    // The capture writes into log_, a member of this fixture, so it has to end before the fixture
    // goes.
    host_log_capture(nullptr);
    YolSession::TearDown();
  }

  // ---- the path ----
  Status add(std::string_view library, std::string_view member, int32_t access, int32_t position = kAppendPosition) {
    AttributeItem items[4] = {item_i32(attr::position, position), item_i32(attr::access, access),
                              item_text(attr::library, library), item_text(attr::member, member)};
    return send(manager_, sel::add, items);
  }
  // The path as "LIB.MEMBER(ACCESS)" words, from SYSYOLPATH.
  std::string path_text() {
    // The path is read by way of the macro, so the manager has to set it first; otherwise the text
    // of an earlier call could be read.
    EXPECT_EQ(send(manager_, sel::set_macro_var), 0);
    std::string value;
    macro_get("SYSYOLPATH", &value);
    return value;
  }
  // Items are written back into the vector.
  Status call(int32_t selector, std::vector<AttributeItem>& items) {
    return wobmth(manager_, nullptr, selector, size32(items.size()), items.data());
  }
  // Inside this overload items is a named variable, so the call picks the one above and does not
  // recurse. What is written back is lost with the temporary.
  Status call(int32_t selector, std::vector<AttributeItem>&& items = {}) { return call(selector, items); }

  // ---- templates ----
  Object* plain(std::string_view text) {
    Object* o = nullptr;
    AttributeItem placement = item_ptr(attr::pool, session_->context->pool);
    EXPECT_EQ(host_new_inst("TESTTMPL", "PLAIN", &o, &placement), 0);
    AttributeItem body = item_text(kPlainText, text);
    EXPECT_EQ(call_fixed(o, o->cls, sel::set_attrs, 1, &body), 0);
    objects_.push_back(o);
    return o;
  }
  Status persist(std::string_view name, std::string_view text, std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_obj(attr::positional, plain(text)), item_obj(attr::positional, strings_),
                                        item_i32(attr::positional, 0)};
    items.insert(items.end(), more.begin(), more.end());
    return call(sel::persist, items);
  }
  Status link(std::string_view name, std::string_view target, std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_text(attr::positional, target), item_text(attr::positional, "notes"),
                                        item_i32(attr::positional, 0)};
    items.insert(items.end(), more.begin(), more.end());
    return call(sel::persist_link, items);
  }
  // Restores a name; the body text of the object, or "<none>".
  std::string restore(std::string_view name, Object* cache = nullptr, Status* status = nullptr,
                      std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_obj(attr::positional, strings_), item_obj(attr::positional, cache), item_obj_out(attr::positional)};
    items.insert(items.end(), more.begin(), more.end());
    Status s = call(sel::restore, items);
    if (status) *status = s;
    // The manager fills the fourth item, so the object is read from the vector after the call;
    // null means that nothing was restored.
    last_restored_ = items[3].v.obj;
    if (!last_restored_) return "<none>";
    // With a cache the object is the cache's to release; without one it is noted here so that
    // TearDown drops it.
    if (!cache) dropped_.push_back(last_restored_);
    auto* d = data_of<PlainData>(last_restored_, last_restored_->cls);
    return std::string(d->text, static_cast<size_t>(d->length));
  }
  Object* new_cache() {
    Object* cache = nullptr;
    EXPECT_EQ(restore_cache_new(session_->context, &cache), 0);
    caches_.push_back(cache);
    return cache;
  }
  StringHandle handle(std::string_view text) {
    return yolstxt(strings_, text.data(), size32(text.size()));
  }

  // Writes a store directly: "_storetype_" with the given value (none when 0).
  static void make_store(std::string_view name, int32_t store_type) {
    IsHandle s = 0, m = 0;
    // The parent handle is 0 because a store is opened from the top; the member further down is
    // opened under s.
    ASSERT_EQ(xysopen(0, &s, name.data(), size32(name.size()), nullptr, is_kind::store, is_access::update,
                      nullptr),
              0);
    if (store_type) {
      ASSERT_EQ(xysopen(s, &m, "_storetype_", 11, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
      ASSERT_EQ(xyswrit(m, "i", store_type), 0);
    }
    ASSERT_EQ(xysclos(s, 0), 0);
  }
  bool logged(std::string_view text) const { return log_.find(text) != std::string::npos; }

  // Each text starts with its own number in brackets, so a test can find one message in the log
  // whatever the host's wording, and %1 to %4 show the values it was given.
  static constexpr struct {
    int32_t table, number;
    const char* text;
  } kMessages[] = {
      {580, 504, "[504 %1.%2]"},
      {139, 17, "[17 %1|%2]"},
      {580, 180, "[180 %1 %2 %3 %4]"},
      {580, 222, "[222 %1 %2|%3 %4]"},
      {580, 203, "[203]"},
      {580, 220, "[220 %1 %2]"},
      {580, 221, "[221]"},
      {580, 164, "[164 %1]"},
      {139, 5, "[5 %1 %2 %3|%4]"},
      {139, 6, "[6 %1 %2|%3]"},
      {580, 129, "[129 %1]"},
      {580, 238, "[238 %1.%2]"},
  };

  TempLibraries libraries_{"paths", TempLibraries::Help::present};
  Object* strings_ = nullptr;
  Object* manager_ = nullptr;
  // Set by each restore() and owned elsewhere, by a cache or through dropped_.
  Object* last_restored_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  // Made by plain() and deleted in TearDown; a test that deleted one itself would have it deleted
  // twice.
  std::vector<Object*> objects_;
  std::vector<Object*> caches_;   // released at the end
  std::vector<Object*> dropped_;  // restored without a cache: dropped at the end
  std::string log_;
};

}  // namespace testing_support
