// The destinations' graph views (markup, HTML, RTF, printer, monospace) over
// a real output and the real graph engine, their destination document a
// double that keeps what it was asked: the picture's size and name, the
// applet form drawn as a picture, the kinds each view keeps, the HTML it
// writes (escaped, centred around the img only), the image map, and no
// temporary file left behind.
#include <cstdio>
#include <fstream>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/statgraph/views/stgdest.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "hostcm/markup_escape.h"
#include "view_fixture.h"
#include "yol/include/output_paths.h"
#include "yol/include/results_store.h"
#include "yol/include/yol_object.h"
#include "yol/include/yol_services.h"

namespace {
using namespace testing_support::graph_view;
namespace fs = std::filesystem;

// Runs a small scatter through each destination's view and checks what the view asked of its
// document, what it logged and which files it wrote. The document is a registered test class whose
// methods append one line per call to the state behind doc_state(); a similar class stands in for
// the session's server. A test sets that state and the session's graph options first, then draw()
// makes the view, puts the rows, ends the output and deletes the view. Comparing the recorded
// lines in order shows both what was sent and what was not.
constexpr std::string_view kScatter = "layout overlay; scatterplot x=Height y=Born; endlayout;";

// What the destination document double answers and keeps.
struct DocState {
  // Answered for attr::image_types. Emptying it plays a destination that takes no pictures.
  std::string kinds = "png,gif";
  std::string tagset = "html4";
  int32_t type = 0;
  bool centred = false;
  // Makes flush_buf answer a failure; the call is still recorded.
  bool flush_fails = false;
  std::vector<std::string> calls;
  std::vector<bool> image_file_there;  // whether the picture was there when `image` came
};
// The class methods are plain functions without access to the fixture, so they share this one
// static object. It outlives a test, which is why SetUp assigns a fresh DocState.
DocState& doc_state() {
  static DocState s;
  return s;
}

// Id and type must both match, so an item with the right id but another type is passed over. An
// absent item gives empty text, which a recorded line shows as "kind=" or "map=" with nothing
// after it.
std::string text_item(const AttributeItem* items, int32_t count, int16_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == id && items[i].type == ty::text) return std::string(items[i].text_view());
  return {};
}
// An absent item reads as 0, so a recorded "scale=0" can mean either a zero or no such item.
int32_t int_item(const AttributeItem* items, int32_t count, int16_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == id && items[i].type == ty::i32) return items[i].v.i32;
  return 0;
}

// Answers by replacing each asked item in place. An attribute the double does not know is marked
// in its own status while the call still returns 0, so one unknown item does not spoil the others.
Status doc_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Static because the answered list item is built on this array's address, which has to stay
  // valid after the method returns. The next request for the record overwrites it.
  static std::array<AttributeItem, kEnvSlots> record{};
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::image_types) it = item_text(it.id, doc_state().kinds);
    else if (it.id == attr::object_text) it = item_text(it.id, doc_state().tagset);
    else if (it.id == attr::value_type) it = item_i32(it.id, doc_state().type);
    else if (it.id == attr::current_record) {
      record.fill(AttributeItem{});
      record[envslot::horizontal] = item_text(attr::horizontal_justify, doc_state().centred ? "C" : "L");
      it = item_list(it.id, record.data(), kEnvSlots);
    } else {
      it.status = st::attr_not_set;
    }
  }
  return 0;
}

// The opening and the closing event carry the same name; a nonzero finish item adds " finish",
// which tells them apart in the list.
Status doc_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string call = "event " + text_item(items, count, attr::positional);
  if (int_item(items, count, attr::finish)) call += " finish";
  doc_state().calls.push_back(call);
  return 0;
}
// Flattens the call into one line so that a test can compare it whole or search it for a part such
// as "kind=PNG".
Status doc_image(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::string first = count > 0 && items[0].type == ty::text ? std::string(items[0].text_view()) : "";
  doc_state().calls.push_back("image " + first + " kind=" + text_item(items, count, attr::kind) +
                              " alt=" + text_item(items, count, attr::alt_text) +
                              " size=" + std::to_string(int_item(items, count, attr::style_width)) + "x" +
                              std::to_string(int_item(items, count, attr::height_alias)) +
                              " map=" + text_item(items, count, attr::name) +
                              " scale=" + std::to_string(int_item(items, count, attr::layout_x)));
  // Looked up during the call, since a later look would not tell whether the picture was there
  // when the document took it. The path may come in the name item or as the first item, so either
  // one counts.
  doc_state().image_file_there.push_back(fs::exists(text_item(items, count, attr::name)) || fs::exists(first));
  return 0;
}
Status doc_put(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  doc_state().calls.push_back("put " + (count > 0 ? std::string(items[0].text_view()) : std::string()));
  return 0;
}
// One instance per selector registered in SetUp. N indexes the names below, so their order has to
// match the indexes given there.
template <int N>
Status doc_named(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  static const char* const names[] = {"center_start", "center_end", "env_start", "env_end", "flush_buf"};
  doc_state().calls.push_back(names[N]);
  // The call was recorded above before the status is chosen, so a failed flush still shows as
  // "flush_buf" in the list. Index 4 is the one that can fail.
  return N == 4 && doc_state().flush_fails ? st::make(0x80122999u) : 0;
}

