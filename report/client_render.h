// The rendering walk's entry points for the client's other files.
#pragma once
#include "report/bi_client.h"

// The adapters a render can make: one object per adapter class.
constexpr int32_t kMostAdapters = 4;

// Renders one visual element (null: a placeholder) with its alignments and fill.
Status client_render_element(Object* self, ClientData* d, ModelRef element, char h, char v, char fill);
Status client_render(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
