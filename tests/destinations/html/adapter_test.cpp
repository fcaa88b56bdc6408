// The HTML adapter's options and files, the module entry, the default-name
// rule, markers and anchors, and the results-window notices.
#include <cstring>
#include <string>
#include <tuple>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "html_fixture.h"
#include "host/stores/filerefs.h"
#include "host/services/results.h"
#include "yol/include/control_blocks.h"
#include "yol/include/file_notice.h"
#include "yol/include/yol_services.h"

namespace {
using namespace html_test;

class Adapter : public HtmlTest {
 protected:
  std::string adapter_text(int16_t id) {
    AttributeItem it = item_of(id, ty::text);
    EXPECT_EQ(send(adapter_, sel::get_attrs, {it}), 0);
    AttributeItem got[] = {item_of(id, ty::text)};
    wobmth(adapter_, nullptr, sel::get_attrs, 1, got);
    return std::string(got[0].text_view());
  }
  // The name the body gives the anchor of its coming output.
  std::string reference_name() {
    AttributeItem got[] = {item_of(attr::reference_name, ty::text)};
    wobmth(body(), nullptr, sel::get_attrs, 1, got);
    return std::string(got[0].text_view());
  }
  int32_t adapter_int(int16_t id) {
    AttributeItem got[] = {item_of(id, ty::i32)};
    wobmth(adapter_, nullptr, sel::get_attrs, 1, got);
    return item_int(got[0]);
  }
};

TEST_F(Adapter, EntryAnswersTheRequestsOfPackageHtml) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"HTML", "ODA", true},          {"html", "oda", true},        {"Html", "Document", true},
      {"html", "ENVIRONMENT", true},  {"html", "env_mgr", true},    {"html", "table", true},
      {"htm", "oda", false},        {"htmlx", "oda", false},
      {"html", "statgraphview", false}, {"html", "od", false},      {"yol", "oda", false},
  };
  for (const auto& [package, name, found] : cases) {
    ClassRequest r{};
    r.package_name = package;
    r.package_length = static_cast<int32_t>(std::strlen(package));
    r.class_name = name;
    r.class_length = static_cast<int32_t>(std::strlen(name));
    ClassRequest* rp = &r;
    const Status s = quvhtm(1, &rp);
    EXPECT_EQ(!failed(s), found) << package << "." << name;
    if (!found) {
      EXPECT_TRUE(status_is(s, st::class_not_found)) << package << "." << name;
    }
  }
  EXPECT_EQ(quvhtm(0, nullptr), 0);
}

// Every request of the module entry builds its class in package HTML over
// the parent the destination extends; whatever else is asked is unknown.
TEST_F(Adapter, EveryRequestOfTheEntryBuildsItsClassOverItsParent) {
  const std::pair<const char*, const char*> requests[] = {
      {"oda", "GENDOC.ODA"},
      {"document", "GENIO.DOCUMENT"},
      {"table_view", "GENDOC.TABLE_VIEW"},
      {"tree_view", "GENDOC.TREE_VIEW"},
      {"by_view", "GENDOC.BY_VIEW"},
      {"batch_view", "GENDOC.BATCH_VIEW"},
      {"grseg_view", "YOL.GRSEG_VIEW"},
      {"report_view", "GENDOC.REPORT_VIEW"},
      {"rep_view", "GENDOC.REP_VIEW"},
      {"freq_view", "GENDOC.FREQ_VIEW"},
      {"bitable_view", "GENDOC.BITABLE_VIEW"},
      {"bielem_view", "GENDOC.BIELEM_VIEW"},
      {"null_view", "GENDOC.NULL_VIEW"},
      {"table", "GENIO.TABLE"},
      {"trow", "GENIO.TROW"},
      {"tcell", "GENIO.TCELL"},
      {"font", "GENIO.FONT"},
      {"color", "GENIO.COLOR"},
      {"environment", "GENIO.ENVIRONMENT"},
      {"env_mgr", "GENIO.ENV_MGR"},
  };
  for (const auto& [request, parent] : requests) {
    SCOPED_TRACE(request);
    ClassRecord* cls = nullptr;
    ASSERT_EQ(host_find_class("html", request, &cls), 0) << log_;
    ASSERT_NE(cls, nullptr);
    std::string name = std::string("HTML.") + request;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cls->layout->name, name);
    ASSERT_NE(cls->parent, nullptr);
    EXPECT_EQ(cls->parent->layout->name, parent);
  }
  for (const char* other : {"statgraphview", "graph_view", "view", "report_node", "views"}) {
    ClassRequest r{};
    r.package_name = "html";
    r.package_length = 4;
    r.class_name = other;
    r.class_length = static_cast<int32_t>(std::strlen(other));
    ClassRequest* rp = &r;
    EXPECT_EQ(quvhtm(1, &rp), st::class_not_found) << other;
  }
}

