// A session with the remote event component loaded by name through the
// host's remote interface, its class object made, and recording sinks that
// keep each call they receive as one line: "FileOpen(HTML||1|x.html)".
#pragma once
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/remote/remote_host.h"
#include "host/core/tasks.h"
#include "remote/include/yolx.h"

namespace remote_test {

// Gives each test a session with the component ready for use, and turns the calls its sinks
// receive into text that can be compared. The set-up goes step by step, each needing the one
// before: register the metadata, begin the session, load the class data by name, make the class
// object from it, fetch the call context. make() lists each component it creates and remove()
// takes it off the list and destroys it. A RecordingSink writes its lines through describe() under
// a mutex, and taken() hands them over.
inline std::string narrow(const char32_t* text) {
  std::string out;
  // Null text gives an empty string, and each unit from 0x80 up becomes one question mark.
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// "Name(a|b|c)" for an event, "disconnect" and "release-proxy" for the others.
inline std::string describe(const CallRecord* record) {
  if (record->operation == callop::disconnect) return "disconnect";
  if (record->operation != callop::deliver) return "operation " + std::to_string(record->operation);
  // Only a deliver call has its parameters read as EventParams, which is why the other operations
  // have returned by now.
  const auto* p = static_cast<const EventParams*>(record->parameters);
  std::string line = p->descriptor ? p->descriptor->name : "?";
  line += '(';
  for (int16_t i = 0; i < p->count; ++i) {
    const EventArg& a = p->args[i];
    if (i) line += '|';
    // The type picks the member of value to read; whatever is neither text nor i16 is read as i32.
    // Null or empty text adds nothing, which leaves two bars side by side.
    if (a.type == argtype::text) line += narrow(a.value.text);
    else line += std::to_string(a.type == argtype::i16 ? a.value.i16 : a.value.i32);
  }
  return line + ')';
}

struct RecordingSink {
  RemoteSink head{deliver};
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<int16_t> kinds;
  // Returned for each call received; a test can set another status here.
  Status answer = 0;

  static Status deliver(RemoteSink* sink, const CallRecord* record) {
    auto* self = reinterpret_cast<RecordingSink*>(sink);
    std::lock_guard lock(self->mutex);
    self->calls.push_back(describe(record));
    self->kinds.push_back(record->kind);
    return self->answer;
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    // Leaves calls empty, so the next taken() shows only later calls. kinds is not touched and
    // keeps its entries from the start.
    out.swap(calls);
    return out;
  }
};
// deliver() casts the RemoteSink pointer back to the recorder, which holds only while head is at
// offset 0.
static_assert(offsetof(RecordingSink, head) == 0);

class RemoteSession : public ::testing::Test {
 protected:
  void SetUp() override {
    host_remote_register(yolx::metadata_entry());
    session_ = host_session_begin("R");
    // Counted before the component is loaded, so a test can compare against a state without it.
    live_ = host_remote_blocks_live();
    instances_ = host_remote_instances();
    ASSERT_EQ(host_remote_load(session_, "quvyolx", &data_), 0);
    ASSERT_NE(data_, nullptr);
    ASSERT_EQ(data_->init_class_object(data_, 0, &cls_), 0);
    ASSERT_EQ(host_remote_context(session_, &context_), 0);
  }
  void TearDown() override {
    for (ComponentRef* r : made_) remove(r);
    host_remote_trace_take();
    // A failed assertion in SetUp still leads here, so either pointer may be null.
    if (cls_) cls_->methods->release(cls_, &context_, nullptr);
    if (data_) data_->term_class_data(data_);
    host_remote_tasks_join();
    host_remote_stop(session_);
    host_session_end(session_);
    host_remote_unregister_all();
    // This and the trace settings are not tied to the session, so a changed value would carry over
    // into the next test.
    host_remote_fail_allocation(0);
    host_remote_kernel()->trace_on = 0;
    host_remote_kernel()->trace_level = 0;
  }
  // A new component; its reference is the caller's until remove().
  ComponentRef* make() {
    ComponentRef* r = nullptr;
    EXPECT_EQ(cls_->methods->create(cls_, &context_, &r), 0);
    if (r) made_.push_back(r);
    return r;
  }
  // Delete, dropping the reference's last count.
  Status remove(ComponentRef* r) {
    std::erase(made_, r);
    return cls_->methods->destroy(cls_, &context_, r);
  }
  InterfaceObject* interface_of(ComponentRef* r, const Guid& id) {
    InterfaceObject* i = nullptr;
    EXPECT_EQ(context_.strings->query_interface(r, &context_, &id, &i), 0);
    return i;
  }
  void release(InterfaceObject* i) { static_cast<const yolx::BaseMethods*>(i->methods)->release(i, &context_, nullptr); }
  const yolx::FileEventsMethods* file_methods(InterfaceObject* i) {
    return static_cast<const yolx::FileEventsMethods*>(i->methods);
  }
  const yolx::EventsMethods* event_methods(InterfaceObject* i) { return static_cast<const yolx::EventsMethods*>(i->methods); }
  void trace(int64_t level) {
    // Level 0 or below switches tracing off; the level itself is stored as given.
    host_remote_kernel()->trace_on = level > 0;
    host_remote_kernel()->trace_level = level;
    host_remote_trace_take();
  }

  Session* session_ = nullptr;
  RemoteClassData* data_ = nullptr;
  RemoteClassObject* cls_ = nullptr;
  CallContext context_{};
  std::vector<ComponentRef*> made_;
  int64_t live_ = 0;
  int64_t instances_ = 0;
};

}  // namespace remote_test
