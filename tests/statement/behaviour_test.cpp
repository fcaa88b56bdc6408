// What statements do besides their requests: the session block's fields,
// failures that stop a statement and those that only warn, and the limits.
#include <string>
#include <vector>

#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "statement_fixture.h"

namespace statement_test {
namespace {

bool contains(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST_F(StatementTest, EveryStatementFirstRefreshesThePathVariable) {
  for (const char* text : {"TRACE OFF;", "PDF;", "SHOW;", "PATH SHOW;", "NORESULTS;", "LAYOUT END;"}) {
    std::vector<std::string> r = run(text);
    ASSERT_FALSE(r.empty()) << text;
    EXPECT_EQ(r.front(), "path 3996") << text;
  }
}

TEST_F(StatementTest, AFailedActionStopsTheRestOfItsStatement) {
  ParseControl control{};
  // The refused tagset sets the error byte: the file option and the send do nothing.
  EXPECT_EQ(body("MARKUP TYPE=rtf FILE='a.txt';", &control), std::vector<std::string>{});
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_TRUE(contains(log_, "The tagset rtf cannot be used by the MARKUP destination.")) << log_;
  // Another markup alias takes it; the session goes on.
  EXPECT_EQ(body("CSV TYPE=rtf;", &control).size(), 1u);
  EXPECT_EQ(control.state, parse_state::ok);
}

TEST_F(StatementTest, ASyntaxErrorFailsTheStatementWithItsPlace) {
  ParseControl control{};
  EXPECT_EQ(body("PDF NOSUCH=1;", &control), std::vector<std::string>{});
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_TRUE(contains(log_, "ERROR")) << log_;
  EXPECT_TRUE(contains(log_, "line 1 column 5")) << log_;
}

// Each destination takes only its own options: HTML and HTML3 none of the
// markup family's document and tagset options, MEASURED TABLEROWS instead of
// OPTIONS, and only HTML takes CSS.
TEST_F(StatementTest, EachDestinationTakesItsOwnOptions) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"HTML3 FILE='a.html' CSS TEXT='t' STYLESHEET;", true},
      {"HTML AUTHOR='me';", false},
      {"HTML3 OPERATOR='me';", false},
      {"HTML TAGSET=html4;", false},
      {"HTML ALIAS='a';", false},
      {"HTML DATA='d.xml';", false},
      {"HTML EVENT=row;", false},
      {"HTML OPTIONS(a='1');", false},
      {"HTML TABLEROWS=5;", false},
      {"MARKUP AUTHOR='me' OPTIONS(a='1');", true},
      {"MARKUP CSS;", false},
      {"MARKUP TABLEROWS=5;", false},
      {"MEASURED TABLEROWS=5 AUTHOR='me';", true},
      {"MEASURED OPTIONS(a='1');", false},
  };
  for (const auto& c : cases) {
    ParseControl control{};
    std::vector<std::string> r = body(c.text, &control);
    EXPECT_EQ(r.size(), c.accepted ? 1u : 0u) << c.text << log_;
    EXPECT_EQ(control.state == parse_state::failed, !c.accepted) << c.text << log_;
  }
}

TEST_F(StatementTest, WarningsLeaveTheStatementGoing) {
  ParseControl control{};
  std::vector<std::string> r = body("PRINTER COLUMNS=0 HOST;", &control);
  EXPECT_EQ(r, std::vector<std::string>{"525 {525 t\"PRINTER\"} {2329 i1}"});
  EXPECT_EQ(control.state, parse_state::ok);
  EXPECT_TRUE(contains(log_, "COLUMNS must be 1 or more")) << log_;
  r = body("MARKUP ENCODING='nosuch' TRANTAB=nosuch DATAPANEL=0;", &control);
  EXPECT_EQ(control.state, parse_state::failed);  // DATAPANEL is no markup option
  r = body("MARKUP ENCODING='nosuch' TRANTAB=nosuch ENCODING='utf-8';", &control);
  EXPECT_EQ(r, std::vector<std::string>{"525 {525 t\"MARKUP\"} {2700 t\"MARKUP\"} {2578 t\"utf-8\"}"});
  EXPECT_EQ(control.state, parse_state::ok);
  EXPECT_TRUE(contains(log_, "nosuch is not a known encoding")) << log_;
  EXPECT_TRUE(contains(log_, "No translation table nosuch was found")) << log_;
  r = body("RTF DATAPANEL=0;", &control);
  EXPECT_EQ(r, std::vector<std::string>{"525 {525 t\"RTF\"} {799 i-1}"});
  EXPECT_TRUE(contains(log_, "DATAPANEL must be 1 or more")) << log_;
}

