// YOL.STREAM_FLATFILE (see stream_flatfile.h). Writes go straight to the host
// file in pieces of its record length; the only buffer of its own is the
// pending record of record mode.
#include "destinations/generic/text/stream_flatfile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "destinations/generic/include/text/text_ids.h"
#include "host/core/anchor.h"
#include "host/core/conditions.h"
#include "host/core/encodings.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/parsing/token_track.h"
#include "yol/include/session_trace.h"

namespace {
using textout::owned_view;

constexpr int32_t kTable = 580;
constexpr int32_t kCopyMessage = 79, kSizeMessage = 80, kNoFileMessage = 81, kAccessMessage = 82;
constexpr int32_t kReadCountMessage = 84, kSeekCountMessage = 85, kWriteCountMessage = 86;
constexpr int32_t kSeekMessage = 87, kEncodingMessage = 88;
constexpr int32_t kWriteFailedMessage = 89, kOpenFailedMessage = 90, kInUseMessage = 91;
constexpr int32_t kRecordMark = 0x01;
// Asked for when the open names no attr::open_record_length. The length the stream then works with
// is the one read_information gets back from the file layer.
constexpr int64_t kPlainLength = -8192, kRecordLength = -20000;
constexpr int32_t kCloseCondition = 1012;
constexpr Status kNoNoteMemory = st::make(0x8000801Eu);
constexpr char kBlank[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr char kDisk[8] = {'D', 'I', 'S', 'K', ' ', ' ', ' ', ' '};

FlatFileStreamData* data(Object* o) { return data_of<FlatFileStreamData>(o, o->cls); }

// Logs the message and answers tst::refused without touching d->failure, so a refused call, unlike
// fail_stream, leaves the stream usable.
Status refuse(int32_t message, std::string substitution = {}) {
  xpmlog(kTable, message, {std::move(substitution)});
  return tst::refused;
}

// Blanks all eight bytes first, so "LOG" becomes "LOG" and five blanks, and an empty text gives
// the blank form is_blank tests for. Longer text is cut at eight. There is no terminating null, so
// readers must pass the length 8.
void pad8(char out[8], std::string_view text) {
  std::memcpy(out, kBlank, 8);
  std::memcpy(out, text.data(), text.size() < 8 ? text.size() : 8);
}

bool is_blank(const char ref[8]) { return std::memcmp(ref, kBlank, 8) == 0; }

// The parent's new_ creates the object and leaves it in items[0]. This level then fills its own
// fields, and the first text that can't be stored stops the chain through t.
Status flat_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  Object* obj = items[0].v.obj;
  FlatFileStreamData* d = data(obj);
  Items in(count, items);
  pad8(d->fileref, "");
  pad8(d->directory_fileref, "");
  d->path_kind = in.i32(attr::path_kind, 0);
  Status t = textout::owned_set(obj->pool, &d->path, in.text(attr::path));
  if (!failed(t) && in.has(attr::name)) t = textout::owned_set(obj->pool, &d->base.name, in.text(attr::name));
  if (!failed(t) && in.has(attr::line_terminator))
    t = textout::owned_set(obj->pool, &d->base.terminator, in.text(attr::line_terminator));
  // fileref_given marks the fileref as the creator's, which keeps release_fileref and flat_close
  // from de-assigning it.
  if (!failed(t) && in.has(attr::fileref)) {
    pad8(d->fileref, in.text(attr::fileref));
    d->fileref_given = 1;
  }
  // The half-built object is deleted and its slot cleared, so the caller is not left holding a
  // pointer to a deleted object.
  if (failed(t)) {
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return t;
  }
  return s;
}

int32_t access_flag(char letter) {
  // The cast matters: toupper is undefined for a negative char other than EOF. Either case is
  // taken, and 0 for an unknown letter makes flat_open refuse.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'I': return fopen_flag::input;
    case 'O': return fopen_flag::output;
    case 'A': return fopen_flag::append;
    case 'U': return fopen_flag::update;
    default: return 0;
  }
}

