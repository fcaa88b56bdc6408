// The HTML destination's contents, pages, code and frame files: the list
// kinds, entries as links or text, lists that balance when the file closes,
// the frame layout, and the head of a contents file with and without a code
// file.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>

#include "html_fixture.h"
#include "support/class_builder.h"
#include "support/title_line_double.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "yol/include/file_notice.h"
#include "yol/include/output_interface.h"

namespace {
using namespace html_test;

class Lists : public HtmlTest {
 protected:
  int count(const std::string& text, std::string_view needle) {
    int n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
  }
};

// The bullet picks the list kind; with the CSS flag a list is always unordered.
TEST_F(Lists, KindFollowsBulletAndCssFlag) {
  struct Case {
    const char* bullet;
    bool css;
    std::string expected;
  };
  const Case cases[] = {
      {"none", false, "<dl><dt>Entry &lt;1&gt;\n <br> \n</dl>"},
      {"None", false, "<dl><dt>Entry &lt;1&gt;\n <br> \n</dl>"},
      {"disc", false, "<ul><li>Entry &lt;1&gt;\n <br> \n</ul>\n"},
      {"none", true,
       "<ul style=\" List-Style-type:none;\"><li style=\" List-Style-type:none;\">Entry &lt;1&gt;\n <br> \n</ul>\n"},
  };
  for (const Case& c : cases) {
    element("ContentItem", {item_text(attr::list_style_type, c.bullet)});
    Object* doc = document();
    html_doc(doc)->css = c.css;
    ASSERT_EQ(send(doc, sel::list_start, {item_text(attr::style, "ContentItem")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::list_entry, {item_text(attr::ref_name, "Entry <1>"), item_text(attr::style, "ContentItem")}),
              0)
        << log_;
    ASSERT_EQ(send(doc, sel::list_end), 0);
    EXPECT_EQ(written(doc), c.expected) << c.bullet << (c.css ? " css" : "");
    EXPECT_EQ(html_doc(doc)->list_depth, 0);
    host_delete(doc);
  }
}

// An entry with its link switch is a link into the body file, to the
// current anchor, in the frame given; its text is escaped and its link encoded.
TEST_F(Lists, EntryLinksIntoTheBody) {
  ASSERT_EQ(present({item_text(attr::file_path, path("my body.html")), item_text(attr::contents_path, path("c.html")),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  Object* contents = html_oda(adapter_)->contents;
  ASSERT_EQ(send(contents, sel::list_entry,
                 {item_text(attr::ref_name, "Means \"A\" <b> #1"), item_i32(attr::href_text, 1),
                  item_text(attr::event_target, "body")}),
            0)
      << log_;
  const std::string toc = finish_and_read("c.html");
  const std::string href = "<A HREF=\"" + std::string(path("my%20body.html")) + "#IDX\" TARGET=\"body\">";
  EXPECT_NE(toc.find(href + "Means &quot;A&quot; &lt;b&gt; #1</a>"), std::string::npos) << toc;
}

// However deep the lists were when the file closes, each one is ended.
TEST_F(Lists, ClosingEndsEveryOpenLevel) {
  ASSERT_EQ(present({item_text(attr::file_path, path("d.html")), item_text(attr::contents_path, path("c.html")),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  Object* contents = html_oda(adapter_)->contents;
  for (int level = 0; level < 3; ++level) {
    ASSERT_EQ(send(contents, sel::list_entry, {item_text(attr::ref_name, "Folder")}), 0);
    ASSERT_EQ(send(contents, sel::list_start, {item_text(attr::style, "ContentFolder")}), 0);
  }
  const std::string toc = finish_and_read("c.html");
  EXPECT_EQ(count(toc, "<dl"), 4) << toc;
  EXPECT_EQ(count(toc, "</dl>"), 4) << toc;
}

class Frame : public Lists {};

// The position of the lists: top and bottom divide into rows, left and
// anything else into columns; the lists come first for top and left (and
// with no position). Only a pages file: no inner frameset.
TEST_F(Frame, PositionsAndFiles) {
  struct Case {
    const char* position;  // null: the style gives none
    bool contents;
    std::vector<std::string> lines;  // the frameset lines, in order
  };
  const Case cases[] = {
      {"top", true,
       {"<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 ROWS=\"23%,*\">",
        "<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 COLS=\"66%,*\">", "NAME=\"contents\"", "NAME=\"pages\"",
        "</FRAMESET>", "NAME=\"body\"", "</FRAMESET>"}},
      {"Right", true,
       {"<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 COLS=\"*,23%\">", "NAME=\"body\"",
        "<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 ROWS=\"66%,*\">", "NAME=\"contents\"", "NAME=\"pages\"",
        "</FRAMESET>", "</FRAMESET>"}},
      {nullptr, true,
       {"<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 COLS=\"23%,*\">",
        "<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 ROWS=\"66%,*\">", "NAME=\"contents\"", "NAME=\"pages\"",
        "</FRAMESET>", "NAME=\"body\"", "</FRAMESET>"}},
      {nullptr, false,
       {"<FRAMESET FRAMEBORDER=YES FRAMESPACING=3 COLS=\"23%,*\">", "NAME=\"pages\" SCROLLING=auto>",
        "NAME=\"body\" SCROLLING=auto>", "</FRAMESET>"}},
  };
  for (const Case& c : cases) {
    std::vector<AttributeItem> values;
    if (c.position) values.push_back(item_text(attr::frame_position, c.position));
    element("Frame", values);
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("b.html"))};
    if (c.contents) options.push_back(item_text(attr::contents_path, path("c.html")));
    options.push_back(item_text(attr::page_path, path("p.html")));
    options.push_back(item_text(attr::frame_path, path("f.html")));
    options.push_back(item_obj(attr::style, style()));
    ASSERT_EQ(present(options), 0) << log_;
    const std::string frame = read_file(dir_ / "f.html");
    finish_and_read("b.html");
    size_t at = frame.find("</HEAD>");
    for (const std::string& line : c.lines) {
      const size_t next = frame.find(line, at);
      ASSERT_NE(next, std::string::npos) << (c.position ? c.position : "none") << ": " << line << "\n" << frame;
      at = next + line.size();
    }
    EXPECT_EQ(frame.substr(at), "\n</HTML>\n");
    EXPECT_EQ(count(frame, "<FRAMESET"), c.contents ? 2 : 1);
    EXPECT_EQ(count(frame, "NAME=\"contents\""), c.contents ? 1 : 0);
  }
}

// A frame file is written whole at once: announced opened, then closed,
// after the body and contents files it joins.
TEST_F(Frame, AnnouncedOpenedThenClosed) {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  ASSERT_NE(b, nullptr);
  b->options |= 0x100;
  host_results_take();
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::contents_path, path("c.html")),
                     item_text(attr::frame_path, path("f.html")), item_obj(attr::style, style())}),
            0)
      << log_;
  b->options &= ~0x100u;
  const auto notices = host_results_take();
  const auto kind = [](const ResultsNotice& n) {
    int32_t k = -1;
    if (n.record.size() >= 8) std::memcpy(&k, n.record.data() + 4, 4);
    return k;
  };
  ASSERT_EQ(notices.size(), 4u);
  const std::pair<int, int32_t> expected[] = {{1, htmlnotice::opened}, {2, htmlnotice::opened},
                                              {4, htmlnotice::opened}, {4, htmlnotice::closed}};
  for (size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(kind(notices[i]), expected[i].first) << i;
    EXPECT_EQ(notices[i].arg, expected[i].second) << i;
  }
  finish_and_read("b.html");
}

class Contents : public Lists {};

// With a code file the head refers to it and the code file holds the bare
// script; without, the script is embedded. The title lands escaped.
TEST_F(Contents, ScriptEmbeddedOrReferred) {
  for (bool with_code : {false, true}) {
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("b.html")),
                                          item_text(attr::contents_path, path("c.html")),
                                          item_text(attr::printer_title, "R&D <list>")};
    if (with_code) options.push_back(item_text(attr::code_path, path("code.js")));
    options.push_back(item_obj(attr::style, style()));
    ASSERT_EQ(present(options), 0) << log_;
    const std::string toc = finish_and_read("c.html");
    EXPECT_NE(toc.find("<TITLE>R&amp;D &lt;list&gt;</TITLE>\n"), std::string::npos) << toc;
    const std::string referred = "<SCRIPT LANGUAGE=\"JavaScript\" src=\"" + std::string(path("code.js")) + "\">\n";
    EXPECT_EQ(toc.find(referred) != std::string::npos, with_code) << toc;
    EXPECT_EQ(toc.find("function outline()") != std::string::npos, !with_code);
    EXPECT_NE(toc.find("</HEAD>\n<BODY>\n<dl>"), std::string::npos) << toc;
    if (with_code) {
      const std::string code = read_file(dir_ / "code.js");
      EXPECT_EQ(code.substr(0, 39), "// This script controls the expanding \n");
      EXPECT_NE(code.find("function setDisplay(list_type, level) {"), std::string::npos);
      EXPECT_EQ(code.find("<"), code.find("<STYLE TYPE=")) << "no markup but the written style";
    }
  }
}
}  // namespace

