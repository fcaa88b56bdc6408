// What the two report views (GENDOC.REPORT_VIEW and GENDOC.BITABLE_VIEW)
// share in their class set-up: the rows of their method tables that both
// answer, each bound to the view's own routine of that name, and the lookup
// of a view's instance data by its class name.
#pragma once
#include <string_view>

#include "host/classes/classes.h"

// The events both views answer first; each file's kMethods expands it and
// adds its own rows after them (output_class_level among them).
#define GENDOC_REPORT_VIEW_METHODS                             \
  {sel::delete_, view_delete, Bind::instance},                 \
  {sel::setup, view_setup, Bind::instance},                    \
  {sel::pre_table, pre_table, Bind::instance},                 \
  {sel::output_page, output_page, Bind::instance},             \
  {sel::process_level, process_level, Bind::instance},         \
  {sel::format_cell, format_cell, Bind::instance},             \
  {sel::format_caption, format_caption, Bind::instance},       \
  {sel::format_row_header, format_row_header, Bind::instance}, \
  {sel::format_data_row, format_data_row, Bind::instance},     \
  {sel::format_row_dim, format_row_dim, Bind::instance}

// The instance data `view` keeps at the level of the class named `name` (a
// view's own or a class derived from it); null when the view is of another.
template <typename Data>
Data* report_view_data_named(Object* view, std::string_view name) {
  for (ClassRecord* c = view ? view->cls : nullptr; c; c = c->parent)
    if (c->layout->name == name) return data_of<Data>(view, c);
  return nullptr;
}
