// The HTML body file written byte for byte: the prologue (with or without a
// style sheet), text events, and the epilogue with the page's load functions.
// Goldens differ from the historical bytes where user text is escaped ('&'
// and '"' become entities, values inside quotes are escaped).

#include "html_reader.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

// Drives an HTML body from its opening through its events to its close, then compares the written
// file with a stored golden or with the fragments a case expects. SetUp defines the style
// elements, present opens a body with the options of the test, and finish_and_read closes it and
// hands back the text, so events have to be sent between those two. The three golden tests share
// one event sequence and differ only in their style sheet options, so a change to that sequence
// alters all three body goldens.
class Body : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Body", {item_text(attr::font_face, "Arial"), item_i32(attr::font_weight, 7),
                     item_text(attr::background_color, "white")});
    element("StartUpFunction", {});
    element("ShutdownFunction", {});
    // events() names this element as its style, so the two names have to change together.
    element("UserText", {item_text(attr::font_face, "Courier")});
  }
  // Text events every golden body carries.
  void events() {
    // A failing ASSERT leaves only this helper, not the calling test, which still goes on to
    // finish the file and compare it.
    Object* b = body();
    ASSERT_NE(b, nullptr);
    // The sample texts hold '&' and '<' on purpose, so the goldens pin how each kind of text event
    // writes markup characters.
    ASSERT_EQ(send(b, sel::format_text_start, {item_text(attr::style, "UserText"), item_text(attr::cell_text, "Q&A")}),
              0)
        << log_;
    ASSERT_EQ(send(b, sel::format_text_end), 0) << log_;
    ASSERT_EQ(send(b, sel::format_text, {item_text(0, "x<y"), item_text(attr::style, "UserText")}), 0) << log_;
    ASSERT_EQ(send(b, sel::break_line), 0);
    ASSERT_EQ(send(b, sel::put_string, {item_text(0, "R&D <b>"), item_i32(attr::word_mode, -1),
                                        item_i32(attr::end_line, 1)}),
              0);
    ASSERT_EQ(send(b, sel::document_ref, {item_text(0, "IDX1")}), 0);
    ASSERT_EQ(send(b, sel::href, {item_text(0, "next"), item_text(0, "b.html"), item_text(attr::transfer, "IDX1")}), 0)
        << log_;
    ASSERT_EQ(send(b, sel::line, {item_i32(attr::node_size, 2)}), 0);
  }
  // YOL_UPDATE_GOLDEN=1 writes what was made as the new golden (review the diff).
  void expect_golden(const std::string& file, const std::string& golden_name) {
    const std::string out = read_file(dir_ / file);
    // The stream is a temporary that closes at the end of this statement, so the new golden is
    // complete on disk before the checks below use it.
    if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(golden_dir() / golden_name, std::ios::binary) << out;
    EXPECT_EQ(out, golden(golden_name)) << out;
    // The reader is given the golden, not the fresh output, so a golden that was just rewritten is
    // also checked as HTML. An empty answer means no complaint.
    EXPECT_EQ(html_reader_says(golden_dir() / golden_name, dir_ / "xmllint.txt"), "") << golden_name;
  }
};

TEST_F(Body, FontTagsWithoutStyleSheet) {
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
  events();
  finish_and_read("b.html");
  expect_golden("b.html", "body_fonts.html");
}

TEST_F(Body, StyleSheetFileWithUrl) {
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style()),
                     item_text(attr::stylesheet_path, path("sheet.css")), item_text(attr::url, "sheet.css"),
                     item_i32(attr::style_flag, 1)}),
            0)
      << log_;
  events();
  finish_and_read("b.html");
  expect_golden("b.html", "body_css.html");
  // expect_golden handles only the body file, so the style sheet needs its own update step, again
  // ahead of the comparison.
  if (std::getenv("YOL_UPDATE_GOLDEN"))
    std::ofstream(golden_dir() / "sheet.css", std::ios::binary) << read_file(dir_ / "sheet.css");
  EXPECT_EQ(read_file(dir_ / "sheet.css"), golden("sheet.css"));
}

TEST_F(Body, EmbeddedStyleSheet) {
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style()),
                     item_i32(attr::style_flag, 1)}),
            0)
      << log_;
  events();
  finish_and_read("b.html");
  expect_golden("b.html", "body_embedded.html");
}

// Which style information the head carries: a URL before a file, a file before
// an embedded sheet, an embedded sheet only in CSS mode.
TEST_F(Body, StyleSheetReferenceOrder) {
  struct Case {
    const char* what;
    std::vector<AttributeItem> options;
    std::string want;
    // True when the head should hold a <STYLE block. An empty want together with false here means
    // the head carries neither a block nor a link.
    bool embedded;
  };
  const std::string sheet(path("s.css"));
  const Case cases[] = {
      {"url", {item_text(attr::stylesheet_path, sheet), item_text(attr::url, "u.css")},
       "<link rel=\"stylesheet\" href=\"u.css\">", false},
      {"file", {item_text(attr::stylesheet_path, sheet)}, "<link rel=\"stylesheet\" href=\"" + sheet + "\">", false},
      {"embedded", {item_i32(attr::style_flag, 1)}, "<STYLE TYPE=\"text/css\">", true},
      {"none", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("h.html")), item_obj(attr::style, style())};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(present(options), 0) << log_;
    const std::string out = finish_and_read("h.html");
    const size_t head = out.find("<HEAD>"), end = out.find("</HEAD>");
    ASSERT_NE(end, std::string::npos);
    // The search is confined to the head, so a match elsewhere in the page cannot satisfy a case.
    const std::string in_head = out.substr(head, end - head);
    if (!c.want.empty()) {
      EXPECT_NE(in_head.find(c.want), std::string::npos) << in_head;
    }
    // A link is expected exactly when want is filled and not embedded: true for "url" and "file",
    // false for "embedded" and "none".
    EXPECT_EQ(in_head.find("<link") != std::string::npos, !c.embedded && !c.want.empty()) << in_head;
    EXPECT_EQ(in_head.find("<STYLE") != std::string::npos, c.embedded) << in_head;
  }
}

