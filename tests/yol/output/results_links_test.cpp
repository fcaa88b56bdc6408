// The listing requests and the link followers of the results tree: clearing
// and deleting the listing's entries, what `query_link` answers, and renaming
// or deleting a data set or a document through every directory that shows it.
// Also `fish_tab`, the TRANTAB table put in place of "ASCII".
#include <gtest/gtest.h>

#include "host/core/options.h"
#include "tests/yol/output/results_fixture.h"

using namespace testing_support;
using namespace testing_support::results;

namespace {
using Texts = std::vector<std::string>;

// Each test builds a small tree of a top level with an output below it, records events on it, ends
// the levels and then sends one request to the server. The outcome is read back from the store by
// path and from the page table. Names beginning with an underscore are the tree's own directories,
// such as _dslinks_ and _glinks_, where the copies that links point to are kept.
class ResultsLinks : public ResultsSession {
 protected:
  // An output level below a top level, started by a destination of `kind`.
  OutputPathNode* output_of(const char* top, const char* name, int32_t kind) {
    OutputPathNode* out = level(level(nullptr, top), name, pathflag::leaf);
    start_output(out, kind);
    return out;
  }
  void close(OutputPathNode* out) {
    // Fetched first, so that nothing is read from the output's node once its level has ended. The
    // child has to end before its parent.
    OutputPathNode* top = out->parent;
    end_level(out);
    end_level(top);
  }
  // Leaves out the tree's own directories, so tests can compare just the levels made by output.
  std::vector<std::string> root_levels() {
    std::vector<std::string> out;
    for (const std::string& e : entries())
      if (e.front() != '_') out.push_back(e);
    return out;
  }
};

// A graph puts the pair -1 and 1 in the page table. Clearing has to pass over such pairs and keep
// the directories that show them.
TEST_F(ResultsLinks, ClearingAListingOfGraphsOnlyChangesNothing) {
  open("MONO");
  OutputPathNode* out = output_of("Plot", "Graph", reskind::paged);
  event(4, out, {item_text(0, "WORK"), item_text(0, "GSEG"), item_text(0, "G1")});
  close(out);
  const auto before = pages();
  ASSERT_EQ(send(server_, sel::clear_listing), 0);
  EXPECT_EQ(pages(), before);
  EXPECT_EQ(root_levels(), Texts{"Plot#1"});
  EXPECT_EQ(entries("\\Plot"), Texts{"Graph#1"});
}

TEST_F(ResultsLinks, ClearingKeepsTheHtmlPartOfASharedDirectory) {
  open("MONO");
  open("HTML");
  OutputPathNode* top = level(nullptr, "Print");
  OutputPathNode* out = level(top, "Table", pathflag::leaf);
  // Two starts on one level turn \Print\Table into a container with a directory for each
  // destination. The order sets the numbers: the listing gets Table#1 and HTML gets Table#2.
  start_output(out, reskind::paged);
  start_output(out, reskind::html);
  page(out, 1, 3);
  close(out);
  ASSERT_TRUE(info("\\Print").flags & resflag::paged_level);
  ASSERT_EQ(send(server_, sel::clear_listing), 0);
  const DirectoryInfo shared = info("\\Print");
  // Bit 0x2000 is left out of the comparison, so the check is that HTML remains as the one
  // destination kind.
  EXPECT_EQ(shared.kinds & ~0x2000, reskind::html);
  EXPECT_FALSE(shared.flags & resflag::paged_level);
  // The listing's own directory went; the HTML one stays in its container.
  EXPECT_EQ(entries("\\Print\\Table"), Texts{"Table#2"});
  // The cleared pair is overwritten in place and still counted, so the positions of other entries
  // in the table do not shift.
  EXPECT_EQ(pages(), (std::vector<int64_t>{-999, -999}));
}

// The file event falls between the two starts, so the container holds a member between its two
// directories. Clearing must walk past that member to reach Table#2.
TEST_F(ResultsLinks, AListingDirectoryAfterAFileMemberIsClearedToo) {
  open("HTML");
  open("MONO");
  OutputPathNode* top = level(nullptr, "Print");
  OutputPathNode* out = level(top, "Table", pathflag::leaf);
  start_output(out, reskind::html);
  event(1, out, {item_text(0, "t.html")});  // the container records it too
  start_output(out, reskind::paged);
  page(out, 1, 3);
  close(out);
  ASSERT_EQ(entries("\\Print\\Table"), (Texts{"Table#1", "_html_", "Table#2"}));
  ASSERT_EQ(send(server_, sel::clear_listing), 0);
  EXPECT_EQ(entries("\\Print\\Table"), (Texts{"Table#1", "_html_"}));
}

TEST_F(ResultsLinks, DeletingTheListingOfACounterNobodyCarriesChangesNothing) {
  open("MONO");
  OutputPathNode* out = output_of("Print", "Listing", reskind::paged);
  page(out, 1, 3);
  close(out);
  // Confirms that the directory carries counter 1, so 7 below matches nothing and 1 matches this
  // listing.
  ASSERT_EQ(info("\\Print").counter, 1);
  ASSERT_EQ(send(server_, sel::delete_listing, item_i32(0, 7)), 0);
  EXPECT_EQ(root_levels(), Texts{"Print#1"});
  EXPECT_EQ(pages(), (std::vector<int64_t>{1, 3}));
  ASSERT_EQ(send(server_, sel::delete_listing, item_i32(0, 1)), 0);
  // An empty list, not the marker entries() gives for a path it cannot open: the output's
  // directory is gone, while Print itself remains.
  EXPECT_EQ(entries("\\Print"), Texts{});
}

// Two page events, 1 to 3 and 3 to 7, come back as one span from 1 to 7. The HTML name is answered
// only when a task context is passed, but the page numbers and the data set come back either way.
TEST_F(ResultsLinks, QueryLinkAnswersPagesTextsAndTheDataSet) {
  open("MONO");
  OutputPathNode* out = output_of("Print", "Listing", reskind::paged);
  page(out, 1, 3);
  page(out, 3, 7);
  event(1, out, {item_text(0, "out.html")});
  event(6, out, {item_text(0, "WORK"), item_text(0, "CLASS")});
  close(out);
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(data()->results_store, &dir, "\\Print\\Listing", 14, nullptr, is_kind::directory,
                    is_access::read, nullptr),
            0);
  // The room for the data set answer: 8 bytes of blank-padded library, a 16-bit big-endian length,
  // then the name from offset 10.
  uint8_t record[42];
  struct Case {
    bool with_context;
    std::string html;
  };
  for (const Case& c : {Case{true, "out.html"}, Case{false, ""}}) {
    SCOPED_TRACE(c.with_context);
    // The first item carries the open directory as an integer. The server writes its answers into
    // the other items in place, so they are read back by index.
    AttributeItem items[] = {item_i64(0, static_cast<int64_t>(dir)),
                             item_ptr(attr::task_context, c.with_context ? session_->context : nullptr),
                             item_i64(attr::first_page_number, 0),
                             item_i64(attr::last_page_number, 0),
                             item_i32(attr::link_kinds, 0),
                             item_of(attr::link_html, ty::text),
                             item_ptr(attr::link_dataset, record)};
    ASSERT_EQ(send(server_, sel::query_link, std::span<AttributeItem>(items)), 0);
    EXPECT_EQ(items[2].v.i64, 1);
    EXPECT_EQ(items[3].v.i64, 7);
    EXPECT_EQ(items[4].v.i32, 1);
    EXPECT_EQ(std::string(items[5].text_view()), c.html);
    // The event stored WORK and CLASS, but the answer has only the first letter in upper case.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 8), "Work    ");
    EXPECT_EQ(be::load16(record + 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 10), 5), "Class");
  }
  xysclos(dir, 1);
}

