/*
 * Places a handler's ERROR and WARNING lines through the run, at the statement's start or at a
 * position the handler gives, and cuts the operand text out of a statement.
 */
#include "cli/statement.h"

#include "cli/program_run.h"

void StatementContext::error(std::string_view text) const { run.error(statement.position, text); }
void StatementContext::error_at(int32_t position, std::string_view text) const { run.error(position, text); }
void StatementContext::warning(std::string_view text) const { run.warning(statement.position, text); }

std::string StatementContext::rest_from(size_t offset) const {
  std::string_view text(statement.text);
  size_t end = text.size();
  if (end > 0 && text[end - 1] == ';') --end;
  if (offset >= end) return "";
  std::string_view rest = text.substr(offset, end - offset);
  std::string out;
  // The parts around a comment are joined with nothing between them: a, a comment and b, without
  // blanks, give ab.
  for (const TextRegion& region : text_regions(rest))
    if (region.kind != RegionKind::comment) out.append(rest.substr(region.offset, region.length));
  const char* blanks = " \t\r\n\f\v";
  size_t first = out.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(blanks) - first + 1);
}
