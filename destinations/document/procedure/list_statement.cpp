// LIST: the properties of entries as the output "Properties". A directory is
// walked by the procedure's one document iterator (made on first use and kept
// for the run) to the levels asked, one row per entry; any other entry is one
// row of its own properties.
#include <cstdio>
#include <cstring>
#include <string>

#include "destinations/document/procedure/include/listing_output.h"
#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "hostcm/entry_keys.h"
#include "yol/include/output_paths.h"

namespace docproc {
namespace {
constexpr int32_t kLabelMessage = 418;
constexpr int32_t kHiddenFootnote = 419;
constexpr int32_t kPathWidth = 512;
constexpr int32_t kNameWidth = 45;  // one level: "name#n "
constexpr int32_t kTypeWidth = 8;
constexpr int32_t kLabelWidth = 256;
constexpr int32_t kFollow = 1;        // open_dir and the walk: links followed
constexpr int32_t kOwnLinks = 65;     // links listed as themselves
constexpr int32_t kDirectoryFlag = 1;
constexpr int32_t kHiddenFlag = 0x200;
// -257 is ~0x100: every bit set except that one.
constexpr int32_t kNotSystemItems = -257;  // every entry type but the store's own items
constexpr int32_t kRowsPerPool = 256;
constexpr int64_t kPoolExtent = 4096;

// The columns are defined with the addresses of these fields, and each row is written over the
// last one. The buffer widths must agree with those given in define.
struct PropsRow {
  char path[kPathWidth];
  char type[kTypeWidth + 1];
  char symlink[kPathWidth];
  char label[kLabelWidth];
  char templ[kPathWidth];
  double size = 0, created = 0, modified = 0;
};

struct ListRequest {
  int32_t levels = 0;  // levels - 1; -1 all
  int32_t order = 1;
  bool details = false;
  bool follow = false;
  // The SymLink column belongs to a detailed listing, except when links are followed through all
  // levels. With follow and levels 0 it is still shown.
  bool symlink() const { return details && !(follow && levels == -1); }
  int32_t access() const { return follow ? kFollow : kOwnLinks; }
};

// The answers of the iterator and of properties are copied into the row at
// once; the texts they are given in live in a pool renewed now and then.
class AnswerPool {
 public:
  // The pool is made at once, so ok() can be asked before the first request.
  AnswerPool() { renew(); }
  ~AnswerPool() {
    if (context_.pool) xmpoold(context_.pool);
  }
  // A copy would delete the same pool a second time.
  AnswerPool(const AnswerPool&) = delete;
  AnswerPool& operator=(const AnswerPool&) = delete;
  // The item points at context_, not at the pool itself. A request built once therefore stays
  // usable after renew has put another pool there.
  AttributeItem item() { return item_ptr(attr::task_context, &context_); }
  bool ok() const { return context_.pool != nullptr; }
  // Call this only when the answers have been copied out: on the 256th, 512th and so on call, the
  // pool holding their texts is deleted.
  void used() {
    if (++uses_ % kRowsPerPool == 0) renew();
  }

 private:
  void renew() {
    if (context_.pool) xmpoold(context_.pool);
    context_.pool = wmrpc(0, kPoolExtent, 0, nullptr);
  }
  TaskContext context_;
  int64_t uses_ = 0;
};

// An item that did not come back as text reads as empty, so its column is filled with blanks.
std::string_view text_of(const AttributeItem& it) { return it.type == ty::text ? it.text_view() : std::string_view(); }

std::string order_text(int32_t order) { return order == 2 ? "Datetime" : order == 3 ? "Alphabetic" : "Insertion"; }

// The names of entry kinds (the messages that name them), each read once per
// listing: a listing names a few kinds over all its rows.
class KindNames {
 public:
  // The reference points into the vector and may be invalid after the next call that adds a name,
  // so use it at once.
  const std::string& of(int32_t message) {
    for (const auto& [number, name] : names_)
      if (number == message) return name;
    // Cut to eight characters, which leaves the ninth byte of the Type column free for the "*" of
    // a hidden entry.
    names_.emplace_back(message, listing_text(message).substr(0, kTypeWidth));
    return names_.back().second;
  }

