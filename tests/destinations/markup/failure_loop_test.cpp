// The allocation-failure loop over the tagset and event classes: a stored
// tagset with a parent and events is restored (its events read and resolved)
// and deleted with its Nth pool allocation failing, until it gets through
// (see support/failure_loop.h).
#include <filesystem>

#include "destinations/generic/quvmrk.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/quvxml.h"
#include "host/options.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

// A path manager that restores nothing: the parent stays missing.
Status no_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 3) items[3] = item_obj(attr::positional, nullptr);
  return st::class_not_found;
}

struct TagsetEnv : SessionEnv {
  TagsetEnv() {
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    manager = b ? b->string_manager : nullptr;
    EXPECT_NE(manager, nullptr);
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, no_path}}, {}});
    EXPECT_EQ(host_new_inst("test", "paths", &paths, nullptr), 0);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.LOOP", 12, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    TagsetBuilder t("T", "Base");
    StringList& str = t.strings();
    t.event({"doc", EventSection().start(2, 1).trigger(str("table"), 1).put({str("text")}).finish(1).bare(24).end()});
    t.event({"table", EventSection().start(1).command(0).count(1).args({{3, -1, 0}}).end(), "contents", "S"});
    EXPECT_EQ(store_tagset(store, manager, "T", t), 0);
  }
  ~TagsetEnv() {
    if (store) xysclos(store, 1);
    host_delete(paths);
  }

  TempLibraries libraries{"markuploop"};
  Object* manager = nullptr;
  Object* paths = nullptr;
  IsHandle store = 0;
};

Status tagset_life(TagsetEnv& e) {
  return object_life("template", "tagset", {item_obj(attr::string_manager, e.manager)}, [&](Object* o) {
    IsHandle dir = 0;
    Status s = xysopen(e.store, &dir, "T", 1, nullptr, is_kind::directory, is_access::read, nullptr);
    if (failed(s)) return s;
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, e.manager),
                              item_obj(attr::positional, e.paths), item_obj(attr::positional, nullptr)};
    s = send(o, sel::restore, items);
    xysclos(dir, 1);
    return s;
  });
}

// A markup document made without an adapter on a file: its tagset found
// through the lookup (restored with the document's own string manager), an
// event run, and the document deleted with what it owns.
struct DocumentEnv : TagsetEnv {
  DocumentEnv() {
    host_register_module("quvmrk", quvmrk);
    host_option_set("GENERIC", "");
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) -> Object* {
      return name == "T" ? restore_stored_tagset(store, name, strings, paths) : nullptr;
    });
    file = (std::filesystem::temp_directory_path() / ("yol_mupdoc_loop_" + std::to_string(::getpid()) + ".xml")).string();
  }
  ~DocumentEnv() {
    markup_set_tagset_lookup({});
    host_options_reset();
    std::filesystem::remove(file);
  }
  std::string file;
};

Status document_life(DocumentEnv& e) {
  return object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       AttributeItem start = item_text(0, "doc");
                       Status s = wobmth(doc, nullptr, sel::event_out, 1, &start);
                       AttributeItem finish[] = {item_text(0, "doc"), item_i32(attr::finish, 1)};
                       return failed(s) ? s : wobmth(doc, nullptr, sel::event_out, 2, finish);
                     });
}

const FailureCase<DocumentEnv> kDocumentCases[] = {
    // A string the tagset's restore cannot store is read as empty (the string
    // store absorbs it); every block the document made goes with it.
    {"MARKUP.DOCUMENT", document_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(MarkupDocumentLoop, DocumentEnv, kDocumentCases);

const FailureCase<TagsetEnv> kCases[] = {
    // The strings a restore names stay in the task's string store.
    {"TEMPLATE.TAGSET and EVENT", tagset_life, nullptr, nullptr, true},
};
YOL_FAILURE_LOOP(MarkupLoop, TagsetEnv, kCases);

}  // namespace
