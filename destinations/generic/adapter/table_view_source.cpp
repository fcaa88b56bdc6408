// The parent's records as GENDOC.TABLE_VIEW reads them: see table_view_source.h.
#include "destinations/generic/adapter/table_view_source.h"

Status tv_collect(Object* view, GenTable** out) {
  *out = data_of<TableViewParentData>(view, view->cls)->table;
  return 0;
}

void tv_refresh_row(Object*, GenTable*) {}
