/*
 * Turns doubles into text in two independent ways: fmt_dbl runs a host format found by name and
 * left-justifies the result, and yoleb64 encodes the stored bytes as base64.
 */
#include "yol/formats/numeric_texts.h"

#include <cstring>

#include "host/core/assert.h"
#include "host/core/big_endian.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/tasks.h"
#include "hostcm/base64.h"
#include "hostcm/strings.h"

Status fmt_dbl(double value, int32_t width, int32_t decimals, int32_t output_length,
               const char* name, int32_t name_length, char* buffer, int32_t* length) {
  // *length is the buffer's capacity on entry and the text's length on return, so callers must set
  // it before each call.
  if (!buffer || !length || *length < 0) return fmtst::bad_request;
  TaskContext* context = host_current_context();
  int64_t handle = 0;
  // A failed lookup returns before buffer or *length is changed.
  Status s = xfrname(context, name, name_length, kFormatLookup, nullptr, &handle);
  if (failed(s)) return s;
  // The whole field is blanked first so that justifying never takes in bytes
  // the formatter did not write; the formatter never writes past it.
  std::memset(buffer, ' ', static_cast<size_t>(*length));
  FormatRequest request;
  request.width = width;
  request.decimals = decimals;
  request.value = &value;
  request.value_length = 8;
  request.out = buffer;
  request.out_length = yol_min(output_length, *length);
  request.context = context;
  // The status is held while the text is justified, so a formatter's failure still leaves a
  // justified field and its length.
  s = xffmt(handle, &request);
  int32_t text_length = 0;
  int32_t position = 0;
  wzstjls(buffer, *length, 'L', &text_length, &position);
  YOL_ASSERT(text_length >= 0 && text_length <= *length);  // justified within the field
  *length = text_length;
  return s;
}

int32_t yoleb64(double value, char* buffer, int32_t buffer_size, int32_t* out_length) {
  uint8_t stored[8];
  // Fixing the byte order makes the text the same on every machine. Eight bytes are two groups of
  // three and a rest of two, giving 4 + 4 + 4 = 12 characters.
  be::store_double(stored, value);
  return encode_base64(stored, 8, buffer, buffer_size, out_length, 0);
}
