// Style translation routines the client's other files use.
#pragma once
#include <string_view>

#include "report/bi_client.h"

// Sets one attribute of a style object from a model value text (the CSS
// value rules: none/auto, inherit, font sizes, transparent backgrounds, border
// widths, zero margins, "px"); `element` gives a transparent background its
// ancestors' colour.
Status client_translate_attribute(ClientData* d, Object* style, int32_t id, std::string_view value, ModelRef element);
// Translates a model style into a style object (a new one when *style is null).
Status client_translate_style(Object* self, ClientData* d, ModelRef model_style, ModelRef element, Object** style);
