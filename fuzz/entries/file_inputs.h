// Entry points that run a reader of the host's own files over bytes nobody
// has checked, shared by the libFuzzer targets and by the test that runs each
// target's corpus. Each takes a directory of the caller's for the files it
// writes (the same one every time: the readers must not depend on what an
// earlier input left there).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/status.h"

struct Object;

// Writes `data` as the whole file at `path`; false when it cannot.
bool write_input_file(const std::string& path, const uint8_t* data, size_t size);

// The data-set reader: the input is the file of data set FUZZ.INPUT (an
// SQLite file of the host's layout) in `directory`, which is assigned as
// library FUZZ; every variable is described and every observation read into
// slots bound to every variable. Answers the first failure, or 0.
Status read_data_set_input(const std::string& directory, const uint8_t* data, size_t size);
// The same file read into rows by the table data object: a YOL.DATA object
// (its texts in string_manager's store) takes FUZZ.INPUT as its source, a
// column per variable, and puts every observation as a row. Answers the
// first failure, or 0.
Status read_data_set_rows_input(const std::string& directory, Object* string_manager, const uint8_t* data,
                                size_t size);

// The registry's text loader: the input is the text, loaded into the
// registry file `directory`/fuzz.yreg (made afresh).
Status load_registry_text_input(const std::string& directory, const uint8_t* data, size_t size);

// A file read through a fileref with ENCODING=: the first byte picks the
// encoding (modulo the number of names), the second the size of each read
// (1 to 256 bytes), the rest is the file. The file is read to its end.
Status read_encoded_file_input(const std::string& directory, const uint8_t* data, size_t size);
// The encoding names the first byte picks from.
const char* const* encoded_file_encodings(size_t* count);

// Writes the input's records (each a byte id, a big-endian uint16 length and
// its bytes; a record running past the end is cut to it) as the entry FUZZ of
// the type in the catalog of QUVUSER; the status of the writing. id_of, when
// given, turns each id byte into the record id written.
Status write_fuzz_entry(const char* catalog, const char* type, const uint8_t* data, size_t size,
                        int32_t (*id_of)(uint8_t) = nullptr);

// The reader of translation-table entries: the input is the entry's
// records, each a byte id, a big-endian uint16 length and its bytes; they are
// written as the entry FUZZ of type TRANTAB in the catalog PROFILE of QUVUSER
// (which must be set), and both of its tables are asked for.
Status read_translation_table_input(const uint8_t* data, size_t size);

// The graph-segment reader and its replay: the input is the records of entry
// FUZZ of type GRSEG in the catalog GRAPHS of QUVUSER (written as
// write_fuzz_entry writes them; an id byte 2 stands for the element records'
// id, 323, which one byte cannot hold). A segment that reads is boxed, edited
// (shifted and scaled), then played onto a recording device and into a small
// PNG file in `directory` with its hot spots collected.
Status read_graph_segment_input(const std::string& directory, const uint8_t* data, size_t size);
