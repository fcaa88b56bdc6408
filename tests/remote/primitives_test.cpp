// The kernel routines the component carries: 64-bit atomics, the lock-free
// stack, UTF-32 lengths, the trace format adaptation, call-context set-up
// without a service, and the per-task notification.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/core/named_pointers.h"
#include "remote/include/yolx_kernel.h"
#include "remote_fixture.h"

namespace remote_test {
namespace {

// Calls the kernel routines on plain local data and compares what they answer with what they leave
// behind. The atomics work on a bare 64-bit cell, and the stack on a head word plus a link field
// found by its byte offset. The trace cases pass in a recording journal whose callbacks keep the
// adapted format and the finished line. The context case starts and stops the remote service
// around one session, so the order of calls decides which status comes back. The notification case
// takes the task's cell through empty, pending and given up.
TEST(Atomics, OperationsAnswerTheValueStored) {
  int64_t cell = 0;
  EXPECT_EQ(vyAtomicInit(&cell, 12), 0);
  EXPECT_EQ(vyAtomicAdd(&cell, 5), 17);
  EXPECT_EQ(vyAtomicSub(&cell, 20), -3);
  // Each call starts from what the one before left: 12 + 5 = 17, 17 - 20 = -3, and -3 & 0xFF keeps
  // the low byte of the two's complement, 0xFD.
  EXPECT_EQ(vyAtomicAnd(&cell, 0xFF), 0xFD);
  EXPECT_EQ(vyAtomicOr(&cell, 0x100), 0x1FD);
  EXPECT_EQ(vyAtomicSet(&cell, 7, 9), 0);  // stale: the cell stays
  EXPECT_EQ(cell, 0x1FD);
  // The second argument is the value the cell must hold for the third to be stored. 7 did not
  // match 0x1FD, this one does; the answer is 1 for a swap and 0 for none.
  EXPECT_EQ(vyAtomicSet(&cell, 0x1FD, 9), 1);
  EXPECT_EQ(cell, 9);
  EXPECT_EQ(vyAtomicDestroy(&cell), 0);
  EXPECT_EQ(cell, 0);
}

struct Node {
  int64_t value;
  // The stack reaches this word through the offset passed with each call, so it need not be the
  // first field.
  int64_t link;
};

TEST(AtomicStack, LastInFirstOutAndEmpty) {
  int64_t head = 0;
  Node a{1, 0}, b{2, 0};
  EXPECT_EQ(vyAStackPop(&head, offsetof(Node, link)), nullptr);
  EXPECT_EQ(head, 0);
  vyAStackPush(&head, &a, offsetof(Node, link));
  vyAStackPush(&head, &b, offsetof(Node, link));
  EXPECT_EQ(vyAStackPop(&head, offsetof(Node, link)), &b);
  EXPECT_EQ(vyAStackPop(&head, offsetof(Node, link)), &a);
  EXPECT_EQ(vyAStackPop(&head, offsetof(Node, link)), nullptr);
  // An emptied stack has the same head word as a fresh one; nothing of the earlier pushes may stay
  // in it.
  EXPECT_EQ(head, 0);
}

// Threads push and pop the same nodes over and over: none is lost or doubled.
TEST(AtomicStack, ThreadsLoseNoNode) {
  constexpr int kThreads = 8;
  constexpr int kNodes = 4096;
  constexpr int kRounds = 20000;
  // Sized once and not resized afterwards: the stack holds the addresses of these nodes.
  std::vector<Node> nodes(kNodes);
  int64_t head = 0;
  for (int i = 0; i < kNodes; ++i) {
    nodes[static_cast<size_t>(i)].value = i;
    vyAStackPush(&head, &nodes[static_cast<size_t>(i)], offsetof(Node, link));
  }
  std::atomic<int64_t> sum{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        auto* n = static_cast<Node*>(vyAStackPop(&head, offsetof(Node, link)));
        // A round that gets no node adds nothing to sum either, so the totals still agree.
        if (!n) continue;
        // This increment is not atomic. It relies on a popped node belonging to one thread until
        // it is pushed back; a node handed out twice could lose a count.
        n->value += 1;
        sum += 1;
        vyAStackPush(&head, n, offsetof(Node, link));
      }
    });
  for (auto& t : threads) t.join();
  int64_t total = 0;
  int count = 0;
  while (auto* n = static_cast<Node*>(vyAStackPop(&head, offsetof(Node, link)))) {
    total += n->value;
    ++count;
  }
  EXPECT_EQ(count, kNodes);
  // The values start as 0 to 4095, together 4096 * 4095 / 2 = 8386560, and each successful pop
  // added one to a node and one to sum.
  EXPECT_EQ(total, int64_t{kNodes} * (kNodes - 1) / 2 + sum.load());
}

