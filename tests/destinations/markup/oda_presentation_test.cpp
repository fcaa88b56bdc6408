// MARKUP.ODA opened by `presentation` with the items an output statement
// gathers: the tagset bound from the test store, real markup documents made
// for the files named, and the tagset events each document hears recorded
// through the interpreter's hook. Also `new_body` and the client notices.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/adapter/oda.h"
#include "destinations/markup/document/document.h"
#include "destinations/oda/quvoda.h"
#include "host/collections/associative_array.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/services/results.h"
#include "host/core/tasks.h"
#include "tests/destinations/markup/markup_fixture.h"
#include "tests/destinations/markup/server_double.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {

// One call of the event runner. An event with two halves gives two entries that differ in
// `finish`, so a test can check which halves ran and in which order.
struct Heard {
  int32_t file;  // the document's file kind
  std::string event;
  bool finish;
};

// Every event the adapter sends by name or number.
constexpr const char* kTrace =
    "OUTPUT_TYPE='xml';"
    "DEFINE EVENT initialize; PUT 'i'; END;"
    "DEFINE EVENT options_set; PUT 'o'; END;"
    "DEFINE EVENT mark; PUT 'm'; END;"
    "DEFINE EVENT proc; START: PUT 'p'; FINISH: PUT 'q'; END;"
    "DEFINE EVENT proc_branch; START: PUT 'b'; FINISH: PUT 'c'; END;"
    "DEFINE EVENT mine; START: PUT 's'; FINISH: PUT 'f'; END;";

// The adapter and its documents are real and write into a folder of their own. The tagset lookup,
// the event runner and the server are replaced, so a test controls which tagsets exist and reads
// events from `heard_` instead of from the files.
class MarkupPresentation : public MarkupStoreTest {
 protected:
  // The hooks, the server and the session state are set before the adapter is made, so the adapter
  // never meets state left by an earlier test.
  void SetUp() override {
    MarkupStoreTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    // Process id and test name together keep two test processes, or two tests of one process, out
    // of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("yol_mupoda_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run with the same process id would make the `exists` checks pass
    // wrongly, so the folder starts empty.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) -> Object* {
      asked_.emplace_back(std::string(name), 0);
      std::string found(name);
      // A match in any letter case is replaced by the stored spelling: asked for
      // "tagsets.quvreport10", the lookup goes on with "Tagsets.QuvReport10", the name under which
      // the tagset was compiled.
      for (const std::string& stored : stored_)
        if (lower_case(stored) == lower_case(found)) found = stored;
      // Null means "no such tagset", the answer that drives the adapter to its fallback names.
      if (!stored_.count(found)) return nullptr;
      return restore_stored_tagset(store_, found, strings, paths_);
    });
    // Answering 0 makes each event count as run without error, so no status in these tests comes
    // from an event.
    markup_set_event_runner([this](Object* doc, const EventRun& r) {
      heard_.push_back({markup_doc(doc)->kind, std::string(r.name), r.finish});
      return 0;
    });
    host_option_set("GENERIC", "");
    server_ = std::make_unique<ServerDouble>();
    ASSERT_TRUE(server_->ready());
    // The counter lives in the session block, not in the adapter, and would run on from test to
    // test. Tests that expect names such as quvxml1.xml need it to start at 0.
    block()->markup_body_counter = 0;
    // This bit asks for client notices. One test turns it on, and clearing it here covers the case
    // where that test stops early at a failed assertion.
    block()->options &= ~0x100u;
    // Notices left by an earlier test are taken and dropped, so that a count of notices covers
    // this test's own.
    host_results_take();
    ASSERT_EQ(host_new_inst("markup", "oda", &adapter_, nullptr, 0, nullptr), 0) << log_;
  }
  // The adapter goes first, while the server and the hooks still stand, because closing its
  // documents can still run events. The folder goes after the files in it are closed.
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    server_.reset();
    // Both hooks captured `this`. Left installed, they would reach into a destroyed fixture from
    // the next test.
    markup_set_tagset_lookup({});
    markup_set_event_runner({});
    host_results_take();
    std::filesystem::remove_all(dir_);
    MarkupStoreTest::TearDown();
  }
  static SessionControlBlock* block() { return yoltini(nullptr); }

  // item 0 is the server's selection record (none here).
  Status present(std::vector<AttributeItem> items) {
    items.insert(items.begin(), item_ptr(0, nullptr));
    return ::send(adapter_, sel::presentation, std::span(items));
  }
  // Items and expectations hold views of these strings. A deque does not move its elements when
  // one is added at the end, so earlier views stay valid; a vector could move them.
  std::string_view path(const std::string& name) { return kept_.emplace_back((dir_ / name).string()); }
  // Renders each event as kind, name and half, such as "6 initialize finish" for the second half
  // of `initialize` on the code document.
  std::vector<std::string> heard() const {
    std::vector<std::string> out;
    for (const Heard& h : heard_) out.push_back(std::to_string(h.file) + " " + h.event + (h.finish ? " finish" : ""));
    return out;
  }
  MarkupOdaData* data() { return markup_oda(adapter_); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;
  std::deque<std::string> kept_;
  std::vector<Heard> heard_;
  Object* adapter_ = nullptr;
  std::unique_ptr<ServerDouble> server_;
};

