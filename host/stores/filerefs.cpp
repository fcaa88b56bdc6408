// The fileref table and flat-file handles (see filerefs.h).
#include "host/stores/filerefs.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/encodings.h"
#include "host/core/faults.h"
#include "host/stores/libraries.h"
#include "host/core/messages.h"

namespace {

struct Assignment {
  std::string path;
  bool temporary = false;
  int32_t encoding = 0;  // the encoding the file is written in (0: none given)
};

std::mutex g_lock;
std::map<std::string, Assignment>& table() {
  static std::map<std::string, Assignment> t;
  return t;
}
int32_t g_generated = 0;

// The fileref's name: its text up to the first blank, upper-cased.
std::string key_of(const char fileref[8]) {
  std::string k;
  for (int i = 0; i < 8 && fileref[i] != ' ' && fileref[i] != '\0'; ++i)
    k.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(fileref[i]))));
  return k;
}

bool blank(const char fileref[8]) { return key_of(fileref).empty(); }

void put_name(char fileref[8], const std::string& name) {
  std::memset(fileref, ' ', 8);
  std::memcpy(fileref, name.data(), name.size() < 8 ? name.size() : 8);
}

// Names a blank fileref, or checks a given one; the key either way.
Status name_for(char fileref[8], std::string* key) {
  if (blank(fileref)) {
    char made[16];
    std::snprintf(made, sizeof made, "#LN%05d", static_cast<int>(++g_generated % 100000));
    put_name(fileref, made);
  }
  *key = key_of(fileref);
  return fileref_name_ok(*key) ? 0 : fref_st::bad_name;
}

bool member_ok(std::string_view m) {
  return !m.empty() && m.find('/') == std::string_view::npos && m.find("..") == std::string_view::npos &&
         m.find('\0') == std::string_view::npos;
}

// The files being written, by identity (device and inode), with the label of
// their writer; a claim by path waits here until its file exists.
struct Writers {
  std::map<std::pair<dev_t, ino_t>, std::string> open;
  std::map<std::string, std::string> claimed;  // path -> label
  std::map<std::string, int> renewed;          // path -> holds beyond the first
};
std::mutex g_writers_lock;
Writers& writers() {
  static Writers w;
  return w;
}

bool identity_of(const std::string& path, dev_t* device, ino_t* inode) {
  struct stat st_buf {};
  if (::stat(path.c_str(), &st_buf) != 0) return false;
  *device = st_buf.st_dev;
  *inode = st_buf.st_ino;
  return true;
}

std::string normal_path(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

// A claim on a file that is not there yet is found by its path.
bool claimed_by_path(const std::string& path, std::string* label) {
  const std::string wanted = normal_path(path);
  std::lock_guard<std::mutex> hold(g_writers_lock);
  for (const auto& [claimed, claim_label] : writers().claimed) {
    if (normal_path(claimed) != wanted) continue;
    *label = claim_label;
    return true;
  }
  return false;
}

// The label of the writer that has the file at path; false when none has it.
bool holder_of(const std::string& path, std::string* label) {
  dev_t device = 0;
  ino_t inode = 0;
  if (!identity_of(path, &device, &inode)) return claimed_by_path(path, label);
  std::lock_guard<std::mutex> hold(g_writers_lock);
  auto it = writers().open.find({device, inode});
  if (it != writers().open.end()) {
    *label = it->second;
    return true;
  }
  for (const auto& [claimed, claim_label] : writers().claimed) {
    dev_t d = 0;
    ino_t i = 0;
    if (identity_of(claimed, &d, &i) && d == device && i == inode) {
      *label = claim_label;
      return true;
    }
  }
  return false;
}

thread_local OpenFailure t_open_failure;
thread_local std::string t_writer_label;

}  // namespace

