// The allocation-failure loop over the file, item-store, remote-client and
// catalog streams: each row makes a stream, opens and writes it, closes it and
// deletes it with its Nth pool allocation failing (support/failure_loop.h).
#include <unistd.h>

#include <filesystem>

#include "destinations/generic/quvmrk.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace stream_loop {
namespace fs = std::filesystem;

struct StreamEnv {
  // The classes are looked up before a life runs, so that first lookup is not part of the steps
  // under test. EXPECT_EQ is used because a fatal ASSERT cannot stand in a constructor.
  StreamEnv() {
    host_register_module("quvmrk", quvmrk);
    session = host_session_begin("T");
    host_log_capture(&log);
    ClassRecord* built = nullptr;
    for (const char* name : {"stream", "stream_flatfile", "stream_itemstore", "stream_objectserver", "stream_catalog"}) EXPECT_EQ(host_find_class("yol", name, &built), 0) << name;
  }
  ~StreamEnv() {
    // Capture ends first: the host holds a pointer to log, which is destroyed with this object.
    host_log_capture(nullptr);
    host_session_end(session);
    host_classes_reset();
  }
  // A copy would end the same session a second time in its destructor.
  StreamEnv(const StreamEnv&) = delete;
  StreamEnv& operator=(const StreamEnv&) = delete;
  Session* session = nullptr;
  std::string log;
};

Status write_text(Object* o, std::string_view text) {
  // The length travels with the pointer, so the text needs no closing zero, but it must stay alive
  // during the call.
  return send(o, sel::write, item_ptr(attr::bytes, const_cast<char*>(text.data())),
              item_i64(attr::stream_length, static_cast<int64_t>(text.size())));
}

Status open_out(Object* o, std::vector<AttributeItem> extra = {}) {
  // The access letter goes in the first item, 'O' for output; options follow it.
  std::vector<AttributeItem> items{item_of(0, ty::byte)};
  items[0].v.b = 'O';
  items.insert(items.end(), extra.begin(), extra.end());
  return wobmth(o, nullptr, sel::open, size32(items.size()), items.data());
}

std::string scratch(const char* name) {
  // The process id keeps test runs that go on at the same time off each other's files.
  return (fs::temp_directory_path() / ("yol_loop_" + std::to_string(getpid()) + "_" + name)).string();
}

Status flatfile_life(StreamEnv&) {
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  const std::string path = scratch("flat.txt");
  Status s = object_life("yol", "stream_flatfile",
                         {item_text(attr::name, path), item_text(attr::line_terminator, "\x01")}, [](Object* st) {
    Status r = open_out(st, {item_text(attr::encoding_name, "UTF-16LE")});
    // The literal is split because "\x01bc" would read b and c as further hex digits. With \x01 as
    // the record mark, "a" ends at the mark and "bc" stays pending until the close, so both ways
    // of ending a record run.
    if (!failed(r)) r = write_text(st, "a\x01" "bc");
    if (!failed(r)) r = wobmth(st, nullptr, sel::close, 0, nullptr);
    return r;
  }, &task);
  // Runs whether or not the life failed, since a failure after the open can leave the file behind;
  // a file that was never made is no error.
  fs::remove(path);
  return s;
}

// A temporary file: its options come through a token track.
Status flatfile_temporary_life(StreamEnv&) {
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return object_life("yol", "stream_flatfile", {item_text(attr::name, "looptmp")}, [](Object* st) {
    Status r = open_out(st, {item_i32(attr::temporary_file, 1)});
    // Each step runs only if the one before it succeeded, so the status returned is that of the
    // first failure.
    if (!failed(r)) r = write_text(st, "scratch\n");
    if (!failed(r)) r = wobmth(st, nullptr, sel::close, 0, nullptr);
    return r;
  }, &task);
}

// Spills into the shared work store, saves, reads back and prunes.
Status itemstore_life(StreamEnv&) {
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return object_life("yol", "stream_itemstore", {item_text(attr::name, "v")}, [](Object* st) {
    // Declared outside the write call so that the bytes outlive it; only a view of them is passed
    // on.
    const std::string big(40000, 'x');
    Status r = write_text(st, big);
    if (!failed(r)) r = send(st, sel::save_point);
    if (!failed(r)) r = write_text(st, "tail");
    char back[16];
    // The length item must not exceed the size of back. The bytes read are not compared; only the
    // status counts here.
    if (!failed(r)) r = send(st, sel::read, item_ptr(attr::bytes, back), item_i64(attr::stream_length, 16),
                             item_i64(attr::delivered, 0));
    if (!failed(r)) r = send(st, sel::prune);
    return r;
  }, &task);
}

Status remote_life(StreamEnv&) {
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return object_life("yol", "stream_objectserver", {item_text(attr::value_type, "HTML")},
                     [](Object* st) { return write_text(st, "ab\ncd"); }, &task);
}

Status catalog_life(StreamEnv&) {
  const AttributeItem task = item_ptr(attr::task_context, host_current_context());
  return object_life("yol", "stream_catalog",
                     {item_text(attr::name, "loop.source"), item_text(attr::stream_path, "work.cats")}, [](Object* st) {
    Status r = write_text(st, "x\ny");
    // Sent as a step of its own, so a failure while closing becomes the result of the life.
    if (!failed(r)) r = wobmth(st, nullptr, sel::close, 0, nullptr);
    return r;
  }, &task);
}

// The flat file class has two rows, told apart by their labels, because a named file and a
// temporary one are opened with different options. A row for another class also needs that class
// in the list StreamEnv looks up.
const FailureCase<StreamEnv> kCases[] = {
    {"YOL.STREAM_OBJECTSERVER", remote_life},
    {"YOL.STREAM_CATALOG", catalog_life},
    {"YOL.STREAM_FLATFILE", flatfile_life},
    {"YOL.STREAM_FLATFILE temporary", flatfile_temporary_life},
    {"YOL.STREAM_ITEMSTORE", itemstore_life},
};
YOL_FAILURE_LOOP(StreamLoop, StreamEnv, kCases);

}  // namespace
