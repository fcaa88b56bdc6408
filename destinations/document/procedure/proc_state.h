// The document procedure's state for one run, and what its statements share:
// the statement reader over the step's tokens and the current document.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes.h"
#include "host/status.h"

class Tokenizer;
struct Token;

namespace docproc {

// One element of a path list: a document by name (empty: the current one)
// and a path in it (empty with a name: the whole document). A relative path
// is joined to the current directory when it is resolved.
struct PathElement {
  std::string document;      // "LIB.MEMBER" or ""
  std::vector<std::string> levels;  // as the store reads them: name, 'name'n, name#n, "^", "^^"
  bool absolute = false;
  int32_t position = 0;      // where the element starts, for messages
};

// What REPLAY asks (the destinations as the server names them).
struct ReplayRequest {
  std::vector<PathElement> elements;
  int32_t levels = -1;        // LEVELS=n gives n - 1; ALL or none: every level
  bool active_titles = false;
  bool active_footnotes = false;
  bool dest_given = false;
  std::vector<std::string> destinations;
  std::string overrides;       // DYNAMDATA=: the data set of scalar overrides
  std::string template_name;   // TEMPLATE=: replaces the template of an output entry named
  int32_t position = 0;
};

struct ProcState {
  Tokenizer* tokens = nullptr;
  Object* document = nullptr;    // the current document (null: none)
  std::string document_name;     // its name as given, "LIB.MEMBER"
  std::string directory = "\\";  // the current directory in it
  bool named_absent = false;     // the last DOC named a document that is not there
  int32_t errors = 0;
};

// A syntax or usage error at a place of the program: file, line and column.
void error_at(ProcState& s, int32_t position, std::string_view text);

// Parsing (statement_parser.cpp): each reads one statement's words after its
// keyword through its ";" and answers false after a syntax error (logged; the
// rest of the statement is passed over).
struct DocOptions {
  std::string name;     // NAME=
  std::string label;    // LABEL=
  int32_t mode = 10;    // READ 1, WRITE 2, UPDATE (or none) 10
  bool mode_given = false;
  bool close = false;
  int32_t position = 0;  // where the name starts, for messages
};
bool parse_doc(ProcState& s, DocOptions* out);
bool parse_replay(ProcState& s, ReplayRequest* out);
// Passes over the rest of a statement through its ";".
void skip_statement(ProcState& s);

// Statements (statements.cpp, replay_statement.cpp).
Status run_doc(ProcState& s, const DocOptions& o);
Status run_replay(ProcState& s, const ReplayRequest& r);
// The document of that name (opened for reading when it is not the current
// one: the caller deletes it), or the current one. A document that does not
// exist is a WARNING and answers no document (*out null) and 0.
Status resolve_document(ProcState& s, const std::string& name, int32_t position, Object** out, bool* opened);
void drop_current(ProcState& s);

}  // namespace docproc
