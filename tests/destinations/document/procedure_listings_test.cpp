// The document procedure's listings on real stores, delivered to a recording
// output manager: LIST of one level, of every level, with details, of one
// output and of a hidden entry; DOC of a library's stores (document stores
// only, temporary ones left out, in portions, under GENERIC); DIR's note; and
// a listing that fails half-way still ending its output.
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "host/core/options.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "listing_recorder.h"
#include "storage_fixture.h"

namespace document_test {
namespace {

// Feeds statement text to the document procedure and compares what reaches a shared recording:
// columns, rows, widths, scalars, footnotes and notes. build() lays out the tree of WORK.TREE and
// gives up the fixture's own document object, so the statements have to open the store by name.
// run() then empties the recorded listings, executes the text and returns the exit code, leaving
// log_ and the recorded notes as they are. state_ outlives a run, so the current document and the
// failure count carry over to the next call within a test.
class ProcedureListings : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // The recording is shared between tests, so it is emptied first; strings is set afterwards
    // because the reset would wipe it.
    by_recording() = ByRecording{};
    by_recording().strings = strings_;
    install_listing_recorder();
    host_set_procedure_source("list.yol");
  }
  void TearDown() override {
    docproc::drop_current(state_);
    if (state_.iterator) host_delete(state_.iterator);  // the run's, before the session ends
    state_.iterator = nullptr;
    release_listing_recorder();
    // Takes back GENERIC for the next test, also when a failed ASSERT left the test early.
    host_options_reset();
    StorageTest::TearDown();
  }
  // \A (\A\X an output, \A\B a directory with \A\B\Y), \T an output, \H hidden.
  void build() {
    // Creation order matters: the insertion-order cases expect A, T, H at the root and X before B
    // inside A.
    ASSERT_EQ(dir("\\A"), 0) << log_;
    ASSERT_EQ(output("\\A\\X"), 0) << log_;
    ASSERT_EQ(dir("\\A\\B"), 0) << log_;
    ASSERT_EQ(output("\\A\\B\\Y"), 0) << log_;
    ASSERT_EQ(output("\\T"), 0) << log_;
    ASSERT_EQ(make("\\H", 1, 4 | 0x200, {}), 0) << log_;
    ASSERT_EQ(release(d_), 0);
    d_ = nullptr;
  }
  // Runs the statements in one procedure run (the state is kept between calls).
  int32_t run(const std::string& text) {
    by_recording().listings.clear();
    Tokenizer tokens(text);
    // tokens lives on this stack frame while state_ does not, so the pointer must be cleared again
    // before returning.
    state_.tokens = &tokens;
    docproc::run_statements(state_);
    state_.tokens = nullptr;
    return docproc::exit_code(state_);
  }
  static std::vector<std::string> scalars(const ByListing& l) {
    std::vector<std::string> out;
    for (const auto& [k, v] : l.scalars) out.push_back(k + "=" + v);
    return out;
  }
  // Keeps what stands before the first slash of a recorded column; without a slash, find gives
  // npos and the whole text stays.
  static std::vector<std::string> column_names(const ByListing& l) {
    std::vector<std::string> out;
    for (const std::string& c : l.columns) out.push_back(c.substr(0, c.find('/')));
    return out;
  }
  docproc::ProcState state_;
};

