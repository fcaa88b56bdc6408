// The document procedure's statements on real stores: what a group changes
// stays, a document opened by a path is released at the end of its group,
// and a document deleted whole leaves no current document behind.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "storage_fixture.h"

namespace document_test {
namespace {

class ProcedureStore : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    host_set_procedure_source("store.yol");
    // The tree's own document object is released: the procedure opens the store by name.
    EXPECT_EQ(release(d_), 0);
    d_ = nullptr;
  }
  // Runs the statements with no current document; the state stays for checks.
  int32_t run(const std::string& text) {
    Tokenizer tokens(text);
    state_.tokens = &tokens;
    docproc::run_statements(state_);
    state_.tokens = nullptr;
    return docproc::exit_code(state_);
  }
  void TearDown() override {
    docproc::drop_current(state_);
    StorageTest::TearDown();
  }
  docproc::ProcState state_;
};

TEST_F(ProcedureStore, StatementsChangeTheStoreInOrder) {
  EXPECT_EQ(run("DOC NAME=work.tree; MAKE A, B; MAKE C / FIRST; NOTE B\\N 'A note'; COPY B TO A; "
                "RENAME C TO D; SETLABEL A 'Label of A';"),
            0)
      << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"D#1", "A#1", "B#1"}));
  EXPECT_EQ(order(s, "A", false), (std::vector<std::string>{"B#1"}));
  EXPECT_EQ(order(s, "A\\B", false), (std::vector<std::string>{"N#1"}));
  EXPECT_EQ(label_of(s, "A"), "Label of A");
  xysclos(s, 0);
  EXPECT_TRUE(problems("WORK.TREE").empty());
}

TEST_F(ProcedureStore, AFailureKeepsWhatRanBeforeIt) {
  // The second MAKE fails (A is there): B of the first stays, C is not made.
  EXPECT_EQ(run("DOC NAME=work.tree; MAKE A; RUN; MAKE B; MAKE A; MAKE C; RUN;"), 1012);
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"A#1", "B#1"}));
  xysclos(s, 0);
  EXPECT_NE(log_.find("1 statement after it in the group was not run."), std::string::npos) << log_;
}

TEST_F(ProcedureStore, ADocumentOfAPathIsReleasedWhenItsGroupEnds) {
  Object* other = document({item_text(attr::name, "Work.Other"), item_i32(attr::access, 2)});
  ASSERT_EQ(release(other), 0);
  EXPECT_EQ(run("DOC NAME=work.tree; MAKE \\work.other\\X; COPY \\work.other\\X TO Y;"), 0) << log_;
  EXPECT_TRUE(state_.opened.empty());
  EXPECT_TRUE(docproc::same_document(state_.document_name, "WORK.TREE"));
  IsHandle s = open_store("WORK.OTHER");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"X#1"}));
  xysclos(s, 0);
  s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"Y#1"}));
  xysclos(s, 0);
}

TEST_F(ProcedureStore, DocNameOfTheCurrentDocumentReopensIt) {
  // Reopened for reading: the same document, which now refuses a change.
  EXPECT_EQ(run("DOC NAME=work.tree; MAKE A; RUN; DOC NAME=work.tree(READ); MAKE B;"), 1012);
  EXPECT_TRUE(docproc::same_document(state_.document_name, "WORK.TREE"));
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"A#1"}));
  xysclos(s, 0);
}

TEST_F(ProcedureStore, TheCurrentDocumentDeletedWholeLeavesNoneCurrent) {
  EXPECT_EQ(run("DOC NAME=work.tree; MAKE A; DELETE work.tree; RUN; MAKE B;"), 1012);
  EXPECT_EQ(state_.document, nullptr);
  EXPECT_NE(log_.find("No document is current"), std::string::npos) << log_;
  Status st = 0;
  IsHandle s = open_store("WORK.TREE", is_access::read, &st);
  EXPECT_TRUE(failed(st));
  if (!failed(st)) xysclos(s, 0);
}

}  // namespace
}  // namespace document_test