TEST_F(Body, PrologueSwitches) {
  struct Case {
    const char* what;
    const char* generic;
    std::vector<AttributeItem> options;
    std::string starts_with;
  };
  const Case cases[] = {
      {"GENERIC on", "GENERIC", {}, "\n\n<HTML>\n<!-- Generated by Quv Version 7 -->\n<HEAD>"},
      {"GENERIC off", "NOGENERIC", {}, "\n\n<HTML>\n<!-- Generated by Quv Software -->\n<HEAD>"},
      {"content type without one in the style", "NOGENERIC", {item_i32(attr::open_heading_option, 1)},
       "\n\n\n\n<HTML>\n"},
      {"continued file: no prologue, fonts closed literally", "NOGENERIC", {item_i32(attr::no_top_matter, 1)},
       "</font><SCRIPT LANGUAGE=\"JavaScript\">\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every round, because the option belongs to the host and would otherwise carry over
    // from the case before.
    ASSERT_EQ(host_option_set(c.generic, ""), 0);
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("p.html")), item_obj(attr::style, style())};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(present(options), 0) << log_;
    const std::string out = finish_and_read("p.html");
    // Only the opening bytes are compared. substr stops at the end of a short file, so truncated
    // output shows up as a mismatch.
    EXPECT_EQ(out.substr(0, c.starts_with.size()), c.starts_with) << out;
  }
}

// The page's load and unload functions list every graph of the page, in
// order, however many there are.
TEST_F(Body, OnLoadFunctionsListEveryGraph) {
  // Zero pins the empty functions, and 250 shows that a long list is not cut off.
  for (int32_t count : {0, 250}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(present({item_text(attr::file_path, path("o.html")), item_obj(attr::style, style())}), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::set_onload, {item_i32(0, count)}), 0);
    const std::string out = finish_and_read("o.html");
    std::string load = "function startup(){\n\n", unload = "function shutdown(){\n\n";
    // Numbering starts at 1, so a count of 250 expects windowLoad_1 to windowLoad_250.
    for (int32_t i = 1; i <= count; ++i) {
      load += "windowLoad_" + std::to_string(i) + "();\n";
      unload += "windowUnload_" + std::to_string(i) + "();\n";
    }
    // The function is searched for as one string, so a missing, repeated or reordered call fails.
    EXPECT_NE(out.find(load + "}\n\n"), std::string::npos);
    // This string runs on to </HTML>, which also pins that the unload function is the last thing
    // in the body.
    EXPECT_NE(out.find(unload + "}\n \n//-->\n</SCRIPT>\n\n</BODY>\n</HTML>\n"), std::string::npos);
  }
}

// Each adapter keeps its own on-load count: one body's end does not reset another's.
TEST_F(Body, OnLoadCountBelongsToItsAdapter) {
  ASSERT_EQ(present({item_text(attr::file_path, path("one.html")), item_obj(attr::style, style())}), 0) << log_;
  Object* first = adapter_;
  // Clearing the fixture's pointer keeps the first adapter alive beside the one the next present
  // makes.
  adapter_ = nullptr;
  ASSERT_EQ(present({item_text(attr::file_path, path("two.html")), item_obj(attr::style, style())}), 0) << log_;
  // The counts differ, 3 and 2, so a value shared between the adapters would show.
  ASSERT_EQ(send(first, sel::set_onload, {item_i32(0, 3)}), 0);
  ASSERT_EQ(send(adapter_, sel::set_onload, {item_i32(0, 2)}), 0);
  const std::string two = finish_and_read("two.html");
  EXPECT_NE(two.find("windowLoad_2();"), std::string::npos);
  AttributeItem count = item_i32(0, 0);
  ASSERT_EQ(send(first, sel::get_onload, {count}), 0);
  // The braced list above holds a copy of count, so an answer written there is lost. Passing an
  // array of our own lets the returned count be read from got[0].
  AttributeItem got[] = {item_i32(0, 0)};
  ASSERT_EQ(wobmth(first, nullptr, sel::get_onload, 1, got), 0);
  EXPECT_EQ(got[0].v.i32, 3);
  // The fixture no longer holds this adapter, so the test deletes it. The delete also completes
  // one.html, which is why the file is read only afterwards.
  ASSERT_EQ(host_delete(first), 0);
  EXPECT_NE(read_file(dir_ / "one.html").find("windowLoad_3();"), std::string::npos);
}
}  // namespace
