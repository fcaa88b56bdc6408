// Importing into a document: a data set becomes a table entry (Obs, then its
// variables headed by their labels or names), a graphics segment a GRSEG
// entry; the entry replaces one at its path or goes inside a directory the
// path names; an output a caller owns takes the rows instead of a new entry.
// The output is stored once, and an import that names nothing or names what
// is not there is refused with nothing stored.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cars_dataset.h"
#include "document_fixture.h"
#include "host/stores/datasets.h"
#include "host/graphics/graph_library.h"
#include "host/core/pools.h"
#include "hostcm/entry_keys.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"

namespace document_test {
namespace {

// Each test imports through `doc_`, the open document WORK.IMP, then opens the store itself to
// check what was written there. The store is closed again before the next import into it.
class DocstoreImport : public DocumentTest {
 protected:
  // The flag is set before the base SetUp so that it is already in place when that runs. The data
  // set and the segment are written before the document is opened, ready in WORK for the tests to
  // import.
  void SetUp() override {
    real_strings_ = true;
    DocumentTest::SetUp();
    write_cars();
    GraphSegment segment;
    segment.name = "PLOT";
    segment.width = 10;
    segment.height = 5;
    ASSERT_EQ(host_grseg_write("WORK", "GSEG", segment), 0);
    doc_ = document({item_text(attr::library, "WORK"), item_text(attr::member, "IMP"), item_i32(attr::access, 10)});
  }
  // An ASSERT that fails in SetUp leaves `doc_` null while TearDown still runs, hence the check.
  // The document is released before the base fixture is taken down.
  void TearDown() override {
    if (doc_) release(doc_);
    DocumentTest::TearDown();
  }

  // The item that receives the entry's number is appended last, so `items.back()` finds it
  // whatever the caller passed. The span covers this function's own copy of the list, which is
  // where the answer is written.
  Status import(std::vector<AttributeItem> items, int32_t* number = nullptr) {
    items.push_back(item_of(attr::number, ty::i32));
    Status s = send(doc_, sel::import_entry, std::span<AttributeItem>(items));
    if (number) *number = item_int(items.back());
    return s;
  }
  // The path and the data set's names go in front of `more`, which keeps the positional path the
  // first item.
  Status import_cars(const char* path, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), {item_text(attr::positional, path), item_text(attr::ds_library, "WORK"),
                               item_text(attr::ds_member, "CARS")});
    return import(more);
  }

  // Info of another size than an entry header yields a zeroed header, so a comparison with the
  // expected flags fails instead of decoding past the end of a short buffer.
  doc_entry_ext header(IsHandle store, const std::string& item) {
    const std::vector<uint8_t> bytes = info_of(store, item);
    doc_entry_ext h{};
    if (bytes.size() == kDocEntryHeaderSize) decode_doc_entry_ext(bytes.data(), &h);
    return h;
  }
  // An entry holds no table itself: `keys[0]` of its header numbers the pooled object that does. A
  // key of 3 gives `_sys_\_objs_\_obj_#3`.
  std::string pooled(IsHandle store, const std::string& entry) {
    return "_sys_\\_objs_\\_obj_#" + std::to_string(header(store, entry).keys[0]);
  }
  std::string label(IsHandle store, const std::string& item) {
    StoreInfo info{};
    if (failed(xysinfo(store, &info, item.data(), int32_t(item.size()), 0, is_info::label))) return "<none>";
    return std::string(info.label, size_t(info.label_length));
  }
  // The prefix must stand at position 0 and match in case: "Cars" does not pick up "CARS#1".
  static std::vector<std::string> named(const std::vector<std::string>& items, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& i : items)
      if (i.rfind(prefix, 0) == 0) out.push_back(i);
    return out;
  }
  // Two steps are needed: the entry's header leads to the pooled object, and `keys[0]` of that
  // object's header is the number `stored_columns` takes. `rows` needs just the first step, as it
  // passes the pooled object's path.
  std::vector<std::string> columns(IsHandle store, const std::string& entry) {
    return stored_columns(store, header(store, pooled(store, entry)).keys[0], strings_);
  }
  std::vector<std::string> rows(IsHandle store, const std::string& entry) {
    return stored_cars(store, pooled(store, entry), strings_);
  }

  Object* doc_ = nullptr;
};