// The access mode comes as a byte or as text, of which the first character counts: "output" opens
// like "O". Empty text gives a null character, which access_flag turns into 0.
char access_letter(const AttributeItem& item) {
  if (item.type == ty::byte) return static_cast<char>(item.v.b);
  std::string_view t = textout::item_text_of(item);
  return t.empty() ? '\0' : t[0];
}

// The options of a temporary file come from a token track holding
// "TEMPFILE", so that they are read by the same parser as a user's options.
Status temporary_options(TokenTrack* track, FileAssignOptions* options) {
  if (failed(xttpshi(track))) {
    xpslog("%1zWTEST(ttrack): can't initialize token track");
    return st::reported;
  }
  xttpsh(track, "TEMPFILE");
  xttknx(track);
  return xxrpars(track, kDisk, options);
}

// A temporary file under the fileref (a blank one gets a new name).
Status assign_temporary(char fileref[8]) {
  TokenTrack* track = nullptr;
  if (failed(xtrakcp(&track))) {
    xpslog("%1zWTEST(ttrack): can't create token track");
    return st::reported;
  }
  FileAssignOptions options;
  Status s = temporary_options(track, &options);
  // Freed before the status is looked at, so the track is released whether or not the options
  // could be read.
  xtrakfr(track);
  return failed(s) ? s : xxrasgn(fileref, "", options);
}

// Gives the stream its fileref: a temporary file, a member of a directory, a
// physical file, or the fileref given at creation.
Status assign(FlatFileStreamData* d, bool temporary) {
  // The cases are tried in order: temporary wins over everything, name with path means a member of
  // a directory, and a name alone is a physical file.
  const std::string_view name = owned_view(d->base.name);
  const std::string_view path = owned_view(d->path);
  if (temporary) {
    // Here the name serves as the fileref itself, cut to eight characters, and not as a file path.
    if (!name.empty()) pad8(d->fileref, name);
    return assign_temporary(d->fileref);
  }
  if (!name.empty() && !path.empty()) {
    pad8(d->fileref, "");
    pad8(d->directory_fileref, "");
    // With path_kind equal to attr::fileref the path already is a fileref and is just padded. Any
    // other kind is a physical directory, which needs a fileref assigned before the member can be
    // reached through it.
    if (d->path_kind == attr::fileref)
      pad8(d->directory_fileref, path);
    else if (Status s = xxrasgn(d->directory_fileref, path); failed(s))
      return s;
    return xxrasgl(d->fileref, d->directory_fileref, name);
  }
  if (!name.empty()) {
    pad8(d->fileref, "");
    return xxrasgn(d->fileref, name);
  }
  // Without a name d->fileref stays as it is, which is how a fileref given at creation gets to the
  // open.
  return 0;
}

// The encoding code of the named encoding. An unknown name fails the open:
// writing the file in some other encoding would corrupt every byte of it.
Status encoding_of(const Items& in, FileOpenOptions* options, std::string_view file) {
  const std::string_view name = in.text(attr::encoding_name);
  int32_t code = 0;
  // Code 0 counts as unknown even when the lookup itself succeeds.
  if (failed(wztxcei(name.data(), int32_t(name.size()), &code)) || code == 0) {
    xpmlog(kTable, kEncodingMessage, {std::string(name), std::string(file)});
    return tst::refused;
  }
  const bool utf16_name = name == "UTF-16LE" || name == "UTF-16BE";
  // An XML writer declares bare UTF-16, so a fixed byte order gets the BOM form.
  if (in.text(attr::stream_option_text) == "XML" && name.size() == 6 &&
      (code == enccode::utf16le || code == enccode::utf16be))
    code = enccode::utf16_bom;
  options->encoding = code;
  options->access |= fopen_flag::encoded;
  // The option defaults to 1, so the flag stays off just when the caller passes 0 and the name is
  // neither UTF-16LE nor UTF-16BE.
  if (utf16_name || in.i32(attr::stream_utf16_option, 1) != 0) options->access |= fopen_flag::utf16;
  return 0;
}

