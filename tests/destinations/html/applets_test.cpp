// Graph objects shown by an applet or an ActiveX control, and the page's load
// and unload functions for them: the markup is text only, every name and
// value the user or the options give is escaped inside its quotes.
#include <cstdlib>

#include "html_fixture.h"
#include "yol/include/attribute_lists.h"

#include "host/core/narrowing.h"

namespace {
using namespace html_test;

class Applets : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    element("Graph", {});
    element("Tinted", {item_text(attr::background_color, "#FF0000"), item_text(attr::rule_name, "Tinted")});
  }
  void TearDown() override {
    host_option_set("APPLETLOC", "");
    ::unsetenv("QUVROOT");
    HtmlTest::TearDown();
  }
  void open(std::string_view device, std::vector<AttributeItem> adapter_items = {}) {
    ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
    adapter_items.push_back(item_text(attr::device, device));
    ASSERT_EQ(send(adapter_, sel::set_attrs, adapter_items), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::set_onload, {item_i32(0, 3)}), 0);
    ASSERT_EQ(send(body(), sel::set_attrs, {item_text(attr::reference_name, "IDX7")}), 0);
  }
  // The object's markup in the body: from its first line to the empty line after it.
  std::string object(std::vector<AttributeItem> items, std::string_view style_element = "Graph") {
    items.push_back(item_text(attr::style, style_element));
    EXPECT_EQ(send(body(), sel::create_graph, items), 0) << log_;
    const std::string file = finish_and_read("b.html");
    const size_t a = file.find(" \n<APPLET") != std::string::npos ? file.find(" \n<APPLET") : file.find(" \n\n<OBJECT");
    const size_t b = file.find("\n\n", a + 3);
    if (a == std::string::npos || b == std::string::npos) return file;
    return file.substr(a, b + 2 - a);
  }
  static AttributeItem list_item(int16_t id, AttributeList* list) {
    AttributeItem it = item_of(id, ty::v64);
    it.v.ptr = list;
    return it;
  }
  AttributeList* list(std::vector<AttributeListEntry> entries) {
    entries_.push_back(std::move(entries));
    std::vector<AttributeListEntry>& e = entries_.back();
    lists_.push_back(AttributeList{size32(e.size()), size32(e.size()), e.data()});
    return &lists_.back();
  }
  std::deque<std::vector<AttributeListEntry>> entries_;
  std::deque<AttributeList> lists_;
};

TEST_F(Applets, JavaApplet) {
  open("JAVA", {item_text(attr::codebase, "http://srv/applets")});
  EXPECT_EQ(object({item_text(attr::applet_code, "GraphApp.class"), item_text(attr::archive, "graph.jar"),
                    item_text(attr::parameter_name, "Data"), item_text(0, "1,2")}),
            " \n<APPLET NAME=\"GIDX7\"\n CODE=\"GraphApp.class\"\n CODEBASE=\"http://srv/applets\"\n"
            " ARCHIVE=\"graph.jar\"\n MAYSCRIPT\n Align=TOP\n>\n"
            "<PARAM NAME=\"Data\" VALUE=\"1,2\"><PARAM NAME=\"HoldDisplay\" VALUE=\"1\">\n"
            "Sorry, there was a problem displaying the applet in your browser.\n</APPLET>\n\n");
}

TEST_F(Applets, ActiveXObject) {
  open("ACTIVEX", {item_text(attr::archive, "http://srv/ctl.cab")});
  EXPECT_EQ(object({item_text(attr::classid, "\"clsid:0001\"")}, "Tinted"),
            " \n\n<OBJECT ID=\"GIDX7\"\n CLASSID=\"clsid:0001\"\n CODEBASE=\"http://srv/ctl.cab\"\n class=\"Tinted\"\n"
            " Align=TOP\n>\n<PARAM NAME=\"HoldDisplay\" VALUE=\"1\">\n<PARAM NAME=\"BackColor\" VALUE=\"#FF0000\" >\n"
            "Sorry, there was a problem displaying the ActiveX control in your browser.\n</OBJECT>\n\n");
}

// A parameter of the user's replaces the default of its name (any case).
TEST_F(Applets, UsersParametersSuppressTheirDefaults) {
  struct Case {
    std::vector<AttributeListEntry> params;
    const char* element;
    bool hold, back;
  };
  const Case cases[] = {
      {{{"holddisplay", "0"}}, "Tinted", false, true},
      {{{"BACKCOLOR", "blue"}}, "Tinted", true, false},
      {{{"BackColor", nullptr}, {"HoldDisplay", nullptr}}, "Tinted", false, false},
      {{}, "Graph", true, false},  // no background colour: no BackColor
  };
  for (const Case& c : cases) {
    open("ACTIVEX", {list_item(attr::parameter_list, list(c.params))});
    const std::string text = object({item_text(attr::classid, "x")}, c.element);
    EXPECT_EQ(text.find("<PARAM NAME=\"HoldDisplay\" VALUE=\"1\">") != std::string::npos, c.hold) << text;
    EXPECT_EQ(text.find("<PARAM NAME=\"BackColor\" VALUE=") != std::string::npos, c.back) << text;
  }
}

