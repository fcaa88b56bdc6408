// The layout events of GENDOC.DOCUMENT (layout_start, region, layout_end,
// get_layout_cols): a layout opens a "LayoutContainer" environment and, when
// it has a grid, a layout table whose cells are its regions ("LayoutRegion"
// environments, "layoutRegion" cells), each region's minipage taking the
// region's size. Document subclasses that draw layouts otherwise override them.
#pragma once
#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/include/layout/layout_level.h"

GENDOC_EVENT(gendoc_layout_start);
GENDOC_EVENT(gendoc_region);
GENDOC_EVENT(gendoc_layout_end);
GENDOC_EVENT(gendoc_get_layout_cols);

// Frees what the document's layouts hold (the document's delete).
void gendoc_layout_release(Object* self, DocumentData* d);
