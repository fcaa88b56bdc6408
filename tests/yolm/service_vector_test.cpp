// The main module's service vector as other modules see it: its slots and the
// stubs that call them.
#include <gtest/gtest.h>

#include <cstring>

#include "support/yol_session.h"
#include "yol/formats/name_resolution.h"
#include "yol/include/conditional_lists.h"
#include "yol/persist/expression_strings.h"
#include "yol/persist/property_bags.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/styles/style_names.h"
#include "yol/stores/template_source.h"
#include "yol/output/objects/report_client_bridge.h"
#include "yol/output/results/viewers.h"
#include "yol/include/yol_services.h"

namespace {
using testing_support::YolSession;

// The word of a slot, read by position as a stub reads it.
const void* word(int32_t slot) {
  // The slot is read as raw bytes at its computed offset, so this does not depend on which member,
  // or which function type, the vector declares there.
  const void* w = nullptr;
  std::memcpy(&w, reinterpret_cast<const char*>(&zyoltbl) + yol_slot_offset(slot), sizeof w);
  return w;
}

TEST(ServiceVector, SlotsHoldTheirServices) {
  for (int32_t i = 0; i < kYolVectorHostWords; ++i) EXPECT_EQ(zyoltbl.host[i], nullptr);
  EXPECT_EQ(word(0), nullptr);
  EXPECT_EQ(word(46), nullptr);
  // Slots 18 and 20 hold one service and slots 19 and 21 another. The two checks after these rule
  // out the trivial ways to pass: four null words, or one word in all four slots.
  EXPECT_EQ(word(18), word(20));
  EXPECT_EQ(word(19), word(21));
  EXPECT_NE(word(18), nullptr);
  EXPECT_NE(word(18), word(19));
  EXPECT_EQ(zyoltbl.zyold, &zyold);
  EXPECT_EQ(zyoltbl.yoltxt, &yoltxt);
  EXPECT_EQ(zyoltbl.yolsgpf, &yolsgpf);
  EXPECT_EQ(zyoltbl.yolstpb, &yolstpb);
  EXPECT_EQ(zyoltbl.yolsstr, &yolsstr);
  EXPECT_EQ(zyoltbl.yolvterm, &yolvterm);
  EXPECT_EQ(zyoltbl.yolrw, &yolrw);
  EXPECT_EQ(zyoltbl.yolsrc, &yolsrc);
  EXPECT_EQ(zyoltbl.yoltyl, &yoltyl);
  EXPECT_EQ(zyoltbl.yolgixs, &yolgixs);
  EXPECT_EQ(zyoltbl.yolgixf, &yolgixf);
  EXPECT_EQ(zyoltbl.resolve_tree, &resolve_tree);
}

class ServiceStubs : public YolSession {};

TEST_F(ServiceStubs, CallThroughTheExportedVectorAndAnswerMissingWithoutIt) {
  Object* manager = with_string_store();  // loads the main module, which exports the vector
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(yol_vector(), &zyoltbl);
  StringHandle h = yolv::yoltxt("Region", -1);
  // With -1 the length is taken from the text itself, which is why the handle answers 6 below.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(yolv::yolslen(h), 6);
  const char* text = nullptr;
  int32_t length = 0;
  EXPECT_EQ(yolv::yolgstr(manager, h, &text, &length), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Region");
  // This compares handles, not characters: the formatted 42 has to give the very handle that the
  // plain text "42" gives.
  EXPECT_EQ(yolv::yoltxts("%d", 2, 42), yolv::yoltxt("42", 2));

  // Slot 1 withdraws the vector: every stub then answers without calling.
  ASSERT_EQ(yolv::zyold(), 0);
  EXPECT_EQ(yol_vector(), nullptr);
  EXPECT_EQ(yolv::yoltxt("Region", -1), nullptr);
  EXPECT_EQ(yolv::yolslen(h), 0);
  // The 5 is a marker: if it is still there after the call, the stub did not touch its output
  // argument.
  int16_t index = 5;
  EXPECT_EQ(yolv::yolsstr(nullptr, h, &index, 0), yolv::kMissing);
  EXPECT_EQ(index, 5);
  // Withdrawing goes through the vector too, so a second call finds nothing to call and answers
  // kMissing, not 0.
  EXPECT_EQ(yolv::zyold(), yolv::kMissing);
  // The vector is state of the whole process, so it is exported again before the test ends.
  ASSERT_EQ(zyoli(), 0);
  EXPECT_EQ(yol_vector(), &zyoltbl);
}

}  // namespace