// Names and values land inside their quotes; a name that cannot stand as an
// attribute name is left out with a note.
TEST_F(Applets, ValuesAreEscapedInTheirQuotes) {
  open("JAVA", {item_text(attr::codebase, "http://x/\"><script>"), item_text(attr::archive, "a\"b.jar"),
                list_item(attr::attribute_list, list({{"onmouseover=\"x\"", "y"}, {"HSPACE", "5\"><b"}})),
                list_item(attr::parameter_list, list({{"p\"q", "<v>&"}}))});
  const std::string text = object({item_text(attr::applet_code, "C\"ode"), item_text(attr::parameter_name, "n\""),
                                   item_text(0, "v\"")});
  for (const char* want : {" CODE=\"C&quot;ode\"\n", " CODEBASE=\"http://x/&quot;&gt;&lt;script&gt;\"\n",
                           " ARCHIVE=\"a&quot;b.jar\"\n", " HSPACE=\"5&quot;&gt;&lt;b\"\n",
                           "<PARAM NAME=\"p&quot;q\" VALUE=\"&lt;v&gt;&amp;\">\n",
                           "<PARAM NAME=\"n&quot;\" VALUE=\"v&quot;\">"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("onmouseover"), std::string::npos) << text;
  EXPECT_EQ(count_in_log("NOTE: An attribute of the graph object is left out"), 1) << log_;
}

// Where the applet's archive is found: the adapter's location as it stands,
// the APPLETLOC option as a file URL (with "!QUVROOT" replaced), or the path
// of the archive itself.
TEST_F(Applets, CodebaseAndArchive) {
  struct Case {
    const char* location;   // the adapter's
    const char* option;     // APPLETLOC
    const char* archive;    // the adapter's
    const char* codebase;   // empty: none written
    const char* written_archive;
  };
  const Case cases[] = {
      {"http://srv/a", "", "g.jar", "http://srv/a", "g.jar"},
      {"", "/opt/applets", "g.jar", "file:///opt/applets", "g.jar"},
      {"", "http://web/applets", "g.jar", "http://web/applets", "g.jar"},
      {"", "!QUVROOT/applets", "g.jar", "file:///usr/quv/applets", "g.jar"},
      {"", "", "g.jar", "", "g.jar"},
      {"", "", "http://srv/lib/g.jar", "http://srv/lib", "g.jar"},
      {"", "/loc", "http://g.jar", "file:///loc", "http://g.jar"},
      {"", "/loc", "/g.jar", "", "g.jar"},  // nothing before the path: no codebase
      {"", "", "", "", "yolgraph.jar"},
  };
  ::setenv("QUVROOT", "/usr/quv", 1);
  for (const Case& c : cases) {
    host_option_set("APPLETLOC", c.option);
    open("JAVA", {item_text(attr::codebase, c.location), item_text(attr::archive, c.archive)});
    const std::string text = object({item_text(attr::applet_code, "G")});
    const std::string codebase = std::string(" CODEBASE=\"") + c.codebase + "\"\n";
    if (*c.codebase) EXPECT_NE(text.find(codebase), std::string::npos) << c.archive << "\n" << text;
    else EXPECT_EQ(text.find(" CODEBASE="), std::string::npos) << c.archive << "\n" << text;
    EXPECT_NE(text.find(std::string(" ARCHIVE=\"") + c.written_archive + "\"\n"), std::string::npos)
        << c.archive << "\n" << text;
  }
}

TEST_F(Applets, UnknownDeviceWritesNothing) {
  open("PNG");
  EXPECT_EQ(send(body(), sel::create_graph, {item_text(attr::applet_code, "G")}), 0) << log_;
  const std::string file = finish_and_read("b.html");
  EXPECT_EQ(file.find("<APPLET"), std::string::npos);
  EXPECT_EQ(file.find("<OBJECT"), std::string::npos);
}

TEST_F(Applets, LoadScripts) {
  open("JAVA");
  Object* b = body();
  ASSERT_EQ(send(b, sel::OnLoad_Object_Start), 0) << log_;
  ASSERT_EQ(send(b, sel::put_string, {item_text(0, "x"), item_i32(attr::word_mode, -1), item_i32(attr::end_line, 1)}),
            0);
  ASSERT_EQ(send(b, sel::OnLoad_Object_End), 0);
  html_doc(b)->onload_hold = 1;  // the functions are written already: the load code alone
  ASSERT_EQ(send(b, sel::OnLoad_Object_Start), 0);
  ASSERT_EQ(send(b, sel::OnLoad_Object_End), 0);
  const std::string file = finish_and_read("b.html");
  const std::string first =
      "<SCRIPT LANGUAGE=\"JavaScript\">\n \nfunction windowUnload_3()\n{\n if ( document.GIDX7 )\n {\n"
      "  document.cookie = document.GIDX7.GetState();\n }\n \n}\n \nfunction windowLoad_3()\n{\n"
      " \n/*** On Load Code for GIDX7 ***/\nx\n}\n</SCRIPT>\n";
  const std::string second = " \n/*** On Load Code for GIDX7 ***/\n}\n</SCRIPT>\n";
  EXPECT_NE(file.find(first + second), std::string::npos) << file;
}

}  // namespace
