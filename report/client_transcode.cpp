// transcode: a text converted between encodings, into the client's scratch
// buffer (item 153) or the caller's (item 646). A call that names neither has
// nowhere to put the result and is refused.
#include <string>

#include "host/core/encodings.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/services/text_services.h"
#include "report/bi_client.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNoMemory = st::make(0x80000803u);
constexpr int32_t kMostItemText = 0xFFFF;  // the longest text a counted item describes

bool grow(Object* self, ClientData* d, int32_t size) {
  if (size <= d->transcode_capacity) return true;
  char* bigger = static_cast<char*>(xmrealc(self->pool, d->transcode_buffer, size));
  if (!bigger) return false;
  d->transcode_buffer = bigger;
  d->transcode_capacity = size;
  return true;
}

Status into_scratch(Object* self, ClientData* d, int32_t from, int32_t to, std::string_view text, int32_t* length) {
  if (!grow(self, d, text.empty() ? 1 : size32(text.size()))) return kNoMemory;
  for (;;) {
    int32_t n = d->transcode_capacity;
    Status s = wztxcod(from, to, text.data(), size32(text.size()), d->transcode_buffer, &n);
    if (!status_is(s, txst::too_small)) {
      *length = n;
      return s;
    }
    if (!grow(self, d, n * 2)) return kNoMemory;
  }
}
}  // namespace

// Items: {0, 20} a text or {0, 7} a model text; then optional {2578, 3}
// target and {3780, 3} source encoding, {153} the output in the client's
// buffer, {646, 20} the caller's buffer.
Status client_transcode(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  ClientData* d = client_data(self, context);
  Items rest(count - 1, items + 1);
  AttributeItem* scratch = rest.find(attr::converted_text);
  AttributeItem* caller = rest.find(attr::buffer);
  if (!scratch && !caller) return st::bad_item;
  const int32_t session = wztxdyol();
  int32_t from = rest.i32(attr::source_encoding, session);
  const int32_t to = rest.i32(attr::encoding, session);
  std::string model_text;
  std::string_view text;
  if (items[0].type == ty::v64) {
    client_model(d).read_text(items[0].v.ptr, &model_text);
    text = model_text;
    from = enccode::utf8;
  } else if (items[0].type == ty::text) {
    text = items[0].text_view();
  } else {
    return st::bad_item;
  }
  int32_t length = 0;
  if (scratch) {
    Status s = into_scratch(self, d, from, to, text, &length);
    if (failed(s)) return s;
    if (scratch->type == ty::text) {
      if (length > kMostItemText) return txst::too_small;
      *scratch = item_text(scratch->id, std::string_view(d->transcode_buffer, static_cast<size_t>(length)));
    } else {
      Object* manager = d->adapter.string_manager ? d->adapter.string_manager : yolv::yolgsm();
      scratch->type = ty::handle;
      scratch->v.ptr = yolv::yolstxt(manager, d->transcode_buffer, length);
    }
    return 0;
  }
  char* buffer = const_cast<char*>(caller->p.text);
  length = caller->v.counted.cap;
  Status s = buffer ? wztxcod(from, to, text.data(), size32(text.size()), buffer, &length)
                    : st::bad_item;
  if (failed(s)) return s;
  caller->type = ty::text;
  caller->v.counted.len = static_cast<uint16_t>(length);
  return 0;
}
