// The HTML destination's contents, pages, code and frame files: the list
// kinds, entries as links or text, lists that balance when the file closes,
// the frame layout, and the head of a contents file with and without a code
// file.
#include <gtest/gtest.h>

#include "html_fixture.h"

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
    EXPECT_EQ(yolv::yoladdp(&node, pool_, 0, name.data(), static_cast<int32_t>(name.size()), 0, nullptr, 0, 0, flags),
              0);
    node->level_id = ++levels_;  // as the manager's directory numbers its levels
    return node;
  }
  Status make_dir(OutputPathNode* node) { return send(adapter_, sel::make_dir, {item_ptr(attr::positional, node)}); }
  Status end_dir(OutputPathNode* node) { return send(adapter_, sel::dirf, {item_ptr(attr::positional, node)}); }
  Pool* pool_ = nullptr;
  int32_t levels_ = 0;
};

TEST_F(Entries, OneFolderPerProcedureLinkedIntoTheFrame) {
  for (const char* name : {"ContentItem", "ContentProcName", "ContentFolder"})
    element(name, {item_i32(attr::link_switch, 1)});
  pool_ = host_current_context()->pool;
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_text(attr::contents_path, path("c.html")),
                     item_text(attr::frame_path, path("f.html")), item_obj(attr::style, style())}),
            0)
      << log_;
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
  EXPECT_EQ(count(toc, "TARGET=\"body\""), 3) << toc;
  EXPECT_EQ(count(toc, "<dl"), count(toc, "</dl>")) << toc;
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
  EXPECT_EQ(html_oda(adapter_)->kept_2965, 2);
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
