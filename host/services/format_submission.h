// Statement submission: a module queues the source of one format-procedure
// step piece by piece and has the host run it, as if a user had written it.
//
// Only the forms this system generates are accepted:
//
//   PROC FORMAT ;
//   VALUE | PICTURE name [ ( option ... ) ]
//       range = 'label' [ ( picture-option ... ) ] ... ;   (any number of definitions)
//   [ RUN ; ]
//
//   option          FUZZ=number  DEFAULT=n  MAX=n  MIN=n  MULTILABEL  NOTSORTED  ROUND
//   picture-option  DATATYPE=DATE|TIME|DATETIME  FILL='c'  PREFIX='text'  NOEDIT  MULTIPLIER=number
//   range           'text' (a character format) | bound [<] [ - [<] bound ] | OTHER
//   bound           [+|-] number | LOW | HIGH
//
// Words in any case; quoted texts double their apostrophes. A name is a
// format name ("$" for a character format, then a letter or "_", letters,
// digits and "_", not ending in a digit, at most 32 characters). Anything
// else is refused whole: an ERROR line, completion 8, and nothing runs.
// What runs writes each format to WORK.FORMATS through the same builder as the
// format procedure's control data sets, with a NOTE line each.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

struct TaskContext;
struct Submission;

namespace submit_st {
// A service called out of order or with a null handle.
constexpr Status bad_handle = st::make(0x8001D841u);
}  // namespace submit_st

// Starts a submission in a context (a named sub-context of the caller's).
Status xalinit(TaskContext* context, Submission** out);
// Buffers a piece of source text.
Status xalbufs(Submission* s, const char* text, int32_t length);
// Prepares what was buffered: it becomes part of the statements to run.
Status xalstup(Submission* s);
// Runs the prepared statements: 0, or the refusal of fproc_st::refused.
Status xalproc(Submission* s);
// The completion code of the last run (0, 4 or 8).
Status xalstat(Submission* s, int32_t* completion);
// Ends the submission and frees it.
Status xalterm(Submission* s);

// Checks of the forms above, for generators that must not queue what the host
// would refuse: a format name, a kind keyword, a numeric range.
bool host_format_name_ok(std::string_view name);
bool host_format_kind_ok(std::string_view keyword);
bool host_numeric_range_ok(std::string_view range);

// Parses and runs one whole step's text, as xalproc does (tests).
Status host_run_format_source(std::string_view text, int32_t* completion);
