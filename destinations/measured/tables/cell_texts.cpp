// The public entry to the cell text writer (include/cell_texts.h).
#include "destinations/measured/include/cell_texts.h"

#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "destinations/measured/tables/cell_text_writer.h"

// Hands cell text straight to the inline writer, and builds the 0x03 picture escapes such text can
// carry.
Status meas_cell_text(Object* document, std::string_view text, bool keep_blanks, int32_t mode) {
  return meas_write_cell_text(document, text, keep_blanks, mode);
}

// Empty without document data or a stream; the reference is made from this document's data, so use
// the escape only in its own text.
std::string meas_picture_escape(Object* document, std::string_view bytes) {
  MeasuredDocData* d = meas_doc(document);
  Object* picture = d ? meas_hex_stream(bytes) : nullptr;
  if (!picture) return {};
  return "\x03IP:" + meas_reference(d, picture);
}
