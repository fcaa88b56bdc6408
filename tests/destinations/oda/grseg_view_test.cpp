// The root graphics-segment view: it reads the segment's four scalars, makes
// sure the graphics sub-libraries are there, registers the catalog, reads the
// entry's first record and calls the destination's format_row; a subclass
// that renders nothing gets the scalars and the registration only.
#include <filesystem>

#include "destinations/oda/include/grseg_view.h"
#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "oda_fixture.h"
#include "oda_loop_env.h"
#include "support/failure_loop.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {

// Carries data both ways: format_segment copies here what it found in the view, so the tests need
// not touch the view afterwards, while no_render is an input that subclass_setup reads. The border
// starts at -1, a value no test stores, so a scalar that was not fetched stands out.
struct Seen {
  int32_t format_rows = 0;
  std::string libname, memname, entry, header_name;
  int32_t border = -1;
  bool no_render = false;  // what the subclass sets before setup
};
Seen& seen() {
  static Seen s;
  return s;
}

// Runs as the destination's rendering step and copies the view's fields as they are at that
// moment. It returns a failure on purpose: the tests still expect 0 from add_output, which shows
// that the view drops this status.
Status format_segment(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  GrsegViewData* d = grseg_view_data(self);
  ++seen().format_rows;
  seen().libname = d->libname;
  seen().memname = d->memname;
  seen().entry = d->entry;
  seen().border = d->border;
  // The name field is taken as exactly eight bytes, padding included: "PIE" arrives with five
  // blanks, and a header that was never read gives eight zero bytes.
  seen().header_name.assign(reinterpret_cast<const char*>(d->header), 8);
  return st::make(0x80122099u);  // not passed on
}

// A subclass's setup that may ask for no rendering, then runs the root's.
Status subclass_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  // The flag has to be in place before the root's setup, which fetches the scalars and decides
  // whether to render; setting it afterwards would have no effect on that run.
  grseg_view_data(self)->no_render = seen().no_render ? 1 : 0;
  return wobmth(self, context->parent, selector, count, items);
}

class GrsegView : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    seen() = Seen{};
    // Forgets earlier installs, so a non-empty list in a test shows that this test's view started
    // the sub-libraries.
    host_graph_clear_installs();
    host_log_capture(&log_);
    add_test_class({"TEST", "GRSEG_VIEW", "YOL.GRSEG_VIEW", static_cast<int32_t>(sizeof(GrsegViewData)),
                    {{sel::format_row, format_segment, 1}, {sel::setup, subclass_setup, 1}}, {}});
    const auto dir = libraries_.root() / "g";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(host_library_assign("GLIB", dir.string(), false), 0);
    // Each test finds a catalog GLIB.GSEG holding one entry, PIE; a test that needs another entry
    // writes it before showing the view.
    GraphSegment s;
    s.name = "PIE";
    ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
  }
  void TearDown() override {
    for (Object* o : data_) host_delete(o);
    // The capture writes into log_, so it must end before the fixture and its string are
    // destroyed.
    host_log_capture(nullptr);
    host_graph_clear_installs();
    OdaTest::TearDown();
  }
  AttributeItem name_item(const char* text) {
    AttributeItem n = item_of(attr::scalar_name, ty::handle);
    n.v.ptr = yolstxt(strings_, text, static_cast<int32_t>(std::strlen(text)));
    return n;
  }
  // Builds the data object the view reads: three text scalars and a numeric BORDER, each stored
  // under a name handle. The object joins data_, so TearDown deletes it and callers must not.
  Object* segment_data(const char* lib, const char* mem, const char* entry, int32_t border) {
    Object* o = nullptr;
    AttributeItem name = item_of(attr::name, ty::handle);
    name.v.ptr = yolstxt(strings_, "GRSEG", 5);
    AttributeItem made[] = {item_i32(attr::separator, 0), name};
    EXPECT_EQ(host_new_inst("yol", "dsuper", &o, nullptr, 2, made), 0);
    data_.push_back(o);
    EXPECT_EQ(send(o, sel::scalar_set, name_item("libname"), item_text(attr::scalar_value, lib)), 0);
    EXPECT_EQ(send(o, sel::scalar_set, name_item("memname"), item_text(attr::scalar_value, mem)), 0);
    EXPECT_EQ(send(o, sel::scalar_set, name_item("entry"), item_text(attr::scalar_value, entry)), 0);
    EXPECT_EQ(send(o, sel::scalar_set, name_item("BORDER"), item_i32(attr::scalar_value, border)), 0);
    return o;
  }
  // The view is set up within add_output, so a failure of its setup comes back as this status.
  Status show(Object* data_object) {
    Object* a = adapter("TEST");
    OutputInterface out = interface("GRSEG_VIEW", data_object);
    return add_output(a, out);
  }

  TempLibraries libraries_{"grsegview"};
  std::vector<Object*> data_;
  std::string log_;
};

TEST_F(GrsegView, ReadsTheScalarsAndTheHeaderAndCallsFormatRow) {
  ASSERT_EQ(show(segment_data("GLIB", "GSEG", "PIE", 1)), 0) << log_;
  EXPECT_EQ(seen().format_rows, 1);
  EXPECT_EQ(seen().libname, "GLIB");
  EXPECT_EQ(seen().memname, "GSEG");
  EXPECT_EQ(seen().entry, "PIE");
  EXPECT_EQ(seen().border, 1);
  EXPECT_EQ(seen().header_name, "PIE     ");
  EXPECT_FALSE(host_graph_installs().empty());  // the sub-libraries were started
}