struct FlatFile {
  int fd = -1;
  std::string path;
  int32_t record_format = frecfmt::stream;
  int64_t record_length = 8192;
  double size = 0;
  iconv_t converter = reinterpret_cast<iconv_t>(-1);
  std::string carry;  // the start of a character cut off at the end of a write
  bool bom_pending = false;
  // Reading an encoded file: bytes are decoded to UTF-8 as they are read.
  iconv_t decoder = reinterpret_cast<iconv_t>(-1);
  std::string raw_carry;   // the start of a character cut off at the end of a read
  std::string decoded;     // decoded bytes not yet handed out
  size_t decoded_at = 0;
  bool bom_check = false;  // bare UTF-16: a byte-order mark at the start decides the order
  bool bare_utf16 = false;
  bool at_end = false;
  // Writing: bytes wait here until a buffer's worth is ready, so that a writer
  // handing over short pieces does not pay a system call for each.
  std::vector<char> out;
  size_t out_length = 0;
  // The first write that failed, kept so that nothing written after it
  // reaches the file as if the lost bytes had been there.
  Status failure = 0;
  int error = 0;
  // Writing: the file's identity in the writers' table (0 when not in it).
  dev_t device = 0;
  ino_t inode = 0;
};

bool fileref_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '$' && c != '@') return false;
  return true;
}

Status xxrasgn(char fileref[8], std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return fref_st::bad_name;
  std::lock_guard<std::mutex> hold(g_lock);
  std::string key;
  if (Status s = name_for(fileref, &key); failed(s)) return s;
  table()[key] = Assignment{std::string(path), false};
  return 0;
}

Status xxrasgl(char fileref[8], const char directory[8], std::string_view member) {
  if (!member_ok(member)) return fref_st::bad_name;
  std::lock_guard<std::mutex> hold(g_lock);
  auto dir = table().find(key_of(directory));
  if (dir == table().end()) return fref_st::not_assigned;
  std::string key;
  if (Status s = name_for(fileref, &key); failed(s)) return s;
  table()[key] = Assignment{dir->second.path + "/" + std::string(member), false};
  return 0;
}

Status xxrasgt(char fileref[8]) {
  const std::string work = host_library_path("WORK");
  if (work.empty()) return fref_st::io_failed;
  std::string pattern = work + "/#tempXXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return fref_st::io_failed;
  close(fd);
  std::lock_guard<std::mutex> hold(g_lock);
  std::string key;
  if (Status s = name_for(fileref, &key); failed(s)) {
    unlink(pattern.c_str());
    return s;
  }
  table()[key] = Assignment{pattern, true};
  return 0;
}

Status xxrdasg(const char fileref[8]) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = table().find(key_of(fileref));
  if (it == table().end()) return fref_st::not_assigned;
  if (it->second.temporary) unlink(it->second.path.c_str());
  table().erase(it);
  return 0;
}

Status xxrpath(const char fileref[8], std::string* path) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = table().find(key_of(fileref));
  if (it == table().end()) return fref_st::not_assigned;
  *path = it->second.path;
  return 0;
}

Status host_fileref_set_encoding(const char fileref[8], int32_t encoding) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = table().find(key_of(fileref));
  if (it == table().end()) return fref_st::not_assigned;
  it->second.encoding = encoding;
  return 0;
}

Status host_fileref_encoding(const char fileref[8], int32_t* encoding) {
  *encoding = 0;
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = table().find(key_of(fileref));
  if (it == table().end()) return fref_st::not_assigned;
  *encoding = it->second.encoding;
  return 0;
}