// Undoes what assign did for the fileref when an open fails later on. A blank fileref has nothing
// assigned, and blanking it afterwards prevents a second de-assignment. A fileref from the creator
// stays assigned and keeps its name.
void release_fileref(FlatFileStreamData* d) {
  if (!d->fileref_given && !is_blank(d->fileref)) xxrdasg(d->fileref);
  if (!d->fileref_given) pad8(d->fileref, "");
}

// Runs once the file is open and copies what the file layer knows about it into the stream. Any
// failure here makes flat_open close the file again.
Status read_information(Object* self, FlatFileStreamData* d) {
  FileInformation info;
  if (Status s = xxrinfo(d->file, finfo::usual, &info); failed(s)) return s;
  const std::string_view physical(info.name, static_cast<size_t>(info.name_length));
  d->base.size = info.size;
  Status s = 0;
  // A name the caller gave is kept, since file_label prefers it in messages. The physical name
  // goes into its own field in either case.
  if (owned_view(d->base.name).empty()) s = textout::owned_set(self->pool, &d->base.name, physical);
  if (!failed(s)) s = textout::owned_set(self->pool, &d->physical, physical);
  if (failed(s)) return s;
  d->base.created = std::memcmp(info.engine, "QUVXPRRP", 8) == 0 ? 0 : 1;
  // Must end up positive: write_piecewise and flat_read step by this value, and a step of 0 would
  // never finish. A length the file layer reports as 0 or less becomes 8192.
  d->record_length = info.record_length > 0 ? info.record_length : 8192;
  d->note_size = info.note_size > 0 ? info.note_size : 8;
  d->note = static_cast<char*>(pool_alloc(self->pool, d->note_size));
  return d->note ? 0 : kNoNoteMemory;
}

// The name the stream's messages give its file: the one it was given, else
// the path the file layer resolved.
std::string file_label(const FlatFileStreamData* d, std::string_view path) {
  const std::string_view name = owned_view(d->base.name);
  return std::string(name.empty() ? path : name);
}

// Error 0 means no system error was recorded, and strerror(0) would describe success in the middle
// of a failure message.
std::string reason(int error) { return error ? std::strerror(error) : "the system refused the request"; }

// The stream's first failure: one ERROR naming the file and the system's
// reason. What the stream answers from now on is st::reported.
Status fail_stream(FlatFileStreamData* d, int error) {
  // Set before logging and tested first, so a second failure, such as a flush that fails during
  // the close, adds no second message. The file may already be closed here, and then there is no
  // path to fall back on for the label.
  if (!d->failure) {
    d->failure = st::reported;
    xpmlog(kTable, kWriteFailedMessage, {file_label(d, d->file ? xxname(d->file) : ""), reason(error)});
  }
  return st::reported;
}

// The file layer keeps written bytes until a buffer is full, so closing can
// be the write that fails: what waits is handed over first, while the
// handle can still tell why it failed.
Status close_file(FlatFileStreamData* d) {
  // A stream that has already failed is not flushed again, but its handle is still closed below.
  Status s = d->failure ? 0 : xxflush(d->file);
  if (failed(s)) fail_stream(d, xxerror(d->file));
  const Status closed = xxclose(d->file);
  // Cleared whatever xxclose answered, so no later call uses or closes this handle again.
  d->file = nullptr;
  if (d->failure) return st::reported;
  // The handle is gone by now, so the cause comes from errno instead of xxerror.
  if (failed(closed)) return fail_stream(d, errno);
  return 0;
}

