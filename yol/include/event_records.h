// TEMPLATE.EVENT: the commands of one tagset event, shared by the event's
// compile side (template compiler) and its run time (markup destination):
// both hold these records, and the event section of a template stream is
// written and read field for field as laid out here.
//
// Event section (after the base section's end tag; string indexes int16):
//   613  int64 version 2
//   440  int32 command count, int32 flag (START: given): the start list
//        then each command, below
//   458  int32 command count, int32 flag (FINISH: given): the finish list
//        then each command
//   614  end of the section
// One command:
//   1603 int32 type, then by type:
//     2 3 4 25 26                   543 int16 name index, int32 phase
//     5 6 7 12 15 20 21 24 27 28    845
//     22 23                         nothing
//     19                            387 int32 variable set, int16 name index
//     16                            3226 int32 variable set, int32 argument count
//     others                        505 int32 argument count
//                                   (18 writes its expression tree first)
//   then, for 16 and the others: 2689 and each argument: int32 kind, int16
//   text index; kinds 2 and 3 then int32 value; kind 12 int32 call arguments
//   then, when the command has a condition with a function or a tree:
//   120 int32 type, int32 negated, int32 node count, int32 function; for
//   function 0 the tree; 2689 and each node as an argument.
// Trees are written by yolsw with their texts bound to the string table.
// A condition function's nodes are its own node (kind 21 to 24), the
// arguments with their commas (kind 17), and the end (kind 20).
//
// Expression text. A condition's items, and an EVAL's items after its target,
// are written in the host's expression language with names the run time binds:
//   'text'      a quoted string, inner quotes doubled
//   s_N / e_N   style attribute slot N / event variable N
//   M_x N_x d_x MVAR, NMVAR, DYNAMIC (and @x) variables; m_x a memory variable;
//               S_x a stream variable; in ANY or EXISTS each of these takes a
//               leading "l" (lm_x)
//   c_x_Ii_<index>  a memory variable with an index: the index item is joined
//               to the name, a string as k_<text>, a number as n_<digits>, a
//               variable as its name above; in k_ and n_ every byte other than
//               a letter or digit is written "_" and two hex digits ("_5F" for
//               "_"). An index of more than one item does not compile.
//   CMP(a, b)   (compare(a,b,'i') = 0)     ANY(a, b) (a | b)
//   EXISTS(a, b) (a & b)                   CONTAINS(a, b) index(a,b)
// A "^" before a condition negates it. Items that would run together (two
// names, a name and a string) are kept apart by a blank. The tree of a
// condition with a function is kept in memory only: the section holds its
// nodes. "/" always starts a condition, never a division.
#pragma once
#include <cstdint>

#include "host/parsing/expressions.h"
#include "yol/include/template_element.h"
#include "yol/include/string_manager.h"

struct Object;
struct MemoryValue;

// Command types.
namespace evcmd {
constexpr int32_t put = 0, putq = 1, trigger = 2, block = 3, unblock = 4, break_ = 5, ndent = 6, xdent = 7, putl = 8,
                  set = 9, unset = 10, open = 11, close = 12, putstream = 13, delstream = 14, flush = 15,
                  putvars = 16, putlog = 17, eval = 18, dovars = 19, do_ = 20, else_ = 21, done = 24, iterate = 25,
                  next = 26, stop = 27, continue_ = 28;
}  // namespace evcmd

// Argument kinds.
namespace evarg {
constexpr int32_t line_end = 0, quoted = 1, style_attribute = 2, event_variable = 3, name = 4, nmvar = 5,
                  dynamic = 6, at_name = 7, memory = 8, all = 9, stream = 10, number = 11, call = 12,
                  call_end = 13, operator_ = 14, open_paren = 15, close_paren = 16, comma = 17, format = 18,
                  function_end = 20, cmp = 21, any = 22, exists = 23, contains = 24, indexed = 25,
                  close_bracket = 27, stream_name = 28;
}  // namespace evarg

// Condition types (1 "/" alone ... 6 WHILE) and functions (0 an expression).
namespace evcond {
constexpr int32_t plain = 1, when = 2, if_ = 3, where = 4, breakif = 5, while_ = 6;
}  // namespace evcond

// Variable sets of PUTVARS and DOVARS.
namespace evset {
constexpr int32_t event = 1, memory = 2, style = 3, dynamic = 4, stream = 5, variable = 6;
}  // namespace evset

