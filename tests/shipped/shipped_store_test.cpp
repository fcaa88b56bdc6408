// The store of shipped templates and styles, compiled from the template source
// the build uses into a fresh QUVHELP and read back as a session of the yol
// command reads it: through the session's template path, verified, resolved.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/stores/libraries.h"
#include "host/core/pools.h"
#include "host/services/procedure_frame.h"
#include "host/core/tasks.h"
#include "host/parsing/tokens.h"
#include "shipped/shipped_store.h"
#include "shipped/source_statements.h"
#include "support/temp_libraries.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/style_element.h"
#include "yol/include/template_table.h"
#include "templates/quvtempl.h"
#include "yol/include/yol_services.h"
#include "yol/stores/template_lookup.h"
#include "yolm/quvyolm.h"

namespace {
namespace fs = std::filesystem;
using testing_support::TempLibraries;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<fs::path> shipped_sources() {
  return shipped::source_files(fs::path(YOL_SOURCE_DIR) / "shipped/templates");
}

// The names the shipped source files define, in their order.
std::vector<std::string> shipped_names() {
  std::vector<std::string> names;
  for (const fs::path& file : shipped_sources())
    for (const shipped::SourceStatement& s : shipped::split_statements(read_text(file)))
      if (!s.defined.empty()) names.push_back(s.defined);
  return names;
}

void register_modules() {
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolm", quvyolm);
  host_register_module("quvtempl", quvtempl);
}

class ShippedStore : public ::testing::Test {
 protected:
  void SetUp() override {
    register_modules();
    ASSERT_EQ(shipped::write_store(shipped_sources(), help()), "");
    register_modules();
    session_ = host_session_begin("T");
    ClassRecord* root = nullptr;
    ASSERT_EQ(host_find_class("yol", "yol", &root), 0);
    block_ = yolv::yoltini(host_current_context());
    ASSERT_TRUE(block_ && block_->path_manager);
    strings_ = yolv::yolilcb(host_current_context(), tcbkind::procedure)->string_manager;
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    for (Object* o : restored_) restore_cache_drop(o);
    host_session_end(session_);
    host_classes_reset();
  }

  fs::path help() const { return libraries_.root() / "help"; }

