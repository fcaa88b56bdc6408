// The broadcast: which open destinations a call reaches (subset, own list,
// overall list, route), destinations dropped mid-list, and query mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/core/conditions.h"
#include "tests/yol/output/routing_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
using Strings = std::vector<std::string>;

// The tests steer the open destinations through recorder(): scripts are keyed by destination id,
// answers sets the status a call returns, and closes names a destination to close during the call.
// Calls are recorded as name, "#" and id, in the order they were made, and pile up until a test
// clears them.
class Broadcast : public RoutingSession {};

TEST_F(Broadcast, TwoDestinationsGetAnOutputAndAnExclusionKeepsItFromOne) {
  const int64_t html = open("HTML");
  const int64_t pdf = open("PDF");
  ASSERT_NE(html, pdf);
  // PDF excludes the output "Means"; HTML keeps its empty list.
  ASSERT_EQ(select({item_text(attr::keyword, "PDF"), item_i32(attr::sense, 1),
                    item_ptr(attr::name, entry({"Means"}))}),
            0);
  EXPECT_EQ(broadcast(sel::add_output, path({"Proc", "Means"})), 0);
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(html)}));
  EXPECT_EQ(broadcast(sel::add_output, path({"Proc", "Other"})), 0);
  // The record was not cleared: one call from the first broadcast plus two from this one.
  EXPECT_EQ(calls(sel::add_output).size(), 3u);
}

TEST_F(Broadcast, ADestinationAnsweringReportedIsDroppedAndTheOthersStillGetTheCall) {
  const int64_t a = open("HTML");
  const int64_t b = open("PDF");
  const int64_t c = open("MONO");
  recorder().scripts[b].answers[sel::add_output] = st::reported;
  // An ordinary error neither stops the walk nor drops the destination. Only st::reported does the
  // latter.
  recorder().scripts[a].answers[sel::add_output] = st::make(0x80001234u);
  EXPECT_EQ(broadcast(sel::add_output, path({"Proc", "T"})), 0);  // the last call's status; the drop resets it
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(a), "PDF#" + std::to_string(b),
                                             "MONO#" + std::to_string(c)}));
  // The dropped destination is not sent a closing end_output.
  EXPECT_EQ(calls(sel::end_output).size(), 0u);
  EXPECT_EQ(find_destination(data(), b, {}), nullptr);
  EXPECT_EQ(data()->open_count, 2);
  const std::vector<std::string> contexts = adapter_contexts();
  EXPECT_EQ(std::count(contexts.begin(), contexts.end(), "PDF"), 0) << "the dropped adapter's context went with it";
  EXPECT_EQ(std::count(contexts.begin(), contexts.end(), "HTML"), 1);
  recorder().calls.clear();
  broadcast(sel::add_output, path({"Proc", "T"}));
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(a), "MONO#" + std::to_string(c)}));
}

// A dropped destination raises the failure condition on the step the server
// was started for, and only there; without a step nothing is raised.
TEST_F(Broadcast, ADroppedDestinationRaisesTheFailureConditionOnTheStep) {
  TaskContext* step = nullptr;
  ASSERT_EQ(xytrcrt(host_current_context(), "STEP", 4, 0, &step), 0);
  for (TaskContext* on : {step, static_cast<TaskContext*>(nullptr)}) {
    // The second pass has to start empty, or the failure raised in the first would still be there.
    host_step_conditions_clear();
    open("HTML");
    const int64_t b = open("PDF");
    recorder().scripts[b].answers[sel::add_output] = st::reported;
    data()->step_context = on;
    EXPECT_EQ(broadcast(sel::add_output, nullptr), 0);
    // Reset before the checks, so that the server does not keep the step beyond the one broadcast
    // meant for it.
    data()->step_context = nullptr;
    EXPECT_EQ(host_step_conditions(step), on ? std::vector<int32_t>{stepcond::failure} : std::vector<int32_t>{});
    // Asked without a step, the list has to be empty in both passes.
    EXPECT_TRUE(host_step_conditions().empty());
    recorder().scripts.clear();
  }
  host_step_conditions_clear();
}

