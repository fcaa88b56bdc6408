// Every input of each fuzz target's corpus, run through the same entry point
// as the target: each must end (the sanitizers watch how) with a defined
// status, and the checked-in valid seeds must be read without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/quvxml.h"
#include "destinations/measured/quvmeas.h"
#include "destinations/oda/quvoda.h"
#include "fuzz/entries/file_inputs.h"
#include "fuzz/entries/measured_inputs.h"
#include "fuzz/entries/node_inputs.h"
#include "fuzz/entries/statement_inputs.h"
#include "fuzz/entries/stream_inputs.h"
#include "fuzz/entries/tagset_inputs.h"
#include "fuzz/entries/template_inputs.h"
#include "host/stores/datasets.h"
#include "host/stores/itemstore.h"
#include "host/stores/registry.h"
#include "host/core/log.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/data/data_ids.h"
#include "yol/include/control_blocks.h"
#include "yol/include/parser_driver.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {
namespace fs = std::filesystem;

// The name is more than a label for messages: its prefix decides whether the input is expected to
// be read or to fail.
struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The inputs of a corpus folder in name order.
std::vector<Seed> corpus(const char* target) {
  std::vector<Seed> seeds;
  // The iterator gives entries in no set order, hence the sort below, which makes runs repeatable
  // where inputs share a session. A folder that does not exist throws, which fails the test.
  for (const auto& e : fs::directory_iterator(fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / target)) {
    // Binary mode keeps the bytes exactly as stored, with no line end changed.
    std::ifstream in(e.path(), std::ios::binary);
    seeds.push_back({e.path().filename().string(),
                     {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
  return seeds;
}

// A status passes if it is in the list or is not a failure at all. A failing status outside the
// list is refused, so an entry point that may answer another one has to allow it beside this call,
// as the data object and user format tests do.
bool defined(Status s) {
  for (Status known : {Status{0}, st::stream_unreadable, st::short_read, st::out_of_memory, st::no_method,
                       st::class_not_found, st::bad_item, st::stream_not_written})
    if (s == known) return true;
  return !failed(s);  // a note
}

// What the checked-in seeds say by their names: "valid-", "base-" and
// "persisted-" (written by the code itself) ones are read without an error,
// "damaged-" ones fail. Inputs a fuzzing run adds are only held to ending.
void expect_by_name(const std::string& name, bool failed_read) {
  // rfind with position 0 can match only at the start, so this is a prefix test: "valid-a" is
  // good, "not-valid-a" is neither good nor bad.
  bool good = name.rfind("valid-", 0) == 0 || name.rfind("base-", 0) == 0 || name.rfind("persisted-", 0) == 0;
  bool bad = name.rfind("damaged-", 0) == 0;
  // With neither prefix both flags are false and both expectations hold whatever the result. For
  // "damaged-a" that was read, bad is true and failed_read false, so the second one reports it.
  EXPECT_FALSE(good && failed_read) << name << " failed";
  EXPECT_FALSE(bad && !failed_read) << name << " was read";
}

// QUVUSER of its own: the tagset inputs are written to a store there, and a
// store in the user's own QUVUSER is shared with every other run.
class StreamCorpus : public YolSession {
 protected:
  // A member, so it is made before SetUp starts the session and goes only after TearDown has ended
  // it.
  TempLibraries libraries_{"streamcorpus"};
  void SetUp() override {
    YolSession::SetUp();
    // The string manager made here is handed to the entry points, and one session with one manager
    // serves all the seeds of a test.
    manager_ = with_string_store();
    ASSERT_NE(manager_, nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    YolSession::TearDown();
  }
  Object* manager_ = nullptr;
  std::string log_;
};

// The pattern of the tests below: load the corpus, insist that it is not empty, run each seed,
// then check the status and the name separately. A damaged seed must therefore fail, and fail with
// a known status.
TEST_F(StreamCorpus, TemplateStreamsEndWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("template_streams");
  // An empty corpus would let the loop run zero times and the test pass without having tried
  // anything.
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = restore_template_input(manager_, seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

TEST_F(StreamCorpus, StyleRecordsEndWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("style_records");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = restore_style_input(manager_, seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

TEST_F(StreamCorpus, TagsetsEndWithADefinedStatus) {
  host_register_module("quvxml", quvxml);
  host_register_module("quvyolm", quvyolm);
  std::vector<Seed> seeds = corpus("tagset_restore");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = restore_tagset_input(manager_, seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

// Beyond the status, each input must leave the interpreter's flags balanced, also when its events
// fail.
TEST_F(StreamCorpus, TagsetEventsRunAndLeaveTheFlagsAsTheyWere) {
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvxml", quvxml);
  host_register_module("quvyolm", quvyolm);
  std::vector<Seed> seeds = corpus("tagset_interpreter");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    // Starts at a value that is not 0, so an entry point that returns without setting it does not
    // pass the check.
    int32_t unbalanced = -1;
    Status s = run_tagset_input(manager_, seed.bytes.data(), seed.bytes.size(), &unbalanced);
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    EXPECT_EQ(unbalanced, 0) << seed.name;
    expect_by_name(seed.name, failed(s));
  }
}

TEST_F(StreamCorpus, TemplateSourcesAreCompiledToTheirEnd) {
  host_register_module("quvyolm", quvyolm);
  std::vector<Seed> seeds = corpus("template_sources");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    // Neither a good status nor a good parse state can be read out of this starting value by
    // accident.
    int32_t state = -1;
    Status s = compile_template_source_input(manager_, seed.bytes.data(), seed.bytes.size(), &state);
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    // A compile can fail in two ways, by its status or by the state the parse ended in. Looking at
    // the status alone would count a damaged source as read when only the state says failed.
    expect_by_name(seed.name, failed(s) || state == parse_state::failed);
  }
}

// Cell texts written by a measured document: every escape of every input
// walked within the text (the sanitizers watch the reads), the seeds whole.
TEST_F(StreamCorpus, MeasuredCellTextsAreWalkedWithinTheirText) {
  host_register_module("quvxml", quvxml);
  host_register_module("quvyolm", quvyolm);
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvmeas", quvmeas);
  // Sends the "measured" catalog to the module registered just above, so that its classes are
  // found there.
  host_catalog_route("measured", "", "quvmeas");
  std::vector<Seed> seeds = corpus("measured_cell_texts");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    const Status s = write_measured_cell_input(manager_, seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s << "\n" << log_;
    expect_by_name(seed.name, failed(s));
  }
}

// The data sets of the corpus read into rows by the table data object: the
// valid ones whole, wide rows among them.
TEST_F(StreamCorpus, DataSetRowsEndWithAStatus) {
  // The entry point gets a directory inside the temporary libraries to work in, so nothing is
  // written beside the corpus.
  const std::string directory = libraries_.root().string();
  std::vector<Seed> seeds = corpus("data_set_rows");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds)
    expect_by_name(seed.name, failed(read_data_set_rows_input(directory, manager_, seed.bytes.data(), seed.bytes.size())));
  // Checked once after all seeds: a damaged data set has to close its handles on the way out just
  // as a valid one does.
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

// The only entry point here that is also given the session's context, next to the string manager.
TEST_F(StreamCorpus, ConditionalListsEndWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("conditional_lists");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = read_conditional_list_input(session_->context, manager_, seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

TEST_F(StreamCorpus, DataObjectsEndWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("data_objects");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    // The column checks below search the log, so it may hold only what this seed wrote.
    log_.clear();
    Status s = restore_data_object_input(manager_, seed.bytes.data(), seed.bytes.size());
    // stored_bad is a data object status that defined() does not list, so it is allowed here
    // alone.
    EXPECT_TRUE(defined(s) || s == datastatus::stored_bad) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
    // What persist writes is restored whole: every column, to the last one's name.
    if (seed.name == "persisted-three-columns") {
      EXPECT_NE(log_.find("Number of columns: 3"), std::string::npos) << log_;
      // The count could be right while the last column was cut short; finding its name shows that
      // the restore reached the end.
      EXPECT_NE(log_.find("Column 3:\n   Name: x"), std::string::npos) << log_;
    }
  }
}

// Needs no session: the entry point takes the bytes alone, so this is a plain test without a
// fixture.
TEST(FormatStreamCorpus, EveryStoredFormatEndsWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("format_streams");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = read_format_stream_input(seed.bytes.data(), seed.bytes.size());
    EXPECT_TRUE(defined(s)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

// One format object is made in SetUp and takes every catalog entry of the corpus in turn, so an
// entry is loaded into an object that earlier entries have already been through.
class UserFormatCorpus : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    // The doubles are added before yoltini is called, so they are there when the session block is
    // set up.
    add_double("SERVER");
    add_double("STATEMENT");
    ASSERT_NE(yoltini(nullptr), nullptr);
    ASSERT_EQ(host_new_inst("yol", "format", &format_, nullptr), 0);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    // SetUp may stop at an assertion before the object is made, and TearDown runs even then, hence
    // the test. The object goes while the session it was made in is still up.
    if (format_) host_delete(format_);
    YolSession::TearDown();
  }
  TempLibraries libraries_{"formatcorpus"};
  Object* format_ = nullptr;
  std::string log_;
};

TEST_F(UserFormatCorpus, EveryCatalogEntryEndsWithADefinedStatus) {
  std::vector<Seed> seeds = corpus("user_format_catalogs");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = load_user_format_input(format_, seed.bytes.data(), seed.bytes.size());
    // This one status is accepted in addition to those of defined(), for this entry point only.
    EXPECT_TRUE(defined(s) || s == st::make(0x801222B7u)) << seed.name << ": " << std::hex << s;
    expect_by_name(seed.name, failed(s));
  }
}

class NodeCorpus : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    // The manager is only checked, not kept: the browse is given nothing but the bytes.
    ASSERT_NE(with_string_store(), nullptr);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    YolSession::TearDown();
  }
  TempLibraries libraries_{"nodecorpus"};
  std::string log_;
};

TEST_F(NodeCorpus, EveryStoreIsBrowsedToItsEnd) {
  std::vector<Seed> seeds = corpus("object_store_records");
  ASSERT_FALSE(seeds.empty());
  for (const Seed& seed : seeds) {
    Status s = browse_node_input(seed.bytes.data(), seed.bytes.size());
    // Only the names are held against the result here; the status itself is not compared with the
    // defined ones.
    expect_by_name(seed.name, failed(s));
  }
  EXPECT_EQ(itemstore_open_handles(), 0) << "a browse left handles open";
}

// Statements parsed to their end; the valid ones without failing.
TEST(StatementCorpus, EveryStatementIsParsedToItsEnd) {
  // Without a fixture, the test sets up and takes down by hand: libraries, log capture, session,
  // and at the end the classes.
  std::vector<Seed> seeds = corpus("statement_grammar");
  ASSERT_FALSE(seeds.empty());
  TempLibraries libraries{"statementcorpus"};
  std::string log;
  // Capture starts before the session is made, so that the log can explain a session that does not
  // come up.
  host_log_capture(&log);
  {
    // The inner block ends the session before the capture is taken off and the classes are reset,
    // since it still uses both. All seeds run in this one session, in name order.
    StatementSession session;
    ASSERT_TRUE(session.ok()) << log;
    for (const Seed& seed : seeds) {
      // The result is a count of failures. A negative one breaks the first check and, being not 0,
      // also counts as failed for the name.
      const int32_t failures = session.run(seed.bytes.data(), seed.bytes.size());
      EXPECT_GE(failures, 0) << seed.name;
      expect_by_name(seed.name, failures != 0);
    }
  }
  host_log_capture(nullptr);
  host_classes_reset();
  clear_test_classes();
}

// Programs run to their end; the valid ones without a failed statement.
TEST(ProgramCorpus, EveryProgramRunsToItsEnd) {
  std::vector<Seed> seeds = corpus("program_reader");
  ASSERT_FALSE(seeds.empty());
  // Built once and shared: running a program does not need a table of its own.
  const StatementTable table = standard_statements();
  for (const Seed& seed : seeds) {
    // A log for each program. The capture is taken off before the string goes at the end of the
    // turn.
    std::string log;
    host_log_capture(&log);
    // The view carries its length, so a zero byte inside an input does not end the program text
    // early.
    std::string_view text(reinterpret_cast<const char*>(seed.bytes.data()), seed.bytes.size());
    int32_t failed_statements = run_program_text("corpus.yol", text, table);
    host_log_capture(nullptr);
    EXPECT_GE(failed_statements, 0) << seed.name;
    // One failed statement is enough to fail a "valid-" program, and a "damaged-" one must have at
    // least one. A negative result is caught by the check above instead.
    expect_by_name(seed.name, failed_statements > 0);
  }
}

// The readers of the host's own files, each over its corpus in a directory of
// its own (QUVUSER inside it): every input ends, the seeds as their names say.
class FileCorpus : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  void TearDown() override { host_log_capture(nullptr); }
  // Read is any callable that takes the bytes of a seed and gives back a Status. The assertion
  // inside leaves only replay, so the checks a test makes after the call still run.
  template <class Read>
  void replay(const char* target, Read read) {
    std::vector<Seed> seeds = corpus(target);
    ASSERT_FALSE(seeds.empty()) << target;
    for (const Seed& seed : seeds) expect_by_name(seed.name, failed(read(seed.bytes)));
  }
  TempLibraries libraries_{"filecorpus"};
  // Initialized from libraries_, so it has to stay declared after it: members are initialized in
  // the order of their declaration.
  std::string directory_ = libraries_.root().string();
  std::string log_;
};

TEST_F(FileCorpus, DataSetFilesEndWithAStatus) {
  replay("data_set_files", [&](const std::vector<uint8_t>& b) { return read_data_set_input(directory_, b.data(), b.size()); });
  // Counted after the whole corpus, so a handle left open by any one input shows up here, though
  // not which input it was.
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

TEST_F(FileCorpus, RegistryTextsEndWithAStatus) {
  replay("registry_texts",
         [&](const std::vector<uint8_t>& b) { return load_registry_text_input(directory_, b.data(), b.size()); });
  // The same rule for registry keys: a text that fails to load must not leave a key open.
  EXPECT_EQ(host_registry_open_keys(), 0);
}

TEST_F(FileCorpus, EncodedFilesEndWithAStatus) {
  replay("encoded_files",
         [&](const std::vector<uint8_t>& b) { return read_encoded_file_input(directory_, b.data(), b.size()); });
}

TEST_F(FileCorpus, TranslationTableEntriesEndWithAStatus) {
  // This reader works on the bytes alone and takes no directory, unlike its neighbours.
  replay("translation_tables", [&](const std::vector<uint8_t>& b) { return read_translation_table_input(b.data(), b.size()); });
}

TEST_F(FileCorpus, GraphSegmentsAreReadAndReplayedToTheirEnd) {
  replay("graph_segments",
         [&](const std::vector<uint8_t>& b) { return read_graph_segment_input(directory_, b.data(), b.size()); });
}
}  // namespace
