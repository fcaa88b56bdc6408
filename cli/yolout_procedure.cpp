// PROC YOLOUT; ... RUN;  a program's own output: the step makes one
// DATASTEP.YOLOUT and sends it one request per statement, named as the
// object names them (TITLE, TABLE_START, ROW_START, FORMAT_CELL ...), with
// items by name (TEXT='Sales') or by number (577='Sales'); numbers go as
// doubles and texts as counted texts. ROWS brings rows in from a data set or
// a CSV file. A bad statement is reported with its file and line and the step
// goes on with the next.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/step.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/services/datastep.h"
#include "host/stores/filerefs.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace {
// Entry of a lookup table: a word as a program may write it and the number sent to the object for
// it. The names must be in upper case, because find compares bytes and its callers pass upper-case
// text.
struct Named {
  const char* name;
  int32_t number;
};

// ROWS is not listed because request_statement handles it before the lookup. A new request that
// opens or closes a table also needs a place in the table_open tests there.
constexpr Named kRequests[] = {
    {"TITLE", sel::title},
    {"NOTE", sel::note},
    {"ADD_OUTPUT", sel::add_output},
    {"END_OUTPUT", sel::end_output},
    {"PAGE", sel::page},
    {"IMAGE", sel::image},
    {"HREF", sel::href},
    {"PARAGRAPH", sel::paragraph},
    {"LINE", sel::line},
    {"FORMAT_PARAGRAPH", sel::format_paragraph},
    {"PARAGRAPH_START", sel::paragraph_start},
    {"PARAGRAPH_END", sel::paragraph_end},
    {"FORMAT_TEXT", sel::format_text},
    {"TABLE_START", sel::table_start},
    {"TABLE_END", sel::table_end},
    {"HEAD_START", sel::head_start},
    {"HEAD_END", sel::head_end},
    {"BODY_START", sel::body_start},
    {"BODY_END", sel::body_end},
    {"FOOT_START", sel::foot_start},
    {"FOOT_END", sel::foot_end},
    {"ROW_START", sel::row_start},
    {"ROW_END", sel::row_end},
    {"FORMAT_CELL", sel::format_cell},
    {"CELL_START", sel::cell_start},
    {"CELL_END", sel::cell_end},
    {"OPEN_DIR", sel::open_dir},
    {"CLOSE_DIR", sel::close_dir},
    {"ELEMENT_START", sel::element_start},
    {"ELEMENT_END", sel::element_end},
    {"LAYOUT_START", sel::layout_start_plain},
    {"LAYOUT_GRID", sel::layout_start_sized},
    {"REGION", sel::region},
    {"LAYOUT_END", sel::layout_end},
};

// read_items narrows these numbers to int16_t, so each must fit in 16 bits. An item without a name
// here can still be given by its number.
constexpr Named kItems[] = {
    {"NAME", attr::name},
    {"LABEL", attr::label},
    {"TEXT", attr::text},
    {"STYLE", attr::style},
    {"OVERRIDES", attr::override_style},
    {"TYPE", attr::section_letter},
    {"JUST", attr::horizontal_justify},
    {"LINE", attr::title_line},
    {"CLEAR", attr::clear_first},
    {"CONTROL", attr::control_column},
    {"PANEL", attr::datapanel},
    {"KEEP", attr::keep_with},
    {"SPLIT", attr::word_mode},
    {"FLAGS", attr::edges_given},
    {"ROWSPAN", attr::row_span},
    {"COLSPAN", attr::column_span},
    {"WIDTH", attr::column_width},
    {"HEIGHT", attr::height},
    {"COLUMNS", attr::layout_columns},
    {"ROWS", attr::layout_rows},
    {"COLUMN_WIDTHS", attr::grid_column_widths},
    {"ROW_HEIGHTS", attr::grid_row_heights},
    {"ROW_GUTTER", attr::row_gutter},
    {"COLUMN_GUTTER", attr::column_gutter},
    {"X", attr::layout_x},
    {"Y", attr::layout_y},
};

// The first exact match wins, and an unknown word gives nullopt, which the callers turn into their
// own message.
std::optional<int32_t> find(std::span<const Named> table, std::string_view upper) {
  for (const Named& n : table)
    if (upper == n.name) return n.number;
  return std::nullopt;
}

bool at_end(const Token& t) { return t.kind == TokenKind::end || t.ends_statement(); }

// One step's state: the object, whether the program has a table open (ROWS
// outside a table makes a table of its own), and whether all went well.
struct StepState {
  // Held by reference, so the state must not outlive the run it reports to.
  ProgramRun& run;
  DataStepObject object;
  // Kept from the requests the program sends; the table that ROWS makes for itself does not set
  // it.
  bool table_open = false;
  // Goes from true to false and not back: one bad statement makes the whole step return false,
  // even when later ones succeed.
  bool ok = true;
  void error(int32_t position, std::string_view text) {
    run.error(position, text);
    ok = false;
  }
};

