// The results channel's subscribers (each its own queue, class filter and
// gate) and the session-wide named pointers a remote component publishes.
#include <gtest/gtest.h>

#include <string>

#include "host/core/named_pointers.h"
#include "host/services/results_channel.h"
#include "host/core/task_events.h"
#include "host/core/tasks.h"

namespace {

std::string received(ResultsChannel* c, Status* status) {
  ResultsHeader h{};
  const uint8_t* record = nullptr;
  int32_t length = 0;
  *status = xamrecv(c, nullptr, &h, &record, &length);
  if (*status != 0) return {};
  return std::to_string(h.cls) + "/" + std::to_string(h.kind) + "/" + std::to_string(h.sub_kind) + ":" +
         std::string(reinterpret_cast<const char*>(record), static_cast<size_t>(length));
}

TEST(ResultsChannel, EachSubscriberGetsWhatItsFilterLetsThrough) {
  host_results_take();
  const int32_t before = xamlcnt();
  ResultsChannel* all = nullptr;
  ResultsChannel* eights = nullptr;
  ASSERT_EQ(xamopen(nullptr, nullptr, &all), 0);
  ASSERT_EQ(xamopen(nullptr, nullptr, &eights), 0);
  EXPECT_EQ(xamlcnt(), before + 2);
  const ResultsFilter eight{8, {0, 0}};
  const ResultsFilter* filters[] = {&eight};
  ASSERT_EQ(xamsetm(eights, filters, 1), 0);
  EXPECT_NE(xamsetm(eights, filters, 9), 0);  // too many filters
  HostEvent* gate = nullptr;
  ASSERT_EQ(xamgate(eights, &gate), 0);
  EXPECT_FALSE(host_event_posted(gate));
  ASSERT_EQ(xamsend(8, 1, 32, "ab", 2), 0);
  ASSERT_EQ(xamsend(7, 2, 1, "c", 1), 0);
  EXPECT_TRUE(host_event_posted(gate));
  Status s = 0;
  EXPECT_EQ(received(eights, &s), "8/1/32:ab");
  EXPECT_EQ(received(eights, &s), "");
  EXPECT_EQ(s, resst::empty);
  EXPECT_FALSE(host_event_posted(gate));  // cleared once the queue ran empty
  EXPECT_EQ(received(all, &s), "8/1/32:ab");
  EXPECT_EQ(received(all, &s), "7/2/1:c");
  EXPECT_EQ(host_results_take().size(), 2u);  // the front end's queue still gets everything
  EXPECT_EQ(xamclos(eights), 0);
  EXPECT_EQ(xamclos(eights), resst::closed);
  EXPECT_EQ(received(eights, &s), "");
  EXPECT_EQ(s, resst::closed);
  EXPECT_EQ(xamclos(all), 0);
  EXPECT_EQ(xamlcnt(), before);
}

TEST(NamedPointers, PublishedForTheWholeSession) {
  Session* session = host_session_begin("N");
  TaskContext* task_context = nullptr;
  ASSERT_EQ(xytrcrt(session->context, "SUB", 3, 0, &task_context), 0);
  int64_t value = 0;
  EXPECT_EQ(yytnsp(session, 0, "X", 1, 5, nullptr), npst::bad_scope);
  ASSERT_EQ(yytnsp(session, 1, "X", 1, 5, nullptr), 0);
  ASSERT_EQ(yytnsp(session, 1, "X", 1, 6, nullptr), 0);  // a second publisher: its value is found
  EXPECT_EQ(xytngl(task_context, 0, "X", 1, &value), 0);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(yytnr(session, "X", 1, 5), 0);  // the first withdraws its own only
  EXPECT_EQ(xytngl(task_context, 0, "X", 1, &value), 0);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(yytnr(session, "X", 1, 5), npst::absent);
  EXPECT_EQ(yytnr(session, "X", 1, 6), 0);
  ASSERT_EQ(yytnsp(session, 1, "X", 1, 5, nullptr), 0);
  // Found from any context of the session, after the context's own values.
  EXPECT_EQ(xytngl(task_context, 0, "X", 1, &value), 0);
  EXPECT_EQ(value, 5);
  ASSERT_EQ(xytnsl(task_context, 0, "X", 1, 9), 0);
  EXPECT_EQ(xytngl(task_context, 0, "X", 1, &value), 0);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(yytnr(session, "X", 1), 0);
  EXPECT_EQ(yytnr(session, "X", 1), npst::absent);
  EXPECT_NE(xytngl(session->context, 0, "X", 1, &value), 0);
  ASSERT_EQ(yytnsp(session, 1, "Y", 1, 1, nullptr), 0);
  host_session_end(session);  // its names go with it
  Session* next = host_session_begin("N2");
  EXPECT_NE(host_named_pointer(next, "Y", 1, &value), 0);
  host_session_end(next);
}

}  // namespace
