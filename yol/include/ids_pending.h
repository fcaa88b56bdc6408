// TEMPORARY while the build is verified: the ids below join host/ids.def in
// the same commit that removes this header.
#pragma once
#include "host/ids.h"
namespace sel {
inline constexpr int32_t begin_end = 2719, print_cmd = 3759;
}
namespace attr {
inline constexpr int16_t output_type = 2751, pure_style = 2342, stacked_columns = 2750, embedded_stylesheet = 2966, hierarchical_data = 3310,
                         measurement = 3683, ext_graph_instance = 3695, no_byte_order_mark = 3756;
}
namespace tag {
inline constexpr int16_t event_condition = 120, event_dovars = 387, event_start = 440, event_finish = 458,
                         event_count = 505, event_name = 543, event_plain = 845, event_command = 1603,
                         event_arguments = 2689, event_putvars = 3226;
}
