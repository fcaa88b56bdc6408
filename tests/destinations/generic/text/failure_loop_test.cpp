// The allocation-failure loop over the text-output classes: each row makes an
// object, uses it and deletes it with its Nth pool allocation failing, until it
// gets through (see support/failure_loop.h).
#include "destinations/generic/quvmrk.h"
#include "document_fixture.h"
#include "host/core/pools.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

Status open_any(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A session with the module in process, the stand-in generic document, and a
// file stream kept in memory that a document opens and owns.
struct Env {
  Env() {
    host_register_module("quvmrk", quvmrk);
    session = host_session_begin("T");
    host_log_capture(&log);
    textout_test::add_document_classes();
    add_test_class({"YOL", "STREAM_FLATFILE", "YOL.STREAM_MEMORY", int32_t(sizeof(MemoryStreamData)),
                    {{sel::open, open_any}}, {}});
    // The classes are built before the loop: the loop is about the objects.
    ClassRecord* built = nullptr;
    for (auto [package, name] : {std::pair{"yol", "stream_memory"}, {"yol", "stream_flatfile"}, {"genio", "section"},
                                 {"testdoc", "document"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
  }
  ~Env() {
    host_log_capture(nullptr);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Session* session = nullptr;
  std::string log;
};

AttributeItem task_item() { return item_ptr(attr::task_context, host_current_context()); }

Status write_text(Object* o, std::string_view text) {
  return send(o, sel::write, item_ptr(attr::bytes, const_cast<char*>(text.data())),
              item_i64(attr::stream_length, static_cast<int64_t>(text.size())));
}

Status memory_stream_life(Env&) {
  const AttributeItem task = task_item();
  return object_life("yol", "stream_memory", {}, [](Object* s) { return write_text(s, "abc\n"); }, &task);
}

Status section_life(Env&) {
  const AttributeItem task = task_item();
  AttributeItem number = item_of(0, ty::i16);
  number.v.i16 = 1;
  return object_life("genio", "section", {number}, [](Object* s) {
    Status r = send(s, sel::setup, item_i32(attr::hold, 0));
    if (!failed(r)) r = write_text(s, "abc\n");
    if (!failed(r)) r = send(s, sel::insertion_point, item_of(0, ty::i16));
    return r;
  }, &task);
}

Status document_life(Env&) {
  const AttributeItem task = task_item();
  return object_life("testdoc", "document", {item_text(attr::file_name, "out.txt")}, [](Object* doc) {
    Status r = send(doc, sel::charmap);
    if (!failed(r)) r = send(doc, sel::put_string, item_text(0, "a <b> c"), item_i32(attr::end_line, 1));
    if (!failed(r)) r = send(doc, sel::new_section);
    if (!failed(r)) r = send(doc, sel::put_string, item_text(0, "in a section"));
    if (!failed(r)) r = send(doc, sel::close);
    return r;
  }, &task);
}

const FailureCase<Env> kCases[] = {
    {"YOL.STREAM_MEMORY", memory_stream_life},
    {"GENIO.SECTION", section_life},
    {"GENIO.DOCUMENT", document_life},
};
YOL_FAILURE_LOOP(TextOutputLoop, Env, kCases);

}  // namespace
