// YOL.STREAM_FLATFILE: the stream that writes a document's bytes to an
// external file named by a path, a fileref, a member of a directory, or a
// temporary file; plain bytes or records ended by the mark 0x01.
//
// A failed write fails the stream for good: one ERROR names the file and the
// system's reason, and every later write and the close answer st::reported,
// so that no document written through a stream ends as if complete.
#pragma once
#include <cstdint>

#include "destinations/generic/text/streams.h"
#include "host/stores/filerefs.h"

struct FlatFileStreamData {
  StreamData base;  // the level of YOL.STREAM comes first
  FlatFile* file;            // 3219: null while closed
  char fileref[8];           // blank-padded
  char directory_fileref[8];
  int32_t note_size;
  char* note;                // position-note buffer from the pool
  int64_t record_length;     // 3173
  int32_t fileref_given;     // the creator's fileref: never de-assigned here
  int32_t path_kind;         // 1880: 526 when the path is a fileref
  int32_t record_mode;       // 3248
  char record_mark;
  textout::OwnedText physical;  // 2023
  textout::OwnedText path;      // 784
  textout::OwnedText ref_text;  // 526
  char* pending;                // the unfinished record of record mode
  int64_t pending_length;
  int64_t pending_capacity;
  // The first failure since the open (a write the system refused, or the
  // open itself), logged once; every later write and the close answer it.
  Status failure;
};

Status mrkstrfld(ClassRequest* request);  // YOL.STREAM_FLATFILE
