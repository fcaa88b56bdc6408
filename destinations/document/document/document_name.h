// The name of a document from the items of `new`: LIBRARY.MEMBER with each
// level spelled with a first capital and the rest in lower case.
#pragma once
#include <string>

#include "host/classes/methods.h"

struct DocumentName {
  std::string library;  // as spelled in the name
  std::string member;   // empty: a temporary document whose store names itself
  std::string text() const { return library + "." + member; }
};

// 138 (LIBRARY.MEMBER or MEMBER), or 305 and 306; the default library when
// none is named; "NewDocument" when no member is named (unless the document is
// temporary, 2640, and 427 is not set: then the store names itself, in the
// default library only). 138 with 305 or 306 answers
// docst::conflicting_names; a library or member the host refuses, or a name
// over 64 characters, docst::bad_name; each with an error naming the item.
Status document_name_from(const Items& in, DocumentName* out);

// The name as given when nothing holds it (no cached document, no store);
// else the member's trailing number (1 when it has none) and then each next
// one, until a name is free.
Status unique_document_name(Object* manager, DocumentName* name);

// A level of a name spelled with a first capital and the rest in lower case.
std::string capitalised_name(std::string level);

// The cached document of that name in the manager, or null.
Object* cached_document(Object* manager, const std::string& name);
