// The report-model classes under test: a session with the real string store,
// the report-model module and the root destination module registered in
// process, and helpers to file and walk cells.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "destinations/oda/quvoda.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "report/cell_collection.h"
#include "report/quvyolbi.h"
#include "support/yol_session.h"
#include "yol/include/string_services.h"

namespace testing_support {
inline namespace report_fixture {

using Key = std::array<int32_t, 3>;

// A cell as a walk delivers it: its key, its int32 value (or text value) and text.
struct Seen {
  Key key;
  int32_t value;
  std::string value_text;
  std::string text;
  bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os) {
  *os << "(" << s.key[0] << "," << s.key[1] << "," << s.key[2] << ")=" << s.value << "/" << s.value_text << "/"
      << s.text;
}

// An object made in `pool` with the extra items, kept in `made` for the
// fixture to delete at its end.
inline Object* make_kept(const char* package, const char* cls, std::vector<AttributeItem> extra, Pool* pool,
                         std::vector<Object*>* made) {
  Object* o = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst(package, cls, &o, &placement, size32(extra.size()), extra.data());
  EXPECT_EQ(s, 0) << package << "." << cls;
  if (o) made->push_back(o);
  return o;
}

class ReportTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_register_module("quvyolbi", quvyolbi);
    host_register_module("quvoda", quvoda);
    strings_ = with_string_store();
    ASSERT_NE(strings_, nullptr);
    pool_ = wmrpc(0, 1024, 0, session_->context);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    xmpoold(pool_);
    YolSession::TearDown();
  }

  // A view drops its pool when it goes: it gets one of its own.
  Object* make(const char* package, const char* cls, std::vector<AttributeItem> extra = {}, bool own_pool = false) {
    return make_kept(package, cls, std::move(extra), own_pool ? wmrpc(0, 1024, 0, session_->context) : pool_, &made_);
  }
  // A collection and an iterator over it.
  Object* collection(bool never_spill = false) {
    std::vector<AttributeItem> extra{item_obj(attr::string_manager, strings_)};
    if (never_spill) extra.push_back(item_flag(attr::never_spill, 1));
    return make("bi", "cellcltn", extra);
  }
  Object* iterator(Object* cells) { return make("bi", "cellcltniterator", {item_obj(attr::positional, cells)}); }
  void forget(Object* o) { std::erase(made_, o); }

  StringHandle text(std::string_view t) { return yolstxt(strings_, t.data(), size32(t.size())); }
  std::string text_of(StringHandle h) {
    if (!h) return {};
    Status s = 0;
    return yolgstr_copy(strings_, h, &s);
  }

  // get_or_add with the 599 item; files the value and text when the cell is new.
  bool add(Object* cells, Key k, int32_t value, std::string_view t = {}, CellRecord** out = nullptr) {
    AttributeItem items[5] = {item_i32(0, k[0]), item_i32(0, k[1]), item_i32(0, k[2]), item_of(0, ty::v64),
                              item_of(attr::key_present, ty::flag)};
    EXPECT_EQ(send(cells, sel::get_or_add, std::span<AttributeItem>(items)), 0);
    auto* cell = static_cast<CellRecord*>(items[3].v.ptr);
    const bool present = items[4].p.flag != 0;
    EXPECT_NE(cell, nullptr);
    if (!present && cell) {
      cell->value = item_i32(0, value);
      cell->text = t.empty() ? nullptr : text(t);
    }
    if (out) *out = cell;
    return present;
  }
  // The same with a string-handle value.
  bool add_text_value(Object* cells, Key k, std::string_view value) {
    CellRecord* cell = nullptr;
    const bool present = add(cells, k, 0, {}, &cell);
    if (!present && cell) {
      cell->value = item_of(5, ty::handle);
      cell->value.v.ptr = text(value);
    }
    return present;
  }

  Seen seen(const CellRecord* c) {
    Seen s{{c->key[0], c->key[1], c->key[2]}, 0, {}, text_of(c->text)};
    if (c->value.type == ty::handle) s.value_text = text_of(static_cast<StringHandle>(c->value.v.ptr));
    else s.value = c->value.v.i32;
    return s;
  }
  // Resets the iterator and walks to the end.
  std::vector<Seen> walk(Object* it, Status* status = nullptr) {
    Status s = send(it, sel::reset);
    std::vector<Seen> out;
    while (!failed(s)) {
      AttributeItem next = item_of(0, ty::v64);
      s = send(it, sel::next, next);
      if (failed(s) || !next.v.ptr) break;
      out.push_back(seen(static_cast<CellRecord*>(next.v.ptr)));
    }
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return out;
  }
  CellCollectionData* cells_data(Object* cells) { return data_of<CellCollectionData>(cells, cells->cls); }

  Object* strings_ = nullptr;
  Pool* pool_ = nullptr;
  std::vector<Object*> made_;
};

}  // namespace report_fixture
}  // namespace testing_support