// What the session's server double was told.
std::vector<std::string>& server_calls() {
  static std::vector<std::string> calls;
  return calls;
}
// Four items are read by position, so a shorter call is refused before any access. A line reads as
// number, whether a node was given, then the two texts, separated by spaces.
Status server_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return st::bad_item;
  server_calls().push_back(std::to_string(items[0].v.i32) + " node=" + (items[1].v.ptr ? "set" : "none") + " " +
                           std::string(items[2].text_view()) + " " + std::string(items[3].text_view()));
  return 0;
}

// The width and height a PNG file's header states.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  // A PNG file starts with an 8-byte signature, then the IHDR chunk's length and name of 4 bytes
  // each, so the width is at byte 16 and the height at byte 20. The buffer starts as zeros, so a
  // file that cannot be read gives 0 by 0.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto word = [&](int at) {
    // The words are stored high byte first: 00 00 02 80 gives 2 * 256 + 128 = 640.
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

class DestinationViews : public GraphViewTest {
 protected:
  // The base fixture is set up first. The double's class has to be registered before it can be
  // instantiated, and the instance has to be in the adapter before a view is made.
  void SetUp() override {
    GraphViewTest::SetUp();
    doc_state() = DocState{};
    server_calls().clear();
    testing_support::add_test_class({"TEST", "STGDESTDOC", "BASE.OBJECT", 8,
                    {{sel::get_attrs, doc_get},
                     {sel::event_out, doc_event},
                     {sel::image, doc_image},
                     {sel::put_string, doc_put},
                     {sel::center_start, doc_named<0>},
                     {sel::center_end, doc_named<1>},
                     {sel::env_start, doc_named<2>},
                     {sel::env_end, doc_named<3>},
                     {sel::flush_buf, doc_named<4>},
                     {sel::add_dependent, answer_zero},
                     {sel::remove_dependent, answer_zero}},
                    {}});
    testing_support::add_test_class({"TEST", "STGSERVER", "BASE.OBJECT", 8, {{sel::event, server_event}}, {}});
    ASSERT_EQ(host_new_inst("TEST", "STGDESTDOC", &doc_, nullptr), 0);
    adapter_objects()[attr::document_object] = doc_;
    adapter_texts()[attr::gpath_path] = dir_.string();
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    // Tests change the format, the counter and the test flag in the session's block, so its
    // options are kept here and put back in TearDown.
    saved_ = block_->graph_options;
    temp_folder_ = host_library_path("WORK");
    if (temp_folder_.empty()) temp_folder_ = "/tmp";
    // Taken last, before the test makes a view, so that TearDown can tell whether the count has
    // grown.
    temp_before_ = temp_files();
  }
  // A view left standing by a stopped test is deleted before the count, since its temporary files
  // go with it. The adapter's slot is emptied before doc_ is deleted, so it does not keep a dead
  // pointer.
  void TearDown() override {
    if (view_) host_delete(view_);
    view_ = nullptr;
    EXPECT_EQ(temp_files(), temp_before_) << "a temporary file of the graph stayed behind";
    block_->graph_options = saved_;
    adapter_objects()[attr::document_object] = nullptr;
    host_delete(doc_);
    GraphViewTest::TearDown();
  }

