// TEMPLATE.EVENT, compile side: the working record of an event's parse, the
// expression text that conditions and EVAL commands are compiled from, and the
// listing of one command that `source` and `print_cmd` share.
// The names the expression text uses are the run time's too: see
// yol/include/event_records.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "yol/include/event_records.h"
#include "yolm/compile.h"

namespace yolm {

struct EventCompileState : ClassScratch {
  struct Open {
    int32_t kind = 0;               // evarg::call, evarg::open_paren or a condition function
    int32_t* arguments = nullptr;   // a call's argument count
  };
  EventData* data = nullptr;        // the event level of the template being compiled
  EventList* list = nullptr;        // where new commands go
  EventCommand* command = nullptr;  // the command being read
  bool to_condition = false;        // arguments go to the command's condition
  bool finish_mode = false;
  std::vector<Open> open;           // calls, parentheses and condition functions not closed yet
  int32_t function = 0;             // the condition function being read (21 to 24), 0 none
  int32_t bracket_depth = 0;
  bool eval_target = false;         // an EVAL's target (and its index) is being read
  bool expression_on = false;       // the items are written into the expression text too
  bool unusable_index = false;      // an index of more than one item was written
  std::string expression;
};

// The expression text of one argument appended to the state's text (above).
void append_expression(EventCompileState& s, const EventArgument& argument, std::string_view text);
// Compiles the state's text into a tree; the text is cleared. Text that does
// not compile draws message 692 naming it and gives no tree (the command is
// kept); only running out of memory answers a failure.
Status compile_expression(Object* self, EventCompileState& s, bool eval, ExprNode** tree);

// One command as listing words and layout codes, through any writer with
// word(text), code(layout) and status() (a source listing's SourceWriter, or
// the text `print_cmd` builds).
class EventWords {
 public:
  virtual ~EventWords() = default;
  virtual Status word(std::string_view text) = 0;
  virtual Status code(int32_t layout) = 0;
};
Status source_cmd(Object* self, const EventCommand* command, EventWords& out);

}  // namespace yolm
