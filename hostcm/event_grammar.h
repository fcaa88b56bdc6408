// The statements of a tagset event, shared by the template compiler (which
// parses them into command records, yol/include/event_records.h) and the
// markup destination (which runs the records): the grammar text in the host
// notation (host/parsing/grammar.h) and its action kinds. The event variables that
// commands name are in yol/include/tagset_vocabulary.h.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// Action kinds of the event grammar. Kinds below 13 are the template base's
// (4 an attribute setting, 7 NOTES, 8 a declaration, 11 END).
namespace evact {
constexpr int16_t start_list = 29;    // START: the commands that follow run at the start
constexpr int16_t finish_list = 30;   // FINISH:
constexpr int16_t command = 31;       // (1, type) a new command; (2) its name; (3, phase); (999) its end
constexpr int16_t set_command = 32;   // (1, type) a new SET command
constexpr int16_t argument = 33;      // (kind[, value]) a new argument of the command or of its condition
constexpr int16_t eval_command = 34;  // (1, 18) a new EVAL command
constexpr int16_t flow_command = 35;  // (1, type) DO, ELSE, DONE, STOP or CONTINUE: items go to its condition
constexpr int16_t variable_set = 36;  // (set) the variable set of PUTVARS or DOVARS
constexpr int16_t unset_command = 37; // (1, 10) a new UNSET command
constexpr int16_t condition = 39;     // (1) a new condition; (2 .. 6) its type
constexpr int16_t negate = 40;        // the condition is negated
constexpr int16_t end_of_command = 999;  // the value of (999)
}  // namespace evact

// The grammar text (`yolevtg`): one statement of an event definition.
std::string_view yolevtg_text();

// The grammar's 408 symbols (`yolevtg`'s token list) in their fixed order.
std::span<const std::string_view> yolevtg_tokens();