TEST_F(Broadcast, ADropInTheMiddleAnswersZeroAndTheLastDestinationIsStillCalled) {
  open("HTML");
  const int64_t b = open("PDF");
  recorder().scripts[b].answers[sel::add_output] = st::reported;
  // PDF is the last one called here, yet its st::reported is not the answer, because the drop
  // resets the status to 0.
  EXPECT_EQ(broadcast(sel::add_output, nullptr), 0);
  recorder().scripts.clear();
  const int64_t c = open("MONO");
  recorder().scripts[c].answers[sel::add_output] = st::make(0x80001234u);
  // MONO was opened last and is called last, so its error is what the broadcast answers.
  EXPECT_EQ(broadcast(sel::add_output, nullptr), st::make(0x80001234u));
}

TEST_F(Broadcast, ACallThatClosesTheNextDestinationGoesOnAfterIt) {
  const int64_t a = open("HTML");
  const int64_t b = open("PDF");
  const int64_t c = open("MONO");
  // HTML's call closes PDF, the very next in line. A pointer to the next record taken before the
  // call would now lead to a closed one.
  recorder().scripts[a].closes[sel::add_output] = b;
  broadcast(sel::add_output, nullptr);
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(a), "MONO#" + std::to_string(c)}));
}

TEST_F(Broadcast, ACallThatClosesItsOwnDestinationGoesOnWithTheNext) {
  const int64_t a = open("HTML");
  const int64_t b = open("PDF");
  // The opposite case: the record being served is gone when its call returns, so the way onward
  // cannot be read from it afterwards. Together with the test above, this rules out both simple
  // ways of stepping through the list.
  recorder().scripts[a].closes[sel::add_output] = a;
  broadcast(sel::add_output, nullptr);
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(a), "PDF#" + std::to_string(b)}));
}

TEST_F(Broadcast, ARecordWithoutAnAdapterIsPassedOverNotTheEndOfTheWalk) {
  const int64_t a = open("HTML");
  const int64_t b = open("PDF");
  const int64_t c = open("MONO");
  // Leaves PDF's record in the list with no adapter in it. The walk must skip it and still reach
  // MONO.
  obj_ref_unlink(&find_destination(data(), b, {})->adapter);  // the adapter went without unregistering
  broadcast(sel::add_output, nullptr);
  EXPECT_EQ(calls(sel::add_output), Strings({"HTML#" + std::to_string(a), "MONO#" + std::to_string(c)}));
  // The record is still registered under its id, so it is taken out by hand.
  send(server_, sel::disconnect_oda, item_i64(0, b));
}

TEST_F(Broadcast, StepStartWithNothingOpenIsNotedOncePerStep) {
  AttributeItem start[] = {item_text(0, "PRINT"), item_ptr(0, nullptr), item_i64(0, 0)};
  // The step start is sent under the negated selector first and the plain one next. Both belong to
  // one step, so the note is logged once.
  EXPECT_EQ(yolsm(server_, -sel::init, 3, start, nullptr), 0);
  EXPECT_EQ(yolsm(server_, sel::init, 3, start, nullptr), 0);  // the same step
  EXPECT_EQ(count_in_log("No destination is open"), 1u);
  // Ends the step. The next start counts as a new one and logs the note again, which brings the
  // total to 2.
  send(server_, sel::term, item_obj(0, server_));
  EXPECT_EQ(yolsm(server_, -sel::init, 3, start, nullptr), 0);
  EXPECT_EQ(count_in_log("No destination is open"), 2u);
}