// A request needs a 41st item: it is refused without writing past its
// items, the statement fails, the next statement runs.
TEST_F(StatementTest, AFortyFirstItemIsRefused) {
  std::string forty = "PRINTER";
  for (int i = 0; i < 39; ++i) forty += " HOST";
  ParseControl control{};
  std::vector<std::string> r = body(forty + ";", &control);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(control.state, parse_state::ok);
  EXPECT_EQ(body(forty + " HOST;", &control), std::vector<std::string>{});
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_TRUE(contains(log_, "more than one request can hold")) << log_;
  auto* d = data_of<StatementData>(block_->statement, block_->statement->cls);
  EXPECT_EQ(d->count, kBlockItems);  // nothing written past the items
  // The entry's three items count too.
  EXPECT_EQ(body("PDF SELECT a;", &control).size(), 1u);
  EXPECT_EQ(control.state, parse_state::ok);
}

TEST_F(StatementTest, TraceSetsTheSessionMask) {
  body("TRACE ALLOFIT;");
  EXPECT_EQ(block_->trace_mask, trace::all);
  body("TRACE OFF;");
  EXPECT_EQ(block_->trace_mask, 0u);
  body("TRACE OUTPUT (LISTING);");
  body("TRACE OUTPUT (LABEL);");
  EXPECT_EQ(block_->trace_mask & trace::listing, 0u);
  EXPECT_NE(block_->trace_mask & trace::labels, 0u);
  body("TRACE OFF;");
  body("TRACE NOTES LISTING RC;");
  EXPECT_EQ(block_->trace_mask, trace::notes | trace::listing | trace::return_codes);
  body("TRACE OFF;");
}

TEST_F(StatementTest, SessionOptionsSetTheirFlags) {
  struct Row {
    const char* text;
    uint32_t set, clear;
  };
  const Row rows[] = {
      {"VERIFY=ERROR;", sessopt::verify_error, sessopt::verify_warn | sessopt::verify_generate},
      {"VERIFY;", sessopt::verify_warn, sessopt::verify_error},
      {"NOVERIFY RBEST;", sessopt::rbest, sessopt::verify_warn},
      {"NOPROCTITLE NORESULTS;", sessopt::no_proc_title | sessopt::proc_title_set | sessopt::no_results, 0},
      {"PTITLE RESULTS=ON DECIMAL_ALIGN=YES USEGOPT;", sessopt::proc_title_set | sessopt::decimal_align | sessopt::use_gopt,
       sessopt::no_proc_title | sessopt::no_results},
      {"NODECIMAL_ALIGN NOUSEGOPT RBEST=OFF;", 0, sessopt::decimal_align | sessopt::use_gopt | sessopt::rbest},
  };
  for (const Row& r : rows) {
    body(r.text);
    EXPECT_EQ(block_->options & r.set, r.set) << r.text;
    EXPECT_EQ(block_->options & r.clear, 0u) << r.text;
  }
}

TEST_F(StatementTest, EscapeCharactersByMeaning) {
  body("ESCAPECHAR='^';");
  EXPECT_EQ(block_->escape_char, '^');
  EXPECT_EQ(block_->function_open, '{');
  body("ESCAPECHAR=' #';");
  EXPECT_EQ(block_->escape_char, '^');  // a blank keeps it
  EXPECT_EQ(block_->function_open, '#');
  EXPECT_EQ(block_->escape_off, 0);
  body("ESCAPECHAR='';");
  EXPECT_EQ(block_->escape_off, 1);
  body("ESCAPECHAR='~[]:x';");
  EXPECT_EQ(block_->escape_off, 0);
  EXPECT_EQ(std::string({char(block_->escape_char), char(block_->function_open), char(block_->function_close),
                         char(block_->fourth_char)}),
            "~[]:");
}

