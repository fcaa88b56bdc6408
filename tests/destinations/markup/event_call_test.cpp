// One event_out call against a document double that records what the call
// asks of it: which lists run (through the runner hook), the environments
// opened and closed, the values recorded, the cleaning, the redirection; and
// the flag stack's depth, which paired starts and finishes leave where it
// was, failures or not.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "destinations/markup/document/event_call.h"
#include "tests/destinations/markup/markup_fixture.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

class DocumentDouble : public EventCallHost {
 public:
  Object* tagset = nullptr;
  Object* fallback = nullptr;
  int32_t kind = 1;
  bool has_contents = true;
  std::vector<std::string> calls;  // "run doc start depth 1", "env_start Body", "env_end", ...
  std::map<int16_t, std::string> values;
  int16_t fail_record = 0;  // the record that fails
  bool fail_env = false;
  bool fail_clean = false;
  std::function<std::string(void*)> text;
  std::function<Object*(std::string_view)> lookup;

  Object* tagset_event(std::string_view name) override { return lookup(name); }
  Object* default_event() override { return fallback; }
  std::string event_name(Object* e) override { return text(template_data(e)->name); }
  std::string handle_text(void* h) override { return text(h); }
  int32_t file_kind() override { return kind; }
  Status record(int16_t id, std::string_view v) override {
    if (id == fail_record) return st::bad_item;
    values[id] = v;
    return 0;
  }
  std::string recorded(int16_t id) override { return values[id]; }
  Status redirect(int32_t file, Object*, int32_t, AttributeItem*, bool* handled) override {
    *handled = file == 2 && has_contents;
    calls.push_back(std::string("redirect ") + std::to_string(file) + (*handled ? "" : " nowhere"));
    return 0;
  }
  Status env_start(const EnvironmentStart& e) override {
    if (fail_env) return st::bad_item;
    calls.push_back("env_start " + std::string(e.style) + (e.style_flag ? " flagged" : "") +
                    (e.extra && !e.extra->empty() ? " +" + std::to_string(e.extra->size()) : ""));
    return 0;
  }
  Status env_end() override {
    calls.push_back("env_end");
    return 0;
  }
  Status flush() override {
    calls.push_back("flush");
    return 0;
  }
  Status clean(std::string_view t, const CleanRequest& how, std::string* out) override {
    if (fail_clean) return st::bad_item;
    *out = (how.split ? "split:" : "clean:") + std::string(t);
    return 0;
  }
  Status write_pieces() override { return 0; }
  std::function<void(const EventRun&)> on_run;  // sees the variables as the statements do
  Status run(const EventRun& r) override {
    if (on_run) on_run(r);
    std::string line = "run " + std::string(r.name) + (r.finish ? " finish" : " start") + " depth " +
                       std::to_string(r.flag_depth);
    for (int32_t v : {tv::label, tv::text, tv::state, tv::empty, tv::output_name})
      if (r.slots->is_set(v)) line += " " + std::string(mupattrlist[static_cast<size_t>(v)]) + "=" +
                                      std::string(r.slots->value(v));
    calls.push_back(line);
    return 0;
  }
};

class EventCall : public MarkupStoreTest {
 protected:
  void SetUp() override {
    MarkupStoreTest::SetUp();
    TagsetBuilder t("T");
    auto& s = t.strings();
    const int16_t x = s("x");
    t.event({"doc", EventSection().start(1, 1).put({x}).finish(1, 1).put({x}).end(), {}, "Body", true});
    t.event({"line", EventSection().start(1).put({x}).end()});
    t.event({"fin", EventSection().finish(1, 1).put({x}).end()});
    t.event({"table", EventSection().start(1, 1).put({x}).finish(1, 1).put({x}).end()});
    t.event({"proc", EventSection().start(1).put({x}).end()});
    t.event({"output", EventSection().start(1).put({x}).end()});
    t.event({"contents_entry", EventSection().start(1).put({x}).end(), "contents"});
    t.event({"frame_entry", EventSection().start(1).put({x}).end(), "frame"});
    t.event({"catchall", EventSection().start(1).put({x}).end()});
    store("T", t);
    tagset_ = restore("T");
    ASSERT_NE(tagset_, nullptr);
    doc_.tagset = tagset_;
    doc_.lookup = [this](std::string_view name) { return event_of(tagset_, name); };
    doc_.text = [this](void* h) { return text_of(static_cast<StringHandle>(h)); };
  }
  Status out(std::vector<AttributeItem> items) {
    return event_out(doc_, state_, size32(items.size()), items.data());
  }
  Status start(std::string_view name, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_text(0, name));
    return out(more);
  }
  Status finish(std::string_view name, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_i32(attr::finish, 1));
    more.insert(more.begin(), item_text(0, name));
    return out(more);
  }

  Object* tagset_ = nullptr;
  DocumentDouble doc_;
  EventCallState state_;
};

