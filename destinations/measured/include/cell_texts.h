// The measured cell text writer as code outside the module reaches it (the
// fuzz target over cell texts): a measured document made through the class
// system ("measured", "document") writes a cell's text, formatting escapes
// and all, as tagset events.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/classes/classes.h"

// The cell text writer on `document` (mode 0, 1 or 2 as the escaper takes
// them; `keep_blanks` keeps leading and trailing blanks). The last status.
Status meas_cell_text(Object* document, std::string_view text, bool keep_blanks, int32_t mode);

// The escape standing for a PNG image of `bytes` held by the document (0x03
// "IP:" and the reference the document made); empty when it cannot be made.
std::string meas_picture_escape(Object* document, std::string_view bytes);