TEST(KernelStrings, Length) {
  EXPECT_EQ(skStrTLen(nullptr), 0);
  EXPECT_EQ(skStrTLen(U""), 0);
  // Counts char32_t units without the closing zero, so the accented letter is one unit: 3 + 1 = 4.
  EXPECT_EQ(skStrTLen(U"abc\u00e9"), 4);
}

struct RecordingJournal {
  // Has to stay the first member, because both callbacks cast the Journal pointer back to the
  // recorder.
  Journal head{{}, flush, nullptr, write};
  std::vector<std::u32string> formats;
  std::vector<std::string> lines;
  int flushes = 0;
  bool format = true;  // off where the directives have no arguments
  static void write(Journal* j, int32_t, const char32_t* text, int64_t length, va_list args) {
    auto* self = reinterpret_cast<RecordingJournal*>(j);
    self->formats.emplace_back(text, static_cast<size_t>(length));
    if (self->format) self->lines.push_back(host_remote_format(text, args));
  }
  static void flush(Journal* j) { ++reinterpret_cast<RecordingJournal*>(j)->flushes; }
};

std::u32string with_directives(int n, size_t length) {
  std::u32string f;
  for (int i = 0; i < n; ++i) f += U"%s";
  // Needs length to be at least 2 * n, or the resize would cut directives off: 49 of them take 98
  // of the 200 characters and dots fill the rest.
  f.resize(length, U'.');
  return f;
}

TEST(TraceFormats, TextDirectivesBecomeNarrowAndLongFormatsTakeTheLongPath) {
  RecordingJournal j;
  voiTraceKIVJnl(&j.head, U"a %s b %%s c %d", "x", 5);
  ASSERT_EQ(j.formats.size(), 1u);
  EXPECT_EQ(j.formats[0], U"a %hs b %%hs c %d");  // "%%s": one h, before the s
  // Formatting turns %% into one percent sign, so the h put in behind it shows up as plain text.
  EXPECT_EQ(j.lines[0], "a x b %hs c 5");
  // 200 characters with 49 text directives need 250 with the zero: too long.
  struct Case {
    int directives;
    bool fits;
  } cases[] = {{48, true}, {49, false}};
  for (const Case& c : cases) {
    const std::u32string f = with_directives(c.directives, 200);
    // One h per directive and the zero are added: 200 + 48 + 1 = 249 still fits, 200 + 49 + 1 =
    // 250 does not.
    EXPECT_EQ(voiTraceAdaptedLength(f.c_str()), 200 + c.directives + 1);
    RecordingJournal jj;
    jj.format = false;
    voiTraceKIVJnl(&jj.head, f.c_str());
    ASSERT_EQ(jj.formats.size(), 1u);
    if (c.fits) EXPECT_EQ(jj.formats[0].size(), 200u + c.directives) << c.directives;
    else EXPECT_EQ(jj.formats[0], U"***** Trace format string exceeded maximum length - ignoring ...") << c.directives;
    // The monitor's trace builds the long one in memory of its own instead.
    TraceKernel kernel{{}, &jj.head};
    TraceMonitor monitor{host_remote_memory(), {}, &kernel};
    // Taken before the monitor's trace, to show that the memory for its format is given back by
    // the time the call returns.
    const int64_t live = host_remote_blocks_live();
    voiTraceKIVMonitor(&monitor, f.c_str());
    // The kernel points at the same recorder, so the monitor's format arrives as its second entry,
    // whole in both cases.
    ASSERT_EQ(jj.formats.size(), 2u);
    EXPECT_EQ(jj.formats[1].size(), 200u + c.directives) << c.directives;
    EXPECT_EQ(host_remote_blocks_live(), live);
  }
  // Null journals and contexts write nothing.
  voiTraceKIVJnl(nullptr, U"x");
  voiTraceKIVCtxt(nullptr, U"x");
  voiTraceVYJnl(&j.head, U"plain %s", "y");
  // Unlike the KIV traces, this one hands the text directive on without an added h.
  EXPECT_EQ(j.formats.back(), U"plain %s");
  EXPECT_EQ(j.flushes, 1);
}

