// PRINTER.DOCUMENT's table events: a table on the page is built whole by the
// generic document and, once it ends, placed as one object (the placement
// draws it page by page); a table inside a cell stays its cell's.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

YOL_METHOD(psodoc_table_start);
YOL_METHOD(psodoc_table_end);
