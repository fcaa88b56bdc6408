// The storage operations of YOL.DOCUMENT on stored entries, and the listings
// of stored scalars and by-groups.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

#define DOC_METHOD(name)                                                                                   \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, \
              Callable* callable)

DOC_METHOD(doc_delete_storage);
DOC_METHOD(doc_rename_storage);
DOC_METHOD(doc_copy_storage);
DOC_METHOD(doc_link_storage);
DOC_METHOD(doc_move_storage);
DOC_METHOD(doc_hide_storage);
DOC_METHOD(doc_print_scalars);
DOC_METHOD(doc_print_bygroups);

#undef DOC_METHOD