TEST(Forwarders, PassTheirArgumentsAsOneList) {
  struct Writer {
    MessageWriter head{{}, nullptr, nullptr, nullptr, status_to_jnl};
    // The last value reaches the callback only through the argument list: 1 + 2 + 39 = 42.
    static int32_t status_to_jnl(MessageWriter*, int32_t a, int32_t b, va_list args) { return a + b + va_arg(args, int); }
  } w;
  EXPECT_EQ(vylStatusToJnl(&w.head, 1, 2, 39), 42);
}

class Contexts : public ::testing::Test {
 protected:
  void SetUp() override { session_ = host_session_begin("C"); }
  void TearDown() override {
    // The test below has stopped the service itself by now, so this is a second stop, and it comes
    // before the session ends.
    host_remote_stop(session_);
    host_session_end(session_);
  }
  Session* session_ = nullptr;
};

TEST_F(Contexts, SetUpThroughTheServiceOrWithoutOne) {
  CallContext c{};
  // No service and no object server image: the start fails and says why.
  EXPECT_EQ(woiContextInitializeKIV(&c, nullptr), remst::no_image);
  ASSERT_EQ(host_remote_start(session_), 0);
  EXPECT_EQ(woiContextInitializeKIV(&c, nullptr), 0);
  ASSERT_NE(c.session, nullptr);
  EXPECT_EQ(c.session->session, session_);
  EXPECT_NE(c.strings, nullptr);
  host_remote_stop(session_);
  // A service that ran and was stopped gives another status than one not yet started in this
  // session.
  EXPECT_EQ(woiContextInitializeKIV(&c, nullptr), remst::service_down);
  // The kernel's contexts need its extension, which this host has not.
  EXPECT_EQ(woiContextInitializeVY(&c, nullptr), remst::no_extension);
  // The successful set-up above had filled this in; a failed one must not leave the old pointer
  // behind.
  EXPECT_EQ(c.strings, nullptr);
  KernelExtension extension{};
  RecordingJournal journal;
  const KernelContextSpec spec{77, &journal.head, 1, 0, &extension};
  EXPECT_EQ(woiContextInitializeVY(&c, &spec), 0);
  EXPECT_EQ(c.flags & 1, 1);
  EXPECT_EQ(c.journal, &journal.head);
  // The spec's first value comes back as the owner, a number carried in a pointer.
  EXPECT_EQ(c.owner, reinterpret_cast<void*>(intptr_t{77}));
}

// One notification per task: a second while the first is pending answers 1.
TEST(Notification, OnePendingPerTask) {
  struct Inner {
    RemoteSink head{deliver};
    // Starts at -1 so that the 0 checked below can only come from deliver having run.
    int32_t answer = -1;
    static Status deliver(RemoteSink* s, const CallRecord*) { return reinterpret_cast<Inner*>(s)->answer = 0; }
  } sink;
  NotificationObject* object = host_remote_kernel()->notification;
  ComponentRef reference;
  reference.sinks[1] = &sink.head;
  EventParams params{&reference, nullptr, 0, 0, 0, 0, nullptr};
  CallRecord record{};
  record.kind = 1;
  // Sinks are numbered from 1, so number 2 is the one stored in sinks[1].
  record.sink = 2;
  record.operation = callop::deliver;
  record.parameters = &params;
  EXPECT_EQ(dtdENCall(&object, &record), 0);
  EXPECT_EQ(sink.answer, 0);
  // Pending: the task's cell holds a completion object.
  void** slot = host_remote_task_cell();
  ASSERT_NE(*slot, nullptr);
  // 16 is no real address. It only has to be non-null, and the call must answer 1 without
  // following it.
  void* pending = reinterpret_cast<void*>(intptr_t{16});
  *static_cast<void**>(*slot) = pending;
  EXPECT_EQ(dtdENCall(&object, &record), 1);
  *static_cast<void**>(*slot) = nullptr;
  EXPECT_EQ(dtdENCall(nullptr, &record), 3);
  dtdENCallExit();
  // slot is the address of the task's cell itself, so the exit's clearing shows through it.
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(dtdENInit(), nullptr);  // no kernel extension here
}

}  // namespace
}  // namespace remote_test
