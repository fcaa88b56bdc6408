// loadFormats: the report model's user formats as one generated step, its
// pieces logged under "-bidebug", and model texts that cannot go into the
// source as they stand.
#include "client_fixture.h"
#include "host/services/format_procedure.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {
// Builds catalogs of user formats out of model nodes, has the client's load_formats turn them into
// one PROC FORMAT step, and checks both the generated text and the formats left in WORK.FORMATS. A
// test nests named() nodes in ranges, ranges in definitions and definitions in load(), which sends
// the catalog and returns the status. The text is seen through the log: SetUp directs the log into
// log_, the test turns on -bidebug, and queued() cuts the pieces out again. The debug option
// therefore has to be set before load() is called.
class FormatsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    host_log_capture(&log_);
  }
  // The capture is ended first, because the host was given the address of log_, a member that goes
  // away with the fixture. Resetting the options drops the DEBUG setting a test made, so the next
  // one starts without it.
  void TearDown() override {
    host_log_capture(nullptr);
    host_options_reset();
    ClientTest::TearDown();
  }
  ModelNode* named(const char* text) {
    ModelNode* n = model_.node(text);
    n->set(47, 34, std::string(text));
    return n;
  }
  ModelNode* range(const char* start, const char* label, ModelNode* picture = nullptr) {
    ModelNode* r = model_.node("range");
    // Without a picture the key (50, 26) stays unset, and the label is then written with no
    // options in parentheses after it.
    r->set(50, 25, named(start)).set(50, 4, named(label));
    if (picture) r->set(50, 26, picture);
    return r;
  }
  ModelNode* definition(const char* kind, const char* name, std::vector<ModelNode*> ranges,
                        ModelNode* options = nullptr) {
    ModelNode* d = model_.node(name);
    // The name is a plain string, while the kind is a node whose text lies one step further, as
    // with a range's start and label.
    d->set(44, 13, std::string(name)).set(44, 30, named(kind)).set(44, 20, ranges);
    if (options) d->set(44, 18, options);
    return d;
  }
  Status load(std::vector<ModelNode*> definitions, int32_t* completion = nullptr) {
    ModelNode* catalog = model_.node("catalog");
    catalog->set(43, 16, definitions);
    AttributeItem cat = item_of(attr::positional, ty::v64), table = item_of(attr::positional, ty::v64);
    cat.v.ptr = model_.ref(catalog);
    table.v.ptr = const_cast<void**>(model_.table());
    // Starts at -1 so that a completion the call never filled in shows up. Completion and status
    // are separate answers: some definitions can be refused while the step for the others still
    // completes well.
    AttributeItem done = item_i32(attr::completion, -1);
    Status s = send(client(), sel::load_formats, cat, table, done);
    if (completion) *completion = item_int(done);
    return s;
  }
  // The "queued text:" lines of the log, each piece between brackets (a
  // piece runs to the next line that the log starts: a piece, a NOTE or an ERROR).
  std::string queued() {
    std::string out;
    const std::string marker = "queued text:";
    for (size_t at = log_.find(marker); at != std::string::npos; at = log_.find(marker, at + 1)) {
      const size_t from = at + marker.size();
      // The piece ends at the nearest of the three line starts, or at the end of the log. The + 1
      // takes in the line break before that start, and one break is dropped again below. A piece
      // that itself ends in a line break is followed by two, so it keeps its own.
      size_t end = log_.size();
      for (const char* next : {"\nqueued text:", "\nNOTE: ", "\nERROR: "})
        end = std::min(end, log_.find(next, from) == std::string::npos ? log_.size() : log_.find(next, from) + 1);
      std::string piece = log_.substr(from, end - from);
      if (!piece.empty() && piece.back() == '\n') piece.pop_back();  // the log line's own end
      out += "[" + piece + "]";
    }
    return out;
  }
  bool written(const char* format) {
    double stamp = 0;
    // Asks the catalog and not the log, so it shows that the step ran and stored the format, not
    // merely that its text was queued.
    return host_format_stamp("WORK", "FORMATS", format, &stamp) == 0 && stamp > 0;
  }
  TempLibraries libs_{"bifmt"};
  std::string log_;
};