// An open the file layer refused: which file and why.
Status open_failed(FlatFileStreamData* d, Status s) {
  const OpenFailure& why = xxropen_failure();
  // For a file in use the message names both sides: the holder found by the file layer and the
  // current writer, or "this stream" when no label is set.
  if (status_is(s, fref_st::in_use)) {
    const std::string& self = FileWriterLabel::current();
    xpmlog(kTable, kInUseMessage, {file_label(d, why.path), why.holder, self.empty() ? "this stream" : self});
  } else if (status_is(s, fref_st::io_failed) && !why.path.empty()) {
    xpmlog(kTable, kOpenFailedMessage, {file_label(d, why.path), reason(why.error)});
  } else {
    // Other statuses go back unchanged and unlogged, and d->failure stays clear.
    return s;
  }
  // Remembering the failed open makes later writes and the close answer st::reported instead of
  // complaining that no file is open.
  d->failure = st::reported;
  return st::reported;
}

Status flat_open(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  FlatFileStreamData* d = data(self);
  // The access letter is checked before anything changes, so a refused open leaves a file that is
  // already open untouched.
  if (count < 1) return refuse(kAccessMessage, "");
  const char letter = access_letter(items[0]);
  FileOpenOptions options;
  std::memset(&options, 0, sizeof options);
  options.access = access_flag(letter);
  if (!options.access) return refuse(kAccessMessage, std::string(1, letter ? letter : ' '));
  Items in(count, items);
  if (d->file) {  // opened again without a close: the old file ends here
    // If the old file had failed or fails now, this open ends with st::reported. The handle is
    // null by then, so a further open goes past this step and starts clean.
    if (Status s = close_file(d); failed(s)) return s;
  }
  d->failure = 0;  // a new file starts clean
  const bool was_record = d->record_mode != 0;
  // A terminator passed to the open takes precedence over the stored one for this open and is not
  // saved.
  const std::string_view terminator =
      in.has(attr::line_terminator) ? in.text(attr::line_terminator) : owned_view(d->base.terminator);
  // Record mode needs a terminator of exactly one byte, the mark. A carriage return with line
  // feed, or no terminator at all, gives a plain stream.
  d->record_mode = terminator.size() == 1 && terminator[0] == kRecordMark;
  d->record_mark = kRecordMark;
  if (Status s = assign(d, in.flag(attr::temporary_file)); failed(s)) return s;
  // The length is explicit because fileref has no terminating null, so the copy includes the
  // trailing blanks. From this step on, each failing path has to release the fileref that assign
  // may have made.
  if (Status s = textout::owned_set(self->pool, &d->ref_text, std::string_view(d->fileref, 8)); failed(s)) {
    release_fileref(d);
    return s;
  }
  if (!in.text(attr::encoding_name).empty()) {
    if (Status s = encoding_of(in, &options, owned_view(d->base.name)); failed(s)) {
      release_fileref(d);
      return s;
    }
  }
  options.access |= fopen_flag::usual;
  options.record_format = d->record_mode ? frecfmt::records : frecfmt::stream;
  options.record_length = in.has(attr::open_record_length) ? in.i64(attr::open_record_length)
                          : was_record                     ? kRecordLength
                                                           : kPlainLength;
  // A type code of 0 counts as not given; the default is 1 for records and 2 for a plain stream.
  options.file_type = in.i32(attr::type_code, 0) ? in.i32(attr::type_code, 0) : d->record_mode ? 1 : 2;
  if (Status s = xxropen(&d->file, d->fileref, &options); failed(s)) {
    release_fileref(d);
    return open_failed(d, s);
  }
  if (Status s = read_information(self, d); failed(s)) {
    (void)close_file(d);  // nothing was written: the failure to report is the one above
    release_fileref(d);
    return s;
  }
  return 0;
}

// A translation table would tear the characters of a double-byte session
// apart; in any other session it applies.
bool translating(const FlatFileStreamData* d) {
  return d->base.table && !encclass::double_byte(host_anchor()->encoding->mode);
}

