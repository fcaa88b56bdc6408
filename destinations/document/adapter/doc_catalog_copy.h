// A graphics segment an output names in the temporary library, copied into
// the document destination's graphics catalog so that the stored output
// still finds it once the temporary library is gone: while the copy lives,
// the output's data object names the catalog; its own names come back when
// the copy goes.
#pragma once
#include <string>

#include "host/classes/classes.h"

// A text scalar of a segment's data object ("libname", "memname", "entry"),
// without trailing blanks.
Status segment_scalar(Object* data, Object* strings, const char* name, std::string* value);

// The segment a stored output's data object names: its catalog is opened and
// its entry (the name up to its first blank, at most 8 characters) found, and
// both closed again. The failure when it is not there.
Status verify_segment(Object* data, Object* strings);

class CatalogCopy {
 public:
  CatalogCopy(Object* data, Object* strings) : data_(data), strings_(strings) {}
  CatalogCopy(const CatalogCopy&) = delete;
  CatalogCopy& operator=(const CatalogCopy&) = delete;
  ~CatalogCopy();

  // Copies the segment into catalog library.member when it lies in WORK and
  // in another catalog; nothing otherwise. A failure leaves the data object
  // as it was.
  Status copy(const std::string& library, const std::string& member);

 private:
  Status text_scalar(const char* name, std::string* value) const;
  Status set_text_scalar(const char* name, const std::string& value) const;

  Object* data_;
  Object* strings_;
  bool renamed_ = false;
  std::string library_, member_;  // the data object's own names
};
