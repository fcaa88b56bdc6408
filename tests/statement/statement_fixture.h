// A session with the real output statement and a recording destination
// server, template-path manager and server services: each request the
// statement makes is kept as one line of text, selector first, then its items
// in order as {id type value}.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/parsing/tokens.h"
#include "statement/quvyolt.h"
#include "statement/server_link.h"
#include "statement/statement_data.h"
#include "host/stores/registry.h"
#include "support/class_builder.h"
#include "support/temp_libraries.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/parser_driver.h"

namespace statement_test {

inline std::vector<std::string>& requests() {
  static std::vector<std::string> r;
  return r;
}

// A level of an output path: name or quoted label, and "#n" when numbered.
inline std::string path_text(const OutputPathNode* node) {
  std::string out;
  for (; node; node = node->parent) {
    const char* name = reinterpret_cast<const char*>(node + 1);
    std::string level = node->label_length ? "'" + std::string(name + node->name_length + 1, node->label_length) + "'"
                                           : std::string(name, static_cast<size_t>(node->name_length));
    if (node->flags & 0x8) level += "#" + std::to_string(node->sequence);
    out = out.empty() ? level : level + "." + out;
  }
  return out;
}

inline std::string item_text_of(const AttributeItem& it) {
  std::string v;
  switch (it.type) {
    case ty::text: v = "t\"" + std::string(it.text_view()) + "\""; break;
    case ty::byte: v = "b" + std::to_string(static_cast<uint8_t>(it.v.b)); break;
    case ty::flag: v = "f" + std::to_string(it.p.flag); break;
    case ty::pointer:
      v = "p" + (it.id == attr::name ? path_text(static_cast<const OutputPathNode*>(it.v.ptr)) : std::string());
      break;
    case ty::v64: {
      // A layout number: value and unit; another record only as a reference.
      const int16_t sizes[] = {278, 924, 1050, 1051, 3107, 3108, 3111, 3112};
      if (std::find(std::begin(sizes), std::end(sizes), it.id) == std::end(sizes)) {
        v = "r";
        break;
      }
      auto* n = static_cast<const LayoutNumber*>(it.v.ptr);
      v = "n" + std::to_string(n->value).substr(0, std::to_string(n->value).find('.') + 2) + "/" +
          std::to_string(n->unit);
      break;
    }
    case 6: v = "o\"" + std::string(it.text_view()) + "\""; break;
    default: v = "i" + std::to_string(it.v.i32); break;
  }
  return "{" + std::to_string(it.id) + " " + v + "}";
}

inline void record(const std::string& who, int32_t selector, int32_t count, AttributeItem* items) {
  std::string line = who + std::to_string(selector);
  for (int32_t i = 0; i < count; ++i) line += " " + item_text_of(items[i]);
  requests().push_back(line);
}

inline Status record_method(Object*, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  record(ctx->layout->class_name == "PATHS" ? "path " : "", selector, count, items);
  return 0;
}

inline Status recording_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  return call_fixed(self, ctx->parent, sel::new_, n, items);
}
inline Status recording_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

// The server's plain services, recorded: "yolsm" lines; paths freed.
inline Status recording_broadcast(Object*, int32_t selector, int32_t count, AttributeItem* items) {
  record("yolsm ", selector, count, items);
  return 0;
}
inline void recording_free(OutputPathNode** slot, Object*) {
  for (OutputPathNode* node = *slot; node;) {
    OutputPathNode* parent = node->parent;
    pool_free(node->pool, node);
    node = parent;
  }
  *slot = nullptr;
}
inline const ServerLink kRecordingLink = {recording_broadcast, recording_free};

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using testing_support::add_test_class;
    host_register_module("quvyol", quvyol);
    host_register_module("quvyolt", quvyolt);
    requests().clear();
    const std::vector<testing_support::TestMethod> recorded = {
        {sel::new_, recording_new, 0},       {sel::delete_, recording_delete, 1},
        {sel::presentation, record_method},  {sel::sel, record_method},
        {sel::output_data_set, record_method}, {sel::template_path, record_method},
        {sel::preferences, record_method},   {sel::add, record_method},
        {sel::remove, record_method},        {sel::remove_dups, record_method},
        {sel::set_macro_var, record_method}};
    add_test_class({"YOL", "SERVER", "YOL.YOL", 64, recorded, {}});
    add_test_class({"YOL", "PATHS", "YOL.YOL", 64, recorded, {}});
    set_server_link(&kRecordingLink);
    // The key the HTML choice reads exists, without a preference in it.
    int32_t line = 0;
    ASSERT_EQ(host_registry_load_text("", "YOL\n" + registry_, &line), 0);
    session_ = host_session_begin("T");
    block_ = yoltini(session_->context);
    ASSERT_NE(block_, nullptr);
    ASSERT_NE(block_->statement, nullptr);
    AttributeItem placement = item_ptr(attr::task_context, block_->context);
    ASSERT_EQ(host_new_inst("yol", "paths", &paths_, &placement), 0);
    block_->path_manager = paths_;
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    if (paths_) host_delete(paths_);
    if (session_) host_session_end(session_);
    set_server_link(nullptr);
    host_classes_reset();
    testing_support::clear_test_classes();
  }

  // Runs one statement (the text after the leading word); the requests it made.
  std::vector<std::string> run(const std::string& text, ParseControl* control_out = nullptr) {
    requests().clear();
    Tokenizer tokens(text);
    ParseControl control{};
    Status s = send(block_->statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
    EXPECT_EQ(s, 0);
    if (control_out) *control_out = control;
    return requests();
  }
  // The requests without the first (every statement refreshes the path's macro variable).
  std::vector<std::string> body(const std::string& text, ParseControl* control = nullptr) {
    std::vector<std::string> r = run(text, control);
    if (!r.empty() && r.front() == "path 3996") r.erase(r.begin());
    return r;
  }

  testing_support::TempLibraries libraries_{"statement"};
  std::string registry_;  // more registry lines below the key YOL
  Session* session_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  Object* paths_ = nullptr;
  std::string log_;
};

}  // namespace statement_test