TEST_F(Adapter, DefaultNamesNumberTheSessionsBodies) {
  struct Case {
    const char* name;
    bool default_name;
  };
  const Case cases[] = {{"quvhtm.html", true}, {"x-quvhtm.html", true}, {"x.quvhtm.html", true},
                        {"x_quvhtm.html", false}, {"xquvhtm.html", false}, {"x7quvhtm.html", false},
                        {"QUVHTM.html", false}};
  for (const Case& c : cases) {
    oda_set_default_name_counter(0);
    NameParts parts;
    ASSERT_EQ(oda_break_name(0, c.name, &parts), 0);
    EXPECT_EQ(parts.default_name, c.default_name) << c.name;
    EXPECT_EQ(oda_default_name_counter(), c.default_name ? 1 : 0) << c.name;
  }
  // The first default-named body keeps its name; a second one gets the next number.
  oda_set_default_name_counter(0);
  NameParts first, second;
  ASSERT_EQ(oda_break_name(0, "quvhtm.html", &first), 0);
  EXPECT_EQ(first.number, -1);
  ASSERT_EQ(oda_break_name(0, "quvhtm.html", &second), 0);
  EXPECT_EQ(second.number, 1);
  EXPECT_EQ(second.base, "quvhtm");
  EXPECT_EQ(second.extension, ".html");
  EXPECT_EQ(oda_default_name_counter(), 2);
}

