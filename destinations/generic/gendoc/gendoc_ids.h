// Selectors and attribute ids of the generic document classes: the document
// events, the environment and the environment manager. Every destination's
// document, environment and manager class uses these numbers as they stand.
// (They move into the shared id registry when it exists.)
#pragma once
#include <cstdint>

namespace gsel {
// Document events and the document's own operations.
constexpr int32_t new_ = 3;
// new and delete are C++ keywords, so these two names end in an underscore. What the classes share
// is the number: a name may be changed here, a value may not.
constexpr int32_t delete_ = 4;
constexpr int32_t add = 164;
constexpr int32_t get = 175;
constexpr int32_t init = 298;
constexpr int32_t term = 299;
constexpr int32_t flush = 355;
constexpr int32_t end_run = 438;
constexpr int32_t close = 494;
constexpr int32_t open = 708;
constexpr int32_t env_start = 803;
constexpr int32_t env_end = 804;
constexpr int32_t doc_start = 805;
constexpr int32_t doc_end = 806;
constexpr int32_t break_line = 807;
constexpr int32_t document_ref = 808;
constexpr int32_t image = 809;
constexpr int32_t href = 810;
constexpr int32_t line = 812;
constexpr int32_t render_table = 813;
constexpr int32_t render_section = 814;
constexpr int32_t render_row = 815;
constexpr int32_t format_paragraph = 816;
constexpr int32_t paragraph_start = 817;
// The end of a bracket is not always its start plus one: paragraph is 817 and 819, table 823 and
// 825, row 835 and 837, while cell is 846 and 847. Use the named constant and never compute one
// from the other.
constexpr int32_t paragraph_end = 819;
constexpr int32_t put_string = 820;
constexpr int32_t table_start = 823;
constexpr int32_t table_end = 825;
constexpr int32_t colspec_start = 826;
constexpr int32_t colspec = 827;
constexpr int32_t colspec_end = 828;
constexpr int32_t head_start = 829;
constexpr int32_t head_end = 830;
constexpr int32_t body_start = 831;
constexpr int32_t body_end = 832;
constexpr int32_t foot_start = 833;
constexpr int32_t foot_end = 834;
constexpr int32_t row_start = 835;
constexpr int32_t row_end = 837;
constexpr int32_t format_text = 838;
constexpr int32_t format_cell = 839;
constexpr int32_t cell_start = 846;
constexpr int32_t cell_end = 847;
constexpr int32_t get_split = 848;
constexpr int32_t get_space = 849;
constexpr int32_t flush_buf = 850;
constexpr int32_t release = 855;
constexpr int32_t paragraph = 996;
constexpr int32_t pre_start = 997;
constexpr int32_t pre_end = 998;
// The caption bracket is 1627 and 1632, and the association bracket has the two numbers 1630 and
// 1631 between them. A range test from caption_start to caption_end would therefore also catch the
// association events.
constexpr int32_t caption_start = 1627;
constexpr int32_t association_start = 1630;
constexpr int32_t association_end = 1631;
constexpr int32_t caption_end = 1632;
constexpr int32_t grseg = 1786;
constexpr int32_t format_caption = 1831;
constexpr int32_t new_envmgr = 1894;
constexpr int32_t del_envmgr = 1895;
constexpr int32_t create_global = 2240;
constexpr int32_t renew = 2358;
constexpr int32_t graph_start = 2546;
constexpr int32_t graph_end = 2547;
constexpr int32_t modify_row = 2548;
constexpr int32_t layout_start = 2747;
constexpr int32_t layout_end = 2748;
constexpr int32_t region = 2920;
constexpr int32_t get_layout_cols = 3784;
// Numbered as a cell pair followed by a value pair, 4115 to 4118, and distinct from the plain
// cell_start and cell_end. Code that handles 846 and 847 does not see these.
constexpr int32_t stacked_cell_start = 4115;
constexpr int32_t stacked_cell_end = 4116;
constexpr int32_t stacked_value_start = 4117;
constexpr int32_t stacked_value_end = 4118;
// Environments and the manager.
constexpr int32_t reset = 196;
// The groups follow use and not number: 196, 489 and 264 lie within the range of the document
// group above. A new selector has to be compared with both groups, since the compiler accepts two
// constants of equal value without a word.
constexpr int32_t bind = 489;
// The suffix is needed because export is a C++ keyword.
constexpr int32_t export_obj = 264;
constexpr int32_t string_set = 645;
constexpr int32_t del_string_set = 654;
constexpr int32_t export_style = 665;
constexpr int32_t set_style = 868;
constexpr int32_t overlay = 870;
constexpr int32_t resolve = 878;
constexpr int32_t resolve_rules = 879;
constexpr int32_t get_color = 883;
constexpr int32_t get_font = 884;
constexpr int32_t write_style = 1897;
constexpr int32_t object_list = 1900;
constexpr int32_t write_styles = 2049;
}  // namespace gsel

