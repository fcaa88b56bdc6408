// The server's lists: `sel` entries, sense, ALL and NONE, showing, and the
// step end that forgets what does not persist.
#include <gtest/gtest.h>

#include <limits>

#include "tests/yol/output/routing_fixture.h"
#include "yol/output/server/selection_index.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
using Strings = std::vector<std::string>;

class SelectionLists : public RoutingSession {
 protected:
  int32_t entries(const SelectionList& list) {
    int32_t n = 0;
    for (SelectionEntry* e = list.first; e; e = e->next) ++n;
    return n;
  }
  SelectionList& html_list() { return find_destination(data(), html_, {})->list; }
  void SetUp() override {
    RoutingSession::SetUp();
    html_ = open("HTML");
  }
  void start_step() {
    AttributeItem start[] = {item_text(0, "PRINT"), item_ptr(0, nullptr), item_i64(0, 0)};
    ASSERT_EQ(yolsm(server_, -sel::init, 3, start, nullptr), 0);
  }
  void end_step() { ASSERT_EQ(send(server_, sel::term, item_obj(0, server_)), 0); }
  int64_t html_ = 0;
};

TEST_F(SelectionLists, OnePathTwiceIsOneEntryUnlessDuplicatesAreAsked) {
  select({item_ptr(attr::name, entry({"T"}))});
  select({item_ptr(attr::name, entry({"t"}))});
  EXPECT_EQ(entries(data()->overall), 1);
  select({item_i32(attr::no_dup_check, 1), item_ptr(attr::name, entry({"T"}))});
  EXPECT_EQ(entries(data()->overall), 2);
}

// The entry a new path replaces is found as the level-by-level comparison
// finds it: in any case, a shorter path equal to the end of a longer one,
// and once an entry has gone (at the step end) it is found no more.
TEST_F(SelectionLists, ANewPathReplacesTheEntryItEquals) {
  start_step();
  select({item_ptr(attr::name, entry({"A", "T"}))});
  select({item_ptr(attr::name, entry({"B", "U"}))});
  select({item_ptr(attr::name, entry({"t"}))});  // the end of A.T
  select({item_ptr(attr::name, entry({"C", "b", "u"}))});  // ends with B.U
  select({item_ptr(attr::name, entry({"X", "T"}))});  // T ends it: replaced again
  EXPECT_EQ(entries(data()->overall), 2);
  end_step();
  EXPECT_EQ(entries(data()->overall), 0);
  select({item_ptr(attr::name, entry({"T"}))});
  select({item_ptr(attr::name, entry({"U"}))});
  EXPECT_EQ(entries(data()->overall), 2);
}

TEST_F(SelectionLists, ASenseChangeEmptiesTheListAndTheSameSenseKeepsIt) {
  select({item_text(attr::keyword, "HTML"), item_i32(attr::sense, 0), item_ptr(attr::name, entry({"A"}))});
  select({item_text(attr::keyword, "HTML"), item_i32(attr::sense, 0), item_ptr(attr::name, entry({"B"}))});
  EXPECT_EQ(entries(html_list()), 2);
  recorder().calls.clear();
  select({item_text(attr::keyword, "HTML"), item_i32(attr::sense, 1)});
  EXPECT_EQ(entries(html_list()), 0);
  EXPECT_EQ(html_list().sense, 1);
  EXPECT_EQ(calls(sel::sel).size(), 1u) << "the adapter is told before its list is cleared";
}

TEST_F(SelectionLists, AnAdapterThatRefusesTheClearKeepsItsList) {
  select({item_text(attr::keyword, "HTML"), item_ptr(attr::name, entry({"A"}))});
  recorder().scripts[html_].answers[sel::sel] = st::make(0x80001234u);
  select({item_text(attr::keyword, "HTML"), item_i32(attr::sense, 1)});
  EXPECT_EQ(entries(html_list()), 1);
}