// item=value ...: a name or number, "=", then a text, a word or a number.
bool read_items(StepState& st, Tokenizer& tokens, std::vector<DataStepArg>* args) {
  // Arguments are added as they are read, so after a false return the vector may hold the items
  // before the bad one. The caller must then drop it.
  for (;;) {
    // Copied, not referenced, since the messages below still use the key after more tokens have
    // been read.
    const Token key = tokens.next();
    if (at_end(key)) return true;
    DataStepArg a;
    // The identifier is an int16_t, so whole numbers from 1 to 32767 pass: 577 is taken, while 0,
    // 5.5 and 32768 fall through to the error below.
    if (key.kind == TokenKind::number && key.integer && key.number > 0 && key.number < 32768) {
      a.id = static_cast<int16_t>(key.number);
    } else if (key.kind == TokenKind::word) {
      const std::optional<int32_t> id = find(kItems, key.upper());
      if (!id) {
        st.error(key.position, "Item " + key.text + " is not known in PROC YOLOUT.");
        return false;
      }
      a.id = static_cast<int16_t>(*id);
    } else {
      st.error(key.position, "An item name or number is expected, not " + key.text + ".");
      return false;
    }
    if (!tokens.next().is_special("=")) {
      st.error(key.position, "Item " + key.text + " needs = and a value.");
      return false;
    }
    Token value = tokens.next();
    bool negative = false;
    // A minus sign is a token of its own, so -3 is read as "-" and then 3. Only a number may
    // follow it; a signed text or word is refused.
    if (value.is_special("-")) {
      negative = true;
      value = tokens.next();
    }
    if (value.kind == TokenKind::number) {
      a.number = negative ? -value.number : value.number;
    } else if (!negative && (value.kind == TokenKind::string || value.kind == TokenKind::word)) {
      // A bare word counts as text just as a quoted one does, so JUST=R and JUST='R' give the same
      // argument.
      a.is_text = true;
      a.text = value.text;
    } else {
      st.error(value.position, "Item " + key.text + " needs a text or a number.");
      return false;
    }
    args->push_back(std::move(a));
  }
}

// Rows of a data set or CSV file as row and cell requests.
// Outside a program's table the rows make a table of their own, opened with
// the first row (a data set that cannot be read leaves no empty table).
class RowsToObject : public RowReceiver {
 public:
  RowsToObject(DataStepObject& o, bool own_table) : object_(o), own_table_(own_table) {}
  // Ends the table this object opened even when a row failed halfway. The result of the call is
  // dropped because a destructor cannot return it.
  ~RowsToObject() override {
    if (opened_) object_.call(sel::table_end, {});
  }
  Status row(const std::vector<std::string>& cells, const std::vector<bool>& numeric, bool head) override {
    if (own_table_ && !opened_) {
      if (Status s = object_.call(sel::table_start, {}); failed(s)) return s;
      // Set only after TABLE_START succeeded, so the destructor does not end a table that was
      // never opened.
      opened_ = true;
    }
    Status s = object_.call(sel::row_start, {text_arg(attr::section_letter, head ? "H" : "B")});
    // Stops at the first cell that fails. The numeric vector must have an entry for each cell, as
    // its index is not checked.
    for (size_t i = 0; i < cells.size() && !failed(s); ++i) {
      // Justified as a table template justifies its columns by default:
      // numbers right, texts left.
      std::vector<DataStepArg> cell = {text_arg(attr::text, cells[i]),
                                       text_arg(attr::horizontal_justify, numeric[i] ? "R" : "L")};
      s = object_.call(sel::format_cell, cell);
    }
    if (!failed(s)) s = object_.call(sel::row_end, {});
    return s;
  }

 private:
  static DataStepArg text_arg(int16_t id, std::string text) { return {id, true, 0, std::move(text)}; }
  DataStepObject& object_;
  bool own_table_;
  bool opened_ = false;
};