TEST_F(ProcedureListings, ListShowsTheLevelsAndColumnsAsked) {
  build();
  const std::vector<std::string> plain = {"Obs", "Path", "Type"};
  const std::vector<std::string> details = {"Obs",     "Path",    "Type",  "Size",    "Created",
                                            "Modified", "SymLink", "Label", "Template"};
  std::vector<std::string> no_symlink = details;
  std::erase(no_symlink, "SymLink");
  const struct {
    const char* text;
    // Paths are relative to the listed directory: LIST \A gives B\Y, not A\B\Y. A one-level list
    // numbers its names (A#1), a deeper one leaves the number out.
    std::vector<std::string> columns, scalars, paths;
    int32_t width;  // of Path
  } cases[] = {
      {"LIST;", plain, {"pathname=Work.Tree\\", "order=Insertion", "levels=1"}, {"A#1", "T#1", "H#1"}, 45},
      {"LIST / LEVELS=ALL;", plain, {"pathname=Work.Tree\\", "order=Insertion", "levels=All"},
       {"A", "A\\X", "A\\B", "A\\B\\Y", "T", "H"}, 512},
      {"LIST \\A / LEVELS=2 ORDER=DATE;", plain, {"pathname=Work.Tree\\A", "order=Datetime", "levels=2"},
       {"X", "B", "B\\Y"}, 512},
      {"LIST / DETAILS ORDER=ALPHA;", details, {"pathname=Work.Tree\\", "order=Alphabetic", "levels=1"}, {}, 45},
      {"LIST / DETAILS FOLLOW LEVELS=ALL;", no_symlink, {"pathname=Work.Tree\\", "order=Insertion", "levels=All"},
       {}, 512},
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(run(std::string("DOC NAME=work.tree; ") + c.text), 0) << c.text << "\n" << log_;
    ASSERT_EQ(by_recording().listings.size(), 1u) << c.text << log_;
    const ByListing& l = by_recording().listings[0];
    EXPECT_EQ(l.template_name, "Base.Document.Props");
    EXPECT_EQ(l.name, "Properties");
    EXPECT_EQ(l.label, "Properties");
    EXPECT_EQ(column_names(l), c.columns) << c.text;
    EXPECT_EQ(scalars(l), c.scalars) << c.text;
    // Index 1 is Path because Obs comes first. One level gets 45; LEVELS=2 and LEVELS=ALL, whose
    // rows can hold several names, get 512.
    EXPECT_EQ(l.widths[1], c.width) << c.text;
    EXPECT_TRUE(l.ended);
    if (c.paths.empty()) continue;
    std::vector<std::string> paths;
    // Takes the text between the first and the last bar: in "1|A#1|Dir" they are at 1 and 5, so 3
    // characters from 2 give "A#1". This fits three columns, so the DETAILS cases leave paths
    // empty and skip it.
    for (const std::string& row : l.rows) paths.push_back(row.substr(row.find('|') + 1, row.rfind('|') - row.find('|') - 1));
    EXPECT_EQ(paths, c.paths) << c.text;
  }
}

TEST_F(ProcedureListings, AnOutputIsOneRowAndAHiddenEntryIsMarked) {
  build();
  // One listing is recorded per LIST, in statement order: 0 is the output \T, 1 the directory \A,
  // 2 the root.
  EXPECT_EQ(run("DOC NAME=work.tree; LIST \\T / DETAILS; LIST \\A; LIST;"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 3u) << log_;
  const ByListing& one = by_recording().listings[0];
  // A single output has neither Obs nor Path, which makes Type the first cell of its row.
  EXPECT_EQ(column_names(one), (std::vector<std::string>{"Type", "Size", "Created", "Modified", "SymLink", "Label",
                                                          "Template"}));
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].substr(0, 6), "Output");
  // Without a hidden entry no footnote; with one, "*" after its type and the footnote.
  EXPECT_EQ(by_recording().listings[1].footnote, "");
  const ByListing& root = by_recording().listings[2];
  ASSERT_EQ(root.rows.size(), 3u);
  // \H was made last, so it is the third row; Type is the last cell when DETAILS is not given.
  EXPECT_EQ(root.rows[2].substr(root.rows[2].rfind('|') + 1), "Dir*");
  EXPECT_EQ(root.footnote, "* The entry is hidden.");
}

TEST_F(ProcedureListings, BadInputIsNamedAndTheNextGroupRuns) {
  build();
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"DOC NAME=work.tree; LIST \\Nowhere;", "\\Nowhere"},
      {"LIST;", "give a path to LIST"},
      {"DIR;", "give DIR a path"},
      {"DOC LIBRARY=nolib;", "The library nolib is not assigned"},
  };
  for (const auto& c : cases) {
    log_.clear();
    // The first case leaves work.tree current. Without this drop, the bare LIST of the next case
    // would list that document instead of asking for a path.
    docproc::drop_current(state_);
    EXPECT_EQ(run(c.text), 1012) << c.text;
    EXPECT_NE(log_.find(c.said), std::string::npos) << c.text << "\n" << log_;
    for (const ByListing& l : by_recording().listings) EXPECT_TRUE(l.ended) << c.text;
    // The count is kept in state_ and would otherwise carry over into the next case.
    state_.failures = 0;
  }
}

