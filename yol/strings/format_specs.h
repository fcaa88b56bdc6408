// Small services of the exported vector that many callers share: format
// format texts split and built back, a nested property list forwarded to an
// object, model names, and the task's string manager.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/core/status.h"
#include "yol/include/string_manager.h"

struct TaskContext;

// The buffer `yolcrtf` writes a format text into.
constexpr int32_t kFormatTextSize = 45;
// The attribute whose item holds (or counts) the properties `yolsetp` forwards.
constexpr int16_t kForwardedProperties = 148;

// Splits a format text ("COMMA12.2", "$8", "BEST", "12.3"; length -1:
// zero-terminated) into its parts. Each output may be null:
//   name      32 bytes, the name blank-padded;
//   info      the format's information (host/formats/format_names.h, fmtinfo) as eight
//             int16 written to info[1] .. info[8]; zeros unless found;
//   handle    the format's handle, or -1;
//   width     -1 when none is written;
//   decimals  0 when none is written after a width, -1 when neither is.
// The format is looked up (case ignored) when a handle or the information is
// asked for; the lookup's status is the answer. An empty text answers 0 with a
// blank name, width -1 and decimals 0; a text that is no format text answers
// fmtst::bad_spec with those same outputs.
Status yolsplf(TaskContext* context, const char* text, int32_t length, char* name, int16_t* info, int64_t* handle,
               int32_t* width, int32_t* decimals);

// Writes a format text back into `buffer` (kFormatTextSize bytes, always
// terminated). Without a format (handle below 0): appends at *position
// "w.d", "w." or "." (width 0; a width or decimals below 0 counts as 0) and
// advances the position. With a format: writes from the start "NAMEw.d",
// "NAMEw." or "NAME." (width 0), leaving out a width or decimals equal to the
// format's defaults (decimals 99 too), and sets the position to the length.
// Answers the lookup's status, or 0; a position outside the buffer answers
// fmtst::bad_request.
Status yolcrtf(TaskContext* context, int64_t handle, int32_t width, int32_t decimals, char* buffer, int32_t* position);

// Forwards properties to `object`'s set_attrs: the first item with attribute
// 148 either holds them (a nested item list, type 28) or counts the items after
// it (int32; below 1: all the rest, and never more than there are). Answers
// set_attrs's status, or 0 when no item has attribute 148.
Status yolsetp(Object* object, AttributeItem* items, int32_t count);

// The handle of "model#a_b_c_d" in the string manager; null when none is kept.
StringHandle yoliqnm(Object* manager, int32_t a, int32_t b, int32_t c, int64_t d);

// The string manager of the current task's procedure block, or null.
Object* yolgsm();