  // A template restored by name through the session's template path.
  Object* restore(std::string_view name, Status* status = nullptr) {
    AttributeItem items[4] = {item_text(attr::positional, name), item_obj(attr::positional, strings_),
                              item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
    const Status s = send(block_->path_manager, sel::restore, items);
    if (status) *status = s;
    if (items[3].v.obj) restored_.push_back(items[3].v.obj);
    return items[3].v.obj;
  }
  StringHandle handle(std::string_view text) {
    return yolstxt(strings_, text.data(), size32(text.size()));
  }
  std::string text(StringHandle h) { return h ? yolgstr_copy(strings_, h) : std::string("<none>"); }

  // The element of a restored style (its own, or one of the style it derives from).
  Object* element(Object* style, std::string_view name) {
    ElementEntry* e = template_find_object(template_data(style), handle(name));
    return e ? e->inline_area.reference.object : nullptr;
  }
  // A resolved colour as "#RRGGBB", a dimension as "<value> <unit>", a text as
  // itself, other values as numbers.
  std::string value(Object* element, int16_t id) {
    AttributeItem items[2] = {item_ptr(attr::positional, nullptr), item_of(id, 0)};
    EXPECT_EQ(send(element, sel::export_style, items), 0);
    const AttributeItem& it = items[1];
    if (it.status != 0) return "none";
    if (it.type == ty::i32) return std::to_string(it.v.i32);
    if (it.type == ty::text) return std::string(it.text_view());
    if (it.type == ty::handle) return text(static_cast<StringHandle>(it.v.ptr));
    if (id == attr::background_color || id == attr::foreground_color || id == attr::border_color ||
        id == attr::active_link_color)
      return static_cast<const StyleColour*>(it.v.ptr)->text;
    const auto* d = static_cast<const StyleDimension*>(it.v.ptr);
    return std::to_string(d->value).substr(0, 4) + " " + std::to_string(d->unit);
  }

  TempLibraries libraries_{"shipped", TempLibraries::Help::present};
  Session* session_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  Object* strings_ = nullptr;
  std::vector<Object*> restored_;
  std::string log_;
};

TEST_F(ShippedStore, TablesRestoreWithTheirGenericColumnsInOrder) {
  // Generic columns are written "*name".
  const struct {
    const char* name;
    std::vector<std::string> columns;
  } cases[] = {
      {"common.basic_table", {"*character", "*numeric"}},
      {"COMMON.BASIC_TABLE", {"*character", "*numeric"}},  // as procedures may spell it
      {"Base.Document.Table", {"*_charvar_", "*_numvar_"}},
      {"Base.Document.Bygroups", {"*_charvar_", "*_numvar_"}},
      {"Common.StackedMatrix", {"RowName", "RowLabel", "*matrix", "*matrix2", "*matrix3"}},
      {"yol.test.table2", {"_DBL_", "_SHT_", "_INT_", "_LNG_"}},
  };
  for (const auto& c : cases) {
    Object* t = restore(c.name);
    ASSERT_NE(t, nullptr) << c.name << log_;
    EXPECT_EQ(t->cls->layout->class_name, "TABLE") << c.name;
    const TableNameList& list = table_data(t)->lists[kColumnList];
    ASSERT_EQ(list.record_count, static_cast<int16_t>(c.columns.size())) << c.name;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const NameListRecord& r = list.records[i];
      const bool generic = c.columns[i][0] == '*';
      const std::string name = c.columns[i].substr(generic ? 1 : 0);
      EXPECT_EQ(text(r.name), name) << c.name;
      EXPECT_EQ(r.column_kind, generic ? colkind::column : colkind::computed) << c.name << " " << name;
      // A plain column takes the data column its label names: its own name.
      if (!generic) {
        EXPECT_EQ(text(r.label), name) << c.name;
      }
      EXPECT_NE(r.element, nullptr) << c.name << " " << name;
    }
  }
  EXPECT_EQ(log_, "");
}

TEST_F(ShippedStore, EveryItemCarriesTheCheckValueOfItsName) {
  const std::vector<std::string> names = shipped_names();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::string path;
    ASSERT_EQ(template_item_path(name, '.', &path), 0) << name;
    IsHandle store = 0;
    const std::string file = "QUVHELP.TMPLMST";
    ASSERT_EQ(xysopen(0, &store, file.data(), size32(file.size()), nullptr, is_kind::store,
                      is_access::read, nullptr),
              0);
    StoreInfo info{};
    ASSERT_EQ(xysinfo(store, &info, path.data(), size32(path.size()), 0, 0x12), 0) << name;
    uint32_t stored = 0;
    EXPECT_TRUE(item_record_check_value(info.info, info.info_length, &stored)) << name;
    EXPECT_EQ(stored, template_check_value(nullptr, name)) << name;
    EXPECT_NE(stored, 0u) << name;
    xysclos(store, 0);
  }
}

// The bytes every shipped item is stored as: its "_def_" and "_strings_"
// members and its check value, against the goldens in tests/shipped/golden/
// (one pair of hex files per item). With YOL_WRITE_SEEDS=1 the test writes
// the goldens instead.
std::string member_hex(IsHandle store, const std::string& path) {
  IsHandle m = 0;
  OpenRecord r{};
  if (failed(xysopen(store, &m, path.data(), size32(path.size()), nullptr, is_kind::member,
                     is_access::read | is_access::whole, &r)))
    return "<none>\n";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto* bytes = static_cast<const uint8_t*>(r.buffer);
  for (int64_t i = 0; i < r.length; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
    out += (i % 32 == 31 || i + 1 == r.length) ? '\n' : ' ';
  }
  return out;
}