// The code file is named first, so it is the one that hears `initialize`, as kind 6. The option is
// held back although code and data files open before the body, which hears it as kind 1.
TEST_F(MarkupPresentation, InitializeGoesToTheFirstDocumentAndOptionsWaitForTheBody) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  ASSERT_EQ(present({item_text(attr::code_path, path("c.js")), item_text(attr::data_path, path("d.txt")),
                     item_text(attr::file_path, path("b.xml")), item_text(attr::event_option_name, "k"),
                     item_text(attr::scalar_value, "v")}),
            0)
      << log_;
  // initialize to the code document only; the options once, to the body.
  EXPECT_EQ(heard(), (std::vector<std::string>{"6 initialize", "6 initialize finish", "1 options_set",
                                               "1 options_set finish"}));
  // Positions in the log stand for the order of opening, which is the order of the items in the
  // request.
  EXPECT_LT(log_.find("is writing the code file"), log_.find("is writing the data file")) << log_;
  EXPECT_LT(log_.find("is writing the data file"), log_.find("is writing the body file")) << log_;
  for (MarkupFile kind : {MarkupFile::body, MarkupFile::code, MarkupFile::data})
    EXPECT_NE(markup_oda_file(data(), kind), nullptr);
  EXPECT_EQ(markup_oda_text(data(), MupText::tagset_name), "tagsets.default");

  // A later request naming only a contents file: made anew, and its options
  // reach the body once; the tagset stays bound.
  heard_.clear();
  // "other" was never compiled. If the request bound a tagset again, the name read below would no
  // longer be sure to be the first one.
  ASSERT_EQ(present({item_text(attr::contents_path, path("toc.xml")), item_text(attr::tagset, "other"),
                     item_text(attr::event_option_name, "k"), item_text(attr::scalar_value, "w")}),
            0)
      << log_;
  EXPECT_EQ(heard(), (std::vector<std::string>{"1 options_set", "1 options_set finish"}));
  EXPECT_NE(markup_oda_file(data(), MarkupFile::contents), nullptr);
  EXPECT_EQ(markup_oda_text(data(), MupText::tagset_name), "tagsets.default");
  // Deleted here rather than in TearDown, so the files are looked for after they have been closed.
  // The null keeps TearDown from deleting the adapter twice.
  ASSERT_EQ(host_delete(adapter_), 0) << log_;
  adapter_ = nullptr;
  for (const char* f : {"c.js", "d.txt", "b.xml", "toc.xml"}) EXPECT_TRUE(exists(f)) << f;
}

// Two values under one key: both are added, the later one stands.
TEST_F(MarkupPresentation, OptionsEnterTheDictionaryUnderTheLastKey) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  // The second value comes without a new option name, so it falls under "a" again and replaces "1"
  // with "2"; the count stays 1.
  ASSERT_EQ(present({item_text(attr::file_path, path("b.xml")), item_text(attr::event_option_name, "a"),
                     item_text(attr::scalar_value, "1"), item_text(attr::scalar_value, "2")}),
            0)
      << log_;
  ASSERT_EQ(assoc_array_count(data()->options), 1);
  AttributeItem key{}, value{};
  ASSERT_TRUE(assoc_array_entry(data()->options, 0, &key, &value));
  EXPECT_EQ(key.text_view(), "a");
  EXPECT_EQ(value.text_view(), "2");
}

