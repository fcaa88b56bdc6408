// The document store's walks over a store nobody has checked, shared by the
// fuzz target and the test that runs its corpus: the input is the file of
// document FUZZ.INPUT (an item store of the layout a document writes, damaged
// or not), in a directory assigned as library FUZZ. The document is opened
// for reading and walked as the document procedure's LIST walks it (every
// level, links followed, each entry's details asked), then replayed whole
// to the session's document manager as REPLAY does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/status.h"

struct Object;

// A document session: the main module's and the document store's classes,
// a session with its real output server (the document manager a replay goes
// to), a stand-in for the statement object, and a task block whose string
// manager the documents use; the session ends with it.
class DocumentInputSession {
 public:
  DocumentInputSession();
  ~DocumentInputSession();
  DocumentInputSession(const DocumentInputSession&) = delete;
  DocumentInputSession& operator=(const DocumentInputSession&) = delete;
  Object* string_manager() const { return string_manager_; }

 private:
  struct Session* session_ = nullptr;
  Object* string_manager_ = nullptr;
};

// Answers the first failure (of the open, the walk or the replay), or 0.
Status walk_document_input(const std::string& directory, Object* string_manager, const uint8_t* data, size_t size);
