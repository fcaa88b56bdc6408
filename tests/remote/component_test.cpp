// The component as the host's remote interface drives it: the class data and
// its slot orders, the class object, New and Delete, the method entry
// protocol, event fires to sinks in and out of the process, the base
// interface and the stubs, and every allocation failing in turn.
#include <atomic>
#include <cstring>
#include <thread>

#include "host/core/named_pointers.h"
#include "host/remote/remote_comm.h"
#include "host/services/results.h"
#include "remote_fixture.h"
#include "yol/include/results_message.h"

namespace remote_test {
namespace {

TEST_F(RemoteSession, TheClassDataDescribesTheComponent) {
  EXPECT_EQ(std::string(data_->eye, 4), "CLAD");
  EXPECT_TRUE(same_guid(data_->clsid, yolx::kClassId));
  EXPECT_EQ(std::string(data_->vendor, static_cast<size_t>(data_->vendor_length)), "QUV");
  EXPECT_EQ(std::string(data_->component, static_cast<size_t>(data_->component_length)), "YOL");
  ASSERT_EQ(data_->interface_count, 3);
  const Guid* ids[] = {&yolx::kBaseId, &yolx::kFileEventsFireId, &yolx::kEventsFireId};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(same_guid(*data_->interfaces[i].id, *ids[i])) << i;
    EXPECT_EQ(data_->interfaces[i].kind, i == 0 ? 0 : 1) << i;
  }
  EXPECT_EQ(data_->remote_stubs.none, nullptr);
  EXPECT_EQ(std::string(cls_->eye, 4), "CLAS");
  EXPECT_EQ(cls_->count.load(), 1);
  ASSERT_NE(cls_->metadata_entry, nullptr);  // registered: the entry is found
  EXPECT_EQ(cls_->interfaces, data_->interfaces);
}

// Each slot of the fire-event tables delivers the event the slot is named for.
TEST_F(RemoteSession, EachFireSlotDeliversItsEvent) {
  ComponentRef* r = make();
  RecordingSink sink;
  ASSERT_EQ(host_remote_connect(r, 0, &sink.head), 0);
  InterfaceObject* f = interface_of(r, yolx::kFileEventsFireId);
  InterfaceObject* e = interface_of(r, yolx::kEventsFireId);
  const auto* fm = file_methods(f);
  const auto* em = event_methods(e);
  EXPECT_EQ(fm->file_open(f, &context_, U"HTML", U"", 1, U"a.html"), 0);
  EXPECT_EQ(fm->file_close(f, &context_, U"RTF", U"", 2, U"b.rtf"), 0);
  EXPECT_EQ(fm->directory_begin(f, &context_, 7, 3, U"Print", U"The print"), 0);
  EXPECT_EQ(fm->directory_end(f, &context_, 7), 0);
  EXPECT_EQ(fm->output_element(f, &context_, 7, U"Table", U"A table", 1, U"base.t"), 0);
  EXPECT_EQ(fm->anchor_element(f, &context_, U"XML", U"CSV", 7, U"#a", U"A"), 0);
  EXPECT_EQ(em->hierarchy(e, &context_, 1, U"h"), 0);
  EXPECT_EQ(em->hierarchy_close(e, &context_, 1), 0);
  EXPECT_EQ(em->directory(e, &context_, 1, 7, 3, U"Print", U"tba.."), 0);
  EXPECT_EQ(em->directory_close(e, &context_, 1, 7), 0);
  EXPECT_EQ(em->html_file_open(e, &context_, 0, U"a.html", U"u"), 0);
  EXPECT_EQ(em->html_anchor(e, &context_, 0, 1, 7, U"#x", U"X"), 0);
  EXPECT_EQ(em->html_file_close(e, &context_, 0, U"a.html", U"u"), 0);
  EXPECT_EQ(em->output(e, &context_, 1, 7, U"Table", U"A table", U"table_view"), 0);
  EXPECT_EQ(em->html_text(e, &context_, U"<p>"), 0);
  EXPECT_EQ(em->html_mark(e, &context_, U"note"), 0);
  EXPECT_EQ(sink.taken(), (std::vector<std::string>{
                              "FileOpen(HTML||1|a.html)", "FileClose(RTF||2|b.rtf)", "DirectoryBegin(7|3|Print|The print)",
                              "DirectoryEnd(7)", "OutputElement(7|Table|A table|1|base.t)", "AnchorElement(XML|CSV|7|#a|A)",
                              "Hierarchy(1|h)", "HierarchyClose(1)", "Directory(1|7|3|Print|tba..)", "DirectoryClose(1|7)",
                              "HTMLFileOpen(0|a.html|u)", "HTMLAnchor(0|1|7|#x|X)", "HTMLFileClose(0|a.html|u)",
                              "Output(1|7|Table|A table|table_view)", "HTMLText(<p>)", "HTMLMark(note)"}));
  // The first two slots of every interface table count the interface object.
  yolx::Count n = 0;
  EXPECT_EQ(fm->add_ref(f, &context_, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(em->release(e, &context_, &n), 0);
  EXPECT_EQ(n, 0);  // handed to the context, which freed it
  EXPECT_EQ(fm->release(f, &context_, &n), 0);
  EXPECT_EQ(n, 1);
  release(f);
  EXPECT_EQ(remove(r), 0);  // before the sink goes
}

// The event-source tables answer 3 (the host keeps the sinks) and end with 0.
TEST_F(RemoteSession, EventSourcesAreTheHosts) {
  const auto* data = reinterpret_cast<const char*>(data_);
  for (size_t at : {size_t{0x180}, size_t{0x1e8}}) {
    const auto* m = reinterpret_cast<const yolx::EventSourceMethods*>(data + at);
    yolx::Count n = 5;
    EXPECT_EQ(m->add_ref(nullptr, &context_, &n), 3);
    EXPECT_EQ(m->release(nullptr, &context_, &n), 3);
    EXPECT_EQ(m->register_sink(nullptr, &context_, nullptr), 3);
    EXPECT_EQ(m->unregister_sink(nullptr, &context_, nullptr), 3);
    EXPECT_EQ(m->dtor(nullptr, &context_), 0);
    EXPECT_EQ(n, 5);
  }
}

// Sinks of every slot get each event once, with the slot's kind of call; a
// failing sink does not stop the others, and the fire still answers 0.
TEST_F(RemoteSession, EverySinkGetsTheEventWhateverTheOthersAnswer) {
  ComponentRef* r = make();
  RecordingSink sinks[7];
  sinks[1].answer = st::make(0x80001234u);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(host_remote_connect(r, i, &sinks[i].head), 0);
  InterfaceObject* f = interface_of(r, yolx::kFileEventsFireId);
  EXPECT_EQ(file_methods(f)->directory_end(f, &context_, 9), 0);
  const int16_t kinds[] = {0, 1, 2, 1, 1, 2, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(sinks[i].taken(), std::vector<std::string>{"DirectoryEnd(9)"}) << i;
    EXPECT_EQ(sinks[i].kinds, std::vector<int16_t>{kinds[i]}) << i;
  }
  release(f);
  // A sink outside the process that fails its disconnect makes the end answer 1.
  EXPECT_EQ(remove(r), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sinks[i].taken(), std::vector<std::string>{"disconnect"}) << i;
}

// The method entry protocol, case by case.
TEST_F(RemoteSession, TheMethodEntryProtocol) {
  ComponentRef* r = make();
  InterfaceObject* f = interface_of(r, yolx::kFileEventsFireId);
  trace(1);
  // No sinks: fired into nothing, answered 0, with both trace lines.
  EXPECT_EQ(file_methods(f)->directory_end(f, &context_, 4), 0);
  auto lines = host_remote_trace_take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("NEK FIRE-EVENT {compRef:"), std::string::npos);
  EXPECT_NE(lines[0].find("}->YOL::DirectoryEnd():  dirID=4 "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("}->YOLYOLFileEventsFireEventDirectoryEnd()"), std::string::npos) << lines[1];

  // A notification pending on the task: refused before anything else.
  void** cell = host_remote_task_cell();
  void* pending[1] = {reinterpret_cast<void*>(intptr_t{1})};
  void* before = *cell;
  *cell = pending;
  EXPECT_EQ(file_methods(f)->directory_end(f, &context_, 4), 8);
  *cell = before;
  host_remote_trace_take();

  // The component gone: 8, and only the FIRE-EVENT line; no sink is called.
  RecordingSink sink;
  host_remote_connect(r, 0, &sink.head);
  EXPECT_EQ(remove(r), 0);
  host_remote_trace_take();
  EXPECT_EQ(file_methods(f)->file_open(f, &context_, U"HTML", U"", 1, U"x"), 8);
  lines = host_remote_trace_take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("NEK FIRE-EVENT"), std::string::npos);
  EXPECT_NE(lines[0].find("dest=HTML  destSubType=  streamType=1  pathName=x "), std::string::npos) << lines[0];
  EXPECT_EQ(sink.taken(), std::vector<std::string>{"disconnect"});  // the destructor's, then nothing
  release(f);
}

// DeleteSelf ends the component on its block: the reference stays the
// host's, now without a component, and the instance is counted off.
TEST_F(RemoteSession, DeleteSelfEndsTheComponentAndKeepsTheReference) {
  ComponentRef* r = make();
  std::erase(made_, r);
  EXPECT_EQ(host_remote_instances(), instances_ + 1);
  const int64_t class_count = cls_->count.load();
  EXPECT_EQ(cls_->methods->destroy_self(cls_, &context_, r->component.load()), 0);
  EXPECT_EQ(host_remote_instances(), instances_);
  EXPECT_EQ(cls_->count.load(), class_count - 1);  // New's reference on the class object went with it
  EXPECT_EQ(cls_->instances.load(), 1);             // made ever: only grows
  EXPECT_EQ(r->component.load(), nullptr);
  InterfaceObject* f = interface_of(r, yolx::kFileEventsFireId);
  EXPECT_EQ(file_methods(f)->directory_end(f, &context_, 1), 8);
  release(f);
  host_remote_reference_drop(r);
}

// Release of an interface object hands it to the context at 0, not before.
TEST_F(RemoteSession, InterfaceReleaseHandsTheLastCountToTheContext) {
  ComponentRef* r = make();
  const int64_t count = r->count;
  InterfaceObject* base = interface_of(r, yolx::kBaseId);
  EXPECT_EQ(r->count, count + 1);
  const auto* m = static_cast<const yolx::BaseMethods*>(base->methods);
  yolx::Count n = 0;
  ASSERT_EQ(m->add_ref(base, &context_, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m->release(base, &context_, &n), 0);  // 2 -> 1: kept
  EXPECT_EQ(n, 1);
  EXPECT_EQ(r->count, count + 1);
  EXPECT_EQ(m->release(base, &context_, &n), 0);  // 1 -> 0: the context's release service
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r->count, count);
}

// Init keeps the parent; ParentGet asks it for the automation interface; a
// parent without one answers the query's failure and hands back null.
TEST_F(RemoteSession, InitAndParentGetThroughTheStubs) {
  ComponentRef* parent = make();
  ComponentRef* r = make();
  const int64_t before = parent->count;
  ASSERT_EQ(cls_->local_stubs->init(r, &context_, parent), 0);
  EXPECT_EQ(parent->count, before + 1);
  InterfaceObject* base = interface_of(r, yolx::kBaseId);
  InterfaceObject* out = base;
  EXPECT_EQ(static_cast<const yolx::BaseMethods*>(base->methods)->parent_get(base, &context_, &out), remst::no_interface);
  EXPECT_EQ(out, nullptr);
  release(base);
}

// A proxy of another home: ParentGet hands back its home record when the
// caller lives in that home, else the proxy or the object it stands for.
TEST_F(RemoteSession, RemoteParentGetByHomeNumber) {
  struct Home {
    static Status parent_get(InterfaceObject* self, CallContext*, InterfaceObject** out) {
      *out = reinterpret_cast<InterfaceObject*>(home_of(self));
      return 0;
    }
    static Status add_ref(InterfaceObject* self, CallContext*, yolx::Count*) { return ++self->count, 0; }
    static Status release(InterfaceObject* self, CallContext*, yolx::Count*) { return --self->count, 0; }
    static ProxyHome*& home_of(InterfaceObject*) {
      static ProxyHome* h = nullptr;
      return h;
    }
  };
  static const yolx::BaseMethods kProxyMethods{Home::add_ref, Home::release, Home::parent_get};
  RemoteClassObject proxy_class{};
  proxy_class.class_flags = kProxyClass;
  ComponentRef proxy_ref;
  proxy_ref.class_object = &proxy_class;
  InterfaceObject proxied{};
  InterfaceObject proxy{&kProxyMethods, {}, &proxy_ref, {1}};
  ProxyHome home{};
  std::memcpy(home.eye, "PEPR", 4);
  home.object = &proxied;
  home.count = 5;
  Home::home_of(&proxy) = &home;
  // The parent hands out the proxy for the automation interface.
  struct Parent {
    static InterfaceObject*& object() {
      static InterfaceObject* o = nullptr;
      return o;
    }
  };
  Parent::object() = &proxy;
  ComponentRef* r = make();
  ComponentRef* parent = make();
  ASSERT_EQ(cls_->local_stubs->init(r, &context_, parent), 0);
  // The parent's query answers the proxy: the host's query stands in here.
  ContextStringServices services = *context_.strings;
  services.query_interface = [](ComponentRef*, CallContext*, const Guid*, InterfaceObject** out) {
    *out = Parent::object();
    return Status{0};
  };
  const ContextStringServices* saved = context_.strings;
  context_.strings = &services;
  struct Case {
    int16_t home;
    int16_t caller;
    void* expected;
    int64_t count_after;
    int64_t proxy_count_after;
  } cases[] = {{4, 4, &home, 5, 0}, {3, 1, &proxy, 4, 1}, {1, 2, &proxied, 4, 0}};
  for (const Case& c : cases) {
    home.home = c.home;
    home.count = 5;
    proxy.count = 1;
    void* args[3] = {nullptr, nullptr, nullptr};
    RemoteRequest request{r, 0, 3, 0, c.caller, {}, args, -1, 0};
    EXPECT_EQ(cls_->remote_stubs->parent_get(&request, &context_), &request);
    EXPECT_EQ(request.result, 0) << c.home;
    EXPECT_EQ(args[2], c.expected) << c.home;
    EXPECT_EQ(home.count.load(), c.count_after) << c.home;  // home 1: released at its home, through a sink call
    EXPECT_EQ(proxy.count.load(), c.proxy_count_after) << c.home;
  }
  context_.strings = saved;
}

// Each allocation of the entry, the class object, New and the constructor
// fails in turn: what was done before is undone, and no instance is counted.
TEST_F(RemoteSession, EveryAllocationFailingInTurnLeavesNothing) {
  // Start from nothing: this test makes its own class data and class object.
  cls_->methods->release(cls_, &context_, nullptr);
  cls_ = nullptr;
  data_->term_class_data(data_);
  data_ = nullptr;
  ASSERT_EQ(host_remote_blocks_live(), live_);
  bool finished = false;
  for (int64_t nth = 1; !finished && nth < 40; ++nth) {
    host_remote_fail_allocation(nth);
    RemoteClassData* data = nullptr;
    RemoteClassObject* cls = nullptr;
    ComponentRef* r = nullptr;
    Status s = host_remote_load(session_, "quvyolx", &data);
    if (!failed(s)) s = data->init_class_object(data, 0, &cls);
    if (!failed(s)) s = cls->methods->create(cls, &context_, &r);
    const bool made = !failed(s);
    const int64_t used = host_remote_allocations();
    host_remote_fail_allocation(0);
    if (made) {
      EXPECT_EQ(host_remote_instances(), instances_ + 1) << nth;
      EXPECT_EQ(cls->methods->destroy(cls, &context_, r), 0) << nth;
      finished = used < nth;  // nothing was left to fail
    } else {
      EXPECT_EQ(s, st::out_of_memory) << nth;
    }
    EXPECT_EQ(host_remote_instances(), instances_) << nth;
    if (cls) cls->methods->release(cls, &context_, nullptr);
    if (data) data->term_class_data(data);
    host_remote_tasks_join();
    EXPECT_EQ(host_remote_blocks_live(), live_) << nth;
  }
  EXPECT_TRUE(finished);
}

// The communication block: published while the component lives; a stream's
// use keeps it after the component's end, when htmltext answers 0 and fires
// nothing. The class data goes back through the handle it came from.
TEST_F(RemoteSession, TheCommunicationBlockOutlivesItsComponent) {
  ComponentRef* r = make();
  RecordingSink sink;
  host_remote_connect(r, 0, &sink.head);
  int64_t value = 0;
  ASSERT_EQ(xytngl(host_current_context(), 0, kRemoteCommName, int32_t(sizeof kRemoteCommName - 1), &value), 0);
  auto* block = reinterpret_cast<RemoteCommBlock*>(value);
  ASSERT_TRUE(remote_comm_valid(block));
  EXPECT_EQ(block->uses, 1);
  remote_comm_take(block);  // a stream's
  EXPECT_EQ(block->htmltext(block, nullptr, "<p>caf\xc3\xa9</p>"), 0);
  EXPECT_EQ(sink.taken(), std::vector<std::string>{"HTMLText(<p>caf?</p>)"});
  EXPECT_EQ(remove(r), 0);
  EXPECT_NE(xytngl(host_current_context(), 0, kRemoteCommName, int32_t(sizeof kRemoteCommName - 1), &value), 0);
  EXPECT_EQ(block->uses, 1);
  EXPECT_EQ(block->events, nullptr);
  EXPECT_EQ(block->htmltext(block, nullptr, "<p>late</p>"), 0);
  EXPECT_EQ(sink.taken(), std::vector<std::string>{"disconnect"});
  EXPECT_TRUE(remote_comm_drop(block));
}

// Sinks outside the process run on a work thread that the fire waits for.
TEST_F(RemoteSession, OutOfProcessSinksRunOnAWorkThread) {
  ComponentRef* r = make();
  struct OnThread {
    RemoteSink head{deliver};
    std::thread::id ran_on;
    static Status deliver(RemoteSink* s, const CallRecord*) {
      reinterpret_cast<OnThread*>(s)->ran_on = std::this_thread::get_id();
      return 0;
    }
  } sink;
  host_remote_connect(r, 1, &sink.head);
  InterfaceObject* f = interface_of(r, yolx::kFileEventsFireId);
  EXPECT_EQ(file_methods(f)->directory_end(f, &context_, 1), 0);
  EXPECT_NE(sink.ran_on, std::thread::id{});
  EXPECT_NE(sink.ran_on, std::this_thread::get_id());
  release(f);
  EXPECT_EQ(remove(r), 0);
}

// Fires from the monitor while Delete runs: each fire is delivered whole or
// refused, and Delete ends without waiting for ever.
TEST_F(RemoteSession, MessagesArrivingWhileDeleteRunsAreDeliveredOrRefused) {
  for (int round = 0; round < 5; ++round) {
    ComponentRef* r = make();
    RecordingSink sink;
    host_remote_connect(r, 0, &sink.head);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
      std::vector<uint8_t> record(resmsg::dir::texts + 8, 0);
      record[resmsg::dir::texts] = 'd';
      while (!stop) xamsend(8, resmsg::directory, resmsg::opened, record.data(), int32_t(record.size()));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(remove(r), 0);
    stop = true;
    sender.join();
    const auto calls = sink.taken();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "disconnect");
    for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i], "DirectoryBegin(0|0|d|d)") << i;
  }
  host_results_take();
}

}  // namespace
}  // namespace remote_test
