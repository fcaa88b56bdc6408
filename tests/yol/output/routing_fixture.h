// A session with the real destination server and recording destinations: an
// in-process adapter class per package (its first letters choose the kind
// bits: H... 2, P... 0x2000, M... 4, DO... 64) that registers with the server
// when made, unregisters when deleted, and logs every call as
// "<package>#<id> <selector> <item ids>". A script can make an adapter answer
// a selector with a status, or close another destination during a call.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "support/yol_session.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/server/server_data.h"
#include "yol/output/server/server_internal.h"

namespace testing_support::routing {

struct AdapterData {
  YolData base;
  int64_t id;
};

struct AdapterScript {
  std::map<int32_t, Status> answers;     // selector -> status to answer
  std::map<int32_t, int64_t> closes;     // selector -> id of a destination it closes
};

struct Recorder {
  std::vector<std::string> calls;
  std::map<int64_t, AdapterScript> scripts;  // by destination id
  std::vector<std::string> levels;            // "+name" per directory start, "-name" per end
};

inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline Object* session_server() {
  SessionControlBlock* b = yolggcb(nullptr);
  return b ? b->server.object : nullptr;
}

inline std::string adapter_name(Object* self) {
  return self->cls->layout->package + "#" + std::to_string(data_of<AdapterData>(self, self->cls)->id);
}

inline Status adapter_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, ctx->parent, sel::new_, n, items);
  if (failed(s)) return s;
  Object* o = items[0].v.obj;
  AttributeItem id = item_of(0, ty::i64);
  s = send(session_server(), sel::connect_oda, item_obj(0, o), id, item_of(0, ty::pointer), item_of(0, ty::pointer));
  if (failed(s)) {
    call_fixed(o, ctx->parent, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return s;
  }
  data_of<AdapterData>(o, ctx)->id = id.v.i64;
  return 0;
}

inline Status adapter_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  recorder().calls.push_back(adapter_name(self) + " delete");
  if (Object* server = session_server())
    send(server, sel::disconnect_oda, item_i64(0, data_of<AdapterData>(self, ctx)->id));
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

inline Status adapter_call(Object* self, ClassRecord* ctx, int32_t selector, int32_t n, AttributeItem* items,
                           Callable*) {
  std::string line = adapter_name(self) + " " + std::to_string(selector);
  for (int32_t i = 0; i < n; ++i) line += " " + std::to_string(items[i].id);
  recorder().calls.push_back(line);
  if ((selector == sel::directory_start || selector == sel::dirf) && n > 0 && items[0].v.ptr) {
    auto* level = static_cast<OutputPathNode*>(items[0].v.ptr);
    recorder().levels.push_back((selector == sel::dirf ? "-" : "+") + std::string(output_path_name(level)));
  }
  const int64_t id = data_of<AdapterData>(self, ctx)->id;
  AdapterScript& script = recorder().scripts[id];
  if (auto c = script.closes.find(selector); c != script.closes.end())
    send(session_server(), sel::presentation, item_text(attr::keyword, "x"), item_i64(attr::dest_id, c->second),
         item_i32(attr::close_it, 1));
  auto a = script.answers.find(selector);
  return a == script.answers.end() ? 0 : a->second;
}

// set_attrs: the family (528) is all an adapter is given.
inline Status adapter_set(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

inline void add_recording_adapter(const std::string& package) {
  std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                     {sel::set_attrs, adapter_set, 1}};
  for (int32_t s : {sel::add_output, sel::end_output, sel::init, sel::term, sel::directory_start, sel::dirf,
                    sel::presentation, sel::sel, sel::dataset, sel::end_run, sel::refresh, sel::release_context, sel::page,
                    sel::title, sel::event})
    methods.push_back({s, adapter_call, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
}

// A session whose server is the real YOL.SERVER, with recording adapters
// for the packages HTML, PDF, MONO and DOCUMENT.
class RoutingSession : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    recorder() = Recorder{};
    add_double("STATEMENT");
    for (const std::string& p : recorded_packages_) add_recording_adapter(p);
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    server_ = block_->server.object;
    ASSERT_NE(server_, nullptr);
    pool_ = wmrpc(0, 1024, 0, nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    xmpoold(pool_);
    YolSession::TearDown();
  }

  ServerData* data() { return server_data(server_); }

  // Opens a destination by keyword (and name); answers its id.
  int64_t open(std::string_view keyword, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_text(attr::keyword, keyword));
    AttributeItem id = item_i64(attr::dest_id, 0);
    more.push_back(id);
    Status s = send(server_, sel::presentation, std::span<AttributeItem>(more));
    EXPECT_EQ(s, 0) << host_status_text(s);
    return more.back().v.i64;
  }
  Status close(int64_t id) {
    return send(server_, sel::presentation, item_text(attr::keyword, "x"), item_i64(attr::dest_id, id),
                item_i32(attr::close_it, 1));
  }
  // A path from its top level down; answers the bottom level.
  OutputPathNode* path(std::initializer_list<const char*> names, int32_t count = 0) {
    OutputPathNode* node = nullptr;
    size_t i = 0;
    for (const char* n : names) {
      const bool bottom = ++i == names.size();
      EXPECT_EQ(yoladdp(&node, pool_, bottom ? count : 0, n, static_cast<int32_t>(std::strlen(n)), 0, nullptr, 0, 0,
                        0),
                0);
    }
    return node;
  }
  // A selection entry path in the server's pool (the list takes it over).
  OutputPathNode* entry(std::initializer_list<const char*> names, int32_t count = 0) {
    OutputPathNode* node = nullptr;
    size_t i = 0;
    for (const char* n : names) {
      const bool bottom = ++i == names.size();
      yoladdp(&node, server_->pool, bottom ? count : 0, n, static_cast<int32_t>(std::strlen(n)), 0, nullptr, 0, 0, 0);
    }
    if (node) node->sequence = count;
    return node;
  }
  Status select(std::vector<AttributeItem> items) { return send(server_, sel::sel, std::span<AttributeItem>(items)); }
  // The calls of one selector, in order.
  std::vector<std::string> calls(int32_t selector) {
    std::vector<std::string> out;
    const std::string key = " " + std::to_string(selector);
    for (const auto& c : recorder().calls) {
      const auto at = c.find(' ');
      if (c.compare(at, key.size(), key) == 0 && (c.size() == at + key.size() || c[at + key.size()] == ' '))
        out.push_back(c.substr(0, at));
    }
    return out;
  }
  Status broadcast(int32_t selector, OutputPathNode* p, std::vector<AttributeItem> items = {}) {
    return yolsm(server_, selector, size32(items.size()), items.data(), p);
  }
  // The names of the host contexts the server made for its adapters.
  std::vector<std::string> adapter_contexts() {
    std::vector<std::string> out;
    TaskContext* parent = server_->pool ? server_->pool->owner : nullptr;
    if (parent)
      for (TaskContext* c : parent->children) out.push_back(c->name);
    return out;
  }
  size_t count_in_log(std::string_view text) const {
    size_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  SessionControlBlock* block_ = nullptr;
  Object* server_ = nullptr;
  Pool* pool_ = nullptr;
  std::string log_;
  // The packages whose destinations record their calls (a fixture that has
  // the real destination of a package leaves it out before SetUp).
  std::vector<std::string> recorded_packages_ = {"HTML", "PDF", "MONO", "DOCUMENT"};
};

}  // namespace testing_support::routing
