// Filerefs and the flat files under them: a table of case-insensitive names
// of up to eight characters, each standing for a POSIX path, and a small file
// handle that writes (transcoding from UTF-8 when asked), reads (decoding to
// UTF-8 when asked) and seeks by byte. Paths given by users are used as paths only: they are opened with
// open(2), never handed to a shell. Fileref and member names are names, so
// they may hold no "/" and no "..".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

namespace fref_st {
constexpr Status end_of_file = st::make(0x00000801u);     // note: the file has no more bytes
constexpr Status not_assigned = st::make(0x8001F8C0u);    // no such fileref
constexpr Status bad_name = st::make(0x8001F8C1u);        // not a valid fileref or member name
constexpr Status io_failed = st::make(0x8001F8C2u);       // the file system refused
constexpr Status bad_encoding = st::make(0x8001F8C3u);    // the file's encoding cannot be written
constexpr Status bad_options = st::make(0x8001F8C4u);     // an options record that makes no sense
constexpr Status in_use = st::make(0x8001F8CAu);          // another open writer (or the log) writes the file
constexpr Status not_regular = st::make(0x8001F8CBu);     // a writer that replaces its file found no regular file
}  // namespace fref_st

// Access flags of FileOpenOptions::access.
namespace fopen_flag {
constexpr int32_t input = 1;
constexpr int32_t output = 2;
constexpr int32_t append = 4;
constexpr int32_t update = 8;
constexpr int32_t usual = 0x25090;        // always set by the streams; no meaning here
constexpr int32_t encoded = 0x800000;     // `encoding` names the file's encoding
constexpr int32_t utf16 = 0x1000000;      // the encoding is one of the UTF-16 forms
}  // namespace fopen_flag

namespace frecfmt {
constexpr int32_t stream = 2;   // bytes as they come
constexpr int32_t records = 32; // each write is one record: a line
}  // namespace frecfmt

// What an open asks for (40 bytes).
struct FileOpenOptions {
  int32_t access;
  int32_t record_format;
  int64_t record_length;  // negative: at most its size, records may be shorter
  int64_t reserved;
  int32_t file_type;
  int32_t reserved2;
  int32_t encoding;       // an encoding code of host/core/encodings.h (0: bytes as given)
  int32_t reserved3;
};
static_assert(sizeof(FileOpenOptions) == 40);

// What xxrinfo reports of an open file.
struct FileInformation {
  const char* name;        // the full path, owned by the handle
  int16_t reserved;
  int16_t name_length;
  int32_t reserved2;
  int64_t record_length;   // the largest piece one write or read handles
  char engine[8];          // the access engine's name, blank-padded
  double size;             // bytes in the file when it was opened
  int32_t reserved3;
  int32_t note_size;       // bytes a position note takes
  char reserved4[24];
};
static_assert(sizeof(FileInformation) == 72);

namespace finfo {
constexpr int32_t usual = 61;  // the only information code there is
}

struct FlatFile;

// True for a valid fileref: 1 to 8 letters, digits, '_', '#', '$' or '@'.
bool fileref_name_ok(std::string_view name);
// Assigns the fileref to a physical path. A blank fileref gets a new name of
// the form "#LN00001", written back into it. A fileref already assigned is
// assigned again.
Status xxrasgn(char fileref[8], std::string_view path);
// Assigns the fileref to a member of the directory that another fileref names.
Status xxrasgl(char fileref[8], const char directory[8], std::string_view member);
// Assigns the fileref to a new empty temporary file in the run's WORK library.
Status xxrasgt(char fileref[8]);
// File options for an assignment, as xxrpars reads them from a token track.
struct FileAssignOptions {
  int32_t temporary;  // TEMPFILE: a new empty file in WORK (the path is not used)
  int32_t encoding;   // ENCODING=name: an encoding code of host/core/encodings.h (0: none)
};
struct TokenTrack;
// Reads file options for a device from a token track, starting at the token
// last read, up to the end of the track or a ";". Only device "DISK    " has
// options; an unknown option word, an unknown encoding or another device
// answers fref_st::bad_options and leaves *options zeroed.
Status xxrpars(TokenTrack* track, const char device[8], FileAssignOptions* options);
// Assigns the fileref as xxrasgn above, or to a temporary file when the
// options ask for one; the options' encoding is kept with the assignment.
Status xxrasgn(char fileref[8], std::string_view path, const FileAssignOptions& options);
// De-assigns a fileref (a temporary file is removed with it).
Status xxrdasg(const char fileref[8]);
// The path a fileref stands for.
Status xxrpath(const char fileref[8], std::string* path);
// The encoding a fileref's file is to be written in (an encoding code of
// host/core/encodings.h; 0: none given), kept with its assignment.
Status host_fileref_set_encoding(const char fileref[8], int32_t encoding);
Status host_fileref_encoding(const char fileref[8], int32_t* encoding);