namespace {
using namespace html_test;

// The adapter's contents entries and pages: one folder per procedure, links
// into the body targeting the frame, pages numbered from 1.
class Entries : public Lists {
 protected:
  OutputPathNode* level(OutputPathNode* parent, std::string_view name, uint32_t flags = 0) {
    OutputPathNode* node = parent;
    EXPECT_EQ(yolv::yoladdp(&node, pool_, 0, name.data(), size32(name.size()), 0, nullptr, 0, 0, flags),
              0);
    node->level_id = ++levels_;  // as the manager's directory numbers its levels
    return node;
  }
  Status make_dir(OutputPathNode* node) { return send(adapter_, sel::make_dir, {item_ptr(attr::positional, node)}); }
  Status end_dir(OutputPathNode* node) { return send(adapter_, sel::dirf, {item_ptr(attr::positional, node)}); }
  Pool* pool_ = nullptr;
  int32_t levels_ = 0;
};

TEST_F(Entries, OneFolderPerProcedureTargetingTheFrameWhenThereIsOne) {
  for (const char* name : {"ContentItem", "ContentProcName", "ContentFolder"})
    element(name, {item_i32(attr::link_switch, 1)});
  pool_ = host_current_context()->pool;
  for (bool frame : {true, false}) {
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("b.html")),
                                          item_text(attr::contents_path, path("c.html"))};
    if (frame) options.push_back(item_text(attr::frame_path, path("f.html")));
    options.push_back(item_obj(attr::style, style()));
    ASSERT_EQ(present(options), 0) << log_;
    OutputPathNode* proc = level(nullptr, "Means");
    OutputPathNode* first = level(proc, "Summary", pathflag::leaf);
    OutputPathNode* second = level(proc, "Moments", pathflag::leaf);
    for (OutputPathNode* node : {proc, first, proc, second}) ASSERT_EQ(make_dir(node), 0) << log_;
    ASSERT_EQ(end_dir(proc), 0) << log_;
    EXPECT_EQ(html_oda(adapter_)->contents_depth, 0);
    const std::string toc = finish_and_read("c.html");
    EXPECT_EQ(count(toc, ">Means</a>"), 1) << toc;
    EXPECT_EQ(count(toc, ">Summary</a>"), 1) << toc;
    EXPECT_EQ(count(toc, ">Moments</a>"), 1) << toc;
    EXPECT_EQ(count(toc, "TARGET=\"body\""), frame ? 3 : 0) << toc;
    EXPECT_EQ(count(toc, "TARGET="), frame ? 3 : 0) << toc;
    EXPECT_EQ(count(toc, "<dl"), count(toc, "</dl>")) << toc;
  }
}