TEST_F(ResultsLinks, QueryLinkChainsTheGraphsOfALevel) {
  open("MONO");
  OutputPathNode* out = output_of("Plot", "Graphs", reskind::paged);
  event(4, out, {item_text(0, "WORK"), item_text(0, "GSEG"), item_text(0, "FIRST")});
  page(out, 2, 4);
  event(4, out, {item_text(0, "WORK"), item_text(0, "GSEG"), item_text(0, "SECOND")});
  close(out);
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(data()->results_store, &dir, "\\Plot\\Graphs", 12, nullptr, is_kind::directory,
                    is_access::read, nullptr),
            0);
  AttributeItem items[] = {item_i64(0, static_cast<int64_t>(dir)), item_ptr(attr::task_context, session_->context),
                           item_i32(attr::link_kinds, 0), item_ptr(attr::link_graphs, nullptr),
                           item_i64(attr::first_page_number, 0), item_i64(attr::last_page_number, 0)};
  ASSERT_EQ(send(server_, sel::query_link, std::span<AttributeItem>(items)), 0);
  // The value is 3 here and 1 in the test above, where the level has pages but no graphs.
  EXPECT_EQ(items[2].v.i32, 3);
  // The -1 of the graph pairs must not enter the span, or the first page would come back as -1 in
  // place of 2.
  EXPECT_EQ(items[4].v.i64, 2);
  EXPECT_EQ(items[5].v.i64, 4);
  std::vector<std::string> chain;
  // Each record begins with the pointer to the next one, and null ends the chain. The name's
  // length is at 50 and its text at 52. The graphs come in the order they were recorded, whatever
  // pages lie between them.
  for (auto* r = static_cast<uint8_t*>(items[3].v.ptr); r;) {
    chain.push_back(std::string(reinterpret_cast<char*>(r + 52), be::load16(r + 50)));
    uint8_t* next = nullptr;
    std::memcpy(&next, r, sizeof next);
    r = next;
  }
  EXPECT_EQ(chain, (Texts{"FIRST", "SECOND"}));
  xysclos(dir, 1);
}