TEST_F(Adapter, UrlAttachesToTheFileBeforeIt) {
  ASSERT_EQ(present({item_text(attr::gpath_path, path("")), item_text(attr::url, "g/"),
                     item_text(attr::path_path, path("")), item_text(attr::url, "p/"),
                     item_text(attr::file_path, path("b7.html")), item_text(attr::url, "http://h/b7.html"),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  EXPECT_EQ(adapter_text(attr::gpath_url), "g/");
  EXPECT_EQ(adapter_text(attr::path_url), "p/");
  EXPECT_EQ(adapter_text(attr::body_url_base), "http://h/b");
  EXPECT_EQ(adapter_text(attr::body_url_extension), ".html");
  EXPECT_EQ(adapter_text(attr::body_base), path("b"));
  EXPECT_EQ(html_oda(adapter_)->body_counter, 7);
}

TEST_F(Adapter, TopAndBottomMatterAfterAPathAreIgnored) {
  ASSERT_EQ(present({item_text(attr::path_path, path("")), item_i32(attr::no_top_matter, 1),
                     item_text(attr::file_path, path("m.html")), item_obj(attr::style, style())}),
            0);
  EXPECT_EQ(genio_doc(body())->prologue_off, 0);
  EXPECT_EQ(finish_and_read("m.html").substr(0, 8), "\n\n<HTML>");
}

TEST_F(Adapter, ContentsTitleCanBeGiven) {
  for (bool given : {false, true}) {
    std::vector<AttributeItem> options = {item_text(attr::file_path, path("c.html")),
                                          item_text(attr::contents_path, path("toc.html"))};
    if (given) options.push_back(item_text(attr::printer_title, "Mine"));
    options.push_back(item_obj(attr::style, style()));
    ASSERT_EQ(present(options), 0) << log_;
    Object* contents = html_oda(adapter_)->contents;
    ASSERT_NE(contents, nullptr);
    AttributeItem got[] = {item_of(attr::printer_title, ty::text)};
    ASSERT_EQ(wobmth(contents, nullptr, sel::get_attrs, 1, got), 0);
    EXPECT_EQ(got[0].text_view(), given ? "Mine" : "Quv Output Table of Contents");
    finish_and_read("c.html");
  }
}

TEST_F(Adapter, FrameAloneIsRefused) {
  ASSERT_EQ(present({item_text(attr::file_path, path("f.html")), item_text(attr::frame_path, path("frame.html")),
                     item_obj(attr::style, style())}),
            0);
  EXPECT_EQ(count_in_log("frame file needs a contents or pages file"), 1) << log_;
  finish_and_read("f.html");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "frame.html"));
}

TEST_F(Adapter, NoUsableBodyFailsTheDestination) {
  EXPECT_TRUE(status_is(present({item_obj(attr::style, style())}), st::reported));
  EXPECT_EQ(count_in_log("has no usable body file"), 1) << log_;
}

TEST_F(Adapter, NewFileModeIsDroppedForAFilerefBody) {
  char ref[8] = {'H', 'T', 'M', 'L', 'O', 'U', 'T', ' '};
  ASSERT_EQ(xxrasgn(ref, path("r.html")), 0);
  ASSERT_EQ(present({item_text(attr::file_fileref, "HTMLOUT"), item_i32(attr::newfile, 2),
                     item_obj(attr::style, style())}),
            0)
      << log_;
  EXPECT_EQ(count_in_log("NEWFILE does not apply"), 1) << log_;
  EXPECT_EQ(html_oda(adapter_)->new_file_mode, 0);
}

// An unknown style falls back to the default (message 225); without the
// default either, the destination has no style (message 226).
TEST_F(Adapter, UnknownStyleFallsBack) {
  for (bool default_known : {true, false}) {
    SCOPED_TRACE(default_known);
    log_.clear();
    known_styles() = default_known ? std::vector<std::string>{"Styles.Default"} : std::vector<std::string>{};
    ASSERT_EQ(present({item_text(attr::file_path, path("s.html")), item_text(attr::style, "NoSuchStyle")}), 0) << log_;
    EXPECT_EQ(count_in_log("The style NoSuchStyle was not found; Styles.Default is used instead."), 1) << log_;
    EXPECT_EQ(count_in_log("No style could be found"), default_known ? 0 : 1) << log_;
    EXPECT_EQ(html_oda(adapter_)->style != nullptr, default_known);
    finish_and_read("s.html");
  }
}

TEST_F(Adapter, AnchorOptionIsChecked) {
  // The body's first reference name starts from an accepted anchor.
  const std::pair<const char*, const char*> cases[] = {
      {"my anchor12", "my_anchor12"}, {"a\"b", "IDX"}, {"a<b", "IDX"}, {"a(b)", "IDX"}, {"it's", "IDX"},
      {"a#b", "IDX"}};
  for (const auto& [given, name] : cases) {
    log_.clear();
    ASSERT_EQ(present({item_text(attr::file_path, path("a.html")), item_obj(attr::style, style()),
                       item_text(attr::anchor, given)}),
              0);
    AttributeItem got[] = {item_of(attr::reference_name, ty::text)};
    ASSERT_EQ(wobmth(body(), nullptr, sel::get_attrs, 1, got), 0);
    EXPECT_EQ(got[0].text_view(), name) << given;
    EXPECT_EQ(count_in_log("an anchor cannot use"), std::string_view(name) == "IDX" ? 1 : 0) << given;
    finish_and_read("a.html");
  }
}

TEST_F(Adapter, AnchorsAdvanceFromThePendingName) {
  ASSERT_EQ(present({item_text(attr::file_path, path("n.html")), item_obj(attr::style, style())}), 0);
  EXPECT_EQ(reference_name(), "IDX");
  ASSERT_EQ(send(adapter_, sel::make_ref, {item_i32(attr::advance_number, 1)}), 0);
  EXPECT_EQ(reference_name(), "IDX1");
  ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::given_anchor, "part12")}), 0);
  ASSERT_EQ(send(adapter_, sel::make_ref, {item_i32(attr::advance_number, 1)}), 0);
  EXPECT_EQ(reference_name(), "part12");
  ASSERT_EQ(send(adapter_, sel::make_ref, {item_i32(attr::advance_number, 1)}), 0);
  EXPECT_EQ(reference_name(), "part13");
}