TEST_F(EventCall, StartFinishAndEmptyElements) {
  ASSERT_EQ(start("doc", {item_text(296, "Label")}), 0);
  EXPECT_EQ(state_.flags.depth(), 1);
  ASSERT_EQ(finish("doc"), 0);
  EXPECT_EQ(state_.flags.depth(), 0);
  // An empty element with a style opens, runs both lists and closes in one call.
  ASSERT_EQ(start("doc", {item_i32(attr::empty, 1)}), 0);
  EXPECT_EQ(state_.flags.depth(), 0);
  // A finish sent to a start-only event does nothing; so does a finish-only event's start.
  ASSERT_EQ(finish("line"), 0);
  ASSERT_EQ(start("fin"), 0);
  // A start-only event without a style pushes and pops in the one call.
  ASSERT_EQ(start("line"), 0);
  EXPECT_EQ(state_.flags.depth(), 0);
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{
                            "env_start Body flagged", "run doc start depth 1 label=Label state=start",
                            "run doc finish depth 1 state=finish", "env_end",
                            "env_start Body flagged", "run doc start depth 1 state=start empty=1",
                            "run doc finish depth 1 state=start empty=1", "env_end",
                            "run line start depth 1 state=start",
                        }));
}

TEST_F(EventCall, NumbersDefaultsAndBlockedEvents) {
  doc_.fallback = event_of(tagset_, "catchall");
  ASSERT_EQ(out({item_i32(0, tev::table)}), 0);
  ASSERT_EQ(out({item_i32(0, tev::table), item_i32(attr::finish, 1)}), 0);
  ASSERT_EQ(out({item_i32(0, tev::caption)}), 0);  // the default event runs under the number's name
  ASSERT_EQ(out({item_i32(0, 223)}), 0);           // out of range: nothing
  state_.blocked.insert("line");
  ASSERT_EQ(start("line"), 0);
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{"run table start depth 1 state=start",
                                                  "run table finish depth 1 state=finish",
                                                  "run caption start depth 1 state=start"}));
  // Without a default event an undefined number does nothing.
  EventCallState fresh;
  doc_.fallback = nullptr;
  doc_.calls.clear();
  EXPECT_EQ(event_out(doc_, fresh, 1, std::vector<AttributeItem>{item_i32(0, tev::caption)}.data()), 0);
  EXPECT_TRUE(doc_.calls.empty());
}

TEST_F(EventCall, TheFlagStackKeepsAHundredStarts) {
  for (int i = 0; i < 101; ++i) ASSERT_EQ(start("table"), 0);
  EXPECT_EQ(state_.flags.depth(), 100);
  EXPECT_EQ(logged("More than 100 tagset events are open at once"), 1) << log_;
  ASSERT_EQ(finish("table"), 0);  // the 101st finish pops the entry of the 100th start
  EXPECT_EQ(state_.flags.depth(), 99);
  EventCallState empty;
  doc_.calls.clear();
  std::vector<AttributeItem> fin = {item_text(0, "doc"), item_i32(attr::finish, 1)};
  ASSERT_EQ(event_out(doc_, empty, 2, fin.data()), 0);
  EXPECT_EQ(logged("A tagset event finished that had not started"), 1) << log_;
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{"run doc finish depth 0 state=finish", "flush"}));
}

TEST_F(EventCall, StackHandlingAndRedirection) {
  ASSERT_EQ(start("line", {item_i32(attr::event_stack_handling, 0)}), 0);  // 2442 = 0 leaves the stack alone
  EXPECT_EQ(state_.flags.depth(), 1);
  doc_.calls.clear();
  ASSERT_EQ(start("contents_entry"), 0);
  ASSERT_EQ(start("frame_entry"), 0);
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{"redirect 2", "redirect 4 nowhere"}));
  EXPECT_EQ(state_.flags.depth(), 1);
  doc_.kind = 2;  // the contents document runs its own events
  doc_.calls.clear();
  ASSERT_EQ(start("contents_entry"), 0);
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{"run contents_entry start depth 2 state=start"}));
}

