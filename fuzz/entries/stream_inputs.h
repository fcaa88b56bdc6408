// Entry points that run a reader of stored streams over bytes nobody has
// checked, with everything it needs made and dropped around it, so that a fuzz
// target and an ordinary test feed the same inputs to the same code.
//
// An input: a selector byte, a big-endian uint32 length L, L bytes of a
// "_strings_" member (the string table the stream takes its strings from),
// then the stream. The string manager is the task's (a session must be open).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/core/status.h"

#include "host/core/tasks.h"

struct Object;

// The template stream reader: `restore_yourself` of a new element of the
// template kind the selector byte names (modulo the number of kinds), styles
// among them.
Status restore_template_input(Object* string_manager, const uint8_t* data, size_t size);
// The template kinds in the order the selector byte names them.
const char* const* template_input_kinds(size_t* count);

// The style section reader and what uses its records: `restore_yourself` of
// a new style (the selector's lowest bit: asked for as a parent, which
// resolves nothing); once read, every record's attribute is exported, the
// style is duplicated and the copy formats a value, and a new style merges it.
Status restore_style_input(Object* string_manager, const uint8_t* data, size_t size);

// The format stream reader: a stored user format's member, the whole input,
// replayed into a format control record row by row (no framing, no session).
Status read_format_stream_input(const uint8_t* data, size_t size);

// The reader of user-format catalog entries: the input is the entry's
// records, each a byte id, a big-endian uint16 length and its bytes; they are
// written as the entry FUZZ of type FORMAT in the catalog FORMATS of QUVUSER
// (which must be set), then `format` (a YOL.FORMAT object) loads the entry
// and hands out every range. Answers the load's status, or the walk's.
Status load_user_format_input(Object* format, const uint8_t* data, size_t size);

// The conditional-list stream reader (the selector byte is not used), its
// entries in a pool of the context's.
Status read_conditional_list_input(TaskContext* context, Object* string_manager, const uint8_t* data, size_t size);

// Data-object persistence: `restore_yourself` of a new YOL.DATA object over
// the stream (the base's records, then "_metadata_"'s column definitions);
// the selector byte is not used. A restored object is dumped to the log.
Status restore_data_object_input(Object* string_manager, const uint8_t* data, size_t size);

// The tagset reader: the input's "_strings_" and stream are written as the
// members of a tagset in the template store QUVUSER.FUZZTAGS, and a new
// TEMPLATE.TAGSET restores it, which restores its events and resolves them
// against it (the selector's lowest bit: asked for as a parent, which
// resolves nothing). The caller registers the modules of the tagset and
// event classes. Each restored event then answers `begin_end`.
Status restore_tagset_input(Object* string_manager, const uint8_t* data, size_t size);
// The same tagset, once restored without a failure, handed to `use` (whose
// failure is answered) before it is deleted.
Status with_tagset_input(Object* string_manager, const uint8_t* data, size_t size,
                         const std::function<Status(Object* tagset)>& use);