  // Counts names that start with "stg", are longer than 10 characters and contain one of the three
  // suffixes. A plain "stg.xml" has 7 characters and is not counted, nor is a picture.
  size_t temp_files() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(temp_folder_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("stg", 0) == 0 && name.size() > 10 && (name.find(".mrk") != std::string::npos ||
                                                           name.find(".xml") != std::string::npos ||
                                                           name.find(".map") != std::string::npos))
        ++n;
    }
    return n;
  }

  // image_format points at the characters of requested_ without owning them. The text therefore
  // lives in a member that has to stay unchanged while a view may read it, and TearDown puts the
  // old options back before the member is destroyed.
  void request(std::string_view type) {
    requested_ = std::string(type);
    block_->graph_options.image_format = RoomText{0, size32(requested_.size()), requested_.data()};
  }

  // The scatter of three rows through a destination's view, to its end.
  void draw(std::string_view package) {
    deliver(package);
    finish_view();
  }
  // The same, the view left standing.
  void deliver(std::string_view package) {
    // Tests call this in loops, so the data object of the previous round is deleted before
    // three_columns makes the next one.
    if (data_) host_delete(data_);
    data_ = nullptr;
    // put() takes no argument: the values travel through this row, whose address three_columns was
    // given. It ends with this method, so no row may be put after deliver returns.
    ThreeColumns row;
    three_columns(&row);
    view(graph(kScatter), {}, package);
    const ThreeColumns rows[] = {{150, "a", 10}, {160, "b", 20}, {170, "c", 15}};
    for (const ThreeColumns& r : rows) {
      row = r;
      ASSERT_EQ(put(), 0) << log_;
    }
    ASSERT_EQ(end(), 0) << log_;
  }

  // One line per call, each ended by a line feed. An empty result means the document was asked
  // nothing that the double records.
  std::string calls() const {
    std::string all;
    for (const std::string& c : doc_state().calls) all += c + "\n";
    return all;
  }
  // Gives the first image call, so a test that draws more than once clears the list in between.
  // Without such a call the result is empty and a search in it fails.
  std::string image_call() const {
    for (const std::string& c : doc_state().calls)
      if (c.rfind("image ", 0) == 0) return c;
    return {};
  }

  Object* doc_ = nullptr;
  // Belongs to the session; the fixture borrows it and does not delete it.
  SessionControlBlock* block_ = nullptr;
  GraphOptions saved_{};
  std::string requested_, temp_folder_;
  size_t temp_before_ = 0;
};

TEST_F(DestinationViews, TheMarkupViewSendsThePictureInsideAlignOutput) {
  output_name_ = handle("Heights");
  // A counter of 3 goes into the name, Heights3.png, and stands at 4 after the picture is written.
  block_->graph_options.image_counter = 3;
  draw("MARKUP");
  const std::string image = (dir_ / "Heights3.png").string();
  ASSERT_TRUE(fs::exists(image)) << log_ << calls();
  // No size from the template or the style: 640 by 480.
  EXPECT_EQ(png_size(image), std::make_pair(640u, 480u));
  // The whole list is compared, so an extra or misplaced call fails too. No label was set, so the
  // alternative text is the file name, and no map was asked for, so map is empty.
  EXPECT_EQ(calls(), "event align_output\nimage Heights3.png kind= alt=Heights3.png size=640x480 map= scale=0\n"
                     "event align_output finish\n");
  EXPECT_EQ(block_->graph_options.image_counter, 4);
}

TEST_F(DestinationViews, ATagsetWithoutImageFormatsShowsNoGraph) {
  // The double now answers an empty list of kinds. The view has to stop before its first call to
  // the document and name the tagset, html4, in the log.
  doc_state().kinds.clear();
  draw("MARKUP");
  EXPECT_EQ(calls(), "");
  EXPECT_NE(log_.find("The html4 destination names no image type"), std::string::npos) << log_;
}

TEST_F(DestinationViews, TestModeNamesCutTheOutputNameToFitTheCounter) {
  struct Case {
    int64_t counter;
    const char* file;
  };
  // The name and the counter share eight characters: 12 takes two and leaves "LongOu", 0 takes one
  // and leaves "LongOut".
  for (const Case& c : {Case{12, "LongOu12.grf"}, Case{0, "LongOut0.grf"}}) {
    SCOPED_TRACE(c.file);
    doc_state().calls.clear();
    output_name_ = handle("LongOutputName");
    block_->graph_options.test = 1;
    block_->graph_options.image_counter = c.counter;
    draw("MARKUP");
    EXPECT_TRUE(fs::exists(dir_ / c.file)) << calls() << log_;
    EXPECT_NE(image_call().find(std::string("image ") + c.file), std::string::npos) << calls();
  }
}

