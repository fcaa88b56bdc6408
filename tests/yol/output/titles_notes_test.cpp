// The manager's titles and notes: ten lines at most, sent only before output
// and only when changed; notes routed by a path of their own and held back
// while an output is open. A destination of the package "TTL" records what
// its title request (292) receives.
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

// Checks how the manager numbers, stores, holds back and sends titles and notes. The fixture
// registers a destination class whose title and output handlers write one line per request into a
// shared record, and a test compares that record after driving the manager. The record is static,
// so each set-up empties it. Because output events land in the same list, the order of titles,
// notes and output can be checked too.
struct Heard {
  std::vector<std::string> events;  // "titles 5 nulls=4", "note NAME line=2 title=0", "output"
};
Heard& heard() {
  static Heard h;
  return h;
}

// A failed request, a bad item status and a missing handle all give an empty text, so a lost title
// shows as missing text and not as a crash.
std::string text_of(Object* strings, Object* title, int16_t id) {
  AttributeItem it = item_of(id, ty::handle);
  if (failed(send(title, sel::get_attrs, it)) || it.status != 0 || !it.v.ptr) return {};
  return yolgstr_copy(strings, static_cast<StringHandle>(it.v.ptr));
}

// Item 0 carries the string manager and item 1 the array of title objects with its length. The
// options come after these, so fewer than three items are refused.
Status heard_title(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  Object* strings = items[0].v.obj;
  auto** array = static_cast<Object**>(items[1].p.ptr);
  const int32_t n = items[1].v.counted.len;
  Items in(count, items);
  // The same request serves both uses: with note_object it is a single note in array[0], otherwise
  // a whole set of title lines.
  if (in.has(attr::note_object)) {
    heard().events.push_back("note " + text_of(strings, array[0], attr::text) +
                             " line=" + std::to_string(in.i32(attr::note_line)) +
                             " title=" + std::to_string(in.flag(attr::title_object) ? 1 : 0));
    return 0;
  }
  int32_t nulls = 0;
  std::string texts;
  for (int32_t i = 0; i < n; ++i) {
    // A line never set arrives as a null entry, which must be counted and not asked for its text.
    if (!array[i]) ++nulls;
    else texts += " " + text_of(strings, array[i], attr::text);
  }
  heard().events.push_back("titles " + std::to_string(n) + " nulls=" + std::to_string(nulls) + texts);
  return 0;
}

Status heard_output(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem*, Callable*) {
  heard().events.push_back(selector == sel::add_output ? "output" : "end");
  return 0;
}

class TitlesNotes : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    heard() = Heard{};
    // Title and output requests go to the handlers above; the rest use the plain adapter methods,
    // so that only the events of interest are recorded.
    std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0},
                                       {sel::delete_, adapter_delete, 1},
                                       {sel::set_attrs, adapter_set, 1},
                                       {sel::title, heard_title, 1},
                                       {sel::add_output, heard_output, 1},
                                       {sel::end_output, heard_output, 1}};
    for (int32_t s : {sel::init, sel::term, sel::directory_start, sel::dirf, sel::presentation, sel::page})
      methods.push_back({s, adapter_call, 1});
    // The class has to be registered before open("TTL") can find it, and the destination is open
    // before the manager is fetched.
    add_test_class({"TTL", "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
    open("TTL");
    m_ = manager();
  }
  Status title(std::vector<AttributeItem> items) {
    // The first item is where the new title object comes back, so title({}) still sends one item.
    items.insert(items.begin(), item_obj_out(0));
    return send(m_, sel::set_title, std::span<AttributeItem>(items));
  }
  // A title line with its text.
  Status line(int32_t number, std::string_view text) {
    return title({item_i32(attr::title_line, number), item_i32(attr::separator, 0), handle_item(attr::text, text)});
  }
  Status note(std::vector<AttributeItem> items) { return send(m_, sel::note, std::span<AttributeItem>(items)); }
  // One output added and ended, the procedure's notes sent in between.
  void output_with(const std::function<void()>& during) {
    // Whatever `during` sends arrives between the add and the end, which is when notes are held.
    Object* output = add(m_, table(m_));
    during();
    EXPECT_EQ(end(m_, output), 0);
  }
  Object* m_ = nullptr;
};

TEST_F(TitlesNotes, LineFiveFirstSendsFiveLinesWithFourEmpty) {
  ASSERT_EQ(line(5, "Fifth"), 0);
  EXPECT_TRUE(heard().events.empty());  // titles wait for output
  output_with([] {});
  EXPECT_EQ(heard().events, (std::vector<std::string>{"titles 5 nulls=4 Fifth", "output", "end"}));
  heard().events.clear();
  output_with([] {});  // unchanged titles are not sent again
  EXPECT_EQ(heard().events, (std::vector<std::string>{"output", "end"}));
}