// One request and the tagset it must end with. An empty `given` sends no tagset item at all, and
// `keyword` is the destination's name, which decides the fallback.
struct TagsetCase {
  const char* given;
  const char* keyword;
  const char* bound;
  bool warns_missing_tagset;
};

// "CSV2" is not stored, so the keyword chooses: "quvreport" leads to Tagsets.QuvReport10, while
// "CSV" leads to the default. A name that is found, or no name at all, gives no warning.
TEST_F(MarkupPresentation, TheTagsetFallsBackByTheDestinationKeyword) {
  ASSERT_NE(compile("Tagsets.default", kTrace), nullptr);
  ASSERT_NE(compile("Tagsets.QuvReport10", kTrace), nullptr);
  ASSERT_NE(compile("tagsets.csv", kTrace), nullptr);
  const TagsetCase cases[] = {
      {"CSV2", "CSV", "Tagsets.default", true},
      {"CSV2", "quvreport", "Tagsets.QuvReport10", true},
      {"csv", "CSV", "tagsets.csv", false},
      {"", "MARKUP", "tagsets.default", false},
  };
  for (const TagsetCase& c : cases) {
    Object* oda = nullptr;
    // Each row needs its own adapter, because a tagset once bound stays for the later requests of
    // the same one.
    ASSERT_EQ(host_new_inst("markup", "oda", &oda, nullptr, 0, nullptr), 0);
    log_.clear();
    std::vector<AttributeItem> items = {item_ptr(0, nullptr), item_text(attr::dest_name, c.keyword),
                                        item_text(attr::file_path, path(std::string("t") + c.keyword + ".xml"))};
    if (*c.given) items.push_back(item_text(attr::tagset, c.given));
    EXPECT_EQ(::send(oda, sel::presentation, std::span(items)), 0) << c.keyword << log_;
    // Both sides are lowered, so the check does not depend on whether the adapter keeps the stored
    // spelling or the one asked for.
    EXPECT_EQ(lower_case(markup_oda_text(markup_oda(oda), MupText::tagset_name)), lower_case(c.bound)) << c.keyword;
    EXPECT_EQ(logged("The tagset CSV2 was not found"), c.warns_missing_tagset ? 1 : 0) << c.keyword << log_;
    host_delete(oda);
  }
}

// Nothing is compiled here, so the lookup answers null for whatever name is tried. Both messages
// must appear, one for the missing default and one for the body that cannot exist without it.
TEST_F(MarkupPresentation, WithoutAnyTagsetTheDestinationHasNoBody) {
  EXPECT_EQ(present({item_text(attr::file_path, path("b.xml"))}), st::reported);
  EXPECT_EQ(logged("The default tagset"), 1) << log_;
  EXPECT_EQ(logged("has no usable body file"), 1) << log_;
}

// Bodies named quvxml.xml are numbered across the session; a name with its
// own number moves the counter past it, so the next one overwrites nothing.
TEST_F(MarkupPresentation, SessionNumberedBodiesNeverOverwriteOneAnother) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  // The first body keeps its plain name, then come quvxml1.xml and quvxml2.xml. The explicit 7
  // moves the counter on, so the last plain request becomes quvxml8.xml rather than quvxml3.xml.
  for (const char* name : {"quvxml.xml", "quvxml.xml", "quvxml.xml", "quvxml7.xml", "quvxml.xml"})
    ASSERT_EQ(present({item_text(attr::file_path, path(name))}), 0) << log_;
  for (const char* f : {"quvxml.xml", "quvxml1.xml", "quvxml2.xml", "quvxml7.xml", "quvxml8.xml"})
    EXPECT_TRUE(exists(f)) << f << "\n" << log_;
}

struct BodyCase {
  const char* why;
  std::vector<std::string> names;  // body items in one request ("" an empty one)
  bool opens;
};

