// The storage operations of YOL.DOCUMENT on stored entries, and the listings
// of stored scalars and by-groups.
#pragma once
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/status.h"

YOL_METHOD(doc_delete_storage);
YOL_METHOD(doc_rename_storage);
YOL_METHOD(doc_copy_storage);
YOL_METHOD(doc_link_storage);
YOL_METHOD(doc_move_storage);
YOL_METHOD(doc_hide_storage);
YOL_METHOD(doc_print_scalars);
YOL_METHOD(doc_print_bygroups);

#undef DOC_METHOD
