// The printer device stand-in: colours asked of a device by number, and the
// host printer device's name with or without an open device.
#include "host/graphics/printer_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PrinterDevice, ColourOfANumber) {
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  const struct {
    int32_t number;
    Status status;
    uint16_t rgb[3];
  } cases[] = {
      {0x000000, 0, {0, 0, 0}},
      {0xFFFFFF, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
      {0xFF8001, 0, {0xFFFF, 0x8080, 0x0101}},
      {-1, st::bad_item, {7, 7, 7}},         // no colour: the components stay as they were
      {0x1000000, st::bad_item, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    uint16_t rgb[3] = {7, 7, 7};
    EXPECT_EQ(yugdqcl(device, c.number, rgb), c.status) << c.number;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb[k], c.rgb[k]) << c.number << " component " << k;
  }
  uint16_t rgb[3];
  EXPECT_EQ(yugdqcl(nullptr, 0, rgb), st::bad_item);
  yuggcls(device);
}

TEST(PrinterDevice, NameBeforeAndAfterOpening) {
  PrinterDescription d;
  std::memcpy(d.device_name, "LPT1    ", 8);
  host_printer_describe(d);
  char name[8];
  ASSERT_EQ(yugdqnm(nullptr, name), 0);
  EXPECT_EQ(std::string(name, 8), "LPT1    ");
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  host_printer_describe(PrinterDescription{});
  ASSERT_EQ(yugdqnm(device, name), 0);
  EXPECT_EQ(std::string(name, 8), "LPT1    ") << "an open device keeps its own";
  ASSERT_EQ(yugdqnm(nullptr, name), 0);
  EXPECT_EQ(std::string(name, 8), "        ");
  yuggcls(device);
}

}  // namespace