// The server hears of each level once, with the link to the body.
TEST_F(Entries, EachLevelReportedOnce) {
  pool_ = host_current_context()->pool;
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
  OutputPathNode* proc = level(nullptr, "Means");
  OutputPathNode* first = level(proc, "Summary", pathflag::leaf);
  for (OutputPathNode* node : {proc, first, proc}) ASSERT_EQ(make_dir(node), 0) << log_;
  ASSERT_EQ(server_events().size(), 2u);
  for (const std::string& href : server_events())
    EXPECT_EQ(href.substr(0, href.find('#')), std::string(path("b.html"))) << href;
  finish_and_read("b.html");
}

// Entries the caller names: without a label, one only in the modes that
// switch files ("Continued"); a folder opens a list that end_object closes.
TEST_F(Entries, ObjectsNamedByTheCaller) {
  struct Case {
    int32_t mode;
    const char* label;  // null: none given
    const char* entry;  // null: no entry
  };
  const Case cases[] = {{0, "Extra <1>", "Extra &lt;1&gt;"}, {2, nullptr, "Continued"}, {0, nullptr, nullptr}};
  for (const Case& c : cases) {
    ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_i32(attr::newfile, c.mode),
                       item_text(attr::contents_path, path("c.html")), item_obj(attr::style, style())}),
              0)
        << log_;
    std::vector<AttributeItem> add = {item_i32(attr::has_children, 1)};
    if (c.label) add.push_back(item_text(attr::cell_text, c.label));
    ASSERT_EQ(send(adapter_, sel::add_object, add), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::end_object, {item_i32(attr::has_children, 1)}), 0) << log_;
    EXPECT_EQ(html_oda(adapter_)->page_has_output, 1);
    const std::string toc = finish_and_read("c.html");
    if (c.entry) {
      EXPECT_NE(toc.find("<dt>" + std::string(c.entry) + "\n"), std::string::npos) << toc;
    }
    EXPECT_EQ(count(toc, "<dl"), c.entry ? 2 : 1) << toc;
    EXPECT_EQ(count(toc, "</dl>"), c.entry ? 2 : 1) << toc;
  }
}