// The page, contents, link and body requests read their items through their
// rows: the first of an id wins, an item behind a continuation is found where
// it stands, and an item of a type its row does not take fails the request
// with a status naming the request and the item.
TEST_F(Adapter, RequestsReadTheirRowsAndRefuseAWrongType) {
  ASSERT_EQ(present({item_text(attr::file_path, path("r.html")), item_obj(attr::style, style())}), 0);
  ASSERT_EQ(reference_name(), "IDX");
  ASSERT_EQ(send(adapter_, sel::make_ref, {item_i32(attr::advance_number, 0), item_i32(attr::advance_number, 1)}), 0);
  EXPECT_EQ(reference_name(), "IDX") << "the first advance_number counts";
  AttributeItem behind[] = {item_i32(attr::advance_number, 1)};
  ASSERT_EQ(send(adapter_, sel::make_ref, {gen_continue(1, behind), item_i32(attr::advance_number, 0)}), 0);
  EXPECT_EQ(reference_name(), "IDX1") << "a continuation is read where it stands";

  const std::tuple<int32_t, AttributeItem, std::string_view> wrong[] = {
      {sel::make_ref, item_text(attr::advance_number, "1"), "advance_number item of the make_ref"},
      {sel::full_href, item_i32(attr::file_path, 3), "file_path item of the full_href"},
      {sel::new_page, item_text(attr::page_begin, "yes"), "page_begin item of the new_page"},
      {sel::add_object, item_text(attr::has_children, "yes"), "has_children item of the add_object"},
      {sel::end_object, item_text(attr::has_children, "yes"), "has_children item of the end_object"},
  };
  for (const auto& [selector, item, names] : wrong) {
    SCOPED_TRACE(std::string(names));
    const Status s = send(adapter_, selector, {item});
    EXPECT_TRUE(status_is(s, ev::item_type));
    // new_page logs its failure itself; the others leave it to their caller.
    const std::string said = host_status_text(s) + log_;
    EXPECT_NE(said.find(names), std::string::npos) << said;
  }
  EXPECT_EQ(reference_name(), "IDX1") << "a refused request changes nothing";
  finish_and_read("r.html");
}

TEST_F(Adapter, MarkersOnlyForARemoteClient) {
  for (int32_t remote : {0, 1}) {
    Object* doc = document({item_i32(attr::object_server, remote)});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(send(doc, sel::yol_tag, {item_text(0, "TABLE"), item_i32(attr::transfer, 1)}), 0);
    ASSERT_EQ(send(doc, sel::set_attrs, {item_text(attr::reference_name, "IDX2")}), 0);
    ASSERT_EQ(send(doc, sel::yol_tag, {item_text(0, "TABLE"), item_i32(attr::transfer, 1),
                                       item_text(attr::document_path, "a--b")}),
              0);
    ASSERT_EQ(send(doc, sel::document_ref, {item_text(0, "x\"y")}), 0);
    const std::string want = remote ? "\n<!-- YOLTAG TYPE=TABLE -->\n\n<!-- YOLTAG TYPE=TABLE ID=IDX2 PATH=a- -b -->\n"
                                      "\n<!-- YOLTAG TYPE=ANCHOR ID=IDX2 -->\n<A NAME=\"x&quot;y\">&nbsp;</A>\n"
                                    : "<A NAME=\"x&quot;y\">&nbsp;</A>\n";
    EXPECT_EQ(written(doc), want);
    host_delete(doc);
  }
}

