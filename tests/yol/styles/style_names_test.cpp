// The style names of every template store in the session's libraries.
#include "yol/styles/style_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"
#include "yol/stores/os_manager.h"

using namespace testing_support;

namespace {

// Builds small stores in temporary libraries, then collects the style names found across them with
// one `yoltyl` call.
class StyleNames : public YolSession {
 protected:
  enum class Mark { info, member, other };

  // A store with the given marking and the entries of its "\Styles" folder
  // (no folder when `styles` is empty).
  static void make_store(const std::string& path, Mark mark, std::initializer_list<const char*> styles) {
    // A template store can be marked in two ways. This one puts the marker into the open record
    // when the store is created; for the other marks the record stays empty.
    OpenRecord record{};
    if (mark == Mark::info) {
      record.info = kTemplateStoreMarker;
      record.info_length = sizeof kTemplateStoreMarker;
    }
    IsHandle store = 0, styles_dir = 0, item = 0;
    ASSERT_EQ(xysopen(0, &store, path.data(), size32(path.size()), nullptr, is_kind::store,
                      is_access::write_new, &record),
              0);
    // The second way is a "_storetype_" member holding a number: 2 marks a template store, 1
    // stands here for another kind.
    if (mark != Mark::info) {
      IsHandle m = 0;
      ASSERT_EQ(xysopen(store, &m, "_storetype_", 11, nullptr, is_kind::member, is_access::write_new, nullptr), 0);
      ASSERT_EQ(xyswrit(m, "i", mark == Mark::member ? 2 : 1), 0);
      ASSERT_EQ(xysclos(m, 0), 0);
    }
    if (styles.size()) {
      ASSERT_EQ(xysopen(store, &styles_dir, "Styles", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
      for (const char* style : styles) {
        ASSERT_EQ(xysopen(styles_dir, &item, style, static_cast<int32_t>(std::strlen(style)), nullptr,
                          is_kind::directory, is_access::update, nullptr),
                  0);
        ASSERT_EQ(xysclos(item, 0), 0);
      }
    }
    ASSERT_EQ(xysclos(store, 0), 0);
  }

  std::vector<std::string> names(Status* status = nullptr) {
    StyleName* array = nullptr;
    // Starting at -1 tells a count of zero from one never set: only a real 0 reaches the
    // null-array check.
    int32_t count = -1;
    Status s = yoltyl(nullptr, &array, &count);
    if (status) *status = s;
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
      // Names are both counted and terminated, so the byte just past the length must be zero.
      EXPECT_EQ(array[i].name[array[i].length], '\0');
      out.emplace_back(array[i].name, static_cast<size_t>(array[i].length));
    }
    if (count == 0) {
      EXPECT_EQ(array, nullptr);
    }
    return out;
  }

  // As a member it exists before SetUp runs and outlasts TearDown.
  TempLibraries libraries_{"styles"};
};

TEST_F(StyleNames, GathersTheStylesOfEveryTemplateStoreOnce) {
  make_store("WORK.A", Mark::info, {"Default", "Journal"});
  make_store("WORK.C", Mark::other, {"Ignored"});  // another kind of store: not looked into
  make_store("WORK.D", Mark::info, {});            // a template store without styles
  // "Journal" is also in WORK.A, and this store is marked the other way; the name must still
  // appear once.
  make_store("QUVUSER.B", Mark::member, {"Journal", "Minimal"});
  Status s = -1;
  EXPECT_EQ(names(&s), (std::vector<std::string>{"Default", "Journal", "Minimal"}));
  EXPECT_EQ(s, 0);
  // Neither building the stores nor searching them may leave a handle open.
  EXPECT_EQ(itemstore_open_handles(), 0);
}

TEST_F(StyleNames, NoStoresGiveNoNames) {
  // Starts nonzero so that the 0 below must come from the call: finding no store is a success.
  Status s = -1;
  EXPECT_TRUE(names(&s).empty());
  EXPECT_EQ(s, 0);
}

}  // namespace
