// A session with the generic document module registered in process, and small
// helpers to create, write and read streams through the class system.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/quvmrk.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

namespace textout_test {

// Base for the stream tests. A derived fixture that overrides SetUp must call this one first,
// because objects can be created only once the session exists.
class TextSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is registered before the session begins, so its classes can be found when a test
    // asks for them. Capture starts last, which keeps messages from session start out of log_.
    host_register_module("quvmrk", quvmrk);
    session_ = host_session_begin("T");
    host_log_capture(&log_);
  }
  void TearDown() override {
    // Capture stops while log_ still exists. The session ends before the class tables are reset,
    // so its objects are gone before their classes.
    host_log_capture(nullptr);
    if (session_) host_session_end(session_);
    host_classes_reset();
    testing_support::clear_test_classes();
  }

  // The task context goes in as the separate required item and the caller's attributes follow as
  // extras. A failed creation is reported as a test error and returns whatever pointer the class
  // system left.
  Object* new_object(const char* package, const char* name, std::vector<AttributeItem> extra = {}) {
    Object* o = nullptr;
    AttributeItem task = item_ptr(attr::task_context, host_current_context());
    Status s = host_new_inst(package, name, &o, &task, size32(extra.size()), extra.data());
    EXPECT_FALSE(failed(s)) << std::hex << s;
    return o;
  }
  Object* new_memory_stream() { return new_object("yol", "stream_memory"); }

  static Status write(Object* stream, std::string_view bytes) {
    AttributeItem w[] = {item_ptr(attr::bytes, const_cast<char*>(bytes.data())),
                         item_i64(attr::stream_length, static_cast<int64_t>(bytes.size()))};
    return wobmth(stream, nullptr, sel::write, 2, w);
  }
  // Reads up to n bytes; the bytes delivered.
  static std::string read(Object* stream, int64_t n, Status* status = nullptr) {
    // A negative n gets an empty buffer but is still passed on unchanged, so the stream itself
    // decides about it.
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, n), item_i64(0, 0)};
    Status s = wobmth(stream, nullptr, sel::read, 3, r);
    if (status) *status = s;
    // The third item returns the number of bytes delivered, which may be less than n. Cutting to
    // it drops the unused zero bytes.
    out.resize(static_cast<size_t>(r[2].v.i64));
    return out;
  }
  static Status seek(Object* stream, int64_t p) {
    AttributeItem it = item_i64(0, p);
    return wobmth(stream, nullptr, sel::seek, 1, &it);
  }
  // Everything a memory stream holds, read from the start.
  static std::string contents(Object* stream) {
    // Close rewinds, so the size read below covers the data from its start. The second close
    // leaves the stream at the start again for the caller.
    wobmth(stream, nullptr, sel::close, 0, nullptr);
    AttributeItem size = item_of(attr::stream_size, ty::dbl);
    wobmth(stream, nullptr, sel::get_attrs, 1, &size);
    std::string all = read(stream, static_cast<int64_t>(size.v.d));
    wobmth(stream, nullptr, sel::close, 0, nullptr);
    return all;
  }
  int count_lines_with(std::string_view needle) const {
    int n = 0;
    // Moves on one character after each hit, so occurrences are counted. A needle should appear
    // once in a line for the result to equal the number of lines.
    for (size_t p = log_.find(needle); p != std::string::npos; p = log_.find(needle, p + 1)) ++n;
    return n;
  }

  Session* session_ = nullptr;
  std::string log_;
};

}  // namespace textout_test
