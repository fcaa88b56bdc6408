// Data sets: opening, closing (putting a new version in place), information and
// pending messages; the handle registries shared by the data-set services.
#include "host/stores/datasets.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/core/big_endian.h"
#include "host/stores/datasets_internal.h"
#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/stores/sqlite_db.h"

namespace {
namespace fs = std::filesystem;

// new_part_name appends this ending and sweep_parts requires it, so files left under a different
// ending would not be swept.
constexpr const char* kPartEnding = ".part";

// Text longer than the field is cut, shorter text is followed by blanks, and no terminator is
// written.
void pad(std::string_view text, char* field, size_t size) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

bool regular_file(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The descriptor with a blank type read as DATA; false for another type.
bool data_descriptor(const MemberDescriptor& given, MemberDescriptor* out) {
  std::string type;
  if (!libname::field(std::string_view(given.type, sizeof given.type), 8, &type)) return false;
  if (!type.empty() && type != "DATA") return false;
  *out = given;
  pad("DATA", out->type, sizeof out->type);
  return true;
}

// The prefix of the private files that write new versions of a member file:
// ".<file name>-", then the writer's process id, "-", a number and ".part".
std::string part_prefix(const std::string& file) {
  fs::path p(file);
  // The part sits in the member's own directory, so the rename in put_in_place stays within one
  // file system. For "/lib/a.ydat" the prefix is "/lib/.a.ydat-".
  return (p.parent_path() / ("." + p.filename().string() + "-")).string();
}

std::string new_part_name(const std::string& file) {
  // The process id keeps processes apart and the counter keeps the opens of one process apart:
  // process 412 first writes ".a.ydat-412-1.part". The counter has no guard of its own; the open
  // calls that lead here hold ds_lock.
  static uint64_t counter = 0;
  return part_prefix(file) + std::to_string(::getpid()) + "-" + std::to_string(++counter) + kPartEnding;
}

// Removes the private files that writers which no longer run left behind.
void sweep_parts(const std::string& file) {
  std::string prefix = fs::path(part_prefix(file)).filename().string();
  std::error_code ec;
  // A directory error ends the loop quietly; the open goes on without the sweep.
  for (fs::directory_iterator it(fs::path(file).parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!name.ends_with(kPartEnding)) continue;
    // Parsing stops at the "-" after the process id, so "412-1.part" gives 412. A name with no
    // digits there gives 0 and is kept.
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 delivers nothing and just tests whether the process exists. ESRCH alone proves the
    // writer is gone; a refusal for lack of permission means it still runs, so its file must stay.
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

bool sync_path(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool written_in_this_process(const std::string& file) {
  return ds_datasets().any([&](const DataSet& ds) { return ds.output && ds.file == file; });
}

Status open_input(DataSet* ds) {
  if (!regular_file(ds->file)) {
    // A directory or an unreadable file in the data set's place is not a missing data set.
    sqlite_db::FileProblem problem = sqlite_db::report_file_problem(ds->file);
    return problem == sqlite_db::FileProblem::missing ? ds_st::no_member : ds_st::io_failed;
  }
  if (sqlite_db::report_file_problem(ds->file) != sqlite_db::FileProblem::none) return ds_st::io_failed;
  Status s = DataSetDb::open(ds->file, &ds->db);
  if (!failed(s)) s = ds->db->read_header(&ds->observations, &ds->label);
  if (!failed(s)) s = ds->db->read_variables(&ds->variables);
  if (failed(s)) return s;
  // The offsets follow from the variables, so the layout has to come after they are read.
  ds_lay_out(ds);
  return 0;
}

Status open_output(DataSet* ds) {
  // A data set opened by file path has no library, so there is no library setting to check.
  if (!ds->library.empty() && host_library_read_only(ds->library)) return ds_st::not_writable;
  // Two writers of one file would each rename their own version over it, and the later close would
  // silently win.
  if (written_in_this_process(ds->file)) return ds_st::in_use;
  std::error_code ec;
  fs::create_directories(fs::path(ds->file).parent_path(), ec);
  if (ec) return ds_st::io_failed;
  sweep_parts(ds->file);
  ds->part = new_part_name(ds->file);
  Status s = DataSetDb::create(ds->part, &ds->db);
  if (failed(s)) {
    ds->db.reset();
    ::unlink(ds->part.c_str());
  }
  return s;
}

// Puts a written data set in place: commit, sync, rename over the member, sync
// the directory.
Status put_in_place(DataSet& ds) {
  // The order matters. The count and label are stored first, then the database is released, so
  // that the sync below covers a finished file.
  Status s = ds.db->finish(ds.observations, ds.label);
  ds.db.reset();
  if (failed(s)) return s;
  // Without this sync before the rename, a crash could leave the member's name on a file whose
  // contents never reached the disk.
  if (!sync_path(ds.part, O_RDONLY)) return ds_st::io_failed;
  if (::rename(ds.part.c_str(), ds.file.c_str()) != 0) return ds_st::io_failed;
  // The result is not used: the new version already bears the member's name, and answering a
  // failure here would report the old one as kept.
  sync_path(fs::path(ds.file).parent_path().string(), O_RDONLY | O_DIRECTORY);
  return 0;
}

Status close_output(DataSet& ds, int32_t mode) {
  // An earlier write failure takes precedence: nothing is put in place, and the close answers that
  // failure even when the caller asked for discard.
  Status s = ds.failure;
  if (!failed(s) && !(mode & ds_close::discard)) s = put_in_place(ds);
  ds.db.reset();
  // After a successful rename the part's name no longer exists, so just the failed and discarded
  // cases have a file to remove.
  if (failed(s) || (mode & ds_close::discard)) ::unlink(ds.part.c_str());
  return s;
}
}  // namespace

DsDataSets& ds_datasets() {
  static DsDataSets registry;
  return registry;
}

DsTransfers& ds_transfers() {
  static DsTransfers registry;
  return registry;
}

std::recursive_mutex& ds_lock() {
  // Recursive, so a service that holds the lock can call another that takes it on the same thread.
  static std::recursive_mutex lock;
  return lock;
}

bool ds_counted_text(const char* text, int32_t length, std::string* out) {
  // A null pointer is accepted with length 0 and gives an empty text. On refusal the output is
  // left as it was.
  if (length < 0 || (length > 0 && !text)) return false;
  out->assign(text ? text : "", static_cast<size_t>(length));
  while (!out->empty() && (out->back() == ' ' || out->back() == '\0')) out->pop_back();
  return true;
}

// Places the variables back to back without alignment: a numeric, a 5-byte character and another
// numeric variable get offsets 0, 8 and 13, and the record is 21 bytes long.
void ds_lay_out(DataSet* ds) {
  int32_t offset = 0;
  for (DsVariable& v : ds->variables) {
    v.offset = offset;
    offset += v.stored_length();
  }
  ds->record_length = offset;
  // Blanks are the empty value of character variables. Eight blanks would read as an ordinary
  // number, so the loop below stores the missing value in each numeric slot.
  ds->record.assign(static_cast<size_t>(offset), ' ');
  for (const DsVariable& v : ds->variables)
    if (v.type == ds_type::numeric)
      be::store_double(&ds->record[static_cast<size_t>(v.offset)], host_missing_value('.'));
}

// Resolves a transfer handle to its data set in two lookups; if either is gone the handle is bad,
// and a transfer of the other direction answers bad_order. The outputs are set on success alone.
// It takes no lock, so callers must hold ds_lock while they use the pointers.
Status ds_transfer_of(DsHandle handle, bool output, DsTransfer** transfer, DataSet** ds) {
  DsTransfer* t = ds_transfers().find(handle);
  DataSet* d = t ? ds_datasets().find(t->dataset) : nullptr;
  if (!d) return ds_st::bad_handle;
  if (t->output != output) return ds_st::bad_order;
  *transfer = t;
  *ds = d;
  return 0;
}

// Zero means no transfer, so a second call does nothing.
void ds_end_transfer(DataSet& ds) {
  if (ds.transfer) ds_transfers().remove(ds.transfer);
  ds.transfer = 0;
}

Status xoopen(DsHandle* handle, const MemberDescriptor* name, int32_t mode) {
  return host_dataset_open_options(handle, name, mode, {});
}

Status host_dataset_open_options(DsHandle* handle, const MemberDescriptor* name, int32_t mode,
                                 std::string_view options) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  if (!handle || !name || (mode != ds_open::input && mode != ds_open::output)) return ds_st::bad_request;
  *handle = 0;
  MemberDescriptor m;
  if (!data_descriptor(*name, &m)) return ds_st::bad_request;
  auto ds = std::make_unique<DataSet>();
  libname::library(std::string_view(m.library, sizeof m.library), &ds->library);
  if (ds->library.empty()) ds->library = libname::kDefaultLibrary;
  // The clamp keeps the view inside the 32-byte field whatever length the caller gives: -1 becomes
  // 0 and 40 becomes 32.
  libname::member(std::string_view(m.member, static_cast<size_t>(std::clamp<int16_t>(m.member_length, 0, 32))),
                  &ds->member);
  ds->output = mode == ds_open::output;
  Status s = 0;
  if (const EngineLibrary* engine = host_engine_library(ds->library)) {
    // An engine's members are read, never written.
    s = ds->output ? ds_st::not_writable : engine_dataset_open(ds.get(), *engine, m, options);
  } else {
    ds->file = host_member_file(m, &s);
    if (!failed(s) && !options.empty()) s = ds_st::bad_request;  // the default engine takes no options
    if (!failed(s)) s = ds->output ? open_output(ds.get()) : open_input(ds.get());
  }
  // A data set is registered just after a successful open; on failure the handle stays 0 and the
  // object is released here.
  if (failed(s)) return s;
  *handle = ds_datasets().add(std::move(ds));
  return 0;
}

Status host_dataset_open_file(DsHandle* handle, std::string_view file) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  if (!handle || file.empty()) return ds_st::bad_request;
  *handle = 0;
  auto ds = std::make_unique<DataSet>();
  std::error_code ec;
  const fs::path path = fs::absolute(fs::path(file), ec);
  if (ec || !path.has_filename()) return ds_st::bad_request;
  // written_in_this_process compares paths as text, so "x/../a.ydat" must first be reduced to the
  // same spelling as "a.ydat".
  ds->file = path.lexically_normal().string();
  // "/tmp/sales.ydat" gives the member SALES. The library stays empty, which open_output relies on
  // to skip its library check.
  ds->member = upper_case(path.stem().string());
  ds->output = true;
  Status s = open_output(ds.get());
  if (failed(s)) return s;
  *handle = ds_datasets().add(std::move(ds));
  return 0;
}

Status xoclose(DsHandle handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  // The handle is given up before anything can fail, so a close that answers an error cannot be
  // repeated.
  std::unique_ptr<DataSet> ds = ds_datasets().remove(handle);
  if (!ds) return ds_st::bad_handle;
  // Ends the transfer first, so that no transfer handle outlives its data set in the registry.
  ds_end_transfer(*ds);
  engine_dataset_close(ds.get());
  // The mode has no effect on an input data set.
  return ds->output ? close_output(*ds, mode) : 0;
}

Status xoinfo(DsHandle handle, int32_t code, DataSetInfo* info) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (!info) return ds_st::bad_request;
  *info = DataSetInfo{};
  switch (code) {
    case ds_info::names:
      info->label_length = static_cast<int16_t>(ds->label.size());
      // Points into the data set's own string rather than copying it, so a later
      // host_dataset_label can invalidate it.
      info->label = ds->label.c_str();
      [[fallthrough]];
    case ds_info::library:
    // Both codes fill the library and the member alike; names adds the label.
    case ds_info::member:
      pad(ds->library, info->library, sizeof info->library);
      pad(ds->member, info->member, sizeof info->member);
      info->member_length = static_cast<int16_t>(ds->member.size());
      return 0;
    case ds_info::observations:
      info->value = ds->observations;
      return 0;
    case ds_info::variables:
      info->value = static_cast<int64_t>(ds->variables.size());
      return 0;
    case ds_info::record_length:
      info->value = ds->record_length;
      return 0;
    case ds_info::name_limit:
      info->value = ds_limit::name;
      return 0;
    case ds_info::label_limit:
      info->value = ds_limit::label;
      return 0;
    default:
      return ds_st::bad_request;
  }
}

Status host_dataset_label(DsHandle handle, std::string_view label) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (!ds->output) return ds_st::bad_order;
  // A label that is too long is refused, not cut, and the former label stays.
  if (label.size() > static_cast<size_t>(ds_limit::label)) return ds_st::bad_request;
  // Held in memory until put_in_place hands it to finish, so it can be changed up to the close.
  ds->label.assign(label);
  return 0;
}

Status xomsg(DsHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  DataSet* ds = ds_datasets().find(handle);
  if (!ds) return ds_st::bad_handle;
  if (ds->values_cut > 0) {
    host_log_warning("Data set " + ds->library + "." + ds->member + ": " + std::to_string(ds->values_cut) +
                     " character value(s) longer than their variable were cut to its length.");
    // Resetting the count means a second call logs nothing unless more values were cut in between.
    ds->values_cut = 0;
  }
  return 0;
}

int32_t host_datasets_open_handles() {
  std::lock_guard<std::recursive_mutex> lock(ds_lock());
  // Both counts are taken under one lock, so they describe the same moment.
  return ds_datasets().size() + ds_transfers().size();
}