// The first two outputs show the same data set in different case and so share one copy, while the
// third has its own. The request has to remove both directories and the shared copy and leave the
// third alone.
TEST_F(ResultsLinks, DeletingADataSetRemovesEveryDirectoryShowingIt) {
  OutputPathNode* a = output_of("Means", "Stats", reskind::dataset);
  OutputPathNode* b = output_of("Print", "Copy", reskind::dataset);
  OutputPathNode* c = output_of("Freq", "Other", reskind::dataset);
  event(6, a, {item_text(0, "WORK"), item_text(0, "CLASS")});
  event(6, b, {item_text(0, "work"), item_text(0, "class")});
  event(6, c, {item_text(0, "WORK"), item_text(0, "OTHER")});
  for (OutputPathNode* o : {a, b, c}) close(o);
  // Empties the queue, so that the count at the end covers the deletion alone.
  host_results_take();
  // The directories match folded names; the link copies match in any case.
  ASSERT_EQ(send(server_, sel::rd_data_delete, item_text(0, "WORK"), item_text(0, "CLASS")), 0);
  EXPECT_EQ(entries("\\Means"), Texts{});
  EXPECT_EQ(entries("\\Print"), Texts{});
  EXPECT_EQ(entries("\\Freq"), Texts{"Other#1"});
  EXPECT_EQ(entries("\\_dslinks_").size(), 1u);
  // The remaining copy keeps its number 2. Renumbering it would break the link that points to it.
  EXPECT_EQ(member("\\_dslinks_\\_ds_#2"), (Texts{"WORK", "OTHER"}));
  int deleted = 0;
  for (const auto& n : host_results_take()) deleted += n.kind == resnote::directory && n.arg == resnote::deleted;
  EXPECT_EQ(deleted, 2);
}

// The old path is matched as a leading part, without regard to case, and what follows it is kept:
// \Work\Means\Table#1 becomes \Work\Summary#3\Table#1.
TEST_F(ResultsLinks, RenamingADocumentKeepsTheRestOfLongerPaths) {
  OutputPathNode* a = output_of("Doc", "Table", reskind::document);
  OutputPathNode* b = output_of("Doc2", "Table", reskind::document);
  event(8, a, {item_text(0, "STORE"), item_text(0, "\\Work\\Means\\Table#1")});
  event(8, b, {item_text(0, "store"), item_text(0, "\\work\\means\\Table#2\\Sub")});
  close(a);
  close(b);
  ASSERT_EQ(send(server_, sel::rd_doc, item_text(0, "STORE"), item_text(0, "\\Work\\Means"), item_text(0, ""),
                 item_text(0, "\\Work\\Summary#3")),
            0);
  EXPECT_EQ(member("\\_doclinks_\\_document_"), (Texts{"STORE", "\\Work\\Summary#3\\Table#1"}));
  EXPECT_EQ(member("\\_doclinks_\\_document_#2"), (Texts{"store", "\\Work\\Summary#3\\Table#2\\Sub"}));
  // Each directory showing a document under the path takes the new last level.
  EXPECT_EQ(entries("\\Doc"), Texts{"Summary#1"});
  EXPECT_EQ(entries("\\Doc2"), Texts{"Summary#1"});
}