TEST_F(Broadcast, RouteOneReachesOnlyTheInternalDocument) {
  open("HTML");
  const int64_t doc = open("DOCUMENT", {item_flag(attr::route, 1)});
  EXPECT_EQ(find_destination(data(), doc, {})->kind, destkind::internal_document);
  EXPECT_EQ(record_name(find_destination(data(), doc, {})), "INTERNAL_DOCUMENT");
  // Two destinations are open, but the internal document is not counted.
  EXPECT_EQ(data()->open_count, 1);
  OutputPathNode* p = path({"Proc", "Graph"});
  p->route = 1;
  broadcast(sel::add_output, p);
  EXPECT_EQ(calls(sel::add_output), Strings({"DOCUMENT#" + std::to_string(doc)}));
  recorder().calls.clear();
  p->route = 0;  // ordinary output: the internal document only with graphics on
  broadcast(sel::add_output, p);
  EXPECT_EQ(calls(sel::add_output).size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks that the call
  // went to HTML.
  EXPECT_NE(calls(sel::add_output)[0].rfind("HTML", 0), std::string::npos);
}

TEST_F(Broadcast, ASubsetOfOneIdReachesOnlyThatDestination) {
  open("HTML");
  const int64_t b = open("PDF");
  open("MONO");
  ASSERT_EQ(send(server_, sel::dest, item_i64(0, b)), 0);
  broadcast(sel::add_output, nullptr);
  EXPECT_EQ(calls(sel::add_output), Strings({"PDF#" + std::to_string(b)}));
  // The subset stays in force until the next one replaces it. An id that is not open reaches
  // nothing: the broadcast does not fall back to all destinations, and the log says why.
  ASSERT_EQ(send(server_, sel::dest, item_i64(0, 99)), 0);
  recorder().calls.clear();
  broadcast(sel::add_output, nullptr);
  EXPECT_TRUE(calls(sel::add_output).empty());
  EXPECT_EQ(count_in_log("No open destination has the id 99"), 1u);
  // The leave-out flag with one id admits every other destination.
  ASSERT_EQ(send(server_, sel::dest, item_flag(attr::leave_out, 1), item_i64(0, b)), 0);
  recorder().calls.clear();
  broadcast(sel::add_output, nullptr);
  // HTML and MONO: all three open destinations except PDF.
  EXPECT_EQ(calls(sel::add_output).size(), 2u);
}

TEST_F(Broadcast, ASubsetTakesEveryIdItCanHoldAndRefusesALongerOne) {
  std::vector<AttributeItem> ids;
  for (int64_t i = 1; i <= 15; ++i) ids.push_back(item_i64(0, i));
  // None of these ids is open. The subset is accepted by its length alone, up to 15 ids.
  EXPECT_EQ(send(server_, sel::dest, std::span<AttributeItem>(ids)), 0);
  EXPECT_EQ(data()->subset_count, 15);
  ids.push_back(item_i64(0, 16));
  EXPECT_EQ(send(server_, sel::dest, std::span<AttributeItem>(ids)), st::bad_item);
  EXPECT_EQ(data()->subset_count, 15);  // the request is refused whole
  // The last slot still holds 15, so the refused request did not overwrite the earlier subset.
  EXPECT_EQ(data()->subset[14], 15);
  EXPECT_EQ(count_in_log("ERROR: A destination subset names 16 destinations"), 1u);
}

TEST_F(Broadcast, EachMatchDeliversOncePerMatchingEntry) {
  const int64_t a = open("HTML");
  // no_dup_check lets the same entry into the list three times, which gives one output three
  // matches.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(select({item_text(attr::keyword, "HTML"), item_i32(attr::no_dup_check, 1),
                      item_ptr(attr::name, entry({"T"}))}),
              0);
  // With each_match on, one output is delivered three times, once per matching entry. With it off,
  // below, the first match is enough and it is delivered once.
  find_destination(data(), a, {})->list.each_match = 1;
  broadcast(sel::add_output, path({"Proc", "T"}));
  EXPECT_EQ(calls(sel::add_output).size(), 3u);
  recorder().calls.clear();
  find_destination(data(), a, {})->list.each_match = 0;
  broadcast(sel::add_output, path({"Proc", "T"}));
  EXPECT_EQ(calls(sel::add_output).size(), 1u);
}

TEST_F(Broadcast, QueryModeCountsAndCallsNothingAndMarksNothingUsed) {
  open("HTML");
  open("PDF");
  ASSERT_EQ(select({item_i32(attr::sense, 0), item_ptr(attr::name, entry({"T"}))}), 0);
  // Drops what the setup may have recorded, so that the empty list below speaks for the query
  // alone.
  recorder().calls.clear();
  std::vector<AttributeItem> q = {item_of(0, ty::i32), item_of(0, ty::i64)};
  // Selector 0 asks which destinations would be reached and sends them nothing.
  EXPECT_EQ(broadcast(0, path({"T"}), q), 0);
  EXPECT_TRUE(recorder().calls.empty());
  EXPECT_EQ(data()->overall.first->used, 0);
  AttributeItem items[] = {item_of(0, ty::i32), item_of(0, ty::i64)};
  // Repeats the query directly, to read the answers from the items: first the number of
  // destinations reached, then their kinds combined as bits.
  yolsm(server_, 0, 2, items, path({"T"}));
  EXPECT_EQ(items[0].v.i32, 2);
  EXPECT_EQ(items[1].v.i64, destkind::markup_html | destkind::printer);
  broadcast(sel::add_output, path({"T"}));
  // A real broadcast of the same path does mark the entry, so the 0 above comes from query mode
  // and not from a failed match.
  EXPECT_EQ(data()->overall.first->used, 1);
}
}  // namespace