TEST_F(FormatsTest, GeneratedSourceIsGoldenAndRuns) {
  ASSERT_EQ(host_option_set("DEBUG", "-bidebug"), 0);
  ModelNode* options = model_.node("options");
  // The -1 under (45, 16) has no counterpart in the expected text, whereas 40, 1 and the last flag
  // come out as max=40, min=1 and notsorted.
  options->set(45, 35, 1e-12).set(45, 16, int32_t{-1}).set(45, 34, int32_t{40}).set(45, 14, int32_t{1});
  options->set(45, 41, int32_t{1});
  ModelNode* picture = model_.node("picture");
  picture->set(49, 4, std::string("*")).set(49, 17, std::string("-")).set(49, 8, 100.0);
  int32_t completion = -1;
  ASSERT_EQ(load({definition("value", "$sex", {range("F", "Female"), range("M", "Male")}, options),
                  definition("value", "agegrp", {range("0-17", "young"), range("18-high", "adult")}),
                  definition("picture", "pct", {range("low-<0", "009.9%", picture)})},
                 &completion),
            0)
      << log_;
  EXPECT_EQ(completion, fproc_completion::ok);
  // Each bracket is one queued piece, so the split of the text is fixed as well. Range starts are
  // quoted for the $ format ('F') but stand bare for the numeric one (0-17).
  EXPECT_EQ(queued(),
            "[proc format;\n]"
            "[value][ ][$sex][ ][(fuzz=1.000000e-12 ][max=40 ][min=1 ][notsorted ][)\n]"
            "['F'][=]['Female'][\n]['M'][=]['Male'][\n][;\n]"
            "[value][ ][agegrp][ ][0-17=]['young'][\n][18-high=]['adult'][\n][;\n]"
            "[picture][ ][pct][ ][low-<0=]['009.9%'][(][fill='*'][ ][prefix='-'][multiplier=100.000000)][\n][;\n]");
  EXPECT_TRUE(written("$sex"));
  EXPECT_TRUE(written("agegrp"));
  EXPECT_TRUE(written("pct"));
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.unreleased_texts(), 0);
}

TEST_F(FormatsTest, ModelTextsAreQuotedOrTheDefinitionIsRefused) {
  ASSERT_EQ(host_option_set("DEBUG", "-bidebug"), 0);
  int32_t completion = -1;
  // A quote inside a quoted text is doubled, which keeps the semicolons of the first label inside
  // it. A numeric start is written bare, so "1; run; data x" would end the statement and has to be
  // refused.
  EXPECT_EQ(load({definition("value", "$who", {range("O'Brien", "it's; run;")}),
                  definition("value", "bad", {range("1; run; data x", "one")}),
                  definition("value", "bad name", {range("1", "one")}),
                  definition("proc", "bad", {range("1", "one")}),
                  definition("value", "good", {range("1", "one")})},
                 &completion),
            fproc_st::refused);
  EXPECT_EQ(completion, fproc_completion::ok) << "the definitions that could be queued ran";
  // The refused definitions leave no piece behind, not even the word value, so a definition has to
  // be checked before its first piece is queued.
  EXPECT_EQ(queued(),
            "[proc format;\n][value][ ][$who][ ]['O''Brien'][=]['it''s; run;'][\n][;\n]"
            "[value][ ][good][ ][1=]['one'][\n][;\n]");
  EXPECT_TRUE(written("$who"));
  EXPECT_TRUE(written("good"));
  EXPECT_FALSE(written("bad"));
  for (const char* why : {"The user format bad of the report model is not defined: the start \"1; run; data x\"",
                          "The user format bad name of the report model is not defined",
                          "The user format bad of the report model is not defined: \"proc\" is not VALUE or PICTURE"})
    EXPECT_NE(log_.find(why), std::string::npos) << why << "\n" << log_;
}

TEST_F(FormatsTest, NothingToDefineSubmitsNothing) {
  ASSERT_EQ(host_option_set("DEBUG", "-bidebug"), 0);
  EXPECT_EQ(load({}), 0);
  AttributeItem none = item_of(attr::positional, ty::v64), table = item_of(attr::positional, ty::v64);
  table.v.ptr = const_cast<void**>(model_.table());
  // A catalog item without a reference counts as success, like the empty catalog above, and even
  // the opening proc format statement is held back.
  EXPECT_EQ(send(client(), sel::load_formats, none, table), 0);
  EXPECT_EQ(queued(), "");
  EXPECT_EQ(model_.frame_depth(), 0);
}

}  // namespace
