// The readers of the results store over bytes nobody has checked, shared by
// the fuzz target and the test that runs its corpus: a directory of the
// results tree with what an earlier run (or a damaged file) left in it, read
// back by `query_link` as the results window and the document links ask it.
//
// An input is framed as fuzz/entries/input_parts.h says, with these parts:
//   0 the information block of the directory \Fuzz
//   1 its "_html_" member      2 its "_ds_" member
//   3 its "_document_" member  4 its "_image_" member
// The switches: bit 0 asks without a task context (no texts are answered),
// bit 1 for the chain of the range's graph records instead of the first one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct Object;

// A results session: the main module's classes, a session in the results
// run mode, its real output server (with its results store) and a stand-in
// for the statement object; the session ends with it. The server is
// `server()`.
class ResultsInputSession {
 public:
  ResultsInputSession();
  ~ResultsInputSession();
  ResultsInputSession(const ResultsInputSession&) = delete;
  ResultsInputSession& operator=(const ResultsInputSession&) = delete;
  Object* server() const { return server_; }

 private:
  struct Session* session_ = nullptr;
  Object* server_ = nullptr;
};

// Writes the parts into the directory \Fuzz of the server's results store,
// asks `query_link` of it for every answer it gives (the texts, the data set
// record, the page range and kinds, the first graph and the chain of graphs),
// then deletes the directory. Answers the query's status, or the writing's.
Status query_results_input(Object* server, const uint8_t* data, size_t size);