 private:
  std::vector<std::pair<int32_t, std::string>> names_;
};

// The Type column: the kind's name, "*" after it for a hidden entry.
void set_type(PropsRow& row, const uint8_t* header, KindNames& kinds, bool* hidden) {
  // Without a header the fields stay zero, and the kind is the one for zero flags.
  doc_entry_ext h{};
  if (header) decode_doc_entry_ext(header, &h);
  const std::string& kind = kinds.of(doc_entry_kind_message(h.app_data, h.type_flags));
  fill_fixed(row.type, kTypeWidth + 1, kind);
  if (h.app_data & kHiddenFlag) {
    // kind.size() is at most 8, the last index of the nine-byte buffer. `hidden` is only ever set
    // here, so one hidden entry is enough to bring the footnote at the end of the listing.
    row.type[kind.size()] = '*';
    *hidden = true;
  }
}

// One listing of one entry. `list` opens the entry and defines the columns, then `walk` or
// `single` fills row_ and has out_ read it. The columns hold addresses inside row_, so the object
// must stay where it is while the output is open.
class PropsListing {
 public:
  PropsListing(ProcState& s, const ListRequest& r) : s_(s), r_(r) {}
  Status list(Object* document, const DocPath& path);

 private:
  Status define(bool directory, const std::string& pathname);
  Status walk(Object* document, const std::string& path);
  Status single(Object* document, const std::string& path);
  void set_path(std::string_view name, int32_t number, std::string_view relative);
  void take_details(const AttributeItem* items);

