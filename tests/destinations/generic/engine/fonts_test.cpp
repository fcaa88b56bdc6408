// GENDOC.FONT and the font routines: sizes in tenths of a point, the family
// list walked entry by entry on the real fonts of fonts-urw-base35 and
// fonts-dejavu-core (the choice checked with fc-match), the default font, and
// a text measured against the advances FreeType itself gives.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "destinations/generic/engine/engine_classes.h"
#include "engine_fixture.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

namespace testing_support {
namespace {

// What fc-match prints for a pattern and a format (run without a shell).
std::string fc_match(const std::string& pattern, const std::string& format) {
  // The child writes into the second end and the parent reads from the first. The result is empty
  // if the pipe can't be made or fc-match can't be started.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    close(pipe_ends[0]);
    execlp("fc-match", "fc-match", "-f", format.c_str(), pattern.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails. _exit skips the exit handlers and the buffered output that
    // the child copied from the test process.
    _exit(127);
  }
  // The parent must close its own write end, or read would never report the end of the output and
  // the loop below would hang.
  close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  // The child is reaped after its output is drained; waiting first could block both sides if the
  // output filled the pipe.
  waitpid(child, &status, 0);
  return out;
}

SizeRecord size_of(double value, int32_t unit) { return SizeRecord{value, unit, 0, nullptr}; }

class Fonts : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    with_string_store();  // objects of the session's classes need its task block
    // The fixed-metrics engine has to go before the new one is built. Assigning directly would run
    // the old destructor last, and that resets the printer description the new engine has just
    // set.
    e_.reset();
    e_ = std::make_unique<EngineGlobals>(false);  // the real fonts
    // The base class's pointer led into the old engine's pool, which is gone.
    g_ = e_->g;
  }
  void TearDown() override {
    // The fonts were made from the engine's page globals, so they are deleted before the base
    // class releases the engine.
    for (Object* f : made_) host_delete(f);
    EngineTest::TearDown();
  }
  // Creates a GENDOC.FONT object and asks it for its FontData, which comes back through the
  // pointer of the item sent with get_attrs. A null record leaves the font attributes out. The
  // object goes on made_ before the query, so TearDown deletes it even if the test stops early.
  FontData* font(TestRecord* record, Status* status = nullptr) {
    Object* f = nullptr;
    std::vector<AttributeItem> items{item_ptr(attr::page_globals, g_)};
    if (record) items.push_back(item_list(attr::font_record, record->slots, kEnvSlots));
    const Status s = host_new_inst("gendoc", "font", &f, nullptr, size32(items.size()), items.data());
    if (status) *status = s;
    if (!f) return nullptr;
    made_.push_back(f);
    AttributeItem data = item_ptr(attr::font, nullptr);
    send(f, sel::get_attrs, data);
    return static_cast<FontData*>(data.v.ptr);
  }
  static std::string name_of(const FontData* f) { return std::string(f->name.text, static_cast<size_t>(f->name.length)); }
  std::vector<Object*> made_;
};

TEST_F(Fonts, SizesInTenthsOfAPoint) {
  struct Case {
    const char* name;
    AttributeItem slot;
    int32_t tenths;
  };
  SizeRecord ten_pt = size_of(10, lunit::pt), half_inch = size_of(0.5, lunit::in), relative = size_of(4, lunit::none);
  const Case cases[] = {
      {"10pt at 300", item_ptr(attr::font_size, &ten_pt), 100},
      {"half an inch", item_ptr(attr::font_size, &half_inch), 361},
      {"relative size 4 as a record", item_ptr(attr::font_size, &relative), 125},
      {"relative size 1", item_i32(attr::font_size, 1), 80},
      {"relative size 3", item_i32(attr::font_size, 3), 110},
      {"unset: the fallback", item_of(attr::font_size, 0), 77},
  };
  for (const Case& c : cases) EXPECT_EQ(font_tenths(g_, c.slot, 77), c.tenths) << c.name;
  // The factor is a percentage: the fixture sets 100, and 200 turns the 80 of relative size 1 into
  // 160.
  g_->relative_size = 200;
  EXPECT_EQ(font_tenths(g_, item_i32(attr::font_size, 1), 77), 160) << "the relative-size factor";
}

// The expected face is asked of fc-match, so the test follows the fonts installed. M378 is
// expected only when a list names families and none is found: NONE falls back to the default
// silently, and one later match is enough to keep the log quiet.
TEST_F(Fonts, FamilyListsEntryByEntry) {
  struct Case {
    const char* list;
    const char* face;  // the family fc-match names for it, or the default
    int32_t family_index;
    bool message;
  };
  const Case cases[] = {
      {"NONE", "DejaVu Sans", 11, false},
      {"none", "DejaVu Sans", 11, false},
      {"nosuchfamily, courier", "courier", 3, false},
      {"  helvetica ,times", "helvetica", 2, false},
      {"'Times Roman'", "times", 1, false},
      {"DejaVu Serif", "DejaVu Serif", 0, false},  // a face of no standard family
      {"nosuchfamily, neither", "DejaVu Sans", 11, true},
      {"Times New Roman", "times", 1, false},  // the generic walk: five letters
  };
  for (const Case& c : cases) {
    // Without this, M378 from an earlier case would count for the next one.
    log_.clear();
    TestRecord r;
    r.slots[envslot::font_family] = item_text(attr::font_face, c.list);
    Status s = 0;
    FontData* f = font(&r, &s);
    ASSERT_EQ(s, 0) << c.list << log_;
    ASSERT_NE(f, nullptr) << c.list;
    EXPECT_EQ(name_of(f), fc_match(c.face, "%{family[0]}")) << c.list;
    EXPECT_EQ(f->family_index, c.family_index) << c.list;
    EXPECT_EQ(log_.find("M378") != std::string::npos, c.message) << c.list << log_;
  }
}