TEST_F(ShippedStore, EveryItemIsStoredAsItsGolden) {
  const fs::path golden = fs::path(YOL_SOURCE_DIR) / "tests/shipped/golden";
  const bool write = std::getenv("YOL_WRITE_SEEDS") != nullptr;
  if (write) fs::create_directories(golden);
  IsHandle store = 0;
  const std::string file = "QUVHELP.TMPLMST";
  ASSERT_EQ(xysopen(0, &store, file.data(), size32(file.size()), nullptr, is_kind::store,
                    is_access::read, nullptr),
            0);
  const std::vector<std::string> names = shipped_names();
  for (const std::string& name : names) {
    std::string path;
    ASSERT_EQ(template_item_path(name, '.', &path), 0) << name;
    StoreInfo info{};
    ASSERT_EQ(xysinfo(store, &info, path.data(), size32(path.size()), 0, 0x12), 0) << name;
    uint32_t check = 0;
    EXPECT_TRUE(item_record_check_value(info.info, info.info_length, &check)) << name;
    char line[40];
    std::snprintf(line, sizeof line, "# check value %08X\n", check);
    const std::pair<std::string, std::string> members[] = {
        {name + ".def.hex", line + member_hex(store, path + "\\_def_")},
        {name + ".strings.hex", member_hex(store, path + "\\_strings_")}};
    for (const auto& [golden_file, bytes] : members) {
      if (write) {
        std::ofstream(golden / golden_file, std::ios::binary) << bytes;
        continue;
      }
      EXPECT_EQ(bytes, read_text(golden / golden_file)) << golden_file << " differs from its golden; YOL_WRITE_SEEDS=1 rewrites it";
    }
  }
  xysclos(store, 0);
  // No golden is left of an item the sources no longer define.
  if (!write) {
    EXPECT_EQ(std::distance(fs::directory_iterator(golden), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(2 * names.size()));
  }
}

TEST_F(ShippedStore, VerifyingSessionsKeepTheShippedItems) {
  block_->options |= sessopt::verify_error;
  for (const char* name : {"common.basic_table", "Base.Document.Table", "Styles.Default", "Styles.Rtf"})
    EXPECT_NE(restore(name), nullptr) << name;
  EXPECT_EQ(log_, "");
}

TEST_F(ShippedStore, DefaultStyleHasTheElementsDestinationsAskFor) {
  Object* style = restore("Styles.Default");
  ASSERT_NE(style, nullptr) << log_;
  for (const char* name : {"Body", "UserText", "ProcTitle", "SystemTitle", "SystemFooter",
                           "SysTitleAndFooterContainer", "Batch", "Header", "Data", "Table", "StartUpFunction",
                           "ShutdownFunction", "Graph", "Frame", "Contents", "Pages", "DataFixed", "HeaderFixed",
                           "FooterFixed", "NoteContent", "WarnBanner", "ErrorContent", "FatalBanner"})
    EXPECT_NE(element(style, name), nullptr) << name;
}

TEST_F(ShippedStore, ElementsInheritAlongTheirChainAndFromTheParentStyle) {
  Object* fallback = restore("Styles.Default");
  Object* rtf = restore("Styles.Rtf");
  Object* test = restore("TestStyle");
  ASSERT_TRUE(fallback && rtf && test) << log_;
  const struct {
    Object* style;
    const char* element;
    int16_t id;
    const char* want;
  } cases[] = {
      {fallback, "Body", attr::background_color, "#FFFFFF"},  // from Container, two levels up
      {fallback, "Body", attr::foreground_color, "#000000"},
      {fallback, "Header", attr::background_color, "#E8E8E8"},
      {fallback, "Data", attr::background_color, "#FFFFFF"},
      {fallback, "Table", attr::border_color, "#B0B7BB"},
      {rtf, "Body", attr::margin_left, "0.50 2"},           // Styles.Printer's own Body, in inches
      {rtf, "Table", attr::border_color, "#000000"},        // Styles.Printer's
      {rtf, "Batch", attr::font_size, "8.00 1"},            // its own, in points
      {test, "Test", attr::font_weight, "5"},               // bold
      {test, "Test", attr::pretext, "Text before"},         // texts keep their case
      {fallback, "Body", attr::font_face, "Arial, Helvetica, DejaVu Sans, sans-serif"},
      {test, "Test", attr::cell_padding, "0.50 3"},         // in centimetres
      {test, "Test", attr::active_link_color, "#FF00FF"},
  };
  for (const auto& c : cases) {
    Object* e = element(c.style, c.element);
    ASSERT_NE(e, nullptr) << c.element;
    EXPECT_EQ(value(e, c.id), c.want) << c.element << " " << c.id;
  }
}

// A destination restores its style without a cache of its own and deletes it
// when it goes: the cache the lookup made, and its pool, go with the style.
TEST_F(ShippedStore, DeletingARestoredStyleReleasesItsCache) {
  const StringHandle names[] = {handle("Styles.Default"), handle("Styles.Rtf")};  // Rtf brings its parents
  const int64_t before = pool_blocks_live();
  for (StringHandle name : names) {
    AttributeItem items[4] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, strings_),
                              item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
    items[0].v.ptr = name;
    ASSERT_EQ(send(block_->path_manager, sel::restore, items), 0) << text(name);
    ASSERT_NE(items[3].v.obj, nullptr) << text(name);
    ASSERT_NE(restore_cache_of(items[3].v.obj), nullptr) << text(name);
    EXPECT_EQ(host_delete(items[3].v.obj), 0) << text(name);
    EXPECT_EQ(pool_blocks_live(), before) << text(name);
  }
}

