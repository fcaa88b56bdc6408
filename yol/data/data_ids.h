// Selectors, attribute ids and statuses of the data objects. They move into
// the one registry of ids when it exists; until then this is their one place.
#pragma once
#include <cstdint>

#include "host/status.h"

namespace datasel {
constexpr int32_t restore = 163;
constexpr int32_t add = 164;
constexpr int32_t copy_into = 168;
constexpr int32_t get = 175;
constexpr int32_t new_iter = 178;
constexpr int32_t remove = 179;
constexpr int32_t persist_yourself = 183;
constexpr int32_t restore_yourself = 184;
constexpr int32_t next = 195;
constexpr int32_t read = 136;
constexpr int32_t dsup_init = 298;  // `odo_init` of YOL.DATA
constexpr int32_t term = 299;
constexpr int32_t init_transfer = 301;
constexpr int32_t term_transfer = 303;
constexpr int32_t scalar_set = 316;
constexpr int32_t scalar_get = 317;
constexpr int32_t data_source = 318;
constexpr int32_t start_source = 323;
constexpr int32_t stop_source = 324;
constexpr int32_t dump = 325;
constexpr int32_t persist = 326;
constexpr int32_t put = 329;
constexpr int32_t col_info = 331;
constexpr int32_t new_col = 338;
constexpr int32_t set_col = 346;
constexpr int32_t flushit = 355;
constexpr int32_t suspend = 356;
constexpr int32_t resume = 357;
constexpr int32_t note = 358;
constexpr int32_t replay = 513;
constexpr int32_t del_col = 2827;
constexpr int32_t scalar_remove = 2828;
constexpr int32_t print_scalars = 3640;
constexpr int32_t override_scalars = 3641;
}  // namespace datasel

namespace dataattr {
constexpr int16_t keep = 4;                 // term: 0 keeps the object alive
constexpr int16_t transfer = 102;           // init_transfer: the record (out)
constexpr int16_t value_type = 103;
constexpr int16_t offset = 104;
constexpr int16_t flags = 105;
constexpr int16_t pool = 118;
constexpr int16_t reader_items = 129;
constexpr int16_t stride = 133;
constexpr int16_t name = 138;
constexpr int16_t task_context = 139;
constexpr int16_t collection_count = 158;
constexpr int16_t collection_kind = 159;
constexpr int16_t collection_size = 160;
constexpr int16_t collection_flags = 162;
constexpr int16_t current_key = 186;
constexpr int16_t current_value = 187;
constexpr int16_t at_end = 188;
constexpr int16_t decimals = 270;
constexpr int16_t width = 272;
constexpr int16_t string_manager = 284;
constexpr int16_t source = 285;
constexpr int16_t scalar_value = 287;
constexpr int16_t length = 289;
constexpr int16_t group_end = 291;
constexpr int16_t label = 296;
constexpr int16_t group_end_second = 300;
constexpr int16_t keep_rows = 302;
constexpr int16_t third_text = 310;
constexpr int16_t scalar_name = 311;
constexpr int16_t progress = 313;
constexpr int16_t rows_stored = 315;
constexpr int16_t column_count = 330;
constexpr int16_t first_column = 331;
constexpr int16_t every_row = 332;
constexpr int16_t rows_per_buffer = 333;
constexpr int16_t buffer_size = 334;
constexpr int16_t row_length = 335;
constexpr int16_t from_first_row = 336;
constexpr int16_t best_formats = 337;
constexpr int16_t template_name = 339;
constexpr int16_t format_name = 340;
constexpr int16_t cycle = 341;
constexpr int16_t repeat = 342;
constexpr int16_t source_pointers = 343;
constexpr int16_t offset_pointer = 344;
constexpr int16_t continue_flag = 345;
constexpr int16_t column_number = 347;
constexpr int16_t column_name = 348;
constexpr int16_t column_number_out = 349;
constexpr int16_t column_record = 350;
constexpr int16_t row_offset = 351;
constexpr int16_t source_kind = 352;
constexpr int16_t offset_kind = 353;
constexpr int16_t row_count = 354;
constexpr int16_t print_label = 376;
constexpr int16_t keep_pool = 1863;
constexpr int16_t descriptor = 2224;
constexpr int16_t item_store = 2414;
constexpr int16_t counter = 2632;
constexpr int16_t stored_values = 2640;
constexpr int16_t end_only = 2670;
constexpr int16_t descriptor_renamed = 2906;
constexpr int16_t iterator_value = 3343;
constexpr int16_t zero_terminated = 3521;
constexpr int16_t scalar_array = 3609;
}  // namespace dataattr

namespace datastatus {
constexpr Status no_name = st::make(0x80122006u);            // no unique column name could be made
constexpr Status bad_type = st::make(0x80122008u);           // unknown value type, or a counter of another type
constexpr Status two_sources = st::make(0x80122009u);        // two source or two offset attributes
constexpr Status both_sizes = st::make(0x8012200Au);         // rows per buffer and buffer size both set
constexpr Status no_column = st::make(0x8012200Cu);          // column number too large or name not found
constexpr Status wrong_state = st::make(0x8012200Eu);        // a method called in the wrong progress state
constexpr Status stored_bad = st::make(0x801221C2u);         // stored object unreadable
constexpr Status not_written = st::make(0x801221C3u);        // stored object not written
constexpr Status length_cut = st::make(0x001222BBu);         // warning: a length cut to 32767
constexpr Status scalars_failed = st::make(0x8000801Fu);     // scalar collection or scalar refused
constexpr Status no_memory = st::make(0x8000801Eu);          // object layer: no memory
constexpr Status needs_length = st::make(0x80008021u);       // a text type without a length
constexpr Status fixed_text_width = st::make(0x8000802Au);   // fixed-buffer text of width 0
constexpr Status unknown_transfer = -25;                     // term_transfer of an unknown record
}  // namespace datastatus