  ProcState& s_;
  ListRequest r_;
  ListingOutput out_;
  PropsRow row_{};
  AnswerPool answers_;
  KindNames kinds_;
  bool hidden_ = false;
};

Status PropsListing::define(bool directory, const std::string& pathname) {
  Status st = out_.begin("Properties", kLabelMessage);
  if (directory && !failed(st)) st = out_.counter_column();
  // The observation number and the path are for directories only. At one level the path is just
  // "name#n " and the narrow column will do; set_path chooses by the same test, and the two must
  // change together.
  if (directory && !failed(st)) st = out_.text_column("Path", r_.levels == 0 ? kNameWidth : kPathWidth, row_.path);
  if (!failed(st)) st = out_.text_column("Type", kTypeWidth + 1, row_.type);
  if (r_.details) {
    if (!failed(st)) st = out_.double_column("Size", &row_.size);
    if (!failed(st)) st = out_.datetime_column("Created", &row_.created);
    if (!failed(st)) st = out_.datetime_column("Modified", &row_.modified);
    if (r_.symlink() && !failed(st)) st = out_.text_column("SymLink", kPathWidth, row_.symlink);
    if (!failed(st)) st = out_.text_column("Label", kLabelWidth, row_.label);
    if (!failed(st)) st = out_.text_column("Template", kPathWidth, row_.templ);
  }
  ListingScalar levels{"levels", "All"};
  // The request keeps levels less one, so a stored 0 is shown as 1 and a stored 2 as 3; -1 keeps
  // the text "All".
  if (r_.levels != -1) levels = {"levels", "", true, r_.levels + 1};
  if (!failed(st))
    st = out_.open("Base.Document.Props", {{"pathname", pathname}, {"order", order_text(r_.order)}, levels});
  return st;
}

void PropsListing::set_path(std::string_view name, int32_t number, std::string_view relative) {
  // Deeper listings show the path relative to the listed directory, since a bare name would not
  // tell where the entry lies.
  if (r_.levels != 0) return fill_fixed(row_.path, kPathWidth, relative);
  if (name == "\\") return fill_fixed(row_.path, kNameWidth, name);
  // Name "Report" with number 2 gives "Report#2 ". snprintf stops at 45 characters and the
  // terminator, the width of the column.
  char text[kNameWidth + 1];
  std::snprintf(text, sizeof text, "%.*s#%d ", int(name.size()), name.data(), number);
  fill_fixed(row_.path, kNameWidth, text);
}

// Items 0..5 of a details request: size, created, modified, symlink, label, template.
void PropsListing::take_details(const AttributeItem* d) {
  // A number that did not come back as a double is set to 0, so the value of the previous row is
  // not shown again.
  row_.size = d[0].type == ty::dbl ? d[0].v.d : 0;
  row_.created = d[1].type == ty::dbl ? d[1].v.d : 0;
  row_.modified = d[2].type == ty::dbl ? d[2].v.d : 0;
  fill_fixed(row_.symlink, kPathWidth, text_of(d[3]));
  fill_fixed(row_.label, kLabelWidth, text_of(d[4]));
  fill_fixed(row_.templ, kPathWidth, text_of(d[5]));
}

// The order is a contract with take_details, which reads these six by index. They are put last in
// a request so that one starting index finds them.
std::vector<AttributeItem> details_items() {
  return {item_of(attr::node_size, ty::dbl),       item_of(attr::entry_created, ty::dbl),
          item_of(attr::entry_modified, ty::dbl),  item_of(attr::link_target_text, ty::text),
          item_of(attr::label, ty::text),          item_of(attr::template_name, ty::text)};
}

// The relative path of a walked entry: its path below the listed directory.
std::string_view below(std::string_view entry, std::string_view listed) {
  // With "\A\B" listed, "\A\B\C" gives "C". The root becomes the empty text, so "\A" gives "A".
  // The test for the backslash keeps "\AB" from passing as an entry below "\A". An entry that is
  // not below the listed path is returned whole.
  if (listed == "\\") listed = "";
  if (entry.size() > listed.size() && entry.substr(0, listed.size()) == listed && entry[listed.size()] == '\\')
    return entry.substr(listed.size() + 1);
  return entry;
}

Status PropsListing::walk(Object* document, const std::string& path) {
  if (!s_.iterator) {
    Status st = host_new_inst("yol", "doc_iterator", &s_.iterator, nullptr);
    if (failed(st)) return st;
  }
  // The iterator is shared by all listings of the run, so document, path, link handling, order and
  // depth are set anew for each walk.
  std::vector<AttributeItem> attach = {item_obj(attr::positional, document), item_text(attr::document_path, path),
                                       item_i32(attr::access, r_.access()), item_i32(attr::walk_order, r_.order),
                                       item_i32(attr::depth_limit, r_.levels)};
  Status st = send(s_.iterator, sel::attach, std::span<AttributeItem>(attach));
  if (failed(st)) return st;
  // The request of every call; each call's answers are written over a copy of it.
  std::vector<AttributeItem> request = {item_of(attr::positional, ty::flag),    item_i32(attr::entry_type_mask, kNotSystemItems),
                                        item_of(attr::entry_info, ty::pointer), item_of(attr::name, ty::text),
                                        item_of(attr::number, ty::i32),        item_of(attr::path, ty::text),
                                        answers_.item()};
  if (r_.details) {
    const std::vector<AttributeItem> more = details_items();
    request.insert(request.end(), more.begin(), more.end());
  }
  std::vector<AttributeItem> next;
  for (;;) {
    next = request;
    st = send(s_.iterator, sel::next, std::span<AttributeItem>(next));
    if (failed(st)) break;
    // Failures have left the loop above, so a status that is not zero here is only a warning.
    if (st != 0) {  // a link that leads nowhere: told already, the walk goes on
      st = 0;
      continue;
    }
    // The end flag is tested before any other answer is read; the walk then ends with status 0.
    if (item_int(next[0])) break;
    set_type(row_, static_cast<const uint8_t*>(next[2].v.ptr), kinds_, &hidden_);
    set_path(text_of(next[3]), next[4].v.i32, below(text_of(next[5]), path));
    if (r_.details) take_details(&next[7]);
    // The row now has its own copies, so the pool may be renewed before out_.row() reads them.
    answers_.used();
    if (failed(st = out_.row())) break;
  }
  // Every way out of the loop comes here, so the shared iterator is detached before the next
  // listing attaches it. The status returned stays that of the loop.
  send(s_.iterator, sel::detach);
  return st;
}

Status PropsListing::single(Object* document, const std::string& path) {
  // Four items come before the details here, not seven, hence the index 4 below.
  std::vector<AttributeItem> items = {item_text(attr::positional, path), item_i32(attr::access, r_.access()),
                                      item_of(attr::entry_info, ty::pointer), answers_.item()};
  if (r_.details) {
    const std::vector<AttributeItem> more = details_items();
    items.insert(items.end(), more.begin(), more.end());
  }
  Status st = send(document, sel::properties, std::span<AttributeItem>(items));
  if (failed(st)) return st;
  set_type(row_, static_cast<const uint8_t*>(items[2].v.ptr), kinds_, &hidden_);
  if (r_.details) take_details(&items[4]);
  return out_.row();
}

Status PropsListing::list(Object* document, const DocPath& path) {
  const std::string text = path_text(path);
  // Items 0 and 3 are answers: the opened node, and the document that holds it.
  AttributeItem open[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, text),
                          item_i32(attr::access, r_.access()), item_obj_out(attr::holding_document)};
  // Compared after a failure: if open_dir has logged an error of its own, no second message is
  // written.
  const int32_t errors_before = host_log_error_count();
  Status st = send(document, sel::open_dir, std::span<AttributeItem>(open));
  if (failed(st)) {
    if (host_log_error_count() == errors_before)
      error_at(path.position, "The " + shown_path(s_, path) + " cannot be listed: " + host_status_text(st));
    return st;
  }
  auto* node = static_cast<OutputPathNode*>(open[0].v.ptr);
  doc_entry_ext h{};
  if (node && node->entry_header) decode_doc_entry_ext(node->entry_header, &h);
  // A node without a name counts as a directory whatever its flags say; other nodes need the
  // directory flag.
  const bool directory = node && (node->name_length == 0 || (h.type_flags & kDirectoryFlag));
  Object* holder = open[3].v.obj;
  // From here on a failure only skips the steps that follow. The node, the holding document and
  // the output are still released below.
  if (!answers_.ok()) st = dpst::no_memory;
  if (!failed(st)) st = define(directory, document_name_of(document) + text);
  if (!failed(st)) st = directory ? walk(document, text) : single(document, text);
  if (node) send(document, sel::close_dir, item_ptr(attr::positional, node));
  // The holder may be the caller's own document, which must not be deleted here.
  if (holder && holder != document) host_delete(holder);
  // The footnote can only be chosen now, when all rows have been seen. An earlier failure takes
  // precedence over the status of ending.
  const Status ended = out_.end(hidden_ ? kHiddenFootnote : 0);
  return failed(st) ? st : ended;
}

ListRequest request_of(const Statement& t) {
  ListRequest r;
  const Slot& levels = t.slot(4);
  // A number below 1 asks for all levels; without a number the default 0 stays, which is one
  // level.
  if (levels.kind == slotkind::number) r.levels = levels.number < 1 ? -1 : levels_of(t, 4);
  if (t.slot(3).kind == slotkind::number) r.order = int32_t(t.slot(3).number);
  r.details = t.flags & stflag::first;
  r.follow = t.flags & stflag::second;
  return r;
}
}  // namespace