// Opens the file a fileref stands for. A file is written by one writer at a
// time: opening for output, append or update a file that an open handle (or
// a file claimed with host_file_claim) writes answers fref_st::in_use and
// leaves the file as it is.
Status xxropen(FlatFile** file, const char fileref[8], const FileOpenOptions* options);
// Why the last xxropen of this thread failed: the system's error number (0
// when the system did not refuse) and, for fref_st::in_use, the label of the
// writer that has the file.
struct OpenFailure {
  int error = 0;
  std::string path;
  std::string holder;
  std::string writer;  // the refused writer's label, when it gave one
};
const OpenFailure& xxropen_failure();
// The label a writer opened in this scope is known by (for example "HTML" for
// the files of that destination), shown to a later writer of the same file.
class FileWriterLabel {
 public:
  explicit FileWriterLabel(std::string label);
  ~FileWriterLabel();
  FileWriterLabel(const FileWriterLabel&) = delete;
  FileWriterLabel& operator=(const FileWriterLabel&) = delete;
  // The label of the innermost scope ("" outside every scope).
  static const std::string& current();

 private:
  std::string previous_;
};
// Claims a file for a writer that does not write through a handle (the log),
// under a label; a claim ends with host_file_release. Paths that do not
// exist yet are claimed once they do: the claim is by the file itself.
void host_file_claim(const std::string& path, const std::string& label);
void host_file_release(const std::string& path);
// A writer that writes a temporary file and renames it onto its target when
// it is done holds the target from its start, under its label, as a claim:
// fref_st::in_use when another writer (or the log) has it, fref_st::not_regular
// when the target is there and no regular file (a device, a FIFO, a folder, a
// link), which a rename would replace. Both leave the target as it is.
Status host_file_hold_target(const std::string& path, const std::string& label);
// While one stands on this thread, a writer renewing its own output (a new
// file made beside the old, which ends once the new stands) may hold again a
// target it holds under the same label; each hold ends with its own release.
class FileTargetRenewal {
 public:
  FileTargetRenewal();
  ~FileTargetRenewal();
  FileTargetRenewal(const FileTargetRenewal&) = delete;
  FileTargetRenewal& operator=(const FileTargetRenewal&) = delete;
};
// Renames the finished temporary onto the held target, checked again as the
// hold was, and ends the hold; a refused rename leaves the temporary.
Status host_file_replace_target(const std::string& temporary, const std::string& path);
// Logs why the last hold or open was refused (in_use, not_regular) with the
// file's name; false for any other status, which the caller reports.
bool host_file_log_refusal(Status s);
Status xxrinfo(FlatFile* file, int32_t code, FileInformation* info);
// Writes bytes (one record in record format 32). Short writes wait in the
// handle until its buffer is full, a flush, a read, a seek or the close, so a
// write the system refuses can fail any of those instead.
Status xxwrite(FlatFile* file, const char* bytes, int64_t length);
// Reads at most `wanted` bytes; fref_st::end_of_file once nothing is left. A
// file opened with an encoding is read as UTF-8: its bytes are decoded as they
// are read (bare UTF-16 by its byte-order mark, little-endian without one),
// and bytes that are not of the encoding answer fref_st::bad_encoding.
Status xxread(FlatFile* file, char* out, int64_t wanted, int64_t* got);
// Goes to a byte position, counted from 0 (in the file's own bytes, also
// when it is decoded).
Status xxpoint(FlatFile* file, int64_t position);
// Hands every waiting byte to the system.
Status xxflush(FlatFile* file);
// Writes what waits and closes; the first failure of the two is answered.
// A handle keeps the first write that failed: every later write, flush and
// the close answer that failure, so no byte after a lost one reaches the file.
Status xxclose(FlatFile* file);
// The system's error number of the handle's first failed write (0: none).
int xxerror(FlatFile* file);
// The full path of an open file.
const char* xxname(FlatFile* file);
