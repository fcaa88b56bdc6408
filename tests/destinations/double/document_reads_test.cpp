// What the document classes read by hand, held up against the definition:
// the tour, with every family's destination open beside its own three, runs
// in this process while a watch notes each item a method looks up by id and
// the method tracing says which method is running. A look-up inside a
// document event's handler (of a document, table, row or cell class) of an
// id the event's row does not list fails, unless the table below names it
// with the reason it stays.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "tests/support/program_run.h"

namespace {
namespace fs = std::filesystem;

struct Frame {
  const ClassRecord* context;
  int32_t selector;
};

// A read the definition does not list, as the test reports it.
struct Read {
  std::string cls;
  std::string event;
  std::string item;
  bool operator<(const Read& o) const {
    return std::tie(cls, event, item) < std::tie(o.cls, o.event, o.item);
  }
  bool operator==(const Read&) const = default;
};

std::vector<Frame>& frames() {
  static std::vector<Frame> f;
  return f;
}
std::set<Read>& unlisted() {
  static std::set<Read> r;
  return r;
}

// The classes that answer document events: the generic document, table, row
// and cell and every family's class derived from them (another class may
// have a method of the same number, the document store's document its open).
bool relay_class(const ClassRecord* cls) {
  for (const ClassRecord* c = cls; c; c = c->parent) {
    const std::string_view name = c->layout ? std::string_view(c->layout->name) : std::string_view{};
    if (name == "GENDOC.DOCUMENT" || name == "GENDOC.TABLE" || name == "GENDOC.TROW" || name == "GENDOC.TCELL")
      return true;
  }
  return false;
}

// The document events that ran while the watch was on.
std::set<int32_t>& events_seen() {
  static std::set<int32_t> e;
  return e;
}

void on_trace(Object*, const ClassRecord* context, int32_t selector, const char* text) {
  std::vector<Frame>& f = frames();
  if (std::string_view(text) == "Entered.") {
    f.push_back({context, selector});
    if (ev::event_name(selector) && relay_class(context)) events_seen().insert(selector);
    return;
  }
  if (std::string_view(text) != "Exited.") return;
  while (!f.empty()) {
    const Frame last = f.back();
    f.pop_back();
    if (last.selector == selector && last.context == context) break;
  }
}

void on_read(int16_t id) {
  if (frames().empty()) return;
  const Frame& top = frames().back();
  const ev::EventName* e = ev::event_name(top.selector);
  if (!e || !relay_class(top.context) || ev::lists_item(top.selector, id)) return;
  const char* item = attribute_id_name(id);
  unlisted().insert({top.context->layout->name, std::string(e->text),
                     item ? std::string(item) : "item " + std::to_string(id)});
}

// A hand read the definition does not list, and why it stays.
struct Known {
  std::string_view cls;
  std::string_view event;
  std::string_view item;
};
constexpr Known kKnown[] = {
#include "document_reads_known.inc"
};

bool known(const Read& r) {
  for (const Known& k : kKnown)
    if (k.cls == r.cls && k.event == r.event && k.item == r.item) return true;
  return false;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the tour does not send: pictures before titles and cells (image
// events) and an HTML body with contents and pages files, whose entries are
// links (href events).
constexpr std::string_view kPicturesAndLinks =
    "proc template;\n"
    "  define style work.pictured;\n"
    "    parent = styles.default;\n"
    "    style SystemTitle from SystemTitle / preimage = 'dot.png';\n"
    "    style Data from Data / preimage = 'dot.png' postimage = 'dot.png';\n"
    "  end;\n"
    "run;\n"
    "yol html body='linked.html' contents='linked_c.html' page='linked_p.html' style=work.pictured;\n"
    "proc yoltest;\n"
    "  case yoltable2;\n"
    "run;\n";

// The tour with every family's destination opened beside its own (the tour
// opens the document store's itself), then the pictures and links, the watch
// put on by the first CHECK (once the session's output system, which puts its
// own trace writer in, has started) and taken off by the second.
std::string watched_tour() {
  std::istringstream tour(read_file(fs::path(YOL_SOURCE_DIR) / "examples" / "tour.yol"));
  std::string program, line;
  while (std::getline(tour, line)) {
    program += line + "\n";
    if (line == "yol trace on;") program += "CHECK;\n";
    if (line.starts_with("yol pdf file=")) {
      program +=
          "yol ps file='tour.ps';\nyol csv file='tour.csv';\nyol latex file='tour.tex';\n"
          "yol markup file='tour.xml';\nyol measured file='tour.txt';\n";
    }
  }
  return program + std::string(kPicturesAndLinks) + "yol _all_ close;\nCHECK;\n";
}

class DocumentReads : public testing_support::ProgramRun {};

// The watch itself: inside a table's end, a look-up of an id its row lists
// passes and one it does not is noted, with the class and the event; outside
// an event nothing is.
TEST_F(DocumentReads, TheWatchNotesAnUnlistedRead) {
  ClassRecord* table = nullptr;
  ASSERT_EQ(host_find_class("GENDOC", "TABLE", &table), 0) << log_;
  AttributeItem items[] = {item_i32(attr::no_bracket, 1), item_text(attr::cell_text, "a")};
  unlisted().clear();
  g_item_read_watch = on_read;
  gen_find_item(2, items, attr::cell_text);  // outside any event
  frames().push_back({table, sel::table_end});
  gen_find_item(2, items, attr::no_bracket);
  Items(2, items).find(attr::cell_text);
  frames().clear();
  g_item_read_watch = nullptr;
  // The report names an id by the first name of its number.
  const std::set<Read> expected = {{"GENDOC.TABLE", "table_end", attribute_id_name(attr::cell_text)}};
  EXPECT_TRUE(unlisted() == expected) << unlisted().size() << " reads noted";
  unlisted().clear();
}

TEST_F(DocumentReads, HandReadsAreListedByTheirEvents) {
  MethodTraceFn saved_write = nullptr;
  MethodTraceSwitch saved_on = nullptr;
  bool watching = false;
  unlisted().clear();
  frames().clear();
  events_seen().clear();
  const int32_t failures = run(watched_tour(), [&] {
    if (!watching) {
      saved_write = g_method_trace_hooks.write;
      saved_on = g_method_trace_hooks.on;
      set_method_trace(on_trace);
      g_item_read_watch = on_read;
    } else {
      g_item_read_watch = nullptr;
      set_method_trace(saved_write, saved_on);
    }
    watching = !watching;
  });
  g_item_read_watch = nullptr;
  EXPECT_EQ(failures, 0) << log_;
  EXPECT_FALSE(watching) << "the tour ran to its end";
  // The run reaches the reads of the events the tour alone does not send.
  for (const int32_t event : {sel::image, sel::href})
    EXPECT_TRUE(events_seen().contains(event)) << ev::event_name(event)->text << " never ran";
  std::string faults;
  for (const Read& r : unlisted())
    if (!known(r)) faults += "    {\"" + r.cls + "\", \"" + r.event + "\", \"" + r.item + "\"},\n";
  EXPECT_EQ(faults, "") << "read by hand, not listed by the event's row (list it in document_events.def, "
                           "or name it in document_reads_known.inc with its reason):\n"
                        << faults;
  // Every exception is still met: an exception a change made needless goes.
  for (const Known& k : kKnown)
    EXPECT_TRUE(unlisted().contains({std::string(k.cls), std::string(k.event), std::string(k.item)}))
        << k.cls << " " << k.event << " " << k.item << " is no longer read: take it out of the list";
}

}  // namespace
