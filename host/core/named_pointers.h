// Named pointers: a value published under a name for every task of a session
// (scope 1), whatever thread the publishing task runs on. A task's own named
// values (xytngl) are searched first; a name not found there is looked up here.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct Session;

namespace npst {
constexpr Status absent = st::make(0x8001B009u);
constexpr Status bad_scope = st::make(0x8001B010u);
}  // namespace npst

// Publishes a value (and the routine that serves it) under a name. Scope 1
// only. A name may be published more than once (two components of one
// session): the latest publication is the one found.
Status yytnsp(Session* session, int32_t scope, const char* name, int32_t length, int64_t value, void* routine);
// Withdraws the publication of that value (0: the latest), so that one
// publisher never withdraws another's; npst::absent when there is none.
Status yytnr(Session* session, const char* name, int32_t length, int64_t value = 0);
// The value published under a name in a session.
Status host_named_pointer(const Session* session, const char* name, int32_t length, int64_t* value);
// Drops every name of a session (when the session ends).
void host_named_pointers_drop(const Session* session);