// Pages count from 1; each procedure's first page opens its entry; the
// footnotes of a page come once however often they are asked for.
TEST_F(Entries, PagesNumberedAndFootnotesOnce) {
  element("PagesItem", {item_i32(attr::link_switch, 1)});
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::page_path, path("p.html")),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
                                           item_text(attr::name, "Means <x>"), item_i32(attr::first_page, 1)}),
            0)
      << log_;
  html_oda(adapter_)->page_has_output = 1;
  ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0);
  EXPECT_EQ(html_oda(adapter_)->adapter_page_number, 2);
  EXPECT_EQ(send(adapter_, sel::system_titles, {item_i32(0, 1)}), 0);
  EXPECT_EQ(html_oda(adapter_)->footnotes_written, 1);
  EXPECT_EQ(send(adapter_, sel::system_titles, {item_i32(0, 0)}), 0);
  EXPECT_EQ(html_oda(adapter_)->footnotes_written, 0);
  const std::string pages = finish_and_read("p.html");
  EXPECT_NE(pages.find("<dt>Means &lt;x&gt;\n"), std::string::npos) << pages;
  EXPECT_NE(pages.find(">Page\xC2\xA0" "1</a>"), std::string::npos) << pages;
  EXPECT_NE(pages.find(">Page\xC2\xA0" "2</a>"), std::string::npos) << pages;
  EXPECT_EQ(count(pages, "<dl"), count(pages, "</dl>")) << pages;
  const std::string body = read_file(dir_ / "b.html");
  EXPECT_NE(body.find("<A NAME=\"IDX\">"), std::string::npos) << body;
  EXPECT_NE(body.find("<A NAME=\"IDX1\">"), std::string::npos) << body;
}
}  // namespace

namespace {
using namespace html_test;

// A body page's date line needs the DATE option and a date position in the
// BodyDate element: without either, the page starts with no date table.
TEST_F(Entries, NoDateLineWithoutDateOrPosition) {
  struct Case {
    const char* position;
    bool date_on;
  } cases[] = {{"", true}, {"top", true}, {"r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ASSERT_EQ(host_option_set(c.date_on ? "DATE" : "NODATE", ""), 0);
    element("BodyDate", {item_text(attr::date_position, c.position)});
    ASSERT_EQ(present({item_text(attr::file_path, path("d.html")), item_obj(attr::style, style())}), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
                                             item_i32(attr::first_page, 1)}),
              0)
        << log_;
    const std::string body = finish_and_read("d.html");
    EXPECT_NE(body.find("<A NAME=\"IDX\">"), std::string::npos) << body;
    EXPECT_EQ(body.find("<TABLE"), std::string::npos) << body;
  }
  ASSERT_EQ(host_option_set("DATE", ""), 0);  // as a session starts
}

