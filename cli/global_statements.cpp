/*
 * Builds a fresh table on each call, in which ProgramRun looks up a statement's first word or,
 * after PROC, the procedure's name. RUN and QUIT need no entry because the run handles them
 * itself.
 */
#include "cli/global_statements.h"

#include "cli/statement_table.h"

StatementTable standard_statements() {
  StatementTable table;
  table.add("%LET", let_statement);
  table.add("%PUT", put_statement);
  table.add("OPTIONS", options_statement);
  table.add("LIBNAME", libname_statement);
  table.add("FILENAME", filename_statement);
  table.add("YOL", output_statement);
  table.add("TITLE", title_statement, true);
  table.add("FOOTNOTE", footnote_statement, true);
  table.add_procedure("YOLTEST", yoltest_procedure);
  table.add_procedure("TEMPLATE", template_procedure);
  table.add_procedure("DOCUMENT", document_procedure);
  table.add_procedure("YOLOUT", yolout_procedure);
  table.add_procedure("MEMBERS", members_procedure);
  return table;
}