TEST_F(SelectionLists, AllAndNone) {
  struct Case {
    std::vector<int32_t> senses;  // 545 items before the 547 item
    int32_t all_none;
    int32_t empty_match;
    int32_t sense;
  };
  const Case cases[] = {{{0}, 2, 1, 0}, {{1}, 2, 0, 1}, {{}, 2, 1, 0}, {{}, 0, 0, 0}, {{1}, 1, 1, 1}};
  for (const Case& c : cases) {
    std::vector<AttributeItem> items = {item_text(attr::keyword, "HTML")};
    for (int32_t s : c.senses) items.push_back(item_i32(attr::sense, s));
    items.push_back(item_i32(attr::all_none, c.all_none));
    ASSERT_EQ(select(items), 0);
    EXPECT_EQ(html_list().empty_match, c.empty_match) << c.all_none;
    EXPECT_EQ(html_list().sense, c.sense) << c.all_none;
  }
}

TEST_F(SelectionLists, AllOnTheOverallListEmptiesEveryDestinationsList) {
  select({item_text(attr::keyword, "HTML"), item_ptr(attr::name, entry({"A"}))});
  select({item_ptr(attr::name, entry({"B"}))});
  ASSERT_EQ(select({item_i32(attr::all_none, 1)}), 0);
  EXPECT_EQ(entries(html_list()), 0);
  EXPECT_EQ(entries(data()->overall), 0);
  select({item_text(attr::keyword, "HTML"), item_ptr(attr::name, entry({"A"}))});
  ASSERT_EQ(select({item_i32(attr::close_it, 1)}), 0);  // a clear does the same
  EXPECT_EQ(entries(html_list()), 0);
}

TEST_F(SelectionLists, ShowListsOldestFirstWithTheirOptions) {
  select({item_ptr(attr::name, entry({"First"}))});
  select({item_i32(attr::persist_value, 1 | 4), item_ptr(attr::name, entry({"Proc", "Second"}))});
  log_.clear();
  select({item_i32(attr::sense, 2)});
  EXPECT_NE(log_.find("Current OVERALL select list: \nNOTE: 1. First \nNOTE: 2. Proc.Second (PERSIST NOWARN)"),
            std::string::npos)
      << log_;
  log_.clear();
  select({item_text(attr::keyword, "HTML"), item_i32(attr::sense, 2)});
  EXPECT_NE(log_.find("The HTML destination has no list of its own"), std::string::npos) << log_;
  EXPECT_NE(log_.find("Current OVERALL select list"), std::string::npos) << log_;
}

TEST_F(SelectionLists, AnUnknownDestinationChangesNothing) {
  EXPECT_EQ(select({item_text(attr::keyword, "RTF"), item_ptr(attr::name, entry({"A"}))}), 0);
  EXPECT_NE(log_.find("The RTF destination is not open"), std::string::npos) << log_;
  EXPECT_EQ(entries(data()->overall), 0);
}

TEST_F(SelectionLists, AnUnusedSelectionIsReportedAtTheStepEnd) {
  start_step();
  select({item_ptr(attr::name, entry({"Never"}))});
  select({item_i32(attr::persist_value, 4), item_ptr(attr::name, entry({"Quiet"}))});
  select({item_ptr(attr::name, entry({"Used"}))});
  broadcast(sel::add_output, path({"P", "Used"}));
  log_.clear();
  end_step();
  EXPECT_EQ(count_in_log("was not created"), 1u) << log_;
  EXPECT_NE(log_.find("Output Never was not created"), std::string::npos) << log_;
  EXPECT_EQ(entries(data()->overall), 0);
  // An exclusion entry never is.
  start_step();
  select({item_i32(attr::sense, 1), item_ptr(attr::name, entry({"Never"}))});
  log_.clear();
  end_step();
  EXPECT_EQ(count_in_log("was not created"), 0u) << log_;
  EXPECT_EQ(data()->overall.sense, 0) << "a list left empty is reset";
}

