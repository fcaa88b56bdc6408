// The methods of YOL.DOCUMENT that grow its tree, and the one that reads a
// stored context back.
#pragma once
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/status.h"

YOL_METHOD(doc_make_dir);
YOL_METHOD(doc_make_output);
YOL_METHOD(doc_make_note);
YOL_METHOD(doc_make_titles);
YOL_METHOD(doc_make_page);
YOL_METHOD(doc_make_label);
YOL_METHOD(doc_make_system_titles);
YOL_METHOD(doc_make_context);
YOL_METHOD(doc_restore_context);
YOL_METHOD(doc_open_dir);
YOL_METHOD(doc_close_dir);
YOL_METHOD(doc_path);
YOL_METHOD(doc_import);

#undef DOC_METHOD