// Body items take effect in order and the last one decides: {"b.xml", ""} leaves no body, while
// {"", "c.xml"} opens one.
TEST_F(MarkupPresentation, ABodyThatCannotBeOpenedClosesTheDestination) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  const BodyCase cases[] = {
      {"an empty name cancels the body", {"b.xml", ""}, false},
      {"a folder that does not exist", {"no/such/folder/b.xml"}, false},
      {"a later name revives it", {"", "c.xml"}, true},
  };
  for (const BodyCase& c : cases) {
    Object* oda = nullptr;
    ASSERT_EQ(host_new_inst("markup", "oda", &oda, nullptr, 0, nullptr), 0);
    log_.clear();
    // This name is the one the "no usable body file" message prints.
    std::vector<AttributeItem> items = {item_ptr(0, nullptr), item_text(attr::entry_destination, "CSV")};
    for (const std::string& n : c.names) items.push_back(item_text(attr::file_path, n.empty() ? "" : path(n)));
    const Status s = ::send(oda, sel::presentation, std::span(items));
    EXPECT_EQ(s, c.opens ? 0 : st::reported) << c.why << log_;
    EXPECT_EQ(logged("CSV has no usable body file"), c.opens ? 0 : 1) << c.why << log_;
    EXPECT_EQ(markup_oda(oda)->document != nullptr, c.opens) << c.why;
    host_delete(oda);
  }
}

TEST_F(MarkupPresentation, AnOptionBeforeAnyFileIsNamedAndIgnored) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  // The address comes before the file it could belong to. It is not kept for the body opened next,
  // whose address stays empty, and the request still succeeds.
  ASSERT_EQ(present({item_text(attr::url, "http://x/"), item_text(attr::file_path, path("b.xml"))}), 0) << log_;
  EXPECT_EQ(logged("The option 551 comes before any file"), 1) << log_;
  EXPECT_EQ(markup_oda_text(data(), MupText::body_url), "");
}

// `start` and `finish` say which flag items are sent; `heard_finish` is the half expected first,
// and `calls` the number of halves that run.
struct EventCase {
  bool start, finish;
  bool heard_finish;
  size_t calls;
};

// The requested event runs on the body: both halves, or the half its flags ask.
TEST_F(MarkupPresentation, TheRequestedEventFollowsItsTwoFlags) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  // The body is opened once. The requests in the loop name no file, so their events go to this
  // open document.
  ASSERT_EQ(present({item_text(attr::file_path, path("b.xml"))}), 0) << log_;
  const EventCase cases[] = {{false, false, false, 2}, {false, true, true, 1}, {true, false, false, 1},
                             {true, true, false, 2}};
  for (const EventCase& c : cases) {
    heard_.clear();
    std::vector<AttributeItem> items = {item_text(attr::dest_event, "mine")};
    if (c.start) items.push_back(item_i32(attr::region_start, 1));
    if (c.finish) items.push_back(item_i32(attr::event_finish, 1));
    ASSERT_EQ(present(items), 0) << log_;
    // An assertion rather than an expectation, since the lines below read the first entry.
    ASSERT_EQ(heard_.size(), c.calls) << c.start << c.finish;
    EXPECT_EQ(heard_[0].event, "mine");
    EXPECT_EQ(heard_[0].finish, c.heard_finish) << c.start << c.finish;
  }
}

// Neither "Fancy" nor the default style exists, so both messages are logged once. The missing
// style is not an error: the document opens and the interface object stays null.
TEST_F(MarkupPresentation, NoStyleAnywhereOpensWithoutOne) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  ASSERT_EQ(present({item_text(attr::style, "Fancy"), item_text(attr::file_path, path("b.xml"))}), 0) << log_;
  EXPECT_EQ(logged("The style Fancy was not found; Styles.Default is used instead."), 1) << log_;
  EXPECT_EQ(logged("No style could be found"), 1) << log_;
  EXPECT_EQ(data()->oda.interface_object, nullptr);
  EXPECT_NE(data()->document, nullptr);
  // "Default" is the default itself: no fall-back to name.
  log_.clear();
  ASSERT_EQ(present({item_text(attr::style, "Default")}), 0) << log_;
  EXPECT_EQ(logged("was not found; Styles.Default"), 0) << log_;
  EXPECT_EQ(logged("No style could be found"), 1) << log_;
}