// Destinations that name one style share the style restored for the first of
// them, which goes with its last holder. One that changes its style restores
// another and leaves the others theirs; a change of the template path between
// two openings gives the later one a style restored anew.
TEST_F(ShippedStore, DestinationsNamingOneStyleShareItUntilThePathChanges) {
  Object* server = block_->server.object;
  ASSERT_NE(server, nullptr);
  const StringHandle names[] = {handle("Table"), handle("Body")};  // the caller's texts, kept before counting
  ASSERT_TRUE(names[0] && names[1]);
  const int64_t before = pool_blocks_live();
  const auto open = [&](std::string_view name) {
    return yolv::yolgstl(server, strings_, nullptr, name.data(), size32(name.size()));
  };
  Object* first = open("Styles.Default");
  Object* second = open("Styles.Default");
  ASSERT_NE(first, nullptr) << log_;
  EXPECT_EQ(second, first);

  Object* changed = open("Styles.Rtf");
  ASSERT_NE(changed, nullptr) << log_;
  EXPECT_NE(changed, first);
  EXPECT_EQ(host_delete(first), 0);  // the second holder keeps it
  EXPECT_EQ(value(element(second, "Table"), attr::border_color), "#B0B7BB");
  EXPECT_EQ(value(element(changed, "Table"), attr::border_color), "#000000");

  ASSERT_EQ(send(block_->path_manager, sel::save), 0);
  ASSERT_EQ(send(block_->path_manager, sel::previous), 0);
  Object* later = open("Styles.Default");
  ASSERT_NE(later, nullptr) << log_;
  EXPECT_NE(later, second);
  EXPECT_EQ(value(element(second, "Body"), attr::background_color), "#FFFFFF");

  // A library assigned again may name other stores: the next open restores anew.
  ASSERT_EQ(host_library_assign("SHAREDLB", host_library_path("WORK"), false), 0);
  Object* reassigned = open("Styles.Default");
  ASSERT_NE(reassigned, nullptr) << log_;
  EXPECT_NE(reassigned, later);
  host_library_deassign("SHAREDLB");

  for (Object* style : {second, later, changed, reassigned}) EXPECT_EQ(host_delete(style), 0);
  EXPECT_EQ(pool_blocks_live(), before);
}