namespace gattr {
// Attribute ids are int16_t, the type gen_find_named and gen_object_of compare item ids in, while
// selectors are int32_t. The largest id here is 3788; one above 32767 would not fit.
constexpr int16_t style_name = 138;      // a style element's / environment's name
constexpr int16_t pool = 118;
constexpr int16_t task_context = 139;
constexpr int16_t class_package = 143;
constexpr int16_t result_object = 144;
constexpr int16_t class_name = 146;
constexpr int16_t element_kind = 132;    // selector of the event that opened a bracket
constexpr int16_t text = 153;
constexpr int16_t mapped_count = 211;    // out: items overlay mapped into slots
constexpr int16_t inherited = 2235;      // overlay: values count as inherited
constexpr int16_t caption_value = 280;
constexpr int16_t width_alias = 278;     // also the environment's depth value
// Two different ids carry a string manager name, 284 here and 866 below. An item sent under one is
// not found by a search for the other.
constexpr int16_t string_manager_284 = 284;
constexpr int16_t style = 380;
constexpr int16_t no_cache = 425;
constexpr int16_t empty_tables = 442;
constexpr int16_t adapter = 443;
constexpr int16_t caption_option = 576;
constexpr int16_t font_table = 626;
constexpr int16_t string_set_size = 638;
constexpr int16_t current_table = 662;
constexpr int16_t environment_manager = 802;
constexpr int16_t resolved = 852;
constexpr int16_t environment = 853;
constexpr int16_t specified = 864;
constexpr int16_t string_manager = 866;
constexpr int16_t manager = 867;
// The same number as gsel::overlay. Selectors and attributes are separate number spaces, so this
// is no clash, but a bare 870 says nothing without knowing which of the two it is.
constexpr int16_t overlay_list = 870;
constexpr int16_t element_name = 880;
constexpr int16_t page_globals = 1062;
constexpr int16_t caption_position = 1628;
constexpr int16_t document = 1776;
constexpr int16_t depth_value = 1778;
constexpr int16_t colour_spec = 1816;
constexpr int16_t override_style = 1830;
constexpr int16_t base_record = 1842;
constexpr int16_t no_resolve = 1843;
constexpr int16_t style_flag = 1879;
constexpr int16_t nested = 2233;
constexpr int16_t colour_table = 2255;
constexpr int16_t raw = 2342;
constexpr int16_t override_no_cache = 2348;
constexpr int16_t stale = 2380;
constexpr int16_t current_record = 2479;
constexpr int16_t failed = 2648;
constexpr int16_t override_environment = 2694;
constexpr int16_t override_record = 2695;
constexpr int16_t graph_name = 2730;
constexpr int16_t package_name = 2760;
constexpr int16_t current_cell = 2776;
constexpr int16_t graph_number = 2791;
constexpr int16_t image_types = 3203;
constexpr int16_t first_stacked_value = 3260;
constexpr int16_t last_stacked_value = 3262;
constexpr int16_t keep = 3327;
constexpr int16_t element_name_out = 3758;
constexpr int16_t no_bracket = 3788;
// These two stand outside the numeric order of the list. 627 is next to font_table, 626, and
// easily mistaken for it.
constexpr int16_t font_record = 542;
constexpr int16_t device_record = 627;
// Kept for destinations: stored and answered, never read by the base class.
constexpr int16_t kept_773 = 773;
// The number is repeated in each of these names because the base class gives the value no meaning;
// name and value have to be changed together.
constexpr int16_t kept_898 = 898;
constexpr int16_t kept_978 = 978;
constexpr int16_t kept_2020 = 2020;
constexpr int16_t kept_2578 = 2578;
constexpr int16_t kept_2783 = 2783;
// Slot ids the environment code reads by meaning.
constexpr int16_t horizontal_justify = 273;
constexpr int16_t vertical_justify = 274;
// 2343 and 2634 differ from the justify ids 273 and 274, so setting a justify value does not set
// the align value of the same direction.
constexpr int16_t text_align = 2343;
constexpr int16_t vertical_align = 2634;
constexpr int16_t rules_word = 679;
constexpr int16_t alias_789 = 789;
// The 23 in the name is not the id; items carry 551.
constexpr int16_t slot23_id = 551;
constexpr int16_t rule_name = 1859;
constexpr int16_t not_in_sheet = 3635;
}  // namespace gattr

namespace gstatus {
// gen_frame folds only the low bits 0x8005 into 0, so this value is not turned into a plain
// success there and a caller can still tell it from 0.
constexpr int32_t set_to_none = 0x8038;  // export_style: the style has explicitly no value
}