TEST_F(GrsegView, AnEntryNameIsCutToEightCharacters) {
  GraphSegment s;
  s.name = "LONGNAME";
  ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
  // The name passed has eleven characters; only its first eight, "LONGNAME", match the entry
  // written above, so finding the header proves the cut.
  ASSERT_EQ(show(segment_data("GLIB", "GSEG", "LONGNAMEXYZ", 0)), 0) << log_;
  EXPECT_EQ(seen().header_name, "LONGNAME");
}

TEST_F(GrsegView, NoRenderFetchesAndRegistersOnly) {
  // Must come after SetUp, which resets the record, and before show(), during which the subclass
  // reads it. PIE does exist, so a count of 0 is due to the flag and not to a missing entry.
  seen().no_render = true;
  ASSERT_EQ(show(segment_data("GLIB", "GSEG", "PIE", 0)), 0) << log_;
  EXPECT_EQ(seen().format_rows, 0);
  EXPECT_FALSE(host_graph_installs().empty());
}

TEST_F(GrsegView, AMissingEntryIsLoggedAndFormatRowStillRuns) {
  // No entry NONE was written. The view treats this as an error to log and not as a failure: the
  // status stays 0, and format_row sees a header of zero bytes.
  ASSERT_EQ(show(segment_data("GLIB", "GSEG", "NONE", 0)), 0) << log_;
  EXPECT_EQ(seen().format_rows, 1);
  EXPECT_EQ(seen().header_name, std::string(8, '\0'));
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(GrsegView, SubLibrariesThatCannotStartFailTheView) {
  // In contrast to a missing entry, a sub-library that cannot start stops the setup with a failed
  // status before format_row is reached.
  host_graph_fail_install("QUVXGSUB");
  EXPECT_TRUE(failed(show(segment_data("GLIB", "GSEG", "PIE", 0))));
  EXPECT_NE(log_.find("The graphics sub-libraries cannot be loaded."), std::string::npos) << log_;
  EXPECT_EQ(seen().format_rows, 0);
}

// Registers the same class as the fixture's SetUp, but as a free function, since the loop
// environment takes it as an argument. A change to the handlers belongs in both places.
void add_grseg_view() {
  add_test_class({"TEST", "GRSEG_VIEW", "YOL.GRSEG_VIEW", static_cast<int32_t>(sizeof(GrsegViewData)),
                  {{sel::format_row, format_segment, 1}, {sel::setup, subclass_setup, 1}}, {}});
}

// The segment's data object and its catalog are made before the loop; the
// loop covers the view's life on them.
struct Env : OdaLoopEnv {
  // The strings listed are the ones later looked up through handle_of; a new scalar or view name
  // used by this environment has to be added here too.
  Env() : OdaLoopEnv(add_grseg_view, {"GRSEG_VIEW", "GRSEG", "libname", "memname", "entry", "BORDER"}) {
    // Also resets no_render to false, so the loop runs the full path, including the header read
    // and format_row.
    seen() = Seen{};
    host_graph_clear_installs();
    const auto dir = libraries.root() / "g";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(host_library_assign("GLIB", dir.string(), false), 0);
    GraphSegment s;
    s.name = "PIE";
    EXPECT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
    AttributeItem made[] = {item_i32(attr::separator, 0), handle("GRSEG", attr::name)};
    EXPECT_EQ(host_new_inst("yol", "dsuper", &segment, nullptr, 2, made), 0);
    const char* const names[] = {"libname", "memname", "entry"};
    const char* const values[] = {"GLIB", "GSEG", "PIE"};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(send(segment, sel::scalar_set, handle(names[i], attr::scalar_name), item_text(attr::scalar_value, values[i])), 0);
    EXPECT_EQ(send(segment, sel::scalar_set, handle("BORDER", attr::scalar_name), item_i32(attr::scalar_value, 0)), 0);
  }
  // This body runs before the members and the base class are destroyed, so the segment is deleted
  // while the libraries and the string manager still exist.
  ~Env() { host_delete(segment); }
  // The environment owns the segment; a copy would delete the same object a second time.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  AttributeItem handle(const char* text, int16_t id) {
    AttributeItem n = item_of(id, ty::handle);
    n.v.ptr = handle_of(text);
    return n;
  }
  TempLibraries libraries{"grsegloop"};
  Object* segment = nullptr;
};

Status show_segment(Env& e, Object* adapter) {
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "TEST"));
  if (failed(s)) return s;
  OutputInterface out{};
  out.output = e.output;
  out.string_manager = e.strings;
  out.view_name = e.handle_of("GRSEG_VIEW");
  out.data = e.segment;
  // Leaves no view from an earlier round, so back() below can only be one made by this add_output.
  recorder().views.clear();
  if (s = send(adapter, sel::add_output, item_ptr(0, &out)); failed(s)) return s;
  // If add_output succeeds but no view was recorded, the round is reported as out_of_memory
  // instead of passing as a success. Otherwise the view is ended here, and the status of that step
  // becomes the result.
  return recorder().views.empty() ? st::out_of_memory : send(recorder().views.back(), sel::end_output);
}

const FailureCase<Env> kCases[] = {
    {"YOL.GRSEG_VIEW",
     [](Env& e) {
       // The adapter is created by object_life for the run, while the segment in `e` was made
       // beforehand and is reused; the callback must therefore leave the segment undeleted.
       return object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                          [&e](Object* a) { return show_segment(e, a); });
     }},
};
YOL_FAILURE_LOOP(GrsegViewLoop, Env, kCases);

}  // namespace
