// A graph template found along the template path whose stored stream is
// damaged: the lookup names the template and its store, and gives nothing.
#include <gtest/gtest.h>

#include <string>

#include "host/core/log.h"
#include "statgraph_fixture.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/template_lookup.h"

namespace {
using namespace testing_support::statgraph;

// Persists a graph through one path manager, alters a byte of its member directly in the store,
// then restores it through a second manager with the log captured.
class DamagedLookup : public StatGraphTest {
 protected:
  Object* path_manager() {
    Object* paths = nullptr;
    EXPECT_EQ(host_new_inst("yol", "os_manager", &paths, nullptr), 0);
    EXPECT_EQ(yolsitm(paths), 0);
    return paths;
  }
};

TEST_F(DamagedLookup, IsNamedWithItsStoreAndNotUsed) {
  Object* paths = path_manager();
  Object* g = graph();
  AttributeItem write[4] = {item_text(attr::positional, "Graphs.Bad"), item_obj(attr::positional, g),
                            item_obj(attr::positional, manager_), item_i32(attr::positional, 0)};
  ASSERT_FALSE(failed(send(paths, sel::persist, write)));
  host_delete(paths);

  // Its own part's first tag made wrong: the last 3398 before the six empty counts.
  IsHandle store = 0, dir = 0;
  ASSERT_EQ(xysopen(0, &store, "QUVUSER.TEMPLAT", 15, nullptr, is_kind::store, is_access::update, nullptr), 0);
  ASSERT_EQ(xysopen(store, &dir, "Graphs\\Bad", 10, nullptr, is_kind::directory, is_access::update, nullptr), 0);
  std::vector<uint8_t> bytes = member_bytes(dir, "_def_");
  // More than 40 bytes keeps both the offset size - 32 and the step two bytes further back inside
  // the vector.
  ASSERT_GT(bytes.size(), 40u);
  size_t at = bytes.size() - 32;
  if (bytes[at] != 0x0D || bytes[at + 1] != 0x46) at -= 2;
  // The tag is stored high byte first: 0x0D46 is 13 * 256 + 70 = 3398. Raising the low byte to
  // 0x47 makes it 3399, and the length stays as it was.
  ASSERT_EQ(bytes[at + 1], 0x46);
  bytes[at + 1] = 0x47;
  put_member(dir, "_def_", bytes);
  ASSERT_EQ(xysclos(dir, 1), 0);
  ASSERT_EQ(xysclos(store, 1), 0);

  std::string log;
  host_log_capture(&log);
  paths = path_manager();
  AttributeItem read[4] = {item_text(attr::positional, "Graphs.Bad"), item_obj(attr::positional, manager_),
                           item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
  const Status s = send(paths, sel::restore, read);
  // Capture ends before the checks, because it writes to the local string log.
  host_log_capture(nullptr);
  EXPECT_TRUE(failed(s) || read[3].v.obj == nullptr) << std::hex << s;
  // Reached when a template came back after all: the reference is dropped so that a failing run
  // does not keep it.
  if (read[3].v.obj) restore_cache_drop(read[3].v.obj);
  EXPECT_NE(log.find("The template Graphs.Bad in QUVUSER.TEMPLAT is damaged and was not used."), std::string::npos)
      << log;
  host_delete(paths);
}
}  // namespace