TEST_F(DestinationViews, TheHtmlViewWritesItsMapAndImgEscapedAndCentresTheImgOnly) {
  request("STATICMAP");
  doc_state().centred = true;
  output_name_ = handle("Heights");
  output_label_ = handle("Height \"<&>\" born");
  draw("HTML");
  const std::vector<std::string>& c = doc_state().calls;
  // The indexes up to 6 are read below, so a shorter list has to stop the test here and print what
  // came.
  ASSERT_GE(c.size(), 7u) << calls();
  EXPECT_EQ(c[0], "env_start");
  EXPECT_EQ(c[1], "put <map name=\"Heights0\">");
  EXPECT_EQ(c[2].rfind("put <area ", 0), 0u) << c[2];
  // With </map> at index 3, the area text has come in a single put. The map's name, Heights0, has
  // to be the one that usemap refers to after its "#".
  EXPECT_EQ(c[3], "put </map>");
  EXPECT_EQ(c[4], "center_start");
  EXPECT_EQ(c[5], "put <img src=\"Heights0.png\" alt=\"Height &quot;&lt;&amp;&gt;&quot; born\" width=\"640\" "
                  "height=\"480\" usemap=\"#Heights0\" border=\"0\">");
  EXPECT_EQ(c[6], "center_end");
  EXPECT_EQ(c.back(), "env_end");
}

TEST_F(DestinationViews, AnHtmlOutputWithoutALabelTakesTheReferenceAsItsAlt) {
  output_name_ = handle("Heights");
  draw("HTML");
  // Not centred and without a map, so neither the center calls nor a usemap attribute may appear
  // between env_start and env_end.
  EXPECT_EQ(calls(), "env_start\nput <img src=\"Heights0.png\" alt=\"Heights0.png\" width=\"640\" height=\"480\" "
                     "border=\"0\">\nenv_end\n");
}

TEST_F(DestinationViews, TheAppletFormIsDrawnAsAPicture) {
  for (const char* package : {"HTML", "MARKUP"}) {
    SCOPED_TRACE(package);
    doc_state().calls.clear();
    log_.clear();
    request("JAVA");
    output_name_ = handle("Applet");
    draw(package);
    EXPECT_NE(log_.find("Graphs are not embedded as applets"), std::string::npos) << log_;
    // The search minds letter case, so the output's own name, Applet, in the file name cannot be
    // taken for an APPLET element.
    EXPECT_EQ(calls().find("APPLET"), std::string::npos) << calls();
    EXPECT_NE(calls().find("Applet"), std::string::npos) << calls();
  }
}