// Translates in place, changing the caller's bytes, so a byte must pass through here just once.
// That is why pend stores bytes untranslated and they are translated when their record is written.
Status write_piecewise(FlatFileStreamData* d, char* bytes, int64_t length) {
  if (translating(d)) wzsttbl(bytes, length, d->base.table);
  // A record goes out in one call, since splitting it would make several records. Length 0 is
  // passed on too, as an empty record.
  if (d->record_mode) return xxwrite(d->file, bytes, length);
  // With a record length of 8192, 20000 bytes go out as 8192, 8192 and 3616. The first piece that
  // fails ends the loop.
  for (int64_t at = 0; at < length; at += d->record_length) {
    const int64_t piece = length - at < d->record_length ? length - at : d->record_length;
    if (Status s = xxwrite(d->file, bytes + at, piece); failed(s)) return s;
  }
  return 0;
}

// Appends to the unfinished record. Capacity starts at 256 and doubles until the bytes fit: 200
// held plus 400 new need 600, so 256 grows to 1024.
Status pend(Object* self, FlatFileStreamData* d, const char* bytes, int64_t length) {
  if (d->pending_length + length > d->pending_capacity) {
    int64_t capacity = d->pending_capacity ? d->pending_capacity : 256;
    while (capacity < d->pending_length + length) capacity *= 2;
    auto* grown = static_cast<char*>(pool_alloc(self->pool, capacity));
    // The old buffer is still in place here, so running out of memory loses none of the pending
    // bytes.
    if (!grown) return st::out_of_memory;
    if (d->pending_length) std::memcpy(grown, d->pending, static_cast<size_t>(d->pending_length));
    if (d->pending) pool_free(self->pool, d->pending);
    d->pending = grown;
    d->pending_capacity = capacity;
  }
  // With length 0 both pointers may be null, which memcpy does not allow.
  if (length) std::memcpy(d->pending + d->pending_length, bytes, static_cast<size_t>(length));
  d->pending_length += length;
  return 0;
}

Status write_pending(FlatFileStreamData* d) {
  Status s = write_piecewise(d, d->pending, d->pending_length);
  // Emptied even if the write failed, so the same bytes can't go out again. The buffer itself is
  // kept for the next record and freed in flat_delete.
  d->pending_length = 0;
  return s;
}

// Cuts the bytes at each mark and writes what lies before it as one record; the rest waits in
// pending. With "x" pending, the bytes "ab", mark, "cd" write the record "xab" and leave "cd"
// pending.
Status write_records(Object* self, FlatFileStreamData* d, char* bytes, int64_t length, const Items& in) {
  // This is the call flat_close makes. It ends an unfinished record but writes nothing when none
  // is pending, so closing adds no empty record.
  if (in.flag(attr::flush_now) && length == 0) return d->pending_length ? write_pending(d) : 0;
  Status s = 0;
  while (length > 0) {
    char* mark = static_cast<char*>(std::memchr(bytes, d->record_mark, static_cast<size_t>(length)));
    if (!mark) break;
    const int64_t n = mark - bytes;
    // A record begun by an earlier write has to be joined with its end first. Otherwise the bytes
    // are written straight from the caller's memory without a copy.
    if (d->pending_length) {
      if (failed(s = pend(self, d, bytes, n))) return s;
      s = write_pending(d);
    } else {
      s = write_piecewise(d, bytes, n);
    }
    if (failed(s)) return s;
    // The extra 1 steps over the mark, which is not written to the file.
    bytes += n + 1;
    length -= n + 1;
  }
  if (length > 0 && failed(s = pend(self, d, bytes, length))) return s;
  // Ends the last record although no mark followed it. Unlike the flush at the top, it does not
  // ask whether anything is pending.
  if (in.flag(attr::everything)) s = write_pending(d);
  return s;
}