// The first graph was recorded in lower case and still matches WORK and GSEG. The second shares
// the library but not the catalog, so it must stay.
TEST_F(ResultsLinks, DeletingACatalogRemovesItsGraphDirectoriesAndCopies) {
  open("MONO");
  OutputPathNode* a = output_of("Plot", "G1", reskind::paged);
  OutputPathNode* b = output_of("Plot2", "G2", reskind::paged);
  event(4, a, {item_text(0, "work"), item_text(0, "gseg"), item_text(0, "G1")});
  event(4, b, {item_text(0, "WORK"), item_text(0, "OTHER"), item_text(0, "G2")});
  close(a);
  close(b);
  const auto before = pages();
  ASSERT_EQ(send(server_, sel::rd_cat_delete, item_text(0, "WORK"), item_text(0, "GSEG")), 0);
  EXPECT_EQ(entries("\\Plot"), Texts{});
  EXPECT_EQ(entries("\\Plot2"), Texts{"G2#1"});
  EXPECT_EQ(entries("\\_glinks_"), Texts{"_graph_"});
  EXPECT_EQ(member("\\_glinks_\\_graph_#2"), (Texts{"WORK", "OTHER", "G2"}));
  // The table keeps the pair of the deleted graph, -1 and 1, so the positions of later entries
  // stay valid.
  EXPECT_EQ(pages(), before);
  // Renaming a catalog rewrites its copies and keeps every entry name.
  ASSERT_EQ(send(server_, sel::rd_cat, item_text(0, "work"), item_text(0, "other"), item_text(0, ""),
                 item_text(0, "NEWCAT")),
            0);
  EXPECT_EQ(member("\\_glinks_\\_graph_#2"), (Texts{"WORK", "NEWCAT", "G2"}));
  EXPECT_EQ(entries("\\Plot2"), Texts{"G2#1"});
}

// The items are the old library and name, then the new library and name. Each request has one bad
// part among the new ones, and the checks at the end show that neither the directory nor the copy
// was touched.
TEST_F(ResultsLinks, ANameWithNulOrDotDotIsRefusedAndNothingChanges) {
  OutputPathNode* a = output_of("Means", "Stats", reskind::dataset);
  event(6, a, {item_text(0, "WORK"), item_text(0, "CLASS")});
  close(a);
  // The length is given because a string built from the literal alone would stop at the NUL and
  // lose the case being tested.
  const std::string nul("CL\0SS", 5);
  EXPECT_EQ(send(server_, sel::rd_data, item_text(0, "WORK"), item_text(0, "CLASS"), item_text(0, "WORK"),
                 item_text(0, "..")),
            is_st::bad_name);
  EXPECT_EQ(send(server_, sel::rd_data, item_text(0, "WORK"), item_text(0, "CLASS"), item_text(0, "WORK"),
                 item_text(0, nul)),
            is_st::bad_name);
  // A library is no directory level: only the name check stands between a
  // NUL in it and the link copies.
  EXPECT_EQ(send(server_, sel::rd_data, item_text(0, "WORK"), item_text(0, "CLASS"),
                 item_text(0, std::string("WO\0K", 4)), item_text(0, "CLASS")),
            is_st::bad_name);
  // Nor between a library named ".." and them.
  for (const char* library : {"..", "."})
    EXPECT_EQ(send(server_, sel::rd_data, item_text(0, "WORK"), item_text(0, "CLASS"), item_text(0, library),
                   item_text(0, "CLASS")),
              is_st::bad_name)
        << library;
  EXPECT_EQ(entries("\\Means"), Texts{"Stats#1"});
  EXPECT_EQ(member("\\_dslinks_\\_ds_"), (Texts{"WORK", "CLASS"}));
}

// The table's name is the part before the comma, without the parenthesis and trailing blanks, in
// upper case. When that part is empty the caller's name is left as it was.
TEST(FishTab, TheTrantabOptionNamesTheTable) {
  struct Case {
    const char* option;
    std::string table;  // empty: "ASCII" stays
  };
  const std::string forty(40, 'q');
  const Case cases[] = {
      {"(x,y)", "X"},
      {"latin1", "LATIN1"},
      {"latin1   ", "LATIN1"},
      {"", ""},
      {"(,y)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    host_options_reset();
    // The empty row sets no option at all, so it tests the state after a reset.
    if (*c.option) {
      ASSERT_EQ(host_option_set("TRANTAB", c.option), 0);
    }
    // Length and name are both input and output. The name is a blank-padded field of 32 characters
    // without a terminator, so the result is read by its length.
    int16_t length = 5;
    char name[32];
    std::memset(name, ' ', 32);
    std::memcpy(name, "ASCII", 5);
    fish_tab(&length, name);
    const std::string expected = c.table.empty() ? "ASCII" : c.table;
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), expected);
  }
  // A name over 32 characters before its comma is cut to 32.
  host_options_reset();
  // The 40-character name makes a value of 44 characters. If the option refuses one that long, the
  // cut cannot be tested and the block is skipped.
  if (host_option_set("TRANTAB", "(" + forty + ",y)") == 0) {
    int16_t length = 5;
    char name[32];
    fish_tab(&length, name);
    EXPECT_EQ(length, 32);
    EXPECT_EQ(std::string(name, 32), std::string(32, 'Q'));
  }
  // Options outlast a test, so TRANTAB is cleared for the tests that run after this one.
  host_options_reset();
}

}  // namespace