TEST_F(EventCall, CleaningAndRecordedValues) {
  ASSERT_EQ(start("proc", {item_text(138, "freq"), item_i32(391, 4)}), 0);
  EXPECT_EQ(doc_.values[attr::recorded_procedure], "freq");
  EXPECT_EQ(doc_.values[attr::recorded_colcount], "4");
  doc_.calls.clear();
  // Cleaning is off until 818 = 0; texts after 396 are split.
  ASSERT_EQ(start("line", {item_text(296, "raw"), item_i32(attr::event_clean_off, 0), item_text(153, "<t>"), item_i32(attr::event_split_width, 10),
                           item_text(296, "long label")}),
            0);
  ASSERT_EQ(start("line", {item_i32(attr::event_clean_off, 0), item_text(296, "a"), item_i32(attr::event_clean_off, 1), item_text(153, "b")}), 0);
  ASSERT_EQ(start("output", {item_text(138, "Freqs"), item_text(296, "Tables")}), 0);
  EXPECT_EQ(doc_.calls, (std::vector<std::string>{
                            "run line start depth 1 label=split:long label text=clean:<t> state=start",
                            "run line start depth 1 label=clean:a text=b state=start",
                            "run output start depth 1 label=Tables state=start output_name=Freqs",
                        }));
}

// User texts are cleaned like labels, so an XML tagset's MAP escapes a title
// holding "<"; names of elements and attributes stay as they are.
TEST_F(EventCall, UserTextsAreCleanedLikeLabels) {
  struct Case {
    int16_t item;
    int32_t variable;
    bool cleaned;
  };
  const Case cases[] = {
      {292, tv::title, true},      {1446, tv::caption, true},   {2982, tv::alt_desc, true},
      {2984, tv::abbrev, true},    {2985, tv::acronym, true},   {2970, tv::attr_value, true},
      {3095, tv::prefix, true},    {4177, tv::suffix, true},    {2968, tv::tag_name, false},
      {2969, tv::attr_name, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::string seen;
    doc_.on_run = [&](const EventRun& r) { seen = std::string(r.slots->value(c.variable)); };
    ASSERT_EQ(start("line", {item_i32(attr::event_clean_off, 0), item_text(c.item, "a<b")}), 0);
    EXPECT_EQ(seen, c.cleaned ? "clean:a<b" : "a<b");
    // With cleaning off (818 = 1) the text is handed over as it came.
    ASSERT_EQ(start("line", {item_text(c.item, "a<b")}), 0);
    EXPECT_EQ(seen, "a<b");
  }
}

// Any sequence of paired starts and finishes leaves the depth where it began,
// also when a call fails at recording, at opening its environment or at
// cleaning: a start that pushed nothing pops nothing.
TEST_F(EventCall, PairedCallsKeepTheDepthThroughFailures) {
  ASSERT_EQ(start("table"), 0);  // an enclosing event
  const struct {
    const char* what;
    std::function<void(DocumentDouble&)> inject;
  } failures[] = {
      {"recording", [](DocumentDouble& d) { d.fail_record = attr::recorded_colcount; }},
      {"the environment", [](DocumentDouble& d) { d.fail_env = true; }},
      {"cleaning", [](DocumentDouble& d) { d.fail_clean = true; }},
  };
  for (const auto& f : failures) {
    for (const char* event : {"doc", "line", "table"}) {
      SCOPED_TRACE(std::string(f.what) + " " + event);
      DocumentDouble& d = doc_;
      d.fail_record = 0;
      d.fail_env = d.fail_clean = false;
      f.inject(d);
      const std::vector<AttributeItem> more = {item_i32(391, 2), item_i32(attr::event_clean_off, 0), item_text(296, "x")};
      const Status s = start(event, more);
      if (!failed(s)) ASSERT_EQ(finish(event, more), 0);
      else (void)finish(event, more);
      EXPECT_EQ(state_.flags.depth(), 1);
    }
  }
  doc_.fail_record = 0;
  doc_.fail_env = doc_.fail_clean = false;
  ASSERT_EQ(finish("table"), 0);
  EXPECT_EQ(state_.flags.depth(), 0);
}

}  // namespace
