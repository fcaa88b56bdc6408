// PRINTER.COLOR: one colour loaded into the page globals' graphics device,
// with its gray value and monochrome pattern. Its attribute 627 answers the
// device colour record, or, asked as a 32-bit number (as the formatting
// engine asks), the colour as 0xRRGGBB.
#pragma once
#include <cstdint>

#include "host/graphics/device_driver.h"
#include "host/classes/methods.h"

struct PageGlobals;

// The device colour record: eight device bytes (the colour number in the
// first four), red, green and blue as 16-bit values, a flag byte and a status
// byte.
struct PsoDeviceColour {
  int32_t number;
  uint8_t device[4];
  uint16_t red, green, blue;
  uint8_t flag;
  uint8_t status;
};
static_assert(sizeof(PsoDeviceColour) == kDeviceColourRecord);

struct PsoColourData {
  PageGlobals* globals;
  PsoDeviceColour record;
  int32_t gray_pattern;  // percent of black a monochrome device fills with
  int16_t near_white;
  int16_t no_colour;
  int16_t keep;          // not loaded into the device: nothing to release
};

// The printer level of a colour object.
PsoColourData* pso_colour(Object* colour);

// The colour of a colour request's red, green and blue bytes in a
// colour mode: the device record, its lightness pattern and near-white mark.
struct PsoColourValue {
  PsoDeviceColour record;
  int32_t gray_pattern;
  bool near_white;
};
PsoColourValue pso_colour_value(uint8_t red, uint8_t green, uint8_t blue, int32_t colour_mode);
