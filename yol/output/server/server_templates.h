// Templates, styles and tagsets restored by name along the session's template
// path, for destinations in other modules.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/string_manager.h"

// The server restores through the session's template-path manager; any other
// object exports the named object itself. Null on any failure.
Object* yolgstl(Object* object, Object* string_manager, StringHandle handle, const char* name, int32_t length);
// Restores a tagset through the session's template-path manager into the
// caller's pool. Null on any failure.
Object* yolgtag(Object* server, Object* caller, Object* string_manager, const char* name, int32_t length);