TEST_F(DocstoreImport, ADataSetBecomesATableEntryStoredOnce) {
  struct Case {
    const char* what;
    const char* target;           // the path imported to
    std::vector<AttributeItem> more;
    const char* entry;            // the entry made
    std::vector<std::string> columns;
  };
  // The second and third cases import below this directory. It is made once because the cases
  // share one document and build on each other.
  ASSERT_EQ(send(doc_, sel::make_dir, item_text(0, "\\Proc"), item_i32(0, 1), item_i32(0, 4)), 0) << log_;
  // The root and \Proc are existing directories, so the entry is named after the data set;
  // \Proc#1\Mine does not exist yet, so its last part becomes the name. Price reads the same under
  // either heading, which leaves Maker against Make to show whether labels or names were used.
  const std::vector<Case> cases = {
      {"below the root, headed by labels", "\\", {}, "Cars#1",
       {"Obs/", "Maker/_charvar_", "Price/_numvar_"}},
      {"inside a directory, headed by names (296 = 0)", "\\Proc", {item_i32(attr::label, 0)}, "Proc#1\\Cars#1",
       {"Obs/", "Make/_charvar_", "Price/_numvar_"}},
      {"at a new path of its own name", "\\Proc#1\\Mine", {}, "Proc#1\\Mine#1",
       {"Obs/", "Maker/_charvar_", "Price/_numvar_"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t number = 0;
    std::vector<AttributeItem> items = {item_text(0, c.target), item_text(attr::ds_library, "WORK"),
                                        item_text(attr::ds_member, "CARS")};
    items.insert(items.end(), c.more.begin(), c.more.end());
    ASSERT_EQ(import(items, &number), 0) << log_;
    // Numbers count within a directory: Cars in \Proc is copy 1 although the root already has a
    // Cars#1.
    EXPECT_EQ(number, 1);
    IsHandle s = open_store("WORK.IMP");
    EXPECT_EQ(header(s, c.entry).app_data, 0x1001);
    EXPECT_EQ(header(s, c.entry).type_flags, 2);
    EXPECT_EQ(label(s, c.entry), "Cars sold");
    EXPECT_EQ(columns(s, c.entry), c.columns);
    EXPECT_EQ(rows(s, c.entry), kCarRows);
    xysclos(s, 0);
  }
  // Stored once each: one data description and one stored object an entry,
  // nothing left over.
  IsHandle s = open_store("WORK.IMP");
  // Three cases ran against the same document, so three of each are expected.
  EXPECT_EQ(named(listing(s, "_sys_\\_data_"), "_meta_").size(), 3u);
  EXPECT_EQ(listing(s, "_sys_\\_objs_").size(), 3u);
  EXPECT_EQ(listing(s, "_sys_\\_titles_").size(), 0u);
  xysclos(s, 0);
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

TEST_F(DocstoreImport, AnImportToAnEntryReplacesIt) {
  ASSERT_EQ(import_cars("\\"), 0) << log_;
  int32_t number = 0;
  // The second import turns labels off, so its table can be told from the first by the heading
  // Make instead of Maker.
  ASSERT_EQ(import({item_text(0, "\\Cars#1"), item_text(attr::ds_library, "WORK"), item_text(attr::ds_member, "CARS"),
                    item_i32(attr::label, 0)},
                   &number),
            0)
      << log_;
  // The replacement keeps copy number 1; an entry added beside the old one would have been number
  // 2.
  EXPECT_EQ(number, 1);
  IsHandle s = open_store("WORK.IMP");
  // The spelling comes from the path given to the second import. The first, named after the data
  // set, would be listed as CARS#1.
  EXPECT_EQ(named(listing(s, ""), "Cars"), std::vector<std::string>{"Cars#1"});
  EXPECT_EQ(named(listing(s, ""), "_entry_").size(), 1u) << "the old entry's order member went with it";
  EXPECT_EQ(columns(s, "Cars#1")[1], "Make/_charvar_") << "the new table is there";
  EXPECT_EQ(rows(s, "Cars#1"), kCarRows);
  EXPECT_EQ(named(listing(s, "_sys_\\_data_"), "_meta_").size(), 1u) << "the old entry's data went with it";
  EXPECT_EQ(listing(s, "_sys_\\_objs_").size(), 1u);
  xysclos(s, 0);
}

TEST_F(DocstoreImport, AGraphicsSegmentBecomesAGrsegEntry) {
  int32_t number = 0;
  // With just the segment named, the library and catalog default to WORK and GSEG, where SetUp
  // wrote PLOT.
  ASSERT_EQ(import({item_text(0, "\\"), item_text(attr::segment_name, "PLOT")}, &number), 0) << log_;
  EXPECT_EQ(number, 1);
  IsHandle s = open_store("WORK.IMP");
  EXPECT_EQ(header(s, "PLOT#1").app_data, 0x100001);
  const std::vector<std::string> kept = listing(s, pooled(s, "PLOT#1") + "\\_data_");
  EXPECT_NE(std::find(kept.begin(), kept.end(), "_type_#1"), kept.end()) << "the description is kept";
  xysclos(s, 0);
}

// Refused with an error naming the statement and what is missing; the
// document keeps what it had and gains nothing.
TEST_F(DocstoreImport, AnImportOfNothingOrOfWhatIsNotThereStoresNothing) {
  ASSERT_EQ(import_cars("\\"), 0) << log_;
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    const char* said;
  };
  // Three cases aim at the existing \Cars#1, to show that a refused replacement does not remove
  // the old entry first. When a segment is named, `ds_member` names its catalog: PLOT with NONE is
  // looked for as WORK.NONE.PLOT.
  const std::vector<Case> cases = {
      {"nothing named", {item_text(0, "\\Cars#1")}, "names no data set, member or graphics segment"},
      {"a missing data set", {item_text(0, "\\Cars#1"), item_text(attr::ds_member, "NOPE")}, "data set NOPE"},
      {"a missing segment", {item_text(0, "\\Cars#1"), item_text(attr::segment_name, "GONE")}, "WORK.GSEG.GONE"},
      {"a missing catalog", {item_text(0, "\\"), item_text(attr::segment_name, "PLOT"), item_text(attr::ds_member, "NONE")},
       "WORK.NONE.PLOT"},
      {"options this host cannot apply",
       {item_text(0, "\\"), item_text(attr::ds_member, "CARS"), item_text(attr::flags, "obs=1")}, "obs=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the log ties the messages checked below to this case's import.
    log_.clear();
    EXPECT_TRUE(failed(import(c.items)));
    EXPECT_NE(log_.find("IMPORT"), std::string::npos) << log_;
    EXPECT_NE(log_.find(c.said), std::string::npos) << log_;
    IsHandle s = open_store("WORK.IMP");
    // The listing shows the stored spelling, CARS, yet the lookup of Cars#1 below finds the same
    // entry: paths match without regard to case, while `named` does not.
    EXPECT_EQ(named(listing(s, ""), "CARS"), std::vector<std::string>{"CARS#1"}) << "named as the data set was";
    EXPECT_EQ(listing(s, "_sys_\\_objs_").size(), 1u);
    EXPECT_EQ(rows(s, "Cars#1"), kCarRows) << "the entry there is untouched";
    xysclos(s, 0);
  }
}

TEST_F(DocstoreImport, ADocumentOpenForReadingIsNotImportedInto) {
  // The document from SetUp is released before the same one is opened with access 1. The new
  // object goes into `doc_`, so TearDown releases it.
  release(doc_);
  doc_ = document({item_text(attr::library, "WORK"), item_text(attr::member, "IMP"), item_i32(attr::access, 1)});
  EXPECT_EQ(import_cars("\\"), st::make(0x801221F9u));
  EXPECT_NE(log_.find("Work.Imp"), std::string::npos) << log_;
}

// An output a caller stored already (the print view's) takes the data set's
// table: stored again in its entry, the earlier store's data released.
TEST_F(DocstoreImport, AnOutputTheCallerOwnsTakesTheTable) {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  ASSERT_NE(pool, nullptr);
  const AttributeItem placement = item_ptr(attr::pool, pool);
  Object* data = nullptr;
  ASSERT_EQ(host_new_inst("yol", "data", &data, &placement), 0);
  int32_t n = 0;
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = yolstxt(strings_, "n", 1);
  // The column is bound to the address of `n`, so that variable has to outlive the data object's
  // use of it.
  ASSERT_EQ(send(data, sel::new_col, name, item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, &n)), 0);
  ASSERT_EQ(send(data, sel::odo_init), 0);
  AttributeItem more[] = {item_obj(0, nullptr), item_obj(0, data), name};
  const AttributeItem with[] = {item_obj(attr::string_manager, strings_), item_list(attr::continuation, more, 3)};
  Object* output = nullptr;
  ASSERT_EQ(host_new_inst("yol", "output", &output, &placement, 2, with), 0);
  OutputInterface block{};
  block.scope_count = -1;
  // This fills `block` for the output. The same block then goes to the first store and to the
  // import, which is how the import knows whose output takes the rows.
  ASSERT_EQ(send(output, sel::end_output, item_ptr(0, &block)), 0);
  ASSERT_EQ(send(doc_, sel::make_dir, item_text(0, "\\Print"), item_i32(0, 2), item_i32(0, 0x20001)), 0) << log_;
  // The first store holds the caller's table with its single column n. Finding the car columns and
  // one data description afterwards therefore proves a replacement, not an addition.
  ASSERT_EQ(send(doc_, sel::make_output, item_text(0, "\\Print#1"), item_ptr(0, &block)), 0) << log_;
  int32_t number = 0;
  ASSERT_EQ(import({item_text(0, "\\Print#1"), item_text(attr::ds_library, "WORK"), item_text(attr::ds_member, "CARS"),
                    item_ptr(attr::output_interface, &block)},
                   &number),
            0)
      << log_;
  EXPECT_EQ(number, 1);
  // The import puts the car table into the caller's output, but the block must come back pointing
  // at the caller's own object, which this test still has to delete.
  EXPECT_EQ(block.data, data) << "the caller's data object is given back";
  IsHandle s = open_store("WORK.IMP");
  EXPECT_EQ(header(s, "Print#1").app_data, 0x20001) << "the entry stays the caller's";
  EXPECT_EQ(columns(s, "Print#1"), (std::vector<std::string>{"Obs/", "Maker/_charvar_", "Price/_numvar_"}));
  EXPECT_EQ(rows(s, "Print#1"), kCarRows);
  EXPECT_EQ(named(listing(s, "_sys_\\_data_"), "_meta_").size(), 1u) << "the first store's data was released";
  EXPECT_EQ(listing(s, "_sys_\\_objs_").size(), 1u);
  xysclos(s, 0);
  // Both objects were placed in `pool`, so they are deleted before the pool is.
  host_delete(output);
  host_delete(data);
  xmpoold(pool);
}

}  // namespace
}  // namespace document_test
