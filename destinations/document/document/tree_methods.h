// The methods of YOL.DOCUMENT that grow its tree, and the one that reads a
// stored context back.
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"

#define DOC_METHOD(name)                                                                                   \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, \
              Callable* callable)

DOC_METHOD(doc_make_dir);
DOC_METHOD(doc_make_output);
DOC_METHOD(doc_make_note);
DOC_METHOD(doc_make_titles);
DOC_METHOD(doc_make_page);
DOC_METHOD(doc_make_label);
DOC_METHOD(doc_make_system_titles);
DOC_METHOD(doc_make_context);
DOC_METHOD(doc_restore_context);
DOC_METHOD(doc_open_dir);
DOC_METHOD(doc_close_dir);
DOC_METHOD(doc_path);
DOC_METHOD(doc_import);

#undef DOC_METHOD