// A source file with one bad statement fails the run, which names the file
// and the line and column where the statement starts (a syntax error names
// its own line and column as well); the store written before is kept whole.
TEST(ShippedStoreWriting, BadStatementFailsTheRunAndKeepsThePreviousStore) {
  TempLibraries libraries("shipped", TempLibraries::Help::present);
  const fs::path help = libraries.root() / "help";
  const fs::path sources = libraries.root() / "sources";
  fs::create_directories(sources);
  const auto write_source = [&](const std::string& name, const std::string& text) {
    std::ofstream(sources / name, std::ios::binary) << text;
    return sources / name;
  };
  const fs::path good = write_source("a.tpl", "define table first;\n  column numeric;\nend;\n");
  register_modules();
  ASSERT_EQ(shipped::write_store({good}, help), "");
  const std::string before = read_text(help / shipped::kStoreFile);
  ASSERT_FALSE(before.empty());
  const struct {
    const char* text;
    const char* where;  // the statement's line and column
    const char* said;   // part of what was logged
  } cases[] = {
      {"/* no value */\ndefine style Broken;\n  style Body / font_size = ;\nend;\n", "line 2 column 1",
       "b.tpl line 3: Syntax error at column 28"},
      {"define style Broken;\n  style Body /\n    font_height = 3pt;\nend;\n", "line 1 column 1",
       "b.tpl line 3: Syntax error at column 5"},
      {"define table second;\n  column a;\nend;\n\n  define table third; column x1-y3; end;\n", "line 5 column 3",
       "x1-y3 is not a valid range"},
      {"define table fourth;\n  column a;\n  header a;\nend;\n", "line 1 column 1", "WARNING: A is used as another kind"},
      {"delete nothing.here;\n", "line 1 column 1", "WARNING: nothing.here was not deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path bad = write_source("b.tpl", c.text);
    register_modules();
    const std::string problem = shipped::write_store({good, bad}, help);
    EXPECT_EQ(problem.rfind(bad.string() + " " + c.where + ": ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    EXPECT_EQ(read_text(help / shipped::kStoreFile), before);
    EXPECT_FALSE(fs::exists(help / ".new"));
  }
  host_classes_reset();
}

// SOURCE lists every shipped item; the listing, compiled again into a store of
// its own, gives every item the same bytes (the listing is the source).
TEST(ShippedStoreWriting, SourceOfEveryItemCompilesToTheSameBytes) {
  TempLibraries libraries("shipped", TempLibraries::Help::present);
  const fs::path help = libraries.root() / "help";
  register_modules();
  ASSERT_EQ(shipped::write_store(shipped_sources(), help), "");
  const fs::path listing = libraries.root() / "listing.tpl";
  {
    register_modules();
    Session* session = host_session_begin("T");
    ClassRecord* root = nullptr;
    ASSERT_EQ(host_find_class("yol", "yol", &root), 0);
    ASSERT_NE(yolv::yoltini(host_current_context()), nullptr);
    std::string log;
    host_log_capture(&log);
    Tokenizer tokens("source / store=quvhelp.tmplmst file='" + listing.string() + "';");
    EXPECT_EQ(host_run_procedure("quvtempl", &tokens), 0);
    host_log_capture(nullptr);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    host_session_end(session);
    host_classes_reset();
  }
  const fs::path again = libraries.root() / "again";
  register_modules();
  ASSERT_EQ(shipped::write_store({listing}, again), "") << read_text(listing);
  ASSERT_EQ(host_library_assign("AGAIN", again.string(), true), 0);
  IsHandle stores[2] = {0, 0};
  const std::string files[2] = {"QUVHELP.TMPLMST", "AGAIN.TMPLMST"};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(xysopen(0, &stores[i], files[i].data(), size32(files[i].size()), nullptr, is_kind::store,
                      is_access::read, nullptr),
              0)
        << files[i];
  for (const std::string& name : shipped_names()) {
    std::string path;
    ASSERT_EQ(template_item_path(name, '.', &path), 0) << name;
    for (const char* member : {"\\_def_", "\\_strings_"}) {
      const std::string first = member_hex(stores[0], path + member);
      EXPECT_NE(first, "<none>\n") << name << member;
      EXPECT_EQ(member_hex(stores[1], path + member), first) << name << member;
    }
  }
  for (IsHandle store : stores) xysclos(store, 0);
  host_classes_reset();
}

}  // namespace