// A host function an argument of kind 12 calls, bound when the event is
// restored; an argument whose function is not offered keeps none.
struct FunctionCall {
  int32_t argument_count;  // as written in the source
  void* entry;             // the library's entry
  int16_t minimum;
  int16_t maximum;
  int32_t flags;           // the descriptor's flags
  int32_t parameter_types; // 3 bits a parameter, the first lowest
};

struct EventArgument {
  EventArgument* next;
  int32_t kind;
  StringHandle text;  // the token as written
  int32_t value;      // the event variable's number (kind 3), the style slot (kind 2)
  int32_t* call_count;  // the arguments of a function call (kind 12)
  FunctionCall* function;  // kind 12: the bound function, or null

  // Run time of the markup interpreter, 0 when the event is restored: what
  // the argument named at its last run, kept so that a statement run for
  // every cell neither reads its text from the string manager nor looks its
  // memory variable up by name again. The text holds while the generation
  // of the handle texts does; the variable while its set's version does.
  mutable const char* run_text;
  mutable int32_t run_text_length;
  mutable uint64_t run_text_generation;
  mutable MemoryValue* run_memory;
  mutable uint64_t run_memory_version;
};

struct EventCondition {
  int32_t type;
  int32_t negated;
  int32_t count;
  int32_t function;
  EventArgument* first;
  EventArgument* last;
  ExprNode* tree;
  int32_t break_hit;  // run time: a BREAKIF held and is not yet acted on
  // Run time: the tree's copy the interpreter resolves and evaluates at
  // every run, made at the first (in the tree's pool, gone with it).
  ExprNode* prepared;
};

struct EventCommand {
  EventCommand* next;
  EventCondition* condition;
  int32_t type;
  StringHandle name;      // types 2, 3, 4, 19, 25, 26
  EventArgument* first;   // every other type
  ExprNode* expression;   // EVAL
  ExprNode* prepared;     // EVAL, run time: as EventCondition::prepared
  EventArgument* last;
  int16_t count;
  int32_t variable_set;
  uint8_t phase;          // TRIGGER: 0 none, 1 START, 2 FINISH

  // Bound when the tagset is restored (TRIGGER and DOVARS): the event the
  // name gives in the restored tagset, or none.
  Object* target;
  EventCommand* start_target;
  EventCommand* finish_target;
  int32_t start_target_count;
  int32_t finish_target_count;
  StringHandle target_style;
  uint8_t target_file;          // 1 body ... 7 data, 8 the receiving document
  uint8_t target_has_sections;  // the target has START: or FINISH:
  uint8_t target_style_flag;
  // Bound when the tagset is restored: where control goes on (DO, ELSE,
  // DONE of a WHILE, STOP, CONTINUE, BREAK and every BREAKIF), and for an
  // ELSE the command whose jump it is, for a DO with WHILE its DONE.
  EventCommand* jump;
  EventCommand* back;
  // Run time of the interpreter, 0 when the event is restored.
  int32_t resume_position;  // DOVARS: after the variable last handed on
  int32_t resume_limit;     // DOVARS: the number of variables
  int16_t taken;            // DO, ELSE: the branch was taken
};

// The event level of a TEMPLATE.EVENT's instance data.
struct EventList {
  EventCommand* first;
  EventCommand* last;
  int32_t count;
  int32_t given;  // START: or FINISH: was written
};
struct EventData {
  EventList start;
  EventList finish;
  // Bound when the tagset is restored.
  int32_t target_file;   // 1 body, 2 contents, 3 pages, 4 frame, 5 stylesheet, 6 code, 7 data, 8 default
  StringHandle style;    // attribute 380, or null
  int32_t style_flag;    // attribute 2342 as 0 or 1
  int32_t damaged;       // the restore stopped at a stream that cannot be right
};

// The instance data of TEMPLATE.EVENT as both its modules see it: the
// template's part first (every template level starts with it), then the
// lists. A module that keeps more per event derives from this record and
// declares the class with its own size.
struct EventTemplateData {
  TemplateData base;
  EventData events;
};
inline EventData* event_data(Object* event, ClassRecord* level) {
  return &static_cast<EventTemplateData*>(obj_data(event, level))->events;
}
