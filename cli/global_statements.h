// The global statements the command knows, each a handler of the statement table.
#pragma once
#include "cli/statement.h"

// %LET name = value;  sets a macro variable to the value, blanks trimmed.
bool let_statement(StatementContext& context);
// %PUT text;  writes the text to the log.
bool put_statement(StatementContext& context);
// OPTIONS name name=value NOname ...;
bool options_statement(StatementContext& context);
// TITLE[n] 'text' ...;  and  FOOTNOTE[n] 'text' ...;
bool title_statement(StatementContext& context);
bool footnote_statement(StatementContext& context);
// LIBNAME name 'directory' [ACCESS=READONLY];  LIBNAME name CLEAR;
bool libname_statement(StatementContext& context);
// FILENAME ref 'path' [ENCODING='name'];  FILENAME ref TEMP;  FILENAME ref CLEAR;
bool filename_statement(StatementContext& context);
// YOL ...;  the output statement, carried out by the session's statement object.
bool output_statement(StatementContext& context);
// PROC YOLTEST; CASE name ...; RUN;  runs self-test cases by name.
class Step;
bool yoltest_procedure(StatementContext& context, Step& step);
// PROC TEMPLATE: the template procedure module over the step's statements.
bool template_procedure(StatementContext& context, Step& step);
// PROC DOCUMENT: the document procedure module over the step's statements.
bool document_procedure(StatementContext& context, Step& step);
// PROC YOLOUT: a program's own output, one request per statement, and rows of a data set or CSV file.
bool yolout_procedure(StatementContext& context, Step& step);
// PROC MEMBERS LIBRARY=lib; DELETE, RENAME and LABEL of the library's members.
bool members_procedure(StatementContext& context, Step& step);
