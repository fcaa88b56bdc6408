// What import (import_method.cpp) hands to the part that stores: the request
// as read, the source as checked, where the entry goes, and the storing.
#pragma once
#include <string>

#include "destinations/document/document/doc_paths.h"
#include "host/stores/datasets.h"
#include "host/classes/methods.h"
#include "yol/include/output_interface.h"

struct ImportRequest {
  std::string library, member, segment, options;
  DsHandle given = 0;                  // a data set the caller opened (321)
  bool headers_from_labels = true;     // 296: a variable's label heads its column when it has one
  OutputInterface* caller = nullptr;   // 505: the caller's output takes the rows
  const AttributeItem* before = nullptr;  // placement anchors for the new entry
  const AttributeItem* after = nullptr;
};

// What is imported, once checked: an open data set, or a segment found; the
// name and label the entry gets.
struct ImportSource {
  DsHandle dataset = 0;
  bool opened = false;  // opened by the import: closed at its end
  std::string name, label;
};

// The path the entry is made at, and whether an entry there is replaced.
struct ImportTarget {
  std::string path;
  bool replace = false;
};

struct ImportWork {
  Object* document;
  DocumentData* d;
  Pool* pool;  // the objects made for the import
  const ImportRequest& r;
  const ImportSource& src;
  bool no_handle = false;  // a text the string manager could not take
};

// Makes the entry (unless the caller owns the output) and stores the data
// set's table or the segment's description in it; 478 answers the entry's
// copy number.
Status import_into(ImportWork& w, const Items& in, const ImportTarget& target);
