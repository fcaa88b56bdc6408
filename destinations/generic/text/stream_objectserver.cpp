// YOL.STREAM_OBJECTSERVER: hands a document's text to the connected remote
// client through its communication block; with no client connected the text
// goes to the log, one line at a time.
#include <cstring>
#include <string>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/stream_setups.h"
#include "destinations/generic/text/streams.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/remote/remote_comm.h"
#include "host/core/tasks.h"
#include "yol/include/session_trace.h"

namespace {
using textout::owned_view;


// Passes written text either to a remote client's communication block or to the log. The choice
// falls at creation, when remote_new looks for a block and takes hold of it; remote_delete lets it
// go. With a block, remote_write forwards text of a few known types; without one it cuts the text
// into lines for the log and keeps an unfinished line in pending until a later write completes it.
// Open and close do nothing, and reading, seeking, copying and sizing are refused.
struct RemoteStreamData {
  StreamData base;
  textout::OwnedText type;  // 103
  textout::OwnedText path;  // 784
  // Null when no valid block was found at creation, which is what sends writes to the log.
  RemoteCommBlock* block;
  void* service;
  textout::OwnedText pending;  // the unfinished line of the log fallback
};

RemoteStreamData* data(Object* o) { return data_of<RemoteStreamData>(o, o->cls); }

Status remote_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  Object* obj = items[0].v.obj;
  RemoteStreamData* d = data(obj);
  Items in(count, items);
  Status t = textout::owned_set(obj->pool, &d->base.name, in.text(attr::name));
  if (!failed(t)) t = textout::owned_set(obj->pool, &d->path, in.text(attr::stream_path));
  if (!failed(t)) t = textout::owned_set(obj->pool, &d->type, in.text(attr::value_type));
  // The object already exists at this point, so it is deleted and the caller's handle cleared;
  // otherwise the caller would hold a stream with only some of its texts set.
  if (failed(t)) {
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return t;
  }
  int64_t value = 0;
  // The looked-up value is an address held as an integer, and it is checked before it is used as a
  // block. Finding none is no error: the stream is still created and logs its text.
  if (xytngl(host_current_context(), 0, kRemoteCommName, int32_t(sizeof kRemoteCommName - 1), &value) == 0 && value) {
    auto* block = reinterpret_cast<RemoteCommBlock*>(value);
    if (remote_comm_valid(block)) {
      remote_comm_take(block);
      d->block = block;
    }
  }
  return s;
}

// Compares without regard to case, so "html" passes, and an empty type passes too.
bool sent_to_client(std::string_view type) {
  if (type.empty()) return true;
  std::string upper(type);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "HTML" || upper == "XML" || upper == "RTF" || upper == "LATEX";
}

// Logs each complete line; a partial line is added to the pending one.
Status log_lines(Object* self, RemoteStreamData* d, const char* bytes, int64_t length) {
  while (length > 0) {
    const char* lf = static_cast<const char*>(std::memchr(bytes, '\n', size_t(length)));
    const int64_t n = lf ? lf - bytes : length;
    std::string line(owned_view(d->pending));
    line.append(bytes, size_t(n));
    // With "ab" pending and "c\nde" written, the first round logs "abc" and clears the pending
    // text, and the second stores "de" here. Without that clearing, "ab" would turn up again in
    // front of the next line.
    if (!lf) return textout::owned_set(self->pool, &d->pending, line);
    xpslog("** len=%4d ** %.*s", int(line.size()), int(line.size()), line.c_str());
    textout::owned_set(self->pool, &d->pending, "");
    bytes += n + 1;
    length -= n + 1;
  }
  return 0;
}

Status remote_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return stream_refuse("%zstreamWrite: require 2 received %d parms", count);
  RemoteStreamData* d = data(self);
  const char* bytes = static_cast<const char*>(items[0].v.ptr);
  const int64_t length = textout::item_value(items[1]);
  // A null pointer is accepted only with length 0, which then stands for empty text.
  if (length < 0 || (length > 0 && !bytes)) return stream_refuse("%zstreamWrite: bad length %d", int32_t(length));
  // A terminated copy: the caller's buffer is never written past its data.
  std::string text(bytes ? bytes : "", size_t(length));
  if (d->block) {
    // Text of another type is dropped, yet the write answers success.
    if (!sent_to_client(owned_view(d->type))) return 0;
    // No length goes with the text, so the copy's terminator has to mark its end.
    return d->block->htmltext(d->block, d->service, text.c_str());
  }
  // The log prints lines with %.*s, which stops at a zero byte, so zeros become blanks. The length
  // stays the same, and only the first offset is reported.
  if (const size_t zero = text.find('\0'); zero != std::string::npos) {
    xpslog("OOPS. NULL found in ***text data at offset %d!!", int(zero));
    for (char& c : text)
      if (c == '\0') c = ' ';
  }
  xpslog("** file=OBJECTSERVER len=%5d **", int(length));
  return log_lines(self, d, text.data(), length);
}

Status remote_nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

Status remote_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  RemoteStreamData* d = data(self);
  // Matches the take in remote_new, so it runs only when a block was kept.
  if (d->block) remote_comm_drop(d->block);
  d->block = nullptr;
  textout::owned_free(self->pool, &d->type);
  textout::owned_free(self->pool, &d->path);
  textout::owned_free(self->pool, &d->pending);
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::new_, session_traced<remote_new>, Bind::class_method},      {sel::write, session_traced<remote_write>, Bind::instance},
    {sel::open, session_traced<remote_nothing>, Bind::instance},      {sel::close, session_traced<remote_nothing>, Bind::instance},
    {sel::read, session_traced<stream_copy_refused>, Bind::instance},  {sel::seek, session_traced<stream_copy_refused>, Bind::instance},
    {sel::copy_into, session_traced<stream_copy_refused>, Bind::instance}, {sel::setsize, session_traced<stream_size_refused>, Bind::instance},
    {sel::delete_, session_traced<remote_delete>, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkstrold(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "STREAM_OBJECTSERVER", "YOL.STREAM", kModules, {}, int32_t(sizeof(RemoteStreamData))},
                     kMethods);
}