TEST_F(StatementTest, LabelsDecimalsGraphicsAndMonitor) {
  body("PROCLABEL='First label' MAXDEC=4;");
  EXPECT_EQ(std::string(block_->procedure_label.text, block_->procedure_label.length), "First label");
  EXPECT_EQ(block_->decimals_limit, 4);
  body("PLABEL='A longer label than before';");
  EXPECT_EQ(std::string(block_->procedure_label.text, block_->procedure_label.length), "A longer label than before");

  const GraphOptions& g = block_->graph_options;
  body("GRAPHICS / IMAGEFMT=png PERSIST=RUN NOANTIALIAS IMAGENAME='Fig' BORDER=OFF;");
  EXPECT_EQ(std::string(g.image_format.text, g.image_format.length), "PNG");
  EXPECT_EQ(g.persistence, graphpersist::run);
  EXPECT_EQ(g.antialias, antialias::off);
  EXPECT_EQ(std::string(g.image_name.text, g.image_name.length), "Fig");
  body("GRAPHICS OFF;");
  EXPECT_EQ(std::string(g.image_format.text, g.image_format.length), "STATIC");
  EXPECT_EQ(g.persistence, graphpersist::none);
  EXPECT_EQ(g.image_name.length, 0);
  EXPECT_EQ(g.antialias, antialias::on);

  // MONITOR starts nothing and says nothing; it only records that it ran.
  log_.clear();
  body("MONITOR;");
  body("MONITOR;");
  EXPECT_NE(block_->options & sessopt::monitor_started, 0u);
  EXPECT_EQ(log_, "");
}

TEST_F(StatementTest, AttributeListsGrowOnceForElevenNames) {
  std::string text = "HTML ATTRIBUTES=(";
  for (int i = 0; i < 11; ++i) text += " n" + std::to_string(i) + "='v'";
  std::vector<std::string> r = body(text + ");");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(contains(r[0], "{621 r}")) << r[0];
  auto* d = data_of<StatementData>(block_->statement, block_->statement->cls);
  EXPECT_EQ(d->lists[0].count, 11);
  EXPECT_EQ(d->lists[0].room, 20);
  EXPECT_STREQ(d->lists[0].entries[10].name, "n10");
  EXPECT_STREQ(d->lists[0].entries[10].value, "v");
  // A new list reuses the memory.
  body("HTML ATTRIBUTES=(a);");
  EXPECT_EQ(d->lists[0].count, 1);
  EXPECT_EQ(d->lists[0].room, 20);
  EXPECT_EQ(d->lists[0].entries[0].value, nullptr);
}

TEST_F(StatementTest, TheDescriptorIsFreedAfterEachStatement) {
  body("TRACE OFF;");
  const int64_t before = pool_blocks_live();
  for (int i = 0; i < 5; ++i) body("TRACE OFF;");
  EXPECT_EQ(pool_blocks_live(), before);
}

TEST_F(StatementTest, NoMemoryForTheDescriptorFailsTheStatementOnly) {
  faults::fail_nth(faults::Site::pool_allocation, 1);
  Tokenizer tokens("PDF;");
  ParseControl control{};
  Status s = send(block_->statement, sel::parse, item_ptr(0, &control), item_ptr(0, &tokens));
  faults::reset();
  EXPECT_EQ(s, st::reported);
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_EQ(body("PDF;").size(), 1u);
}

TEST_F(StatementTest, ALayoutRequestHoldsAtMostOneHundredNumbers) {
  std::string text = "LAYOUT START COLUMN_WIDTHS=(";
  for (int i = 0; i < 101; ++i) text += " 1";
  ParseControl control{};
  std::vector<std::string> r = body(text + ");", &control);
  ASSERT_EQ(r.size(), 0u);  // 100 numbers need 100 items: the request is refused
  EXPECT_TRUE(contains(log_, "more than one request can hold")) << log_;
}

class ClassicHtml : public StatementTest {
 protected:
  void SetUp() override {
    registry_ = "HTML Version = HTML3\n";
    StatementTest::SetUp();
  }
};

TEST_F(ClassicHtml, ThePreferenceChoosesTheClassicDestination) {
  EXPECT_EQ(body("HTML;"), std::vector<std::string>{"525 {525 t\"HTML\"} {2700 t\"HTML\"}"});
}

TEST(StatementModule, AnswersOnlyItsClass) {
  std::string name = "statements";
  ClassRequest r{};
  r.class_name = name.data();
  r.class_length = size32(name.size());
  r.package_name = "yol";
  r.package_length = 3;
  ClassRequest* p = &r;
  EXPECT_EQ(quvyolt(0, &p), 0);
  EXPECT_EQ(quvyolt(1, &p), st::class_not_found);
}

}  // namespace
}  // namespace statement_test

