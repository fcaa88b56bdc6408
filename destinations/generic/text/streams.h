// The output streams: the base class YOL.STREAM and the memory stream
// YOL.STREAM_MEMORY. Every text document writes its bytes through a stream.
#pragma once
#include <cstdint>

#include "destinations/generic/include/text/text_items.h"
#include "host/classes/classes.h"
#include "hostcm/translation_tables.h"

// The data of YOL.STREAM; each field is also an attribute of the class.
struct StreamData {
  textout::OwnedText second;      // 269
  textout::OwnedText name;        // 138
  textout::OwnedText terminator;  // 897: a single 0x01 asks a file stream for records
  uint8_t* table;                 // 898: 512 bytes, the first 256 translate each byte
  double size;                    // 381
  Object* unused;                 // 233
  int32_t created;                // 3786
  TableName table_name;
};

// One piece of a memory stream: every write makes one.
struct MemoryChunk {
  MemoryChunk* next;
  char* bytes;
  int32_t length;
};

struct MemoryStreamData : StreamData {
  MemoryChunk* first;
  MemoryChunk* last;
  MemoryChunk* read_chunk;  // the chunk under the read cursor
  int32_t read_offset;
};

Status mrkstrld(ClassRequest* request);   // YOL.STREAM
Status mrkstrmld(ClassRequest* request);  // YOL.STREAM_MEMORY

// Translates each byte of the buffer in place through a 256-byte table.
void wzsttbl(char* buffer, int64_t length, const uint8_t* table);

// Logs one line and answers the refusal status of streams.
Status stream_refuse(const char* format, int32_t value);

// What a stream that only writes answers to read, seek and copy_into, and to
// setsize: the logged refusal every such stream class binds.
Status stream_copy_refused(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status stream_size_refused(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
