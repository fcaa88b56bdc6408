// PRINTER.DOCUMENT's table events: a table on the page is built whole by the
// generic document and, once it ends, placed as one object (the placement
// draws it page by page); a table inside a cell stays its cell's.
#pragma once
#include <cstdint>

#include "host/methods.h"

Status psodoc_table_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*);
Status psodoc_table_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
