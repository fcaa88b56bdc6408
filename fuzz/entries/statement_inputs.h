// The entry point of the output statement's grammar over text nobody has
// checked, shared by the fuzz target and the test that runs its corpus.
//
// The input is the text of one or more output statements after their leading
// word (e.g. "PDF FILE='a.pdf'; TRACE OFF;"), each parsed by the session's
// statement object in turn. What the statement asks of the destination server
// and the template-path manager goes to stand-ins that accept every request,
// so no destination is opened and no file written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

class StatementSession {
 public:
  // Registers the modules and stand-ins and opens a session with its
  // statement object; ok() is false when any of it failed.
  StatementSession();
  ~StatementSession();
  StatementSession(const StatementSession&) = delete;
  StatementSession& operator=(const StatementSession&) = delete;
  bool ok() const { return ok_; }
  // Parses the input's statements; answers the number that failed, or -1
  // when a parse answered an error status.
  int32_t run(const uint8_t* data, size_t size);

 private:
  bool ok_ = false;
};