TEST_F(SelectionLists, APersistentCountedEntrySelectsAgainNextStep) {
  start_step();
  select({item_text(attr::keyword, "HTML"), item_i32(attr::persist_value, 1), item_ptr(attr::name, entry({"T"}, 2))});
  SelectionEntry* e = html_list().first;
  auto run = [&]() {
    recorder().calls.clear();
    broadcast(sel::add_output, path({"P", "T"}));
    return calls(sel::add_output).size();
  };
  // The manager counts the entry down per matching output; the broadcast
  // admits while the count is 0.
  EXPECT_EQ(run(), 0u);
  e->path->count = 1;
  EXPECT_EQ(run(), 0u);
  e->path->count = 0;
  EXPECT_EQ(run(), 1u);
  end_step();
  ASSERT_EQ(html_list().first, e);
  EXPECT_EQ(e->path->count, 2);
  start_step();
  EXPECT_EQ(run(), 0u);
}
// The index keeps a 32-bit age per entry: when the ages would wrap they are
// renumbered in order, and the newest equal entry is still the one found.
TEST_F(SelectionLists, TheNewestEntryIsFoundAcrossTheWrapOfTheIndexAges) {
  SelectionIndex index(std::numeric_limits<uint32_t>::max() - 2);
  SelectionList list{};
  SelectionEntry older{}, other{}, newer{}, newest{};
  older.path = entry({"A", "T"});
  other.path = entry({"U"});
  newer.path = entry({"t"});
  newest.path = entry({"B", "T"});
  index.add(&list, &older);
  index.add(&list, &other);
  index.add(&list, &newer);  // the ages wrap here
  EXPECT_EQ(index.find(&list, entry({"T"})), &newer);
  EXPECT_EQ(index.find(&list, entry({"u"})), &other);
  index.replace_path(&list, &older, entry({"C", "T"}));  // keeps its age
  EXPECT_EQ(index.find(&list, entry({"T"})), &newer);
  index.add(&list, &newest);
  EXPECT_EQ(index.find(&list, entry({"T"})), &newest);
}

// Entries of several levels that end alike are told apart by all their
// levels, and each is still found as the level-by-level comparison finds it:
// by a path it ends, by a path that ends it, the newest first.
TEST_F(SelectionLists, EntriesOfManyLevelsAreFoundByEveryPathTheyEqual) {
  SelectionIndex index;
  SelectionList list{};
  SelectionEntry a1{}, a2{}, x{}, q{}, d{};
  a1.path = entry({"A1", "B", "C", "D"});
  a2.path = entry({"A2", "B", "C", "D"});
  x.path = entry({"X", "C", "D"});
  q.path = entry({"Q", "R"});
  d.path = entry({"D"});
  for (SelectionEntry* e : {&a1, &a2, &x, &q}) index.add(&list, e);
  const struct {
    OutputPathNode* path;
    SelectionEntry* found;
  } cases[] = {{entry({"a1", "b", "c", "d"}), &a1}, {entry({"Z", "A2", "B", "C", "D"}), &a2},
               {entry({"B", "C", "D"}), &a2},       {entry({"C", "D"}), &x},
               {entry({"d"}), &x},                  {entry({"Y", "C", "D"}), nullptr},
               {entry({"R"}), &q},                  {entry({"Q", "R", "S"}), nullptr},
               {entry({"P", "Q", "R"}), &q}};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(index.find(&list, cases[i].path), cases[i].found) << i;
  index.remove(&list, &a2);
  EXPECT_EQ(index.find(&list, entry({"B", "C", "D"})), &a1);
  index.add(&list, &d);
  EXPECT_EQ(index.find(&list, entry({"Y", "C", "D"})), &d);
  EXPECT_EQ(index.find(&list, entry({"A1", "B", "C", "D"})), &d);
}

}  // namespace