TEST_F(Adapter, FileNoticeIsInTheMachinesOrderAndDecodes) {
  const auto record = html_file_notice_build(1, attr::file_path, "0123456789", "");
  ASSERT_EQ(record.size(), 36u);
  auto word = [&](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, record.data() + at, 4);
    return v;
  };
  EXPECT_EQ(word(0), 36);
  EXPECT_EQ(word(4), 1);
  EXPECT_EQ(word(8), 527);
  EXPECT_EQ(word(12), 0);
  EXPECT_EQ(word(16), 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 20, 10), "0123456789");
  EXPECT_EQ(record[30], 0);
  EXPECT_EQ(record[31], 0);  // the empty URL's NUL
  const auto line = html_line_notice_build("abc");
  EXPECT_EQ(line.size(), 20u);
  int32_t line_total = 0;
  std::memcpy(&line_total, line.data(), 4);
  EXPECT_EQ(line_total, 20);
}

TEST_F(Adapter, FilesAreAnnouncedWhenTheSessionHasAResultsWindow) {
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  ASSERT_NE(b, nullptr);
  b->options |= 0x100;
  host_results_take();
  ASSERT_EQ(present({item_text(attr::file_path, path("r.html")), item_obj(attr::style, style())}), 0) << log_;
  finish_and_read("r.html");
  b->options &= ~0x100u;
  const auto notices = host_results_take();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].cls, 8);
  EXPECT_EQ(notices[0].kind, 8);
  EXPECT_EQ(notices[0].arg, 16);
  EXPECT_EQ(notices[1].arg, 32);
  const std::string name(path("r.html"));
  EXPECT_EQ(notices[0].record.size(), name.size() + 26);
}
}  // namespace

namespace {
using namespace html_test;

class AdapterTexts : public HtmlTest {};

// A link of any length is written whole (no fixed-size buffer cuts it).
TEST_F(AdapterTexts, LongLinksAreWrittenWhole) {
  ASSERT_EQ(present({item_text(attr::file_path, path("l.html")), item_obj(attr::style, style())}), 0) << log_;
  const std::string url = "http://h/" + std::string(1500, 'u') + ".html";
  ASSERT_EQ(send(body(), sel::href, {item_text(0, "t"), item_text(0, url), item_text(attr::transfer, "A")}), 0);
  EXPECT_NE(finish_and_read("l.html").find("<A HREF=\"" + url + "#A\">t</a>"), std::string::npos);
}

// The comment option cannot end its comment early.
TEST_F(AdapterTexts, CommentOptionStaysAComment) {
  ASSERT_EQ(present({item_text(attr::file_path, path("k.html")), item_obj(attr::style, style()),
                     item_text(attr::html_mark, "a --> <b>x</b>")}),
            0)
      << log_;
  const std::string out = finish_and_read("k.html");
  EXPECT_NE(out.find("<!-- RidEdovaVir -- a - -> <b>x</b>-->\n"), std::string::npos) << out;
}
}  // namespace

namespace {
using namespace html_test;

class Device : public HtmlTest {};

// The device name keeps at most 30 characters; presentation clears it.
TEST_F(Device, NameIsCutToThirtyCharacters) {
  ASSERT_EQ(present({item_text(attr::file_path, path("d.html")), item_obj(attr::style, style()),
                     item_text(attr::device, std::string(40, 'g'))}),
            0)
      << log_;
  AttributeItem got[] = {item_of(attr::device, ty::text)};
  ASSERT_EQ(wobmth(adapter_, nullptr, sel::get_attrs, 1, got), 0);
  EXPECT_EQ(got[0].text_view(), std::string(30, 'g'));
  ASSERT_EQ(present({}), 0) << log_;
  ASSERT_EQ(wobmth(adapter_, nullptr, sel::get_attrs, 1, got), 0);
  EXPECT_NE(got[0].text_view(), std::string(30, 'g'));
}
}  // namespace
