// The measured form of a style (MEASURED.ENVIRONMENT) and the numbering the
// environment manager does for it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/measured/document/measured_state.h"
#include "destinations/rtf/include/rtf_units.h"

// A size slot of the measured form: borders and cell spacing (slots 34 and
// 35) are at most 240 twips.
int32_t meas_slot_twips(const AttributeItem& given, int32_t slot);

// The measured record of an environment (115 slots), or null when it is no
// measured environment.
const AttributeItem* meas_environment_record(Object* environment);

// A colour's and a font's index in the document's tables; announced to the
// tagset ("addcolor", "addfont") the first time.
int32_t meas_colour_index(MeasuredDocData* d, uint8_t red, uint8_t green, uint8_t blue);
int32_t meas_font_index(MeasuredDocData* d, const std::string& entry);
// The font-table entry of a family list: its first family's keyword, the
// session's character set and code page, and the face name.
std::string meas_font_entry(std::string_view family);

// The escape standing for a style's image: 0x03 "IP:" (PNG) or "IJ:" (JPEG)
// and the reference to a memory stream of its bytes as hexadecimal text;
// empty (logged once with message 502) for a name that is no readable PNG or
// JPEG file.
std::string meas_image_escape(MeasuredDocData* d, std::string_view name);
// A memory stream holding bytes as hexadecimal text, in pieces of at most 128
// characters; null when it cannot be made.
Object* meas_hex_stream(std::string_view bytes);
// Bytes as hexadecimal text (upper case, two characters each).
std::string meas_hex(std::string_view bytes);
