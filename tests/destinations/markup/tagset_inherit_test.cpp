// TEMPLATE.TAGSET restored with its ancestors: the events of every level are
// resolved against the restored tagset, farthest ancestor first, so that each
// trigger binds the nearest definition; parents that cannot be had end the
// walk without ending the restore.
#include <gtest/gtest.h>

#include "tests/destinations/markup/markup_fixture.h"

using namespace testing_support;

namespace {

class TagsetInherit : public MarkupStoreTest {
 protected:
  // A tagset whose one event "own_<name>" triggers the absent "gone_<name>",
  // so that the debug note shows when and against what it was resolved.
  void noting_tagset(const std::string& name, const std::string& parent) {
    TagsetBuilder t(name, parent);
    EventSection s;
    s.start(1).trigger(t.strings()("gone_" + name)).end();
    t.event({"own_" + name, s});
    store(name, t);
  }
  // The events named in the debug notes, in order.
  std::vector<std::string> noted() const {
    std::vector<std::string> out;
    const std::string key = "The event ";
    for (size_t at = log_.find(key); at != std::string::npos; at = log_.find(key, at + 1)) {
      const size_t from = at + key.size();
      out.push_back(log_.substr(from, log_.find(' ', from) - from));
    }
    return out;
  }
};

TEST_F(TagsetInherit, FiveAncestorsResolveFarthestFirstAndOnce) {
  noting_tagset("A5", "");
  for (int k = 4; k >= 1; --k) noting_tagset("A" + std::to_string(k), "A" + std::to_string(k + 1));
  noting_tagset("T", "A1");
  host_option_set("DEBUG", "tagset_debug");
  Status s = -1;
  Object* t = restore("T", 0, &s);
  ASSERT_EQ(s, 0) << log_;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(noted(), (std::vector<std::string>{"own_A5", "own_A4", "own_A3", "own_A2", "own_A1", "own_T"})) << log_;
  // Each ancestor was asked for as a parent.
  for (const auto& [name, id] : asked_) EXPECT_EQ(id, attr::parent) << name;
}

TEST_F(TagsetInherit, TriggersBindTheNearestDefinition) {
  TagsetBuilder g("G");
  g.event({"x", EventSection().start(0).end(), "body"});
  g.event({"top", EventSection().start(1).trigger(g.strings()("x")).end()});
  store("G", g);
  TagsetBuilder p("P", "G");
  p.event({"x", EventSection().start(0).end(), "pages"});
  store("P", p);
  TagsetBuilder t("T", "P");
  t.event({"doc", EventSection().start(2).trigger(t.strings()("x")).trigger(t.strings()("top")).end()});
  store("T", t);
  Object* tagset = restore("T");
  ASSERT_NE(tagset, nullptr);
  Object* nearest_x = event_of(tagset, "x");
  ASSERT_NE(nearest_x, nullptr);
  EXPECT_EQ(event_data(nearest_x)->target_file, 3);  // P's, not G's
  const std::vector<EventCommand*> doc = commands(data_of_event(tagset, "doc")->start);
  ASSERT_EQ(doc.size(), 2u);
  EXPECT_EQ(doc[0]->target, nearest_x);
  EXPECT_EQ(doc[0]->target_file, 3);
  EXPECT_EQ(doc[1]->target, event_of(tagset, "top"));
  // G's own event binds against the restored tagset too.
  EXPECT_EQ(commands(data_of_event(tagset, "top")->start)[0]->target, nearest_x);
}

TEST_F(TagsetInherit, RestoredAsAParentResolvesNothing) {
  TagsetBuilder t("T");
  t.event({"doc", EventSection().start(1).trigger(t.strings()("x")).end()});
  t.event({"x", EventSection().start(0).end()});
  store("T", t);
  Object* parent_view = restore("T", attr::parent);
  ASSERT_NE(parent_view, nullptr);
  EXPECT_EQ(commands(data_of_event(parent_view, "doc")->start)[0]->target, nullptr);
  cache_.clear();
  Object* whole = restore("T");
  EXPECT_EQ(commands(data_of_event(whole, "doc")->start)[0]->target, event_of(whole, "x"));
}

TEST_F(TagsetInherit, OnlyEventChildrenAreResolved) {
  TagsetBuilder t("T");
  EventSpec column{"col", EventSection()};
  column.class_word = "COLUMN";
  t.event(column);
  t.event({"doc", EventSection().start(1).trigger(t.strings()("doc")).end()});
  store("T", t);
  Status s = -1;
  Object* tagset = restore("T", 0, &s);
  ASSERT_EQ(s, 0) << log_;
  EXPECT_EQ(commands(data_of_event(tagset, "doc")->start)[0]->target, event_of(tagset, "doc"));
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(TagsetInherit, MissingAndCyclicParentsEndTheWalk) {
  noting_tagset("Lonely", "Nowhere");
  noting_tagset("A", "B");
  noting_tagset("B", "A");
  host_option_set("DEBUG", "tagset_debug");
  Status s = -1;
  restore("Lonely", 0, &s);
  EXPECT_EQ(s, 0) << log_;
  EXPECT_EQ(logged("Nothing named Nowhere was found to inherit from."), 1) << log_;
  EXPECT_EQ(noted(), std::vector<std::string>{"own_Lonely"});
  log_.clear();
  restore("A", 0, &s);
  EXPECT_EQ(s, 0) << log_;
  const std::vector<std::string> order = noted();
  ASSERT_FALSE(order.empty()) << log_;
  EXPECT_EQ(order.back(), "own_A");
  EXPECT_LE(order.size(), 2u);  // each level once at most
}

}  // namespace
