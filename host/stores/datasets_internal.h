// Inside the data-set service: the open data sets, their transfers and the
// database of one data-set file. Internal to host/stores/datasets*.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/stores/datasets.h"
#include "host/stores/handle_registry.h"
#include "host/stores/library_engine.h"
#include "host/stores/sqlite_db.h"

// One variable as the data set keeps it.
struct DsVariable {
  std::string name;   // as given, without trailing blanks
  std::string upper;  // the name in upper case, for comparing
  int8_t type = 0;
  int32_t length = 0;
  std::string label;
  std::string format;
  int16_t format_width = 0;
  int16_t format_decimals = 0;
  std::string informat;
  int16_t informat_width = 0;
  int16_t informat_decimals = 0;
  int32_t offset = 0;  // in the observation record

  // Bytes of the variable in the observation record.
  int32_t stored_length() const { return type == ds_type::numeric ? 8 : length; }
};

// Checks a variable's attributes against the rules (ds_st::bad_variable when
// one breaks them) and fills its upper-case name.
Status ds_check_variable(DsVariable* v);

// The database of one data-set file.
class DataSetDb {
 public:
  DataSetDb(const DataSetDb&) = delete;
  DataSetDb& operator=(const DataSetDb&) = delete;

  // Makes a new file with the tables and opens its one transaction.
  static Status create(const std::string& file, std::unique_ptr<DataSetDb>* out);
  // Opens an existing file for reading and checks that it is a data set.
  static Status open(const std::string& file, std::unique_ptr<DataSetDb>* out);

  // Writing (inside the transaction that create opened).
  Status write_variables(const std::vector<DsVariable>& variables);
  Status append(int64_t number, const std::vector<uint8_t>& record);
  // Records the observation count and label and commits.
  Status finish(int64_t observations, std::string_view label);

  // Reading.
  Status read_header(int64_t* observations, std::string* label);
  Status read_variables(std::vector<DsVariable>* variables);
  // The next observation's record (ds_st::end after the last); a record of
  // another size than expected answers ds_st::unreadable, and so does the
  // end when the rows read are not as many as the header counts (rows that
  // went missing never make a shorter data set).
  Status next(size_t expected, std::vector<uint8_t>* record);

 private:
  DataSetDb() = default;
  // The status of the connection's last failure.
  Status failure() const;
  Status exec(const char* sql);

  sqlite_db::Db db_;
  sqlite_db::Stmt insert_;  // appending observations
  sqlite_db::Stmt rows_;    // reading observations
  bool rows_done_ = false;  // the last observation was read
  int64_t counted_ = -1;    // the header's observation count (-1: not read)
  int64_t delivered_ = 0;   // observations read so far
};

// A transfer (writing) or reader: slots bound to variables.
struct DsBinding {
  int32_t variable = 0;  // index into the data set's variables
  void* slot = nullptr;
  int32_t slot_length = 0;
};

struct DsTransfer {
  DsHandle dataset = 0;
  bool output = false;
  int32_t capacity = 0;  // bindings announced at the start
  bool ended = false;    // the definitions or bindings are complete
  std::vector<DsBinding> bindings;
};

// An open data set.
struct DataSet {
  bool output = false;
  std::string library;  // upper case
  std::string member;   // upper case
  std::string file;     // the member's file
  std::string part;     // output: the private file being written
  std::unique_ptr<DataSetDb> db;
  std::vector<DsVariable> variables;
  std::vector<bool> selected;  // input: the variables readers may bind (empty: all)
  int32_t record_length = 0;
  std::vector<uint8_t> record;  // the current observation
  bool have_record = false;     // input: an observation was read
  bool defined = false;         // output: the variable definitions ended
  int64_t observations = 0;     // written so far, or stored
  std::string label;
  DsHandle transfer = 0;   // the open transfer or reader
  Status failure = 0;      // output: a failed write; the close abandons the data set
  int64_t values_cut = 0;  // pending message: character values cut to their length
  // Input through a library engine: the engine, its member word and where each
  // variable lies in the engine's row.
  EngineLibrary engine;
  void* engine_member = nullptr;
  std::vector<int32_t> engine_offsets;
};

// Opening, reading and closing a member of an engine library as an input data
// set (host/stores/engine_datasets.cpp): the variables the engine offers, its rows
// moved into the observation record.
Status engine_dataset_open(DataSet* ds, const EngineLibrary& engine, const MemberDescriptor& member,
                           std::string_view options);
Status engine_dataset_next(DataSet* ds);
void engine_dataset_close(DataSet* ds);

// Data sets and transfers are handles of two kinds (bit 63 clear or set, a
// 31-bit generation), so that a handle of the one kind finds nothing among the
// other.
using DsDataSets = HandleRegistry<DataSet, 0, 0x7FFFFFFFu>;
using DsTransfers = HandleRegistry<DsTransfer, uint64_t{1} << 63, 0x7FFFFFFFu>;

DsDataSets& ds_datasets();
DsTransfers& ds_transfers();
// Every public data-set call runs under this lock.
std::recursive_mutex& ds_lock();
// Ends a data set's transfer or reader, if any.
void ds_end_transfer(DataSet& ds);
// A counted text without trailing blanks and zero bytes; false for a negative
// length or a missing text.
bool ds_counted_text(const char* text, int32_t length, std::string* out);
// Gives the variables their offsets and the data set its record length, and
// fills the record with empty values (missing numbers, blank characters).
void ds_lay_out(DataSet* ds);
// The transfer (output) or reader (input) of a handle and its data set:
// ds_st::bad_handle for no open one, ds_st::bad_order for one of the other
// direction.
Status ds_transfer_of(DsHandle handle, bool output, DsTransfer** transfer, DataSet** ds);
