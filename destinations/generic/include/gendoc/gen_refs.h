// References inside formatted strings name live records by handle, never by
// address: "S:" and "I:" carry 16 digits of a handle (index plus generation) of
// a registry of the session's live environment records and images. A handle
// that finds nothing (forged, or of a record that is gone) is no reference.
//
// The registry is kept as the named value "YOL_GENDOC_REFS" of the session's
// root context (the formatting engine keeps no state of its own) and ends with
// the session. An environment registers its resolved record the first time a
// reference to it is written and withdraws it when it is deleted.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"

// The handle of an environment's resolved record (slot 111 names the
// environment), registering it on first use; 0 when there is no session or
// no memory.
uint64_t gen_ref_of_record(AttributeItem* record);
// The record a handle names, or null.
AttributeItem* gen_ref_record(uint64_t handle);
// Withdraws a handle; its record is no longer found.
void gen_ref_forget(uint64_t handle);

// Images: the same for image records (what an image record is belongs to the
// line engine; the registry keeps only the address).
uint64_t gen_ref_add_image(void* image);
void* gen_ref_image(uint64_t handle);
void gen_ref_forget_image(uint64_t handle);
