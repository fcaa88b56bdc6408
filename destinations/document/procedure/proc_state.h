// The document procedure's state for one run, the parsed statement its grammar
// builds, and the routines its statements share.
//
// Statements run in groups: the parser collects the statements of a group
// (ended by RUN;, QUIT; or the end of the step) and the dispatcher runs them in
// order. A statement that fails is logged once and the rest of its group is
// skipped. Everything a group makes (its statements, paths and lists, the
// documents it opened that did not become current) goes when the group ends.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/parsing/grammar.h"
#include "host/core/status.h"

class Tokenizer;
struct Token;

namespace docproc {

namespace dpst {
constexpr Status no_document = st::make(0x80122189u);    // no current document for a relative reference
constexpr Status bad_path = st::make(0x80122163u);       // a path that names no directory where one is needed
constexpr Status no_slot = st::make(0x80122164u);        // a custom action found no free slot
constexpr Status in_current = st::make(0x801221A6u);     // deleting the current directory or an ancestor
constexpr Status bad_name = st::make(0x80122230u);       // a document or data-set name that leaves its library
constexpr Status no_memory = st::make(0x80000803u);
constexpr Status object_memory = st::make(0x8000801Eu);
// Not a failure: the statement's document is not there and was named once.
constexpr Status passed_over = st::make(0x80122F00u);
}  // namespace dpst

// Exit codes of the step.
namespace exitcode {
constexpr int32_t ok = 0;
constexpr int32_t warning = 4;
constexpr int32_t failed = 1012;
constexpr int32_t memory = 1016;
}  // namespace exitcode

// Open modes handed to resolve_doc (the document store's meaning).
namespace openmode {
constexpr int32_t as_stored = 0;  // an existing document, read
constexpr int32_t read = 1;
constexpr int32_t write = 2;
constexpr int32_t update = 8;
constexpr int32_t update_or_write = 10;
}  // namespace openmode

// Statement flags set by the grammar.
namespace stflag {
constexpr uint8_t first = 0x40;   // flag 1
constexpr uint8_t second = 0x20;  // flag 2
constexpr uint8_t third = 0x10;   // flag 3
}  // namespace stflag

// Slot kinds.
namespace slotkind {
constexpr uint8_t empty = 0;
constexpr uint8_t docname = 2;  // a document name, "LIB.MEMBER"
constexpr uint8_t path = 3;
constexpr uint8_t list = 4;     // a path list
constexpr uint8_t number = 5;
constexpr uint8_t text = 6;
constexpr uint8_t dataset = 7;  // a data-set name with its options
}  // namespace slotkind

// Fixed room for texts copied out of statements; longer ones are cut with a warning.
constexpr size_t kDestinationMax = 100;
constexpr size_t kLabelMax = 256;
constexpr size_t kNoteTextMax = 512;
constexpr size_t kCatalogNameMax = 32;
constexpr int32_t kNoSequence = 0;
constexpr int32_t kSequenceMax = 2147483647;
constexpr int32_t kObLines = 10;

// One level of a path: a name (unquoted) with its sequence number (0: none);
// the parent steps "^" and "^^" are levels of those names until resolved.
struct Level {
  std::string name;
  int32_t sequence = kNoSequence;
  bool caret = false;  // "^" or "^^", not a name literal of that text
};

// A path as written: its document (absolute paths may name one), whether it
// starts at the root, and its levels. A whole-document element of a path list
// has a document and no levels and is not absolute.
struct DocPath {
  std::string document;
  bool absolute = false;
  bool parent_steps = false;
  bool whole_document = false;
  bool dropped = false;  // an empty name literal in it: the path is not used
  std::vector<Level> levels;
  int32_t position = 0;  // where it starts, for messages
  mutable std::string text;  // path_text's answer, which items may point into
};

// A data-set name with the source text of its options.
struct DataSetName {
  std::string library;
  std::string member;
  std::string options;
};

struct Slot {
  uint8_t kind = slotkind::empty;
  double number = 0;
  std::string text;
  DocPath path;
  std::vector<DocPath> list;
  DataSetName dataset;
};

// One parsed statement: its name (the keyword, upper case, cut to 8), flags,
// slots 1..count, and where it starts.
struct Statement {
  std::string name;
  std::string keyword;  // as written, for messages
  uint8_t flags = 0;
  int32_t count = 6;
  Slot slots[11];
  std::vector<std::string> destinations;  // REPLAY's DEST= names (slot 8)
  bool dest_given = false;
  std::string catalog[3];                 // IMPORT GRSEG=: library, catalog, entry
  int32_t position = 0;
  bool syntax_failed = false;  // the group stops here
  bool closed = false;         // the parser reached its end
  Slot& slot(int32_t i) { return slots[i]; }
  const Slot& slot(int32_t i) const { return slots[i]; }
};

struct ProcState {
  Tokenizer* tokens = nullptr;
  Object* document = nullptr;  // the current document (null: none)
  std::string document_name;   // its name, "LIB.MEMBER"
  std::vector<Level> directory;  // the current directory in it (empty: the root)
  // The statements of the group being parsed, and the one being built.
  std::deque<Statement> group;
  Statement* building = nullptr;
  DocPath pending;             // the path being parsed
  bool in_list = false;        // a path list is being parsed
  int32_t list_slot = 0;
  Status parse_status = 0;     // a custom action's failure cancels the group
  // Documents opened for the group that are not current: deleted at its end.
  std::vector<Object*> opened;
  // Parse only (tests): each group's statements are kept here, not run.
  bool keep_parsed = false;
  std::vector<Statement> parsed;
  Status worst = 0;            // the worst status of the run, for the exit code
  int32_t failures = 0;        // statements that failed
  int32_t warnings = 0;
  // The LIST statements' document iterator, made on first use, kept for the run.
  Object* iterator = nullptr;
  ProcState() = default;
  ProcState(const ProcState&) = delete;
  ProcState& operator=(const ProcState&) = delete;
  ~ProcState() {
    if (iterator) host_delete(iterator);
  }
  // The procedure's or the last DOC's document is not there (said once): the
  // statements that would work on it pass over it.
  bool named_absent = false;
};

// ---- The run (quvdocum.cpp, dispatcher.cpp) ----
// The procedure's grammar (proc_grammar.cpp).
const Grammar* docpg();
// Parses and runs every statement the state's tokenizer holds, group after
// group; the state keeps the current document afterwards.
void run_statements(ProcState& s);
// The semantic callback of the grammar (custom_actions.cpp).
Status docsem(parse_grammar* descriptor, const Token* token, const ActionRecord* action);
// Marks the last statement of the group failed when the parser did not reach
// its end (a syntax error before its statement was known).
void close_group_statements(ProcState& s);
// Runs the statements of the group collected so far, then ends the group.
void interpret(ProcState& s);
// The exit code the run's outcome asks for.
int32_t exit_code(const ProcState& s);
// Releases the current document (the procedure has none afterwards).
void drop_current(ProcState& s);
// Whether a document store of that name is there.
bool document_exists(const std::string& name);
// True when it is; otherwise a WARNING names it (at `position`).
bool readable(ProcState& s, const std::string& name, int32_t position);

// ---- Documents and paths (resolve_doc.cpp) ----
// Finds or opens the document a statement names (the path's, else `name`,
// else the current one) and completes the path: joined to the current
// directory when relative, parent steps taken out. A document opened here is
// the group's and goes at its end.
Status resolve_doc(ProcState& s, int32_t mode, std::string_view label, const std::string& name, Object** out,
                   DocPath* path);
// Whether a resolved path names a directory of the document: 0; the store's
// status when it names nothing; bad_path for an entry that is no directory.
Status check_directory(Object* document, const DocPath& path);
// The levels with the parent steps taken out: "^" stays where it is, "^^"
// goes up one level; the root is never left.
std::vector<Level> without_parent_steps(const std::vector<Level>& levels);
// Makes a document current, with a directory in it (null path: the root).
Status setcdoc(ProcState& s, Object* document, const std::string& name, const DocPath* path);
// The path as the store reads it: "\" then the levels ("\" alone for the root),
// kept in the path (items may point into it while the path lives).
const std::string& path_text(const DocPath& path);
// The levels alone, without a leading "\" (a position's element).
std::string relative_text(const DocPath& path);
// "<text>" of a path for messages: its document and path.
std::string shown_path(const ProcState& s, const DocPath& path);
// A document object's name (attribute 138).
std::string document_name_of(Object* document);
// True when the names are one document's (case does not count).
bool same_document(std::string_view a, std::string_view b);
// A text cut to `room` bytes, with a warning naming what was cut.
std::string bounded(ProcState& s, std::string_view text, size_t room, std::string_view what);
// An ERROR line placed in the program (file, line and column).
void error_at(int32_t position, std::string_view text);

// ---- Statements ----
Status run_doc(ProcState& s, const Statement& t);            // DOC, DOCUMENT
Status run_dir(ProcState& s, const Statement& t);            // DIR
Status run_replay(ProcState& s, const Statement& t);         // REPLAY
Status run_copymove(ProcState& s, const Statement& t);       // COPY, MOVE
Status run_delete(ProcState& s, const Statement& t);         // DELETE
Status run_make(ProcState& s, const Statement& t);           // MAKE
Status run_rename(ProcState& s, const Statement& t);         // RENAME
Status run_setlabel(ProcState& s, const Statement& t);       // SETLABEL
Status run_link(ProcState& s, const Statement& t);           // LINK
Status run_hide(ProcState& s, const Statement& t);           // HIDE, UNHIDE
Status run_import(ProcState& s, const Statement& t);         // IMPORT
Status run_note(ProcState& s, const Statement& t);           // NOTE
Status run_obnote(ProcState& s, const Statement& t);         // OBANOTEn, OBBNOTEn, OBSTITLEn
Status run_title(ProcState& s, const Statement& t);          // OBTITLEn, OBFOOTNn
Status run_obpage(ProcState& s, const Statement& t);         // OBPAGE
Status run_list(ProcState& s, const Statement& t);           // LIST
Status run_bygroups(ProcState& s, const Statement& t);       // BYGROUPS
Status run_obdynam(ProcState& s, const Statement& t);        // OBDYNAM
Status run_dump(ProcState& s, const Statement& t);           // DUMP
// DOC without NAME= or CLOSE: the document stores of one library or all.
Status doclist(ProcState& s, const Statement& t);
// The paths of slot 1, or a copy of the current directory; no current
// document: no_document, with an error naming the statement.
Status elements_or_current(ProcState& s, const Statement& t, std::vector<DocPath>* out);

// ---- Shared by the store-changing statements (statement_support.cpp) ----
// The position items of a statement: FIRST (flag with no reference) an empty
// path as 2418; BEFORE= the reference as 2418; AFTER= as 2419; else none.
struct Position {
  std::string before, after;
  bool has_before = false, has_after = false;
  void add_to(std::vector<AttributeItem>& items) const;
};
Position position_of(const Statement& t, int32_t reference_slot);
// LEVELS=n gives n - 1; ALL (0) or none give -1.
int32_t levels_of(const Statement& t, int32_t slot);
// The elements of a path-list slot (a path slot counts as a list of one).
std::vector<DocPath> elements_of(const Statement& t, int32_t slot);
// The document's string manager (attribute 284).
Object* strings_of(Object* document);
// Sends a store method about a path; a failure the store did not report is
// logged naming the document and the path.
Status store_call(ProcState& s, Object* document, const DocPath& path, int32_t selector,
                  std::vector<AttributeItem>& items);

}  // namespace docproc
