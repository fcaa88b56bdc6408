// open by access mode: write replaces, update needs the store, update-or-create
// makes it, read refuses every change.
#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/entry_header.h"
#include "document_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace document_test {
namespace {

using DocumentOpen = DocumentTest;

TEST_F(DocumentOpen, WritingOverAnExistingDocumentReplacesItDeletionNoticeFirst) {
  Object* d = document({item_text(attr::name, "Work.Repl"), item_i32(attr::access, 2)});
  IsHandle s = open_store("WORK.REPL", is_access::update);
  ASSERT_EQ(put_serial(data(d), s, nullptr, 0, 0, 5), 0);
  IsHandle extra = 0;
  ASSERT_EQ(xysopen(s, &extra, "_sys_\\_objs_\\_obj_", 18, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(release(d), 0);
  notices().clear();
  d = document({item_text(attr::name, "Work.Repl"), item_i32(attr::access, 2)});
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_EQ(notices()[0].kind, docnotice::deleted);
  EXPECT_EQ(notices()[0].header[31], 1);  // the old root header, its serial set to 1
  EXPECT_EQ(notices()[1].kind, docnotice::created);
  s = open_store("WORK.REPL");
  EXPECT_EQ(listing(s, "_sys_\\_objs_"), std::vector<std::string>{});
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocumentOpen, ModesTable) {
  struct Case {
    const char* name;
    bool exists_before;
    int32_t mode;
    Status status;
    bool exists_after;
  };
  const Case cases[] = {
      {"Work.M8miss", false, 8, st::make(0x8001F8A1u), false},  // update needs the store
      {"Work.M10miss", false, 10, 0, true},                     // update or create makes it
      {"Work.M10have", true, 10, 0, true},
      {"Work.M1miss", false, 1, st::make(0x8001F8A1u), false},
      {"Work.M1have", true, 1, 0, true},
      {"Work.M0miss", false, 0, st::make(0x8001F8A1u), false},  // as stored: never made
      {"Work.M0have", true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists_before) {
      EXPECT_EQ(release(document({item_text(attr::name, c.name), item_i32(attr::access, 2)})), 0);
    }
    notices().clear();
    Status s = 0;
    Object* d = document({item_text(attr::name, c.name), item_i32(attr::access, c.mode)}, &s);
    EXPECT_EQ(s, c.status) << log_;
    EXPECT_EQ(d != nullptr, !failed(c.status));
    std::string store = c.name;
    for (char& ch : store) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(store_exists(store), c.exists_after);
    EXPECT_EQ(notices().size(), !c.exists_before && c.exists_after ? 1u : 0u);
    if (d) {
      EXPECT_EQ(release(d), 0);
    }
  }
}

TEST_F(DocumentOpen, AReadOnlyDocumentRefusesEveryChange) {
  EXPECT_EQ(release(document({item_text(attr::name, "Work.Ro"), item_i32(attr::access, 2)})), 0);
  Object* d = document({item_text(attr::name, "Work.Ro"), item_i32(attr::access, 1)});
  IsHandle s = open_store("WORK.RO", is_access::update);
  log_.clear();
  const int32_t keys[16] = {1};
  OpenRecord label{};
  label.label = "x";
  label.label_length = 1;
  int64_t serial = 0;
  const Status refused = st::make(0x801221F9u);
  EXPECT_EQ(put_key(data(d), s, nullptr, 0, 0, 3, 9), refused);
  EXPECT_EQ(put_keys(data(d), s, nullptr, 0, 0, keys), refused);
  EXPECT_EQ(put_serial(data(d), s, nullptr, 0, 0, 9), refused);
  EXPECT_EQ(put_app_data(data(d), s, nullptr, 0, 0, 9), refused);
  EXPECT_EQ(docattu(data(d), s, nullptr, 0, 0, is_attr::label, &label), refused);
  EXPECT_EQ(next_serial(data(d), s, &serial), refused);
  int32_t key = -1;
  EXPECT_EQ(get_key(s, nullptr, 0, 0, 3, &key), 0);
  EXPECT_EQ(key, 0);  // unchanged
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(release(d), 0);
}

// The mode's absolute value is the mode, its sign a flag kept across opens:
// only |mode| = 1 refuses changes (modes 2 and 10 must not be refused).
TEST_F(DocumentOpen, VerifyWriteRefusesOnlyModeOneWhateverItsSign) {
  DocumentData d{};
  std::memcpy(d.name, "Work.V", 6);
  d.name_length = 6;
  const struct {
    int32_t mode;
    bool refused;
  } cases[] = {{1, true}, {-1, true}, {2, false}, {-2, false}, {8, false}, {10, false}, {-10, false}, {3, false}};
  for (const auto& c : cases) {
    d.mode = c.mode;
    EXPECT_EQ(verify_write(&d), c.refused ? st::make(0x801221F9u) : 0) << c.mode;
  }
}

// A reader of stored rows holds the document's lock from lockit to unlock;
// the count lockit answers moves with every change begun on the document.
TEST_F(DocumentOpen, LockitAnswersTheChangesAndUnlockNeedsTheLock) {
  Object* d = document({item_text(attr::name, "Work.Lk"), item_i32(attr::access, 2)});
  EXPECT_EQ(send(d, sel::unlock), st::bad_item);  // not held
  AttributeItem before = item_of(attr::positional, ty::i64);
  ASSERT_EQ(send(d, sel::lockit, before), 0);
  EXPECT_EQ(wtstid(data(d)->lock), st::lock_held);
  EXPECT_EQ(send(d, sel::unlock), 0);
  EXPECT_EQ(wtstid(data(d)->lock), 0);
  IsHandle store = open_store("WORK.LK", is_access::update);
  int64_t serial = 0;
  ASSERT_EQ(next_serial(data(d), store, &serial), 0) << log_;  // a change: it passes verify_write
  EXPECT_EQ(xysclos(store, 0), 0);
  AttributeItem after = item_of(attr::positional, ty::i64);
  ASSERT_EQ(send(d, sel::lockit, after), 0);
  EXPECT_EQ(send(d, sel::unlock), 0);
  EXPECT_GT(after.v.i64, before.v.i64);
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocumentOpen, UpdateWritesTheLabelHiddenFlagAndTemporaryFlagWhenGiven) {
  EXPECT_EQ(release(document({item_text(attr::name, "Work.Upd"), item_i32(attr::access, 2),
                              item_text(attr::label, "first")})), 0);
  Object* d = document({item_text(attr::name, "Work.Upd"), item_i32(attr::access, 8)});
  AttributeItem label = item_of(attr::label, ty::text);
  EXPECT_EQ(send(d, sel::get_attrs, label), 0);
  EXPECT_EQ(label.text_view(), "first");
  EXPECT_EQ(send(d, sel::open, item_i32(attr::access, 8), item_text(attr::label, "second"), item_flag(attr::hidden, 1)),
            0);
  label = item_of(attr::label, ty::text);
  EXPECT_EQ(send(d, sel::get_attrs, label), 0);
  EXPECT_EQ(label.text_view(), "second");
  IsHandle s = open_store("WORK.UPD");
  StoreInfo info{};
  ASSERT_EQ(xysinfo(s, &info, nullptr, -1, 0, is_info::label), 0);
  EXPECT_EQ(std::string(info.label, size_t(info.label_length)), "second");  // the store's own label too
  doc_entry_ext root{};
  ASSERT_EQ(get_header(s, nullptr, 0, 0, &root), 0);
  EXPECT_EQ(root.app_data, 0x104 | 0x200);
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(release(d), 0);
}

// A store that another process is writing is held: opening it for a change is
// refused with 0x8012218B (reading the store would not have noticed the
// writer), reading goes on, and once the writer is gone the document opens.
TEST_F(DocumentOpen, AStoreAnotherProcessIsWritingIsHeld) {
  EXPECT_EQ(release(document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 2)})), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    IsHandle s = open_store("WORK.HELD", is_access::update);
    IsHandle dir = 0;
    // An open directory handle for update holds the store's write transaction.
    const bool holding = s && xysopen(s, &dir, "_sys_", 5, nullptr, is_kind::directory, is_access::update, nullptr) == 0;
    const char said = holding ? 'h' : 'f';
    if (write(fds[1], &said, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char said = 0;
  ASSERT_EQ(read(fds[0], &said, 1), 1);
  close(fds[0]);
  EXPECT_EQ(said, 'h');
  Status s = 0;
  Object* d = document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 8)}, &s);
  EXPECT_EQ(s, st::make(0x8012218Bu)) << log_;
  EXPECT_EQ(d, nullptr);
  Object* reader = document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 1)}, &s);
  EXPECT_EQ(s, 0) << log_;
  if (reader) {
    EXPECT_EQ(release(reader), 0);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  d = document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 8)}, &s);
  EXPECT_EQ(s, 0) << log_;
  if (d) {
    EXPECT_EQ(release(d), 0);
  }
}

}  // namespace
}  // namespace document_test
