// The adapters' capped text attribute: a text set is cut at its room, a
// value of another type sets none, and while none is set the host option
// gives it, kept or read at every ask, and an option that cannot be read
// answers its status or, quietly, an empty text.
#include "destinations/generic/include/adapter/capped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/core/options.h"

namespace {

constexpr int32_t kRoom = 5;
constexpr int32_t kUnknownOption = 1;  // no option of the host has this number

struct Room {
  char bytes[kRoom] = {};
  int32_t length = 0;
  CappedText text() { return {bytes, kRoom, &length}; }
};

Status ask(Room& r, const CappedOption& option, std::string* got) {
  AttributeItem it = item_of(attr::device, ty::text);
  const Status s = capped_text_access(r.text(), option, sel::get_attrs, it);
  *got = it.type == ty::text ? std::string(it.text_view()) : std::string("(none)");
  return s;
}

void set(Room& r, AttributeItem it) {
  ASSERT_EQ(capped_text_access(r.text(), {kUnknownOption, true, true}, sel::set_attrs, it), 0);
  EXPECT_EQ(it.status, 0);
}

TEST(CappedText, ASetTextIsCutAtItsRoom) {
  struct Case {
    AttributeItem given;
    std::string_view kept;
  };
  const Case cases[] = {
      {item_text(attr::device, "png"), "png"},
      {item_text(attr::device, "svgview"), "svgvi"},
      {item_i32(attr::device, 7), ""},  // no text: none is set, and the option answers
  };
  for (const Case& c : cases) {
    Room r;
    set(r, c.given);
    std::string got;
    EXPECT_EQ(ask(r, {kUnknownOption, true, true}, &got), 0);
    EXPECT_EQ(got, c.kept);
  }
}

TEST(CappedText, AnUnsetTextIsTheOptionsKeptOrReadAgain) {
  ASSERT_EQ(xyrcsef(option::printdevice, "laserjet", 8), 0);
  Room kept, asked;
  std::string got;
  EXPECT_EQ(ask(kept, {option::printdevice, true, false}, &got), 0);
  EXPECT_EQ(got, "laser");
  EXPECT_EQ(ask(asked, {option::printdevice, false, false}, &got), 0);
  EXPECT_EQ(got, "laser");
  ASSERT_EQ(xyrcsef(option::printdevice, "ink", 3), 0);
  EXPECT_EQ(ask(kept, {option::printdevice, true, false}, &got), 0);
  EXPECT_EQ(got, "laser") << "kept once read";
  EXPECT_EQ(ask(asked, {option::printdevice, false, false}, &got), 0);
  EXPECT_EQ(got, "ink") << "read at every ask";
  xyrcsef(option::printdevice, nullptr, -1);
}

TEST(CappedText, TheDeviceOptionIsReadByItsNumber) {
  ASSERT_EQ(host_option_item("DEVICE", "png"), 0);
  Room r;
  std::string got;
  EXPECT_EQ(ask(r, {option::device, false, false}, &got), 0);
  EXPECT_EQ(got, "png");
  xyrcsef(option::device, nullptr, -1);
  EXPECT_TRUE(failed(ask(r, {option::device, false, false}, &got))) << "unset again";
}

TEST(CappedText, AnOptionThatCannotBeReadAnswersItsStatusOrNothing) {
  Room r;
  std::string got;
  EXPECT_TRUE(failed(ask(r, {kUnknownOption, true, false}, &got)));
  EXPECT_EQ(ask(r, {kUnknownOption, true, true}, &got), 0);
  EXPECT_EQ(got, "");
  set(r, item_text(attr::device, "gif"));
  EXPECT_EQ(ask(r, {kUnknownOption, true, false}, &got), 0) << "a set text needs no option";
  EXPECT_EQ(got, "gif");
}

}  // namespace