TEST_F(DestinationViews, RtfAndPrinterKindsAndWhatTheirDocumentsAreGiven) {
  struct Case {
    const char* package;
    const char* requested;
    const char* kind;     // what the document is told
    bool converted;       // 580/602
    const char* scale;
  };
  const Case cases[] = {
      {"RTF", "EMF", "kind=PNG", true, "scale=50"},
      // the printer keeps EMF; the engine writes PNG for it, and the document is told so
      {"PRINTER", "EMF", "kind=PNG", false, "scale=0"},
      {"RTF", "PNG", "kind=PNG", false, "scale=50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.package) + " " + c.requested);
    // A fresh state for each case: image_file_there has to hold exactly one entry, and the calls
    // of the case before would hide this one's image call.
    doc_state() = DocState{};
    doc_state().kinds = "emf,png";
    log_.clear();
    request(c.requested);
    draw(c.package);
    const std::string image = image_call();
    EXPECT_NE(image.find(c.kind), std::string::npos) << calls() << log_;
    EXPECT_NE(image.find(c.scale), std::string::npos) << image;
    ASSERT_EQ(doc_state().image_file_there.size(), 1u);
    EXPECT_TRUE(doc_state().image_file_there[0]) << "the picture is there when the document takes it";
    EXPECT_EQ(log_.find("cannot be embedded by this destination") != std::string::npos, c.converted) << log_;
    // Deleting the view is part of draw, so the flush has to come after the picture was handed
    // over, with nothing sent behind it.
    EXPECT_EQ(doc_state().calls.back(), "flush_buf") << calls();
  }
}

TEST_F(DestinationViews, TheMonospaceViewKeepsItsOwnKindsAndReportsThePictureToTheServer) {
  Object* server = nullptr;
  ASSERT_EQ(host_new_inst("TEST", "STGSERVER", &server, nullptr), 0);
  // The session's own server is set aside while the double listens, and is put back before the
  // double is deleted.
  Object* real = block_->server.object;
  block_->server.object = server;
  struct Case {
    const char* requested;
    const char* type;  // the kind the view keeps
    bool refused;      // 580/605 for the request
  };
  // The document still answers "png,gif", so accepting TIFF shows that this view goes by its own
  // list. An unknown XYZ is refused in the log and falls back to GIF.
  for (const Case& c : {Case{"TIFF", "TIFF", false}, Case{"XYZ", "GIF", true}, Case{"PNG", "PNG", false}}) {
    SCOPED_TRACE(c.requested);
    server_calls().clear();
    log_.clear();
    request(c.requested);
    output_name_ = handle("Listing");
    draw("MONOSPACE");
    ASSERT_EQ(server_calls().size(), 1u) << log_;
    // The space is part of the prefix, so a number such as 200 does not pass for 20.
    EXPECT_EQ(server_calls()[0].rfind("20 ", 0), 0u) << server_calls()[0];
    EXPECT_NE(server_calls()[0].find((dir_ / "Listing").string()), std::string::npos) << server_calls()[0];
    // The server hears the kind of the file that was written.
    const std::string written = "." + lower_case(c.type) + " " + c.type;
    EXPECT_NE(server_calls()[0].find(written), std::string::npos) << server_calls()[0];
    EXPECT_EQ(log_.find("XYZ is not one the destination accepts") != std::string::npos, c.refused) << log_;
  }
  block_->server.object = real;
  host_delete(server);
}

// The listing's picture lands in the results tree of a session that has a
// results window: the real server files it under the output's level as the
// member "_image_", whose texts name the picture's kind and the picture (which
// is there, drawn whole).
class ResultsTreeView : public DestinationViews {
 protected:
  // GoogleTest runs the constructor before SetUp, so the flag is already on when SetUp prepares
  // the session.
  ResultsTreeView() { results_window_ = true; }
};

TEST_F(ResultsTreeView, TheListingsPictureLandsInTheResultsTree) {
  Object* server = block_->server.object;
  const IsHandle store = yol_results_store(block_);
  ASSERT_NE(store, 0u) << "the server opened the results store";
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  OutputPathNode* top = nullptr;
  ASSERT_EQ(yoladdp(&top, pool, 0, "Graphs", 6, 0, nullptr, 0, 0, 0), 0);
  // The pointer goes in as the parent and comes back as the new child, so it starts as a copy of
  // top and top itself stays unchanged.
  OutputPathNode* level = top;
  ASSERT_EQ(yoladdp(&level, pool, 0, "Scatter", 7, 0, nullptr, 0, 0, pathflag::leaf), 0);
  top->level_id = 1;
  level->level_id = 2;

  request("PNG");
  output_name_ = handle("Scatter");
  // Set before the view is made, so that the output belongs to the level under which the picture
  // is looked for below.
  path_node_ = level;
  ThreeColumns row;
  three_columns(&row);
  view(graph(kScatter), {}, "MONOSPACE");
  // The server is told of the output after its view exists and before the first row is put.
  ASSERT_EQ(send(server, sel::dirf_open, item_ptr(0, &interface_), item_obj(0, view_), item_i64(0, reskind::paged),
                 item_obj(0, nullptr)),
            0)
      << log_;
  for (const ThreeColumns& r : {ThreeColumns{150, "a", 10}, ThreeColumns{160, "b", 20}}) {
    row = r;
    ASSERT_EQ(put(), 0) << log_;
  }
  ASSERT_EQ(end(), 0) << log_;
  finish_view();
  // The levels are closed from the inside out, the child before its parent, once the view has
  // gone. The pool their nodes were made with is given up at the very end.
  EXPECT_EQ(send(server, sel::dirf, item_ptr(0, level)), 0);
  EXPECT_EQ(send(server, sel::dirf, item_ptr(0, top)), 0);

  IsHandle dir = 0;
  // The length counts both separators: 1 + 6 + 1 + 7 = 15.
  ASSERT_EQ(xysopen(store, &dir, "\\Graphs\\Scatter", 15, nullptr, is_kind::directory, is_access::read, nullptr), 0)
      << log_;
  // The first two items are given; the last two are empty text slots that the server fills in this
  // same array.
  AttributeItem asked[] = {item_i64(0, static_cast<int64_t>(dir)), item_ptr(attr::task_context, session_->context),
                           item_of(attr::link_image, ty::text), item_of(attr::link_image_second, ty::text)};
  ASSERT_EQ(send(server, sel::query_link, std::span<AttributeItem>(asked)), 0);
  // The member keeps the type first and the path second.
  const std::string kind(asked[2].text_view()), image(asked[3].text_view());
  EXPECT_EQ(kind, "PNG");
  EXPECT_EQ(fs::path(image).parent_path(), dir_) << image;
  // Just the start of the name is compared, because a counter may follow it.
  EXPECT_EQ(fs::path(image).filename().string().rfind("Scatter", 0), 0u) << image;
  EXPECT_EQ(fs::path(image).extension(), ".png") << image;
  EXPECT_TRUE(fs::exists(image)) << image;
  EXPECT_EQ(png_size(image), (std::pair<uint32_t, uint32_t>{640, 480}));
  xysclos(dir, 1);
  xmpoold(pool);
}

// A flush that fails is answered, and the view goes all the same: its
// temporary files with it (TearDown counts them), its memory (the sanitizer).
TEST_F(DestinationViews, AFailedFlushStillDeletesTheView) {
  for (const char* package : {"RTF", "PRINTER"}) {
    SCOPED_TRACE(package);
    doc_state().flush_fails = true;
    // deliver leaves the view standing, so the test can delete it itself and see the status that
    // the failed flush gives.
    deliver(package);
    EXPECT_NE(host_delete(view_), 0);
    // Cleared although the deletion answered a failure: the view is gone, and TearDown would
    // otherwise delete it again.
    view_ = nullptr;
    EXPECT_EQ(doc_state().calls.back(), "flush_buf");
  }
}

TEST_F(DestinationViews, AMapFileThatIsNotThereIsSaidAndGivesNoMap) {
  std::string text = "kept";
  EXPECT_FALSE(stgdest_take_map((dir_ / "none.map").string(), &text));
  // A failed read leaves the caller's text as it was; a successful one below replaces "kept"
  // instead of adding to it.
  EXPECT_EQ(text, "kept");
  EXPECT_NE(log_.find("The image map file"), std::string::npos) << log_;
  // The unnamed stream is destroyed at the end of this statement, which closes the file before it
  // is read back.
  std::ofstream((dir_ / "some.map").string()) << "<area>\n";
  EXPECT_TRUE(stgdest_take_map((dir_ / "some.map").string(), &text));
  EXPECT_EQ(text, "<area>\n");
}

TEST_F(DestinationViews, AGraphThatCannotBeDrawnIsLeftOutWithAWarning) {
  // The picture cannot be written to a folder that does not exist. The view has to find that out
  // before it writes anything, as not even env_start may be recorded.
  adapter_texts()[attr::gpath_path] = "/nonexistent-folder";
  output_name_ = handle("Lost");
  draw("HTML");
  EXPECT_EQ(calls(), "") << "no reference to a picture that is not there";
  EXPECT_NE(log_.find("The graph of the output Lost is left out"), std::string::npos) << log_;
}

TEST(DestinationViewTexts, AStyleSizeCountsAboveOnePixel) {
  struct Case {
    double value;
    int32_t unit;
    int32_t pixels;
  };
  // Values above 1 round to the nearest pixel, 400.5 to 401 and 400.49 to 400, in units 0 and 4.
  // Exactly 1.0, zero, a negative value, unit 1 and a value as large as 1e9 give 0.
  const Case cases[] = {{1.0, 0, 0},     {1.01, 0, 1},  {400.5, 4, 401}, {400.49, 0, 400},
                        {300, 1, 0},     {0, 0, 0},     {-5, 4, 0},      {1e9, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(stgdest_style_pixels(c.value, c.unit), c.pixels) << c.value << " " << c.unit;
}

TEST(DestinationViewTexts, MarkupValuesAreEscaped) {
  EXPECT_EQ(markup_escaped("a\"b<c>&d'e"), "a&quot;b&lt;c&gt;&amp;d&#39;e");
  // The two bytes of the accented letter pass through unchanged, while the line feed becomes a
  // numeric reference.
  EXPECT_EQ(markup_escaped("caf\xc3\xa9\nx"), "caf\xc3\xa9&#10;x") << "UTF-8 kept, line feed referenced";
  // None of the 5000 characters needs escaping, so the length has to come out the same.
  EXPECT_EQ(markup_escaped(std::string(5000, 'x')).size(), 5000u) << "any length";
}

}  // namespace
