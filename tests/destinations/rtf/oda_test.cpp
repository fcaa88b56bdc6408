// RTF.ODA: the open request's file options, the bookmark name from the
// anchor, the refused new-file mode and data panel, and a destination that
// has no file it can write.
#include <gtest/gtest.h>

#include "rtf_fixture.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;
namespace fs = std::filesystem;

// The name is read by its stored length, not up to a terminator.
std::string bookmark(Object* adapter) {
  const RtfOdaData* d = rtf_oda(adapter);
  return std::string(d->bookmark, static_cast<size_t>(d->bookmark_length));
}

TEST_F(RtfTest, TheFileNameGivesStemAndExtensionAndTheFileIsWritten) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("out.rtf"))}), 0) << log_;
  // The given path is split before its extension, and the dot stays with the extension: "out" and
  // ".rtf".
  EXPECT_EQ(adapter_text(attr::body_base), (dir_ / "out").string());
  EXPECT_EQ(adapter_text(attr::body_extension), ".rtf");
  EXPECT_NE(rtf_oda(adapter_)->document, nullptr);
  EXPECT_NE(rtf_oda(adapter_)->buffer, nullptr);
  // No end or close is sent here: deleting the adapter alone has to complete the file.
  EXPECT_EQ(host_delete(adapter_), 0);
  adapter_ = nullptr;
  const std::string file = read_file(dir_ / "out.rtf");
  EXPECT_EQ(file.rfind("{\\rtf1", 0), 0u) << log_;
  EXPECT_EQ(file.substr(file.size() - 2), "}\n");
}

TEST_F(RtfTest, TheAnchorNamesTheBookmarks) {
  struct Case {
    std::string anchor;
    std::string name;
    int32_t prefix, counter;
  } cases[] = {
      {"", "IDX", 3, 0},
      {"Tab7", "Tab7", 3, 7},
      {std::string(50, 'a'), std::string(40, 'a'), 40, 0},
      {"bad(name)", "IDX", 3, 0},  // the generic level refuses it
  };
  // Digits at the end of an anchor set the counter and do not count towards the prefix: "Tab7" has
  // prefix 3 and counter 7. A name of 50 letters is cut to 40. A missing or refused anchor gives
  // "IDX".
  for (const Case& c : cases) {
    std::vector<AttributeItem> options = {item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("a.rtf"))};
    // An empty anchor stands for a request without that option.
    if (!c.anchor.empty()) options.push_back(item_text(attr::anchor, c.anchor));
    ASSERT_EQ(present(options), 0) << log_;
    EXPECT_EQ(bookmark(adapter_), c.name) << c.anchor;
    EXPECT_EQ(rtf_oda(adapter_)->bookmark_prefix, c.prefix) << c.anchor;
    EXPECT_EQ(rtf_oda(adapter_)->bookmark_counter, c.counter) << c.anchor;
    // Each case needs an adapter of its own, so the old one goes before the next request.
    host_delete(adapter_);
    adapter_ = nullptr;
  }
}

// Neither refused value fails the request. Each is reported once, and the adapter goes on with
// mode 0 and panel -3.
TEST_F(RtfTest, RefusedNewFileModeAndDataPanel) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("a.rtf")),
                     item_i32(attr::newfile, 3), item_i32(attr::datapanel, -1)}),
            0)
      << log_;
  EXPECT_EQ(count_in_log("this value of NEWFILE="), 1) << log_;
  EXPECT_EQ(count_in_log("this value of DATAPANEL="), 1) << log_;
  EXPECT_EQ(rtf_oda(adapter_)->newfile, 0);
  EXPECT_EQ(rtf_oda(adapter_)->data_panel, -3);
}

// Both ways of having no file, no path at all and a folder that does not exist, end with the same
// status and one more message each.
TEST_F(RtfTest, NoFileItCanWriteClosesTheDestination) {
  EXPECT_TRUE(status_is(present({item_obj(attr::style, rtf_style_)}), st::reported));
  EXPECT_EQ(count_in_log("has no file it can write"), 1) << log_;
  host_delete(adapter_);
  adapter_ = nullptr;
  EXPECT_TRUE(status_is(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("no/such/a.rtf"))}),
                        st::reported));
  EXPECT_EQ(count_in_log("has no file it can write"), 2) << log_;
  // The missing folder is not created on the way.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

}  // namespace