// ROWS DATA=lib.member | INFILE='file'|fileref [HEADER];
void rows_statement(StepState& st, Tokenizer& tokens, int32_t position) {
  std::string library, member, path;
  bool header = false;
  // The options may come in any order, and a repeated one replaces the earlier value.
  for (Token t = tokens.next(); !at_end(t); t = tokens.next()) {
    const std::string word = t.upper();
    if (t.kind == TokenKind::word && word == "HEADER") {
      header = true;
    } else if (t.kind == TokenKind::word && (word == "DATA" || word == "INFILE") && tokens.next().is_special("=")) {
      // The "=" was already consumed by the condition above, which reads a token only after DATA
      // or INFILE has matched.
      const Token v = tokens.next();
      if (word == "INFILE" && v.kind == TokenKind::string) {
        path = v.text;
      } else if (word == "INFILE" && v.kind == TokenKind::word) {
        // A file reference is looked up as eight bytes, padded with blanks and without a
        // terminator: "abc" is followed by five blanks. The length test comes before the lookup,
        // so a longer name is refused and not looked up in its cut form.
        char ref[8];
        std::memset(ref, ' ', sizeof ref);
        std::memcpy(ref, v.text.data(), std::min<size_t>(v.text.size(), sizeof ref));
        if (v.text.size() > sizeof ref || failed(xxrpath(ref, &path))) {
          st.error(v.position, "The file reference " + v.text + " is not assigned.");
          return;
        }
      } else if (word == "DATA" && v.kind == TokenKind::word) {
        // The first word is held as the member until a "." proves it to be the library: for
        // sales.q1, member is "sales" at first, then library is "sales" and member "q1".
        member = v.text;
        if (tokens.next().is_special(".")) {
          library = member;
          member = tokens.next().text;
        } else {
          st.error(v.position, "DATA= needs a library and a member: lib.member.");
          return;
        }
      } else {
        st.error(v.position, word + "= needs a value.");
        return;
      }
    } else {
      st.error(t.position, "ROWS takes DATA=, INFILE= and HEADER, not " + t.text + ".");
      return;
    }
  }
  // The two sides are equal when both are given or neither is, so one test refuses both cases.
  if (member.empty() == path.empty()) {
    st.error(position, "ROWS needs one of DATA= and INFILE=.");
    return;
  }
  const bool own_table = !st.table_open;
  std::string error;
  Status s = 0;
  {
    // The inner block makes the receiver's destructor run here, so a table of its own is ended
    // before the failure is reported.
    RowsToObject to(st.object, own_table);
    s = path.empty() ? datastep_dataset_rows(library, member, header, to, &error)
                     : datastep_csv_rows(path, header, to, &error);
  }
  // On success table_open stays as it was: the program's table is still open, and a table made for
  // the rows is already closed.
  if (!failed(s)) return;
  st.error(position, error.empty() ? "The rows could not be sent." : error);
  // The rows read so far stay: the table ends with them.
  if (!own_table) st.object.call(sel::table_end, {});
  // After the failure the program's table has been ended too, so a later ROWS makes a table of its
  // own.
  st.table_open = false;
}

// The statement's text is tokenized anew from its own position, which lets errors point at the
// place in the source.
void request_statement(StepState& st, const Statement& statement) {
  Tokenizer tokens(statement.text, statement.position);
  const Token first = tokens.next();
  const std::string word = first.upper();
  if (word == "ROWS") return rows_statement(st, tokens, statement.position);
  const std::optional<int32_t> selector = find(kRequests, word);
  if (!selector) {
    st.error(statement.position, "Request " + first.text + " is not known in PROC YOLOUT.");
    return;
  }
  std::vector<DataStepArg> args;
  // All items are read before anything is sent, so a statement with a bad item sends no request at
  // all.
  if (!read_items(st, tokens, &args)) return;
  // The flag follows the request asked for, not the result of the call below.
  if (*selector == sel::table_start) st.table_open = true;
  if (*selector == sel::table_end || *selector == sel::add_output || *selector == sel::end_output)
    st.table_open = false;
  if (Status s = st.object.call(*selector, args); failed(s))
    st.error(statement.position, "Request " + word + " failed: " + host_status_text(s));
}
}  // namespace

// Checks for options, starts the output system, makes the object, then sends the statements one by
// one. Each early return calls step.skip() first, because the loop that reads the step's
// statements is not reached.
bool yolout_procedure(StatementContext& context, Step& step) {
  const Token& after = context.tokens.next();
  if (!at_end(after)) {
    context.error_at(after.position, "PROC YOLOUT takes no options.");
    step.skip();
    return false;
  }
  ClassRecord* root = nullptr;
  // The initialization runs only if the class was found; root just receives the lookup's result
  // and is not used further.
  if (failed(host_find_class("yol", "yol", &root)) || !yolv::yoltini(host_current_context())) {
    context.error(texts::output_system_not_started());
    step.skip();
    return false;
  }
  StepState st{context.run, {}};
  if (Status s = st.object.make("datastep", "yolout"); failed(s)) {
    context.error("The data-step output object could not be made: " + host_status_text(s));
    step.skip();
    return false;
  }
  Statement statement;
  while (step.next(&statement)) {
    // An empty statement, such as a lone ";", is passed over without an error.
    if (statement.first.empty() || statement.first == ";") continue;
    request_statement(st, statement);
  }
  // The object is ended even after bad statements, and a failure here also makes the step fail.
  if (Status s = st.object.end(); failed(s)) {
    context.error("The data-step output object did not end cleanly: " + host_status_text(s));
    st.ok = false;
  }
  return st.ok;
}