TEST_F(ProcedureListings, DirWithoutAPathNamesTheCurrentDirectory) {
  build();
  // Exactly one note is expected, so the DIR that changes the directory must write none itself.
  EXPECT_EQ(run("DOC NAME=work.tree; DIR \\A\\B; DIR;"), 0) << log_;
  EXPECT_EQ(by_recording().notes, (std::vector<std::string>{"Work.Tree\\A\\B"}));
}

// Item stores of WORK made directly: a document store (type marker 1), one of
// another type, one without a marker, and one whose marker is cut short.
void item_store(const std::string& name, const char* marker_format, int32_t value, bool with_marker = true) {
  IsHandle s = 0;
  ASSERT_EQ(xysopen(0, &s, name.data(), int32_t(name.size()), nullptr, is_kind::store, is_access::update, nullptr), 0);
  // Without the marker the store stays as it was opened, and marker_format and value are ignored.
  if (with_marker) {
    IsHandle m = 0;
    ASSERT_EQ(xysopen(s, &m, "_storetype_", 11, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
    ASSERT_EQ(xyswrit(m, marker_format, value), 0);
    ASSERT_EQ(xysclos(m, 0), 0);
  }
  ASSERT_EQ(xysclos(s, 0), 0);
}

TEST_F(ProcedureListings, DocListsTheDocumentStoresOfALibrary) {
  build();
  item_store("WORK.OTHERKIND", "i", 2);
  item_store("WORK.NOMARKER", "i", 0, false);
  item_store("WORK.MYDOC", "i", 1);
  const std::string empty = host_library_path("WORK") + "/empty";
  std::filesystem::create_directories(empty);
  ASSERT_EQ(host_library_assign("EMPTY", empty, false), 0);
  // The empty library must still give a listing of its own, begun and ended with no rows.
  EXPECT_EQ(run("DOC LIBRARY=work; DOC LIBRARY=empty;"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 2u) << log_;
  const ByListing& work = by_recording().listings[0];
  EXPECT_EQ(work.template_name, "Base.Document.Docs");
  EXPECT_EQ(work.name, "Documents");
  EXPECT_EQ(column_names(work), (std::vector<std::string>{"Obs", "Name", "Size", "Modified", "Label"}));
  std::vector<std::string> names;
  for (const std::string& row : work.rows) {
    // The name is the second cell: in "1|Work.Mydoc|..." it starts at 2, and the next bar at 12
    // gives a length of 10.
    const size_t a = row.find('|') + 1;
    names.push_back(row.substr(a, row.find('|', a) - a));
  }
  // Mydoc comes before Tree although it was made later, so the rows are not in creation order. The
  // stores with marker 2 and with no marker are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Work.Mydoc", "Work.Tree"}));
  EXPECT_TRUE(by_recording().listings[1].rows.empty());
  EXPECT_TRUE(by_recording().listings[1].ended);
  // Under GENERIC neither size nor date is shown.
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  EXPECT_EQ(run("DOC LIBRARY=work;"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 1u);
  // Size and Modified are neighbouring cells, so two zeros between bars cover both.
  for (const std::string& row : by_recording().listings[0].rows)
    EXPECT_NE(row.find("|0|0|"), std::string::npos) << row;
  host_library_deassign("EMPTY");
}

TEST_F(ProcedureListings, DocReadsEveryPortionOfALargeLibrary) {
  build();
  // Counting from 100 gives 70 distinct names of equal length, D100 to D169. A portion skipped or
  // read twice would change the row count.
  for (int i = 0; i < 70; ++i) item_store("WORK.D" + std::to_string(100 + i), "i", 1);
  EXPECT_EQ(run("DOC LIBRARY=work;"), 0) << log_;
  ASSERT_EQ(by_recording().listings.size(), 1u);
  EXPECT_EQ(by_recording().listings[0].rows.size(), 71u);  // and Work.Tree
}

TEST_F(ProcedureListings, AMarkerCutShortEndsTheListingWhichStillEnds) {
  build();
  // ASHORT sorts before TREE, so the failure comes before any row has been written; a later name
  // would leave rows behind and break the last check.
  item_store("WORK.ASHORT", "s", 1);
  EXPECT_EQ(run("DOC;"), 1012);
  EXPECT_NE(log_.find("WORK.ASHORT"), std::string::npos) << log_;
  ASSERT_EQ(by_recording().listings.size(), 1u);
  EXPECT_TRUE(by_recording().listings[0].ended);
  EXPECT_TRUE(by_recording().listings[0].rows.empty());
}

}  // namespace
}  // namespace document_test