Status flat_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return refuse(kWriteCountMessage, std::to_string(count));
  FlatFileStreamData* d = data(self);
  // Tested before the file, because a failed open leaves no file and must answer st::reported, not
  // the no-file message.
  if (d->failure) return st::reported;
  if (!d->file) return refuse(kNoFileMessage);
  auto* bytes = static_cast<char*>(items[0].v.ptr);
  const int64_t length = textout::item_value(items[1]);
  // A null pointer is accepted with length 0, as flat_close passes it.
  if (length < 0 || (length > 0 && !bytes)) return refuse(kWriteCountMessage, std::to_string(count));
  Items in(count, items);
  const Status s = d->record_mode ? write_records(self, d, bytes, length, in)
                   : length       ? write_piecewise(d, bytes, length)
                                  : 0;
  // The stream is failed for good when the handle holds a system error. Other failures, such as no
  // memory in pend, go back to the caller and later writes are still tried.
  if (failed(s) && xxerror(d->file)) return fail_stream(d, xxerror(d->file));
  return s;
}

Status flat_read(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 3) return refuse(kReadCountMessage, std::to_string(count));
  FlatFileStreamData* d = data(self);
  const int64_t wanted = textout::item_value(items[1]);
  int64_t done = 0;
  Status s = 0;
  // Asking for nothing needs no open file and simply delivers 0 bytes.
  if (wanted >= 1 && !d->file) return refuse(kNoFileMessage);
  auto* out = static_cast<char*>(items[0].v.ptr);
  // Reads at most one record length per call until the wanted count is reached or the file ends.
  // At the end of the file that status becomes the answer, with the bytes read before it counted
  // in items[2].
  while (done < wanted) {
    const int64_t ask = wanted - done < d->record_length ? wanted - done : d->record_length;
    int64_t got = 0;
    s = xxread(d->file, out + done, ask, &got);
    // items[2] is not set on this path, so the caller gets no count for bytes already placed in
    // its buffer.
    if (failed(s)) {
      xprrlog(0, s);
      return tst::refused;
    }
    done += got;
    if (s == fref_st::end_of_file) break;
  }
  items[2] = item_i64(attr::delivered, done);
  return s;
}

Status flat_seek(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 1) return refuse(kSeekCountMessage, std::to_string(count));
  const int64_t position = textout::item_value(items[0]);
  if (position < 1) return refuse(kSeekMessage, std::to_string(position));
  FlatFileStreamData* d = data(self);
  if (!d->file) return refuse(kNoFileMessage);
  // Callers count positions from 1 and the file layer gets them from 0: position 1 becomes offset
  // 0.
  if (Status s = xxpoint(d->file, position - 1); failed(s)) {
    xprrlog(0, s);
    return tst::refused;
  }
  return 0;
}

// Resizing is refused whatever the arguments or state, as is using this stream as the source of a
// copy in flat_copy.
Status flat_setsize(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  return refuse(kSizeMessage);
}
Status flat_copy(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return refuse(kCopyMessage); }

Status flat_flush(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  FlatFileStreamData* d = data(self);
  if (d->failure) return st::reported;
  // Flushing a closed stream succeeds, while writing to one is refused. An unfinished record in
  // record mode stays pending here; a write with attr::flush_now is what ends it.
  if (!d->file) return 0;
  const Status s = xxflush(d->file);
  return failed(s) ? fail_stream(d, xxerror(d->file)) : 0;
}

Status flat_close(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  FlatFileStreamData* d = data(self);
  // The pending record is written through the stream's own write method, with no new bytes. If
  // that write fails the stream, the close still goes on to release the file; any other failure
  // returns here with the file still open.
  if (d->file && !d->failure) {
    if (Status s = send(self, sel::write, item_ptr(attr::bytes, nullptr), item_i64(attr::stream_length, 0),
                        item_i32(attr::flush_now, 1));
        failed(s) && !d->failure)
      return s;
  }
  // Done before the test for an open file, so the buffer is released even when there is nothing to
  // close.
  if (d->note) pool_free(self->pool, d->note);
  d->note = nullptr;
  if (!d->file) return d->failure ? st::reported : refuse(kNoFileMessage);
  Status closed = close_file(d);
  // Comes after close_file, so the fileref is not taken away while the file is still open under
  // it.
  Status released = d->fileref_given || is_blank(d->fileref) ? 0 : xxrdasg(d->fileref);
  pad8(d->fileref, "");
  pad8(d->directory_fileref, "");
  // Must be cleared along with the fileref: left at 1, it would keep filerefs assigned by a later
  // open from being released.
  d->fileref_given = 0;
  textout::owned_set(self->pool, &d->base.name, "");
  textout::owned_set(self->pool, &d->base.second, "");
  d->base.size = 0;
  if (d->failure) return st::reported;  // reported when it happened
  if (failed(closed) || failed(released)) {
    xprrlog(0, failed(released) ? released : closed);
    xyesxc(kCloseCondition);
    return st::reported;
  }
  return 0;
}