TEST_F(Fonts, TheDefaultFontSurvivesDelete) {
  FontData* base = static_cast<FontData*>(g_->default_font);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(name_of(base), "DejaVu Sans");
  FontData* f = font(nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->handle, base->handle);
  // The font shares the default's device handle, and this mark goes with it: deleting the object
  // must not close a handle that others still use.
  EXPECT_EQ(f->not_owned, 1);
  host_delete(made_.back());
  // The object is already deleted, so it is taken off the list to keep TearDown from deleting it
  // again.
  made_.pop_back();
  int32_t a = 0, d = 0, w = 0;
  // Measuring through the default's handle shows that it is still open after the delete.
  EXPECT_EQ(yugdtxs(e_->device, base->handle, "M", 1, &a, &d, &w), 0);
  EXPECT_GT(w, 0);
  // For whole numbers this says that the line height is at least ascent plus descent: with 8 and
  // 2, a height of 10 passes and 9 fails.
  EXPECT_EQ(base->line_height > base->ascent + base->descent - 1, true);
}

TEST_F(Fonts, TextWidthIsTheSumOfFreeTypeAdvances) {
  TestRecord r;
  SizeRecord ten_pt = size_of(10, lunit::pt);
  r.slots[envslot::font_family] = item_text(attr::font_face, "helvetica");
  r.slots[envslot::font_size] = item_ptr(attr::font_size, &ten_pt);
  FontData* f = font(&r);
  ASSERT_NE(f, nullptr);
  // The finished font goes into the same record, which is how measure_line is given it.
  r.slots[envslot::font] = item_ptr(attr::font, f);
  const std::string text = "Hello world";
  LineExtent e{};
  ASSERT_EQ(measure_line(g_, text.data(), size32(text.size()), r.slots, &e, nullptr), 0);

  // The same text read from the face file with FreeType directly.
  const std::string file = fc_match("helvetica", "%{file}");
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
  int64_t advances = 0;
  for (char c : text) {
    // Unscaled advances are whole font units, so the sum is exact and is scaled only once.
    ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE), 0);
    advances += face->glyph->advance.x;
  }
  // Ten points are 10 / 72.27 inch, about 41.5 device units at 300 per inch; dividing by the units
  // per em gives device units for one font unit.
  const double units = 10.0 / 72.27 * 300 / face->units_per_EM;
  EXPECT_EQ(e.width, static_cast<int32_t>(std::floor(advances * units + 0.5)));
  EXPECT_GT(e.width, 150);  // about two inches of text at 10 points would be 600
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Asking twice for the symbol variant must give the same pointer, so it is kept rather than opened
// anew. A piece kind of 0 needs no variant and returns the base font's own handle.
TEST_F(Fonts, VariantsAreDerivedOnce) {
  FontData* base = static_cast<FontData*>(g_->default_font);
  DeviceFont* symbol = get_spcl_font(g_, base, piece::symbol);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(get_spcl_font(g_, base, piece::symbol), symbol);
  FontDescription d{};
  ASSERT_EQ(yugdqft(e_->device, symbol, &d), 0);
  EXPECT_STREQ(d.face, "Standard Symbols PS");
  EXPECT_EQ(get_spcl_font(g_, base, 0), base->handle);
}

// GENDOC.FONT through the allocation-failure loop.
struct FontEnv : SessionEnv {
  FontEnv() {
    host_register_module("quvmrk", quvmrk);
    yolilcb(session->context, tcbkind::procedure);
    host_log_capture(&log);
    engine = std::make_unique<EngineGlobals>(false);
  }
  ~FontEnv() {
    // The engine is released while the log capture still stands. Left to member destruction it
    // would outlive log, which is declared after it and so destroyed first.
    engine.reset();
    host_log_capture(nullptr);
  }
  std::unique_ptr<EngineGlobals> engine;
  std::string log;
};

// The family list has one entry that misses and one that matches, so the failing allocations are
// tried on a walk that passes over an entry as well.
const FailureCase<FontEnv> kFontCases[] = {
    {"GENDOC.FONT",
     [](FontEnv& e) {
       static TestRecord record;
       record.slots[envslot::font_family] = item_text(attr::font_face, "nosuchfamily, Times Roman");
       return object_life("gendoc", "font",
                          {item_ptr(attr::page_globals, e.engine->g),
                           item_list(attr::font_record, record.slots, kEnvSlots)},
                          [](Object* f) {
                            AttributeItem data = item_ptr(attr::font, nullptr);
                            return wobmth(f, nullptr, sel::get_attrs, 1, &data);
                          });
     }},
    {"GENDOC.COLOR",
     [](FontEnv& e) { return object_life("gendoc", "color", {item_ptr(attr::page_globals, e.engine->g)}); }},
};
YOL_FAILURE_LOOP(FontLoop, FontEnv, kFontCases);

}  // namespace
}  // namespace testing_support
