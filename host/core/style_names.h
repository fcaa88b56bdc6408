// Names of style attribute ids, which the attribute name table leaves out
// (messages and styles name them by number).
#pragma once
#include <cstdint>

// The registry's name of a style attribute id; null when it has none.
const char* style_attribute_name(int32_t id);