// With DATE on, a BodyDate position starting with l, c or r (any case) puts
// the date in a full-width table at the top of the page, aligned that way.
TEST_F(Entries, DateLineTakesTheBodyDatePosition) {
  struct Case {
    const char* position;
    const char* align;
  } cases[] = {{"right", " ALIGN=RIGHT"}, {"Center", " ALIGN=CENTER"}, {"l", " ALIGN=LEFT"}};
  ASSERT_EQ(host_option_set("DATE", ""), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    element("BodyDate", {item_text(attr::date_position, c.position)});
    ASSERT_EQ(present({item_text(attr::file_path, path("d.html")), item_obj(attr::style, style())}), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::page_again, 0),
                                             item_i32(attr::first_page, 1)}),
              0)
        << log_;
    const std::string body = finish_and_read("d.html");
    const size_t table = body.find("<TABLE");
    ASSERT_NE(table, std::string::npos) << body;
    EXPECT_LT(body.find("<A NAME=\"IDX\">"), table) << "the anchor comes first";
    const size_t cell = body.find("<TD", table);
    ASSERT_NE(cell, std::string::npos) << body;
    const std::string tag = body.substr(cell, body.find('>', cell) - cell);
    EXPECT_NE(tag.find(c.align), std::string::npos) << tag;
    EXPECT_NE(tag.find("VALIGN=TOP"), std::string::npos) << tag;
  }
}
}  // namespace

namespace {
using namespace html_test;

// A by-group view as the adapter reads it: its by-line text only.
std::string g_byline;
Status byline_attribute(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  items[0] = item_text(items[0].id, g_byline);
  return 0;
}

// A by-group view's by-line, with BYLINE on, is one cell of the ByLine style
// in a BylineContainer table, its print directives read and its text
// escaped; with BYLINE off or an empty by-line nothing is written.
TEST_F(Entries, ByLineTable) {
  testing_support::add_test_class({"TESTBY", "VIEW", "BASE.OBJECT", 0, {{attr::byline, byline_attribute, 3}},
                                   {{attr::byline, -1, attraccess::read_only, ty::text, 0, 0, 0}}});
  Object* view = nullptr;
  ASSERT_EQ(host_new_inst("testby", "view", &view, nullptr), 0) << log_;
  struct Case {
    const char* byline;
    bool on;
    const char* cell;  // what the by-line cell holds, or null for no table
  } cases[] = {
      {"Region=<North>", true, "Region=&lt;North&gt;"},
      {"A & B", true, "A &amp; B"},
      {"", true, nullptr},
      {"Region=North", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byline);
    g_byline = c.byline;
    ASSERT_EQ(host_option_set(c.on ? "BYLINE" : "NOBYLINE", ""), 0);
    ASSERT_EQ(present({item_text(attr::file_path, path("y.html")), item_obj(attr::style, style())}), 0) << log_;
    genoda_set_by_view(html_oda(adapter_), view);
    ASSERT_EQ(send(adapter_, sel::byline), 0) << log_;
    genoda_set_by_view(html_oda(adapter_), nullptr);
    const std::string body = finish_and_read("y.html");
    if (!c.cell) {
      EXPECT_EQ(body.find("<TABLE"), std::string::npos) << body;
      continue;
    }
    const size_t table = body.find("<TABLE");
    ASSERT_NE(table, std::string::npos) << body;
    EXPECT_NE(body.find(std::string(c.cell) + "</TD>", table), std::string::npos) << body;
  }
  ASSERT_EQ(host_option_set("BYLINE", ""), 0);
  host_delete(view);
  testing_support::clear_test_classes();
}

// Two procedures' outputs through set-up as the server sends them: every
// link of the contents and pages files names an anchor of the body file.
class Run : public Entries {
 protected:
  // One output object: set up, then ended.
  Status output(OutputPathNode* node) {
    OutputInterface out{};
    out.path_node = node;
    Status s = send(adapter_, sel::setup, {item_ptr(attr::positional, &out), item_obj(attr::positional, nullptr)});
    return failed(s) ? s : send(adapter_, sel::end_output, {item_ptr(attr::positional, &out)});
  }
  static std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
      found.insert((*it)[1].str());
    return found;
  }
};

