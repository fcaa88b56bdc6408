// What the files of GENDOC.ODA share: the method signature, the document-failure
// check and the failure report of the guarded methods.
#pragma once
#include <string_view>

#include "destinations/generic/include/adapter/genoda.h"
#include "host/classes/methods.h"

namespace adapter {

constexpr uint16_t kObjectArray = kObjectArrayType;

// 0 while the document has not failed (or there is none); 0x8012213F once it
// has. A read of the failure flag that fails is answered with its status.
Status document_check(GenOdaData* d);

// A guarded method's failure: logged once (unless it was reported already)
// and answered with 0x8012213F. Success passes through.
Status report(Status s);

// The adapter's task context (its pool's owner), for objects it creates.
TaskContext* task_of(Object* self);

// The session's destination server, or null.
Object* server_of(GenOdaData* d);

// Whether the host's BYLINE option is on.
bool byline_on();

// The text of a string handle from a string manager ("" on any failure).
std::string_view handle_text(Object* strings, const void* handle);

}  // namespace adapter

// The methods, by file.
YOL_METHOD(genoda_presentation);
YOL_METHOD(genoda_init);
YOL_METHOD(genoda_page);
YOL_METHOD(genoda_setup);
YOL_METHOD(genoda_end_output);
YOL_METHOD(genoda_end_run);
YOL_METHOD(genoda_term);
YOL_METHOD(genoda_delete);
YOL_METHOD(genoda_dirf);
YOL_METHOD(genoda_has_after_notes);
YOL_METHOD(genoda_title);
YOL_METHOD(genoda_new_title);
YOL_METHOD(genoda_byline);
YOL_METHOD(genoda_make_ref);
YOL_METHOD(genoda_set_anchor);
YOL_METHOD(genoda_forward);
YOL_METHOD(genoda_forward_checked);
YOL_METHOD(genoda_system_titles);
YOL_METHOD(genoda_gix_text);
YOL_METHOD(genoda_gix_line);
YOL_METHOD(genoda_gix_image);
YOL_METHOD(genoda_gix_subelementlist);

// The headers (kind 0) or footers (kind 1) of the report client's current
// section and its enclosing sections, in place of the host's titles;
// *handled is false when the session has no client or no current section.
Status genoda_section_titles(Object* self, int32_t kind, int32_t reverse, int32_t side, AttributeItem* answer,
                             bool* handled);
