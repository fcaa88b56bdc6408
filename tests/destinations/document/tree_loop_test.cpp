// Growing a document through the failure loop and with the writer killed:
// a method that fails, or a process that ends in its middle, leaves the
// document as it was before the method.
#include <functional>
#include <sstream>

#include "support/crash_child.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "cars_dataset.h"
#include "host/graphics/graph_library.h"
#include "store_snapshot.h"
#include "tree_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {
using testing_support::FailureCase;

struct Env : testing_support::SessionEnv {
  Env() {
    host_register_module("quvdoc", quvdoc);
    testing_support::add_test_class(
        {"TEST", "STORED", "YOL.YOL", sizeof(StoredData), {{sel::persist_yourself, stored_persist}}, {}});
    // The session block first: it installs the yol services docgdm is
    // reached through, which a case running alone has not met yet.
    EXPECT_NE(yoltini(nullptr), nullptr);
    Object* manager = nullptr;
    EXPECT_EQ(yolv::docgdm(&manager), 0);
    AttributeItem held[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, "\\held")};
    EXPECT_EQ(send(manager, sel::parse_path, std::span<AttributeItem>(held)), 0);
    AttributeItem items[] = {item_text(attr::name, "Work.Grow"), item_i32(attr::access, 2)};
    EXPECT_EQ(host_new_inst("yol", "document", &d, nullptr, 2, items), 0);
    EXPECT_EQ(host_new_inst("test", "stored", &object, nullptr), 0);
    EXPECT_EQ(make_dir("\\Dir", 1, 4), 0);
    // A sibling made the same way first: the path nodes the operations use
    // are on the manager's free list already.
    EXPECT_EQ(make_dir("\\Dir\\Warm", 2, 1), 0);
    EXPECT_EQ(make_output("\\Dir\\Warm"), 0);
    before = snapshot("WORK.GROW");
  }
  ~Env() {
    host_delete(object);
    host_delete(d);
  }
  Status make_dir(const char* path, int32_t type, int32_t app) {
    return send(d, sel::make_dir, item_text(attr::positional, path), item_i32(attr::positional, type),
                item_i32(attr::positional, app), item_obj(attr::positional, nullptr));
  }
  Status make_output(const char* path) {
    return send(d, sel::make_output, item_text(attr::positional, path), item_obj(attr::positional, object));
  }
  Object* d = nullptr;
  Object* object = nullptr;
  std::string before;
};

struct OutputEnv : Env {
  OutputEnv() {
    EXPECT_EQ(make_dir("\\Dir\\B", 2, 1), 0);
    before = snapshot("WORK.GROW");
  }
};

template <class E>
void unchanged(E& e) {
  EXPECT_EQ(snapshot("WORK.GROW"), e.before);
}

const FailureCase<Env> kEntryCases[] = {
    {"make_dir output entry", [](Env& e) { return e.make_dir("\\Dir\\B", 2, 1); }, unchanged<Env>},
    {"make_dir directory", [](Env& e) { return e.make_dir("\\Dir\\Sub", 1, 4); }, unchanged<Env>},
};
YOL_FAILURE_LOOP(DocumentTreeLoop, Env, kEntryCases);

const FailureCase<OutputEnv> kOutputCases[] = {
    {"make_output", [](OutputEnv& e) { return e.make_output("\\Dir\\B"); }, unchanged<OutputEnv>},
};
YOL_FAILURE_LOOP(DocumentOutputLoop, OutputEnv, kOutputCases);

// Importing a data set, or a graphics segment, into the directory.
struct ImportEnv : Env {
  ImportEnv() {
    write_cars();
    GraphSegment plot;
    plot.name = "PLOT";
    EXPECT_EQ(host_grseg_write("WORK", "GSEG", plot), 0);
    before = snapshot("WORK.GROW");
  }
  Status import(AttributeItem source) {
    return send(d, sel::import_entry, item_text(attr::positional, "\\Dir"), item_text(attr::ds_library, "WORK"),
                source);
  }
};

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A failed import leaves no entry and nothing in the pools (the document's
// serial and order keys may have moved on: an entry was made and deleted).
void nothing_imported(ImportEnv& e) {
  const std::string now = snapshot("WORK.GROW");
  for (const char* item : {"\\Cars#", "\\PLOT#", "_obj_#", "_meta_#", "_title_#", "_entry_#"})
    EXPECT_EQ(occurrences(now, item), occurrences(e.before, item)) << item << "\n" << now;
}

const FailureCase<ImportEnv> kImportCases[] = {
    // The string manager keeps the texts the import named (a cache). Every
    // text of the table is made in the document's string manager, so each of
    // its failures reaches the import. The one failure absorbed by design is
    // the table's first row buffer, halved while it cannot be had: the rows
    // are stored all the same.
    {"import a data set", [](ImportEnv& e) { return e.import(item_text(attr::ds_member, "CARS")); }, nothing_imported,
     nullptr, true, true},
    {"import a graphics segment", [](ImportEnv& e) { return e.import(item_text(attr::segment_name, "PLOT")); },
     nothing_imported, nullptr, true},
};
YOL_FAILURE_LOOP(DocumentImportLoop, ImportEnv, kImportCases);

// The iterator made, attached at the root and walked to the end through
// every level (\Dir, its entries, and the outputs' sizes).
Status walk_document(Env& e) {
  return testing_support::object_life("yol", "doc_iterator", {}, [&e](Object* it) {
    AttributeItem attach[] = {item_obj(attr::positional, e.d), item_text(attr::positional, "\\"),
                              item_i32(attr::depth_limit, -1)};
    Status s = send(it, sel::attach, std::span<AttributeItem>(attach));
    for (int guard = 0; !failed(s) && guard < 10; ++guard) {
      AttributeItem next[] = {item_of(attr::positional, ty::flag), item_of(attr::name, ty::text),
                              item_of(attr::node_size, ty::dbl)};
      s = send(it, sel::next, std::span<AttributeItem>(next));
      if (!failed(s) && item_int(next[0])) break;
    }
    return s;
  });
}

const FailureCase<Env> kIteratorCases[] = {
    {"YOL.DOC_ITERATOR", walk_document, unchanged<Env>},
};
YOL_FAILURE_LOOP(DocumentIteratorLoop, Env, kIteratorCases);

// The writer killed before each of its writes: the reopened document holds
// what it held before the method.
template <class E>
void killed_at_each_write(const std::function<Status(E&)>& method) {
  int64_t n = 1;
  for (; n < 200; ++n) {
    E e;
    const bool killed = testing_support::kill_at_store_write(n, [&] { method(e); });
    EXPECT_EQ(snapshot("WORK.GROW"), killed ? e.before : snapshot("WORK.GROW")) << "killed at write " << n;
    if (!killed) break;
    // The killed child's document is gone with it; the parent's copy must not
    // write its serial back over the state the check saw.
  }
  EXPECT_GT(n, 2);
}

TEST(DocstoreCrash, AnInterruptedEntryInsertionLeavesTheDocumentAsItWas) {
  killed_at_each_write<Env>([](Env& e) { return e.make_dir("\\Dir\\B", 2, 1); });
}

TEST(DocstoreCrash, AnInterruptedMakeOutputLeavesTheDocumentAsItWas) {
  killed_at_each_write<OutputEnv>([](OutputEnv& e) { return e.make_output("\\Dir\\B"); });
}

}  // namespace
}  // namespace document_test
