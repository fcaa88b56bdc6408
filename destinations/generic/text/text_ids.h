// Selectors, attribute ids and statuses of the text-output classes (streams,
// the text-output document, sections, tables, environments). They move into the
// shared id registry when it exists.
#pragma once
#include <cstdint>

#include "host/status.h"

namespace tsel {
// Selectors are int32_t and the attribute ids further down are int16_t; they are separate number
// spaces, so 708, 915 and 918 stand in both lists without clashing. This list runs in ascending
// order, which makes a duplicate easy to spot when one is added.
constexpr int32_t set_attrs = 1;
constexpr int32_t get_attrs = 2;
// The trailing underscore here and on delete_ is needed because new and delete are C++ keywords.
constexpr int32_t new_ = 3;
constexpr int32_t delete_ = 4;
constexpr int32_t read = 136;
constexpr int32_t new_inst = 147;
constexpr int32_t copy = 168;
constexpr int32_t reset = 196;
// The frequency view sends a selector of this name with empty items and reads the answers out of
// the same items afterwards, so the item array has to outlive the call.
constexpr int32_t export_interface = 263;
constexpr int32_t flush = 355;
constexpr int32_t end_run = 438;
constexpr int32_t close = 494;
constexpr int32_t open = 708;
// The view classes' methods for a selector of this name pass it to the parent class first and do
// their own work only if that succeeds.
constexpr int32_t setup = 733;
constexpr int32_t env_start = 803;
constexpr int32_t env_end = 804;
constexpr int32_t no_clean = 818;
constexpr int32_t put_string = 820;
constexpr int32_t get_split = 848;
constexpr int32_t get_space = 849;
constexpr int32_t flush_buf = 850;
constexpr int32_t release = 855;
constexpr int32_t set_style = 868;
constexpr int32_t resolve = 878;
constexpr int32_t write = 899;
constexpr int32_t new_section = 902;
constexpr int32_t flush_section = 904;
constexpr int32_t copy_section = 906;
constexpr int32_t start_insertion = 911;
constexpr int32_t end_insertion = 912;
constexpr int32_t insertion_point = 913;
constexpr int32_t resolve_references = 914;
// Shares its number with tattr::clean_text; which one is meant follows from whether it is sent as
// a selector or stands as an item's id.
constexpr int32_t clean_string = 915;
constexpr int32_t split_string = 918;
constexpr int32_t append_2_clean = 919;
constexpr int32_t get_special_chars = 925;
constexpr int32_t new_stream = 929;
constexpr int32_t get_insert = 930;
constexpr int32_t flushable = 932;
constexpr int32_t copyable = 933;
constexpr int32_t pop_reference = 934;
constexpr int32_t push_reference = 935;
constexpr int32_t end_insert = 936;
constexpr int32_t seek = 941;
constexpr int32_t setsize = 942;
constexpr int32_t new_envmgr = 1894;
constexpr int32_t charmap = 2557;
constexpr int32_t format_function = 2696;
constexpr int32_t goto_insertion = 2765;
constexpr int32_t goto_end = 2766;
constexpr int32_t get_file_code = 3188;
constexpr int32_t get_istream = 3223;
constexpr int32_t switch_stream = 3224;
constexpr int32_t save_point = 3228;
constexpr int32_t prune = 3229;
constexpr int32_t query_docobj = 3978;
}  // namespace tsel

namespace tattr {
// Attribute ids are int16_t, the type find_item and find_last compare with, so a new id must not
// exceed 32767.
constexpr int16_t style_value = 12;
constexpr int16_t special_chars = 17;
constexpr int16_t function_name = 112;
// From here on the ids are not in numeric order (144, 143, 146, 139), so the whole list has to be
// searched before a number is added.
constexpr int16_t result_object = 144;
constexpr int16_t class_package = 143;
constexpr int16_t class_name = 146;
constexpr int16_t task_context = 139;
constexpr int16_t env_selector = 132;
constexpr int16_t name = 138;
constexpr int16_t count = 158;
constexpr int16_t continue_list = 174;
constexpr int16_t second_text = 269;
constexpr int16_t width = 278;
constexpr int16_t size = 381;
constexpr int16_t share = 385;
// The batch view passes -1 under this name, so that a listing line is not split and its blanks
// keep their columns.
constexpr int16_t word_mode = 396;
constexpr int16_t clear_first = 442;
constexpr int16_t function_state = 458;
constexpr int16_t bytes = 504;
constexpr int16_t item_store = 515;
constexpr int16_t keep_key = 518;
constexpr int16_t fileref = 526;
constexpr int16_t file_name = 527;
constexpr int16_t flush_all_mark = 547;
constexpr int16_t hold = 576;
// With put_string the batch view sends 1 under this name when several lines share a cell, and 0
// when the cell closes after each line.
constexpr int16_t end_line = 821;
constexpr int16_t env_resolved = 852;
constexpr int16_t env_style = 864;
constexpr int16_t line_terminator = 897;
constexpr int16_t translation_table = 898;
constexpr int16_t reference_out = 903;
constexpr int16_t force = 905;
// GenioTcellData keeps the item with this number from `new` as a plain int32_t, value907.
constexpr int16_t stream = 907;
constexpr int16_t reference = 908;
constexpr int16_t section = 909;
constexpr int16_t section_number_item = 910;
constexpr int16_t clean_text = 915;
constexpr int16_t blanks_only = 916;
constexpr int16_t print_directives = 917;
constexpr int16_t split_text = 918;
constexpr int16_t section_number = 927;
constexpr int16_t section_stream = 928;
constexpr int16_t length = 937;
constexpr int16_t delivered = 939;
constexpr int16_t keep_target = 943;
constexpr int16_t raw = 1779;
constexpr int16_t blank_mode = 1780;
// document_interface asks the document for an attribute of this name and casts the answer to
// WriteInterface*, so the item must be of pointer type.
constexpr int16_t interface_ptr = 1777;
constexpr int16_t access_letter = 1582;
constexpr int16_t protection = 1798;
constexpr int16_t skip_resolve = 1843;
constexpr int16_t catalog_name = 1866;
constexpr int16_t css_setting = 1879;
constexpr int16_t stop_reduce = 2342;
constexpr int16_t file_kind = 1973;
constexpr int16_t current_env = 2479;
constexpr int16_t everything = 2534;
constexpr int16_t failed_mark = 2648;
constexpr int16_t function_argument = 2697;
constexpr int16_t function_result = 2698;
constexpr int16_t stream_option_text = 2752;
// The same number as tsel::open, here as an item id.
constexpr int16_t open_flag = 708;
constexpr int16_t object_server = 2396;
constexpr int16_t encoding_name = 2578;
constexpr int16_t created = 3786;
}  // namespace tattr

namespace tst {
// Wrong number of items, or an operation the stream does not offer.
constexpr Status refused = st::make(0x80008020u);
// A section reference whose section is no longer open.
constexpr Status no_section = st::make(0x80008015u);
}  // namespace tst