Status flat_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  FlatFileStreamData* d = data(self);
  // A close that fails ends the delete before anything is freed, so the object is still whole.
  if (d->file) {
    if (Status s = send(self, sel::close); failed(s)) return s;
  }
  if (d->note) pool_free(self->pool, d->note);
  if (d->pending) pool_free(self->pool, d->pending);
  d->note = d->pending = nullptr;
  textout::owned_free(self->pool, &d->physical);
  textout::owned_free(self->pool, &d->path);
  textout::owned_free(self->pool, &d->ref_text);
  // Comes last, because the frees above still need the object's pool and data.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// One accessor serves three texts, chosen by the attribute id, and owned_access does the work the
// selector asks for. ref_text is a copy made by flat_open, so setting it does not change the
// fileref the stream uses.
Status flat_text_attr(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                      Callable*) {
  FlatFileStreamData* d = data_of<FlatFileStreamData>(self, context);
  textout::OwnedText* slot = items[0].id == attr::file_label  ? &d->physical
                             : items[0].id == attr::stream_path ? &d->path
                                                                : &d->ref_text;
  return textout::owned_access(self, slot, selector, items);
}

constexpr int32_t rw = attraccess::read_write;
// Offset -1 marks the texts that flat_text_attr serves. The others are described by their offset
// in FlatFileStreamData, which offsetof keeps right when fields move.
const AttributeDeclaration kAttributes[] = {
    {attr::file_label, -1, rw, ty::text, 0, 0, 0},
    {attr::stream_path, -1, rw, ty::text, 0, 0, 0},
    {attr::fileref, -1, rw, ty::text, 0, 0, 0},
    {attr::record_length, int32_t(offsetof(FlatFileStreamData, record_length)), rw, ty::i64, 0, 0, 0},
    {attr::file_handle, int32_t(offsetof(FlatFileStreamData, file)), rw, ty::pointer, 0, 0, 0},
    {attr::record_mode, int32_t(offsetof(FlatFileStreamData, record_mode)), rw, ty::i32, 0, 0, 0},
};
constexpr Method kMethods[] = {
    {sel::new_, session_traced<flat_new>, Bind::class_method},   {sel::open, session_traced<flat_open>, Bind::instance},
    {sel::write, session_traced<flat_write>, Bind::instance},    {sel::read, session_traced<flat_read>, Bind::instance},
    {sel::seek, session_traced<flat_seek>, Bind::instance},      {sel::setsize, session_traced<flat_setsize>, Bind::instance},
    {sel::copy_into, session_traced<flat_copy>, Bind::instance}, {sel::close, session_traced<flat_close>, Bind::instance},
    {sel::delete_, session_traced<flat_delete>, Bind::instance}, {sel::flush, session_traced<flat_flush>, Bind::instance},
    {attr::file_label, flat_text_attr, Bind::accessor},
    {attr::stream_path, flat_text_attr, Bind::accessor},
    {attr::fileref, flat_text_attr, Bind::accessor},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// Sets the class up beneath YOL.STREAM. The data size covers the StreamData level at the start of
// the structure as well as this class's own fields.
Status mrkstrfld(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "STREAM_FLATFILE", "YOL.STREAM", kModules, kAttributes, int32_t(sizeof(FlatFileStreamData))},
                     kMethods);
}
