/*
 * Turns a mark's kind into its name by table position, so kNames must follow markkind's order.
 */
#include "host/graphics/pdfmark.h"

const char* pdfmark_kind_name(int32_t kind) {
  static const char* const kNames[markkind::count] = {"ANN", "OUT", "ARTICLE", "DEST",
                                                      "PS",  "PAGES", "DOCINFO", "DOCVIEW", "OBJ", "BP", "EP", "SP"};
  return kind >= 0 && kind < markkind::count ? kNames[kind] : nullptr;
}
