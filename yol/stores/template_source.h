// The source text of one template, style or link, as the template procedure's
// SOURCE statement and the template listing show it: "define", the template's
// keyword and name, the store clause, the template's own statements (written by
// the template through its `source` method), "end"; or the "link" statement of
// a link. Nothing is laid out here: every word and layout control goes to a
// source writer object through its `add` (164), which makes the lines.
//
// Tokens: a counted-text item (id 0) is one word; an int32 item (id 0) is a
// layout control (srcctl).
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/status.h"
#include "host/core/tasks.h"
#include "yol/include/source_codes.h"

// Writes the source of the template `name` (dotted levels) through `writer`.
// `value` goes unchanged to the template's `source`. The cells, when given and
// the member cell not empty, name the one store to look in; afterwards they
// name the store where the template was found. Answers 0 or the status of the
// last call that failed; 0x80122001 without a session control block or
// destination server; 0x80122032 without a template-store path manager;
// 0x80000000 when the name is not a template (message 204) or is a folder
// (message 202); 0x80008015 for a missing writer or name.
Status yolsrc(TaskContext* context, Object* writer, const char* name, int32_t length, int32_t value, char* library_cell,
              char* member_cell, int32_t options);
