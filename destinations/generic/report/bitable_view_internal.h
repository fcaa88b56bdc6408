// GENDOC.BITABLE_VIEW's block and the routines its method files share.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "destinations/generic/include/report/bitable_view_data.h"
#include "destinations/generic/report/heading_record.h"
#include "host/core/attribute.h"
#include "report/include/model_access.h"

BitableViewData* bitable_view_data(Object* view);

// A report-model element as an item.
AttributeItem bitable_model_item(int16_t id, ModelRef element);

// A text of the view's string manager, at most 256 characters.
std::string bitable_string(const BitableViewData& d, int64_t handle);

// Writes one page (out_page), the data cells of one row and the row body.
Status bitable_out_page(Object* view, BitableViewData* d);
Status bitable_data_row(Object* view, BitableViewData* d, int32_t row_span);
Status bitable_row_dim(Object* view, BitableViewData* d);
Status bitable_row_header(Object* view, BitableViewData* d, Object* node, bool* wrote);