// With notices asked for, the body's opening is announced with the content
// kind its format names and the mark text as a line.
TEST_F(MarkupPresentation, NoticesAnnounceTheBodyAndTheMark) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  block()->options |= 0x100u;
  // Two notices result: the body's opening with argument 16, then the mark's line with argument
  // 256.
  ASSERT_EQ(present({item_text(attr::file_path, path("b.xml")), item_text(attr::html_mark, "hello")}), 0) << log_;
  const std::vector<ResultsNotice> notices = host_results_take();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].cls, 8);
  EXPECT_EQ(notices[0].arg, 16);
  EXPECT_EQ(notices[1].arg, 256);
  // The line's text starts 12 bytes into the record and is read up to its ending zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(notices[1].record.data()) + 12), "hello");
  EXPECT_EQ(heard().back(), "1 mark");
  block()->options &= ~0x100u;
}

// new_body with a mode other than the destination's changes nothing but
// still answers the body document.
TEST_F(MarkupPresentation, AMismatchedNewBodyStillAnswersTheBody) {
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  ASSERT_EQ(present({item_text(attr::file_path, path("b.xml")), item_i32(attr::newfile, 2)}), 0) << log_;
  AttributeItem items[] = {item_i32(0, 3), item_obj_out(attr::document_object)};
  ASSERT_EQ(::send(adapter_, sel::new_body, std::span(items)), 0);
  EXPECT_EQ(items[1].v.obj, data()->document);
  EXPECT_EQ(markup_oda_text(data(), MupText::body_file), path("b.xml"));
}

// Each explicit quvhtml.htm body is numbered: the second is quvhtml2.htm.
TEST_F(MarkupPresentation, ExplicitNumberedBodiesTakeTheSessionCounter) {
  // Mode 2 here and in the requests below must agree; with another mode `new_body` would leave
  // b.xml as the body.
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  ASSERT_EQ(present({item_text(attr::file_path, path("b.xml")), item_i32(attr::newfile, 2)}), 0) << log_;
  for (int i = 0; i < 2; ++i) {
    AttributeItem items[] = {item_i32(0, 2), item_text(attr::file_path, path("quvhtml.htm"))};
    ASSERT_EQ(::send(adapter_, sel::new_body, std::span(items)), 0) << log_;
  }
  EXPECT_TRUE(exists("quvhtml2.htm")) << log_;
  EXPECT_EQ(markup_oda_text(data(), MupText::body_file), path("quvhtml2.htm"));
}

}  // namespace

namespace {

// A file with more suboptions than any fixed list held, and names longer
// than any fixed buffer: every item reaches the document, whole.
TEST_F(MarkupPresentation, LongRequestsReachTheFilesWhole) {
  // The request holds 24 items with the selection record. Address and title follow the 20 labels,
  // so a list cut short would lose them, and the address alone is 423 characters long.
  ASSERT_NE(compile("tagsets.default", kTrace), nullptr);
  const std::string folder = std::string(120, 'f');
  // The folder has to exist beforehand: a body in a missing folder is not opened.
  std::filesystem::create_directories(dir_ / folder);
  const std::string url = "http://example.org/" + std::string(400, 'u') + ".xml";
  const std::string title = std::string(300, 't');
  std::vector<AttributeItem> items = {item_text(attr::file_path, path(folder + "/" + std::string(150, 'b') + ".xml"))};
  for (int i = 0; i < 20; ++i) items.push_back(item_text(attr::label, "x"));
  items.push_back(item_text(attr::url, url));
  items.push_back(item_text(attr::printer_title, title));
  ASSERT_EQ(present(items), 0) << log_;
  EXPECT_EQ(markup_oda_text(data(), MupText::body_url), url);
  EXPECT_EQ(markup_oda_text(data(), MupText::body_title), title);
  // The address is also asked from the document itself, which shows that it was passed on whole
  // and not just kept by the adapter.
  AttributeItem got = item_of(attr::url, ty::text);
  ASSERT_EQ(::send(data()->document, sel::get_attrs, got), 0);
  EXPECT_EQ(got.text_view(), url);
  EXPECT_TRUE(exists(folder + "/" + std::string(150, 'b') + ".xml"));
}

}  // namespace