namespace statement_test {
namespace {

TEST_F(StatementTest, MethodTracingShowsTheStatementsMethods) {
  body("TRACE METHODS;");
  log_.clear();
  body("SHOW;");
  body("TRACE OFF;");
  EXPECT_NE(log_.find("Entered."), std::string::npos) << log_;
  EXPECT_NE(log_.find("Exited."), std::string::npos) << log_;
  log_.clear();
  body("SHOW;");
  EXPECT_EQ(log_.find("Entered."), std::string::npos) << log_;
}

// A text that ends right after the dot of a two-level name: the empty last
// part (the end of the input) is read as the statement fails with a syntax
// error, and nothing is sent.
TEST_F(StatementTest, ANameCutAfterItsDotAtTheEndOfTheText) {
  for (const char* text : {"HTML3 BODY=a.", "DOCUMENT NAME=lib."}) {
    log_.clear();
    ParseControl control{};
    EXPECT_EQ(body(text, &control), std::vector<std::string>{}) << text;
    EXPECT_EQ(control.state, parse_state::failed) << text;
    EXPECT_TRUE(contains(log_, "found the end of the input where a name is expected")) << text << log_;
  }
}

// A document name whose member or library is longer than its field is
// refused with the limit it passes; at the limit it is sent whole.
TEST_F(StatementTest, ADocumentNameLongerThanItsFieldIsRefusedNotCut) {
  const std::string m32(32, 'm'), l8(8, 'l');
  struct Case {
    std::string text;
    std::string error;  // empty: sent
  } cases[] = {
      {"DOCUMENT NAME=" + m32 + "x;", "member \"" + std::string(33 - 1, 'm') + "x\" is longer than 32 characters"},
      {"DOCUMENT NAME=lib." + m32 + "x;", "is longer than 32 characters"},
      {"DOCUMENT NAME=" + l8 + "x." + "doc;", "library \"" + l8 + "x\" is longer than 8 characters"},
      {"DOCUMENT NAME=" + l8 + "." + m32 + ";", ""},
  };
  for (const Case& c : cases) {
    log_.clear();
    ParseControl control{};
    const std::vector<std::string> sent = body(c.text, &control);
    if (c.error.empty()) {
      EXPECT_TRUE(contains(sent.empty() ? "" : sent[0], m32)) << c.text << log_;
      EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
    } else {
      EXPECT_EQ(sent, std::vector<std::string>{}) << c.text;
      EXPECT_TRUE(contains(log_, c.error)) << c.text << "\n" << log_;
    }
  }
}

// A fileref name that is not valid as one is reported and still sent; a
// destination identifier is not a fileref and is never reported.
TEST_F(StatementTest, FilerefNamesAreChecked) {
  struct Case {
    const char* text;
    const char* warning;  // empty: none
  } cases[] = {
      {"HTML FILE=longername;", "FILEREF name longername is not valid."},
      {"HTML FILE='two words'n;", "FILEREF name two words is not valid."},
      {"HTML(ID=longername) STYLESHEET=_s9;", ""},
      {"HTML FILE=a1234567;", ""},
  };
  for (const Case& c : cases) {
    log_.clear();
    ParseControl control{};
    const std::vector<std::string> r = body(c.text, &control);
    EXPECT_EQ(control.state, parse_state::ok) << c.text << log_;
    ASSERT_EQ(r.size(), 1u) << c.text;
    if (*c.warning) {
      EXPECT_TRUE(contains(log_, c.warning)) << c.text << log_;
    } else {
      EXPECT_FALSE(contains(log_, "is not valid")) << c.text << log_;
    }
  }
}

// Data-set options longer than the first recording buffer arrive whole, and
// the statement's unclosed options fail it with nothing sent for the entry.
TEST_F(StatementTest, LongDataSetOptionsArriveWhole) {
  std::string where = "where=(x in (";
  for (int i = 0; i < 120; ++i) where += std::to_string(i) + " ";
  where += "))";
  ParseControl control{};
  std::vector<std::string> r = body("OUTPUT b = lib.m (" + where + ");", &control);
  ASSERT_EQ(r.size(), 2u) << log_;
  EXPECT_TRUE(contains(r[1], "{105 o\"" + where + "\"}")) << r[1];
  r = body("OUTPUT b = lib.m (keep=x;", &control);
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_EQ(r.size(), 1u);  // the selection entry only
}

// A statement whose entry the server refuses fails once: its data-set
// options are still read past, so no syntax error follows the refusal.
TEST_F(StatementTest, ARefusedEntryIsNotFollowedByASyntaxError) {
  Object* server = block_->server.object;
  block_->server.object = block_->statement;  // answers no selection request
  ParseControl control{};
  body("OUTPUT b = lib.m (keep=x where=(y > 1)) c;", &control);
  block_->server.object = server;
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_TRUE(contains(log_, "no method for this request")) << log_;
  EXPECT_FALSE(contains(log_, "Syntax error")) << log_;
}

}  // namespace
}  // namespace statement_test