TEST_F(Run, EveryLinkNamesAnAnchorOfTheBody) {
  for (const char* name : {"ContentItem", "ContentProcName", "ContentFolder", "PagesItem"})
    element(name, {item_i32(attr::link_switch, 1)});
  pool_ = host_current_context()->pool;
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::contents_path, path("c.html")),
                     item_text(attr::page_path, path("p.html")), item_obj(attr::style, style())}),
            0)
      << log_;
  OutputPathNode* means = level(nullptr, "Means");
  OutputPathNode* freq = level(nullptr, "Freq");
  const std::pair<OutputPathNode*, const char*> outputs[] = {
      {means, "Summary"}, {means, "Moments"}, {freq, "OneWay"}};
  OutputPathNode* procedure = nullptr;
  for (const auto& [parent, name] : outputs) {
    if (parent != procedure) {
      if (procedure) {
        ASSERT_EQ(end_dir(procedure), 0) << log_;
      }
      procedure = parent;
      ASSERT_EQ(send(adapter_, sel::init, {item_text(attr::name, output_path_name(parent))}), 0) << log_;
    }
    ASSERT_EQ(output(level(parent, name, pathflag::leaf)), 0) << log_;
  }
  ASSERT_EQ(end_dir(procedure), 0) << log_;
  const std::string toc = finish_and_read("c.html");
  const std::string pages = read_file(dir_ / "p.html"), body = read_file(dir_ / "b.html");
  const std::string prefix = std::string(path("b.html")) + "#";
  const auto links = [&](const std::string& file) {
    return matches(file, std::regex("HREF=\"" + std::regex_replace(prefix, std::regex("[.^$|()\\[\\]{}*+?\\\\/]"),
                                                                   "\\$&") +
                                    "([^\"]*)\""));
  };
  const std::set<std::string> anchors = matches(body, std::regex("<A NAME=\"([^\"]*)\""));
  const std::set<std::string> toc_links = links(toc), page_links = links(pages);
  EXPECT_EQ(count(toc, "HREF="), 5) << toc;  // two procedures, three outputs
  EXPECT_EQ(count(pages, "HREF="), 2) << pages;
  for (const std::set<std::string>* set : {&toc_links, &page_links}) {
    for (const std::string& link : *set) {
      EXPECT_TRUE(anchors.count(link)) << link << "\n" << body;
    }
  }
  EXPECT_EQ(count(toc, "<dl"), count(toc, "</dl>"));
  EXPECT_EQ(count(pages, "<dl"), count(pages, "</dl>"));
}
}  // namespace

namespace {
using namespace html_test;

// Title and note lines: a severity code becomes a banner cell beside the
// rest of the line; an empty slot is a blank row; at most ten lines.
class Titles : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    testing_support::add_title_line_class("THTM");
  }
  Object* line(std::string_view text) {
    Object* t = make("THTM", "TITLE");
    testing_support::set_title_line(t, 'c', yolstxt(manager_, text.data(), size32(text.size())));
    return t;
  }
  std::string titles_of(std::vector<Object*> lines) {
    EXPECT_EQ(present({item_text(attr::file_path, path("t.html")), item_obj(attr::style, style())}), 0) << log_;
    AttributeItem list = item_of(attr::title_slots, 26);
    list.v.counted.len = static_cast<uint16_t>(lines.size());
    list.p.ptr = lines.data();
    EXPECT_EQ(send(adapter_, sel::new_title, {item_obj(attr::string_manager, manager_), list}), 0) << log_;
    const std::string body = finish_and_read("t.html");
    const size_t from = body.find("<TABLE"), to = body.rfind("</TABLE>");
    return from == std::string::npos || to == std::string::npos ? body : body.substr(from, to + 8 - from);
  }
};

TEST_F(Titles, SeverityBannersBlankSlotsAndTenAtMost) {
  std::string got = titles_of({line("%3zCheck <this>"), nullptr, line("%1zOops"), line("Plain")});
  for (const char* piece : {"<TD ALIGN=LEFT>Check &lt;this&gt;</TD>", "<TR> <TD> &nbsp; </TD> </TR>",
                            "<TD ALIGN=LEFT>Oops</TD>", ">Plain</TD>"})
    EXPECT_NE(got.find(piece), std::string::npos) << piece << "\n" << got;
  EXPECT_EQ(got.find("%3z"), std::string::npos) << got;
  EXPECT_EQ(count(got, "<TABLE"), 3) << "the container and two banner tables\n" << got;
  std::vector<Object*> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(line("Line " + std::to_string(i) + "."));
  got = titles_of(twelve);
  EXPECT_NE(got.find("Line 10."), std::string::npos) << got;
  EXPECT_EQ(got.find("Line 11."), std::string::npos) << got;
}
}  // namespace