TEST_F(TitlesNotes, TenLinesAtMost) {
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(title({}), 0) << i;
  EXPECT_EQ(manager_data(m_)->title_count, 10);
  EXPECT_EQ(title({}), manstatus::titles_full);
  // An explicit number must lie within 1 to 10; 11 and 0 fail even though they name no existing
  // title.
  EXPECT_EQ(title({item_i32(attr::title_line, 11)}), manstatus::bad_line);
  EXPECT_EQ(title({item_i32(attr::title_line, 0)}), manstatus::bad_line);
}

TEST_F(TitlesNotes, ClearingFromALine) {
  const struct {
    int32_t from;
    int16_t left;
  } cases[] = {{3, 2}, {7, 6}, {1, 0}};
  // Clearing from line n leaves the lines before it: from 3, two of six stay; from 7, past the
  // last, all six stay; from 1, none. Each round sets all six again first.
  for (const auto& c : cases) {
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(line(i, "t"), 0);
    EXPECT_EQ(title({item_i32(attr::clear_lines, c.from)}), 0);
    EXPECT_EQ(manager_data(m_)->title_count, c.left) << c.from;
    for (int32_t i = 0; i < kTitleLines; ++i)
      EXPECT_EQ(manager_data(m_)->title_slots[i] != nullptr, i < c.left) << c.from << " line " << i + 1;
  }
}

TEST_F(TitlesNotes, CentredBecomesA) {
  AttributeItem justify = item_text(attr::horizontal_justify, "c");
  // The lower-case "c" is stored as "A", and only the first character of the answer is compared.
  ASSERT_EQ(title({item_i32(attr::separator, 0), justify}), 0);
  Object* t = manager_data(m_)->title_slots[0];
  ASSERT_NE(t, nullptr);
  AttributeItem got = item_of(attr::horizontal_justify, ty::text);
  send(t, sel::get_attrs, got);
  EXPECT_EQ(got.text_view().substr(0, 1), "A");
}

// Held notes are sent as prepared notes, without their line numbers.
TEST_F(TitlesNotes, NotesDuringAnOutputFollowItInOrder) {
  output_with([&] {
    ASSERT_EQ(note({handle_item(attr::text, "first")}), 0);
    ASSERT_EQ(note({item_i32(attr::note_line, 2), handle_item(attr::text, "second")}), 0);
    EXPECT_EQ(heard().events, std::vector<std::string>{"output"});  // held
  });
  EXPECT_EQ(heard().events,
            (std::vector<std::string>{"output", "end", "note first line=0 title=0", "note second line=0 title=0"}));
  EXPECT_EQ(manager_data(m_)->held_note_count, 0);
  heard().events.clear();
  ASSERT_EQ(note({handle_item(attr::text, "alone")}), 0);  // no output open: sent at once
  EXPECT_EQ(heard().events, std::vector<std::string>{"note alone line=0 title=0"});
}

TEST_F(TitlesNotes, ATitleSentAsANote) {
  ASSERT_EQ(title({item_flag(attr::note_object, 1), item_i32(attr::separator, 0), handle_item(attr::text, "T")}), 0);
  EXPECT_EQ(heard().events, (std::vector<std::string>{"titles 1 nulls=0 T", "note T line=1 title=1"}));
  EXPECT_NE(manager_data(m_)->title_slots[0], nullptr);  // still a title line
}

// A note goes by a path of its own: its name, else "NOTES". A name longer
// than a level's is kept whole.
TEST_F(TitlesNotes, NotePaths) {
  // The path details are written to the log only under this trace bit, so it is set just for the
  // two notes.
  write_trace_word(&block_->trace_mask, block_->trace_mask | trace::notes);
  const std::string long_name(60, 'N');
  ASSERT_EQ(note({handle_item(attr::text, "unnamed")}), 0);
  ASSERT_EQ(note({handle_item(attr::name, long_name), handle_item(attr::text, "named")}), 0);
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::notes);
  EXPECT_EQ(heard().events.size(), 2u);
  EXPECT_NE(log_.find("Name:       NOTES"), std::string::npos) << log_;
  EXPECT_NE(log_.find("Path:       Xproc.NOTES"), std::string::npos) << log_;
  EXPECT_NE(log_.find("Name:       " + long_name), std::string::npos) << log_;
}

TEST_F(TitlesNotes, AnExcludedNoteIsNotSent) {
  OutputPathNode* notes = entry({"NOTES"});
  // Sense 1 excludes the entry, and the unnamed note below takes the path "NOTES", so the
  // destination hears nothing.
  ASSERT_EQ(select({item_i32(attr::sense, 1), item_ptr(attr::name, notes)}), 0);  // exclude it everywhere
  ASSERT_EQ(note({handle_item(attr::text, "dropped")}), 0);
  EXPECT_TRUE(heard().events.empty());
}

}  // namespace