// The elements of slot 1, or the current directory.
Status elements_or_current(ProcState& s, const Statement& t, std::vector<DocPath>* out) {
  *out = elements_of(t, 1);
  if (!out->empty()) return 0;
  if (!s.document) {
    error_at(t.position, "No document is current: name one with DOC NAME= or give a path to " +
                             t.name.substr(0, t.name.find(' ')) + ".");
    return dpst::no_document;
  }
  // The levels of the current directory are already complete, so the path is marked absolute to
  // keep it from being taken as relative to that directory again.
  DocPath here;
  here.levels = s.directory;
  here.absolute = true;
  here.position = t.position;
  out->push_back(here);
  return 0;
}

Status run_list(ProcState& s, const Statement& t) {
  std::vector<DocPath> elements;
  Status st = elements_or_current(s, t, &elements);
  const ListRequest r = request_of(t);
  // By reference, so that what resolve_doc changes in the path is what gets listed.
  for (DocPath& e : elements) {
    if (failed(st)) break;
    Object* document = nullptr;
    st = resolve_doc(s, openmode::as_stored, "", "", &document, &e);
    if (failed(st)) break;
    // A new listing for each element: every one has its own output, answer pool and footnote. The
    // first failure ends the statement.
    PropsListing listing(s, r);
    st = listing.list(document, e);
  }
  return st;
}

}  // namespace docproc
