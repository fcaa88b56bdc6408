// Method selectors and attribute ids: one number space shared by all classes.
// Names are the system's own; `selector_name` gives them to trace lines.
#pragma once
#include <cstdint>

namespace sel {
constexpr int32_t set_attrs = 1;
constexpr int32_t get_attrs = 2;
constexpr int32_t new_ = 3;
constexpr int32_t delete_ = 4;
constexpr int32_t find_class = 145;
constexpr int32_t new_inst = 147;
constexpr int32_t add = 164;
constexpr int32_t apply = 170;
constexpr int32_t get = 175;
constexpr int32_t remove = 179;
constexpr int32_t remove_all = 180;
constexpr int32_t semantics = 262;
constexpr int32_t add_output = 422;
constexpr int32_t end_output = 428;
constexpr int32_t presentation = 525;
constexpr int32_t setup = 733;
constexpr int32_t init_var = 798;
constexpr int32_t process_data = 766;
constexpr int32_t event_out = 2535;
}  // namespace sel

namespace attr {
constexpr int16_t pool = 118;
constexpr int16_t task_context = 139;
constexpr int16_t class_package = 143;
constexpr int16_t result_object = 144;
constexpr int16_t class_name = 146;
constexpr int16_t apply_selector = 171;  // apply: the selector sent to every value
constexpr int16_t delete_principal = 573;
constexpr int16_t delete_string_manager = 1863;
}  // namespace attr

// The system's name of a selector or attribute id, or null when it has none.
const char* selector_name(int32_t selector);