namespace {

int open_flags(int32_t access) {
  if (access & fopen_flag::update) return O_RDWR | O_CREAT;
  if (access & fopen_flag::append) return O_WRONLY | O_CREAT | O_APPEND;
  if (access & fopen_flag::output) return O_WRONLY | O_CREAT | O_TRUNC;
  if (access & fopen_flag::input) return O_RDONLY;
  return -1;
}

bool iconv_name(int32_t code, char name[kEncodingNameMax + 1]) {
  int32_t length = 0;
  std::memset(name, 0, kEncodingNameMax + 1);
  return !failed(wztxcnm(code, encform::iconv, name, kEncodingNameMax, &length));
}

// The decoder from an encoding to UTF-8.
Status open_decoder(FlatFile* f, int32_t code) {
  char name[kEncodingNameMax + 1];
  if (!iconv_name(code, name)) return fref_st::bad_encoding;
  if (f->decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(f->decoder);
  f->decoder = iconv_open("UTF-8", name);
  return f->decoder == reinterpret_cast<iconv_t>(-1) ? fref_st::bad_encoding : 0;
}

// Converters between UTF-8 and the file's encoding: an encoder for writing,
// a decoder for reading; none for UTF-8 itself.
Status set_up_encoding(FlatFile* f, int32_t code, bool writing, bool reading) {
  if (code == enccode::none || code == enccode::utf8) return 0;
  // Bare UTF-16 is written little-endian after a byte-order mark.
  const int32_t target = code == enccode::utf16_bom ? enccode::utf16le : code;
  if (writing) {
    char name[kEncodingNameMax + 1];
    if (!iconv_name(target, name)) return fref_st::bad_encoding;
    f->converter = iconv_open(name, "UTF-8");
    if (f->converter == reinterpret_cast<iconv_t>(-1)) return fref_st::bad_encoding;
    f->bom_pending = code == enccode::utf16_bom;
  }
  if (reading) {
    if (Status s = open_decoder(f, target); failed(s)) return s;
    f->bom_check = f->bare_utf16 = code == enccode::utf16_bom;
  }
  return 0;
}

// A bare UTF-16 file says its byte order in its first two bytes; without a
// mark it is read little-endian, as it is written here.
Status take_bom(FlatFile* f, std::string& in) {
  f->bom_check = false;
  if (in.compare(0, 2, "\xFF\xFE") == 0) {
    in.erase(0, 2);
  } else if (in.compare(0, 2, "\xFE\xFF") == 0) {
    in.erase(0, 2);
    return open_decoder(f, enccode::utf16be);
  }
  return 0;
}

// Reads the next piece of the file and decodes it onto f->decoded. A character
// cut off at the end of the piece waits for the next; a byte sequence that is
// not of the encoding, or a file ending inside a character, fails the read.
Status decode_more(FlatFile* f) {
  char raw[4096];
  ssize_t n;
  do n = ::read(f->fd, raw, sizeof raw);
  while (n < 0 && errno == EINTR);
  if (n < 0) return fref_st::io_failed;
  if (n == 0) {
    f->at_end = true;
    return f->raw_carry.empty() ? 0 : fref_st::bad_encoding;
  }
  std::string in = f->raw_carry + std::string(raw, static_cast<size_t>(n));
  f->raw_carry.clear();
  if (f->bom_check && in.size() >= 2)
    if (Status s = take_bom(f, in); failed(s)) return s;
  char* src = in.data();
  size_t left = in.size();
  char out[8192];
  while (left > 0) {
    char* dst = out;
    size_t room = sizeof out;
    const size_t r = iconv(f->decoder, &src, &left, &dst, &room);
    f->decoded.append(out, sizeof out - room);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {
      f->raw_carry.assign(src, left);
      break;
    }
    return fref_st::bad_encoding;
  }
  return 0;
}

Status read_decoded(FlatFile* f, char* out, int64_t wanted, int64_t* got) {
  while (f->decoded.size() - f->decoded_at < static_cast<size_t>(wanted) && !f->at_end)
    if (Status s = decode_more(f); failed(s)) return s;
  const size_t have = f->decoded.size() - f->decoded_at;
  const size_t n = have < static_cast<size_t>(wanted) ? have : static_cast<size_t>(wanted);
  if (n > 0) std::memcpy(out, f->decoded.data() + f->decoded_at, n);
  f->decoded_at += n;
  if (f->decoded_at == f->decoded.size()) {
    f->decoded.clear();
    f->decoded_at = 0;
  }
  *got = static_cast<int64_t>(n);
  return n < static_cast<size_t>(wanted) ? fref_st::end_of_file : 0;
}

// Keeps the handle's first failure and answers it.
Status keep_failure(FlatFile* f, Status s, int error) {
  if (!f->failure) {
    f->failure = s;
    f->error = error;
  }
  return f->failure;
}

Status write_through(FlatFile* f, const char* bytes, size_t length) {
  if (f->failure) return f->failure;
  while (length > 0) {
    if (faults::next_fails(faults::Site::file_write)) return keep_failure(f, fref_st::io_failed, ENOSPC);
    if (faults::next_fails(faults::Site::passing_file_write)) {
      f->error = ENOSPC;
      return fref_st::io_failed;
    }
    const ssize_t n = ::write(f->fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return keep_failure(f, fref_st::io_failed, n < 0 ? errno : ENOSPC);
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

constexpr size_t kOutBuffer = 64 * 1024;
// A file's buffer starts at this and doubles as its waiting bytes need, up to
// kOutBuffer: a run may hold thousands of files open that have each written
// only their start.
constexpr size_t kFirstOutBuffer = 4 * 1024;

// Hands the waiting bytes to the system.
Status drain(FlatFile* f) {
  if (f->failure) return f->failure;
  const size_t n = f->out_length;
  f->out_length = 0;
  return n ? write_through(f, f->out.data(), n) : 0;
}

Status write_all(FlatFile* f, const char* bytes, size_t length) {
  if (f->failure) return f->failure;
  if (length == 0) return 0;
  if (f->out_length + length > kOutBuffer)
    if (Status s = drain(f); failed(s)) return s;
  if (length >= kOutBuffer) return write_through(f, bytes, length);
  const size_t needed = f->out_length + length;
  if (f->out.size() < needed) f->out.resize(std::min(kOutBuffer, std::max({needed, 2 * f->out.size(), kFirstOutBuffer})));
  std::memcpy(f->out.data() + f->out_length, bytes, length);
  f->out_length += length;
  return 0;
}

// Converts and writes; an incomplete character at the end waits for the next
// write, a byte that is not UTF-8 fails the write.
Status write_converted(FlatFile* f, const char* bytes, int64_t length) {
  if (f->bom_pending) {
    f->bom_pending = false;
    if (Status s = write_all(f, "\xFF\xFE", 2); failed(s)) return s;
  }
  std::string in = f->carry + std::string(bytes, static_cast<size_t>(length));
  f->carry.clear();
  char* src = in.data();
  size_t left = in.size();
  char out[4096];
  while (left > 0) {
    char* dst = out;
    size_t room = sizeof out;
    const size_t r = iconv(f->converter, &src, &left, &dst, &room);
    if (Status s = write_all(f, out, sizeof out - room); failed(s)) return s;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {
      f->carry.assign(src, left);
      break;
    }
    return fref_st::bad_encoding;
  }
  return 0;
}

bool writing(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// Enters a handle that writes in the writers' table.
void enter_writer(FlatFile* f, const struct stat& st_buf) {
  f->device = st_buf.st_dev;
  f->inode = st_buf.st_ino;
  std::lock_guard<std::mutex> hold(g_writers_lock);
  writers().open[{f->device, f->inode}] = t_writer_label.empty() ? f->path : t_writer_label;
}

void leave_writer(FlatFile* f) {
  if (!f->device && !f->inode) return;
  std::lock_guard<std::mutex> hold(g_writers_lock);
  writers().open.erase({f->device, f->inode});
}

Status open_failed(std::string path, int error, std::string holder = {}) {
  t_open_failure = OpenFailure{error, std::move(path), std::move(holder)};
  return t_open_failure.holder.empty() ? fref_st::io_failed : fref_st::in_use;
}

}  // namespace

const OpenFailure& xxropen_failure() { return t_open_failure; }

FileWriterLabel::FileWriterLabel(std::string label) : previous_(std::move(t_writer_label)) {
  t_writer_label = std::move(label);
}
FileWriterLabel::~FileWriterLabel() { t_writer_label = std::move(previous_); }
const std::string& FileWriterLabel::current() { return t_writer_label; }

void host_file_claim(const std::string& path, const std::string& label) {
  std::lock_guard<std::mutex> hold(g_writers_lock);
  writers().claimed[path] = label;
}

void host_file_release(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_writers_lock);
  auto extra = writers().renewed.find(path);
  if (extra != writers().renewed.end()) {
    if (--extra->second == 0) writers().renewed.erase(extra);
    return;
  }
  writers().claimed.erase(path);
}

namespace {
thread_local int t_renewing = 0;

// A renewal holding again the target it holds under the same label.
bool hold_again(const std::string& path, const std::string& label) {
  if (t_renewing == 0) return false;
  std::lock_guard<std::mutex> hold(g_writers_lock);
  auto it = writers().claimed.find(path);
  if (it == writers().claimed.end() || it->second != label) return false;
  ++writers().renewed[path];
  return true;
}
}  // namespace

FileTargetRenewal::FileTargetRenewal() { ++t_renewing; }
FileTargetRenewal::~FileTargetRenewal() { --t_renewing; }

namespace {
// Refuses a target that is there and no regular file (lstat: a link too).
Status refuse_irregular(const std::string& path) {
  struct stat st_buf {};
  if (::lstat(path.c_str(), &st_buf) != 0 || S_ISREG(st_buf.st_mode)) return 0;
  t_open_failure.path = path;
  return fref_st::not_regular;
}

// The label of an open handle writing the file at path, if any.
bool written_by_handle(const std::string& path, std::string* label) {
  dev_t device = 0;
  ino_t inode = 0;
  if (!identity_of(path, &device, &inode)) return false;
  std::lock_guard<std::mutex> hold(g_writers_lock);
  auto it = writers().open.find({device, inode});
  if (it == writers().open.end()) return false;
  *label = it->second;
  return true;
}
}  // namespace

Status host_file_hold_target(const std::string& path, const std::string& label) {
  t_open_failure = OpenFailure{};
  t_open_failure.writer = label;
  if (Status s = refuse_irregular(path); failed(s)) return s;
  if (hold_again(path, label)) return 0;
  if (std::string holder; holder_of(path, &holder)) {
    const Status s = open_failed(path, 0, holder);
    t_open_failure.writer = label;
    return s;
  }
  host_file_claim(path, label);
  return 0;
}

Status host_file_replace_target(const std::string& temporary, const std::string& path) {
  std::string label;
  {
    std::lock_guard<std::mutex> hold(g_writers_lock);
    auto it = writers().claimed.find(path);
    if (it != writers().claimed.end()) label = it->second;
  }
  host_file_release(path);
  t_open_failure = OpenFailure{};
  t_open_failure.writer = label;
  if (Status s = refuse_irregular(path); failed(s)) return s;
  if (std::string holder; written_by_handle(path, &holder)) {
    const Status s = open_failed(path, 0, holder);
    t_open_failure.writer = label;
    return s;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return open_failed(path, errno);
  return 0;
}

bool host_file_log_refusal(Status s) {
  constexpr int32_t kTable = 580, kInUse = 91, kNotRegular = 94;
  const OpenFailure& why = t_open_failure;
  const std::string writer = why.writer.empty() ? "this destination" : why.writer;
  if (status_is(s, fref_st::in_use)) xpmlog(kTable, kInUse, {why.path, why.holder, writer});
  else if (status_is(s, fref_st::not_regular)) xpmlog(kTable, kNotRegular, {why.path, writer});
  else return false;
  return true;
}

int xxerror(FlatFile* file) { return file ? file->error : 0; }

Status xxropen(FlatFile** file, const char fileref[8], const FileOpenOptions* options) {
  *file = nullptr;
  std::string path;
  if (Status s = xxrpath(fileref, &path); failed(s)) return s;
  const int flags = open_flags(options->access);
  if (flags < 0) return fref_st::bad_options;
  t_open_failure = OpenFailure{};
  // Checked before the open, which would empty the other writer's file.
  if (std::string holder; writing(flags) && holder_of(path, &holder)) return open_failed(path, 0, holder);
  auto* f = new FlatFile;
  f->path = path;
  f->record_format = options->record_format;
  f->record_length = options->record_length < 0 ? -options->record_length : options->record_length;
  if (f->record_length == 0) f->record_length = 8192;
  const int32_t code = (options->access & fopen_flag::encoded) ? options->encoding : enccode::none;
  if (Status s = set_up_encoding(f, code, flags != O_RDONLY, (flags & O_ACCMODE) != O_WRONLY); failed(s)) {
    delete f;
    return s;
  }
  f->fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  struct stat st_buf {};
  if (f->fd < 0 || fstat(f->fd, &st_buf) != 0) {
    const int error = errno;
    xxclose(f);
    return open_failed(path, error);
  }
  if (writing(flags)) enter_writer(f, st_buf);
  f->size = static_cast<double>(st_buf.st_size);
  if (f->bom_pending && st_buf.st_size > 0 && (flags & O_TRUNC) == 0) f->bom_pending = false;
  *file = f;
  return 0;
}

Status xxrinfo(FlatFile* file, int32_t code, FileInformation* info) {
  if (!file || code != finfo::usual) return fref_st::bad_options;
  std::memset(info, 0, sizeof *info);
  info->name = file->path.c_str();
  info->name_length = static_cast<int16_t>(file->path.size() > INT16_MAX ? INT16_MAX : file->path.size());
  info->record_length = file->record_length;
  std::memcpy(info->engine, "POSIX   ", 8);
  info->size = file->size;
  info->note_size = static_cast<int32_t>(sizeof(int64_t));
  return 0;
}

Status xxwrite(FlatFile* file, const char* bytes, int64_t length) {
  if (!file || length < 0) return fref_st::bad_options;
  Status s = file->converter != reinterpret_cast<iconv_t>(-1) ? write_converted(file, bytes, length)
                                                               : write_all(file, bytes, static_cast<size_t>(length));
  if (failed(s) || file->record_format != frecfmt::records) return s;
  return file->converter != reinterpret_cast<iconv_t>(-1) ? write_converted(file, "\n", 1) : write_all(file, "\n", 1);
}

Status xxread(FlatFile* file, char* out, int64_t wanted, int64_t* got) {
  *got = 0;
  if (!file || wanted < 0) return fref_st::bad_options;
  if (Status s = drain(file); failed(s)) return s;  // a file read after writing reads what was written
  if (file->decoder != reinterpret_cast<iconv_t>(-1)) return read_decoded(file, out, wanted, got);
  while (*got < wanted) {
    const ssize_t n = ::read(file->fd, out + *got, static_cast<size_t>(wanted - *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fref_st::io_failed;
    if (n == 0) return fref_st::end_of_file;
    *got += n;
  }
  return 0;
}

Status xxpoint(FlatFile* file, int64_t position) {
  if (!file || position < 0) return fref_st::bad_options;
  if (Status s = drain(file); failed(s)) return s;  // waiting bytes belong where they were written
  if (file->decoder != reinterpret_cast<iconv_t>(-1)) {
    // Positions count the file's bytes: what was decoded ahead is dropped.
    iconv(file->decoder, nullptr, nullptr, nullptr, nullptr);
    file->raw_carry.clear();
    file->decoded.clear();
    file->decoded_at = 0;
    file->at_end = false;
    file->bom_check = file->bare_utf16 && position == 0;
  }
  return lseek(file->fd, position, SEEK_SET) < 0 ? fref_st::io_failed : 0;
}

Status xxflush(FlatFile* file) { return file ? drain(file) : fref_st::bad_options; }

Status xxclose(FlatFile* file) {
  if (!file) return 0;
  leave_writer(file);
  Status s = file->fd >= 0 ? drain(file) : 0;
  if (file->converter != reinterpret_cast<iconv_t>(-1)) {
    if (!file->carry.empty() && !failed(s)) s = fref_st::bad_encoding;  // a cut-off character never completed
    iconv_close(file->converter);
  }
  if (file->decoder != reinterpret_cast<iconv_t>(-1)) iconv_close(file->decoder);
  if (file->fd >= 0 && ::close(file->fd) != 0 && !failed(s)) s = keep_failure(file, fref_st::io_failed, errno);
  delete file;
  return s;
}

const char* xxname(FlatFile* file) { return file ? file->path.c_str() : ""; }
