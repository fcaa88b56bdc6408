// The server's `dirf`: directory start (531) makes the results directories of
// an output's levels when a destination starts the output, and directory end
// (530) completes a level's directories when the level is freed. A shared
// level (procedure, by-group ...) has one directory that every destination
// adds its kind to; an output object's own level has one per destination,
// inside a container of the same name when the output goes to several. Both
// occasions are announced to the results window. Failures are logged, and the
// call answers 0 by design.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/titles.h"
#include "hostcm/strings.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/results/results_tree.h"

namespace {
constexpr int32_t kTitleRoom = 1024;
constexpr uint32_t kStatGraphs = 0x20;  // session option: statistical graphics

// The destinations that take the output, counted, and their kinds ORed.
struct Census {
  // Set once the census is made, so the levels of one directory start share a single count.
  bool taken = false;
  int32_t count = 0;
  int64_t kinds = 0;
};

bool is_pmml(std::string_view name) {
  return name.size() >= 4 && wzsteqn(name.data(), 4, "PMML", 4) == 1;
}

void take_census(Object* self, ServerData* d, OutputPathNode* node, Census* c) {
  if (c->taken) return;
  c->taken = true;
  const uint32_t options = d->base.options ? *d->base.options : 0;
  // With no subset chosen the destinations can be walked directly, leaving out PMML. Otherwise a
  // query is broadcast for the output's node, and its two items come back as the count and the
  // kinds.
  if ((options & resopt::markup_open) && d->subset_count == -1) {
    for (DestinationRecord* r = d->destinations; r; r = r->next) {
      if (is_pmml(record_name(r))) continue;
      c->count += 1;
      c->kinds |= r->kind;
    }
    return;
  }
  AttributeItem query[] = {item_i32(0, 0), item_i64(0, 0)};
  yolsm(self, 0, 2, query, node);
  c->count = query[0].v.i32;
  c->kinds = query[1].v.i64;
}

// What one directory start works with.
struct Start {
  Object* self;
  ServerData* d;
  OutputInterface* iface;
  OutputPathNode* output;  // the output object's level
  Object* view;
  Object* by_view;
  int32_t kind;
  Census census;
  bool messages;
};

// The title of a level: its label text, or the first TITLE line fetched into
// the server's message buffer.
Status level_title(Start& st, OutputPathNode* level, std::string* own, const char** title, int32_t* length) {
  const std::string_view label = node_label_text(level);
  *title = label.data();
  *length = size32(label.size());
  if (level->flags & resflag::title_line) {
    int32_t n = 0;
    // The title is fetched in two calls, first without a buffer for its length, then into room of
    // that size. If either fails, the label stays the title.
    if (!failed(xtittgt(1, nullptr, 0, &n)) && n >= 0) {
      Status s = 0;
      // At least one byte is asked for, so an empty title line still gets a buffer.
      uint8_t* room = results_message_room(st.self, st.d, std::max(n, 1), &s);
      if (!room) return s;
      if (!failed(xtittgt(1, reinterpret_cast<char*>(room), n, &n))) {
        *title = reinterpret_cast<const char*>(room);
        *length = n;
      }
    }
  }
  const uint32_t options = st.d->base.options ? *st.d->base.options : 0;
  if ((options & servopt::replaying) && st.by_view) {
    // The by view edits the title in place. A 10-character title goes in with length 10 and
    // capacity 1024; if it comes back with length 40, `own` is cut to 40. A title longer than 1024
    // is cut before it is sent. `own` belongs to the caller because *title points into it after
    // the return.
    own->assign(kTitleRoom, ' ');
    const auto n = std::min(*length, kTitleRoom);
    std::memcpy(own->data(), *title, static_cast<size_t>(n));
    AttributeItem text = item_text(0, std::string_view(own->data(), static_cast<size_t>(n)));
    text.v.counted.cap = static_cast<uint16_t>(kTitleRoom);  // the by view may write this much
    Status s = send(st.by_view, sel::bytitle, text);
    if (failed(s)) return s;
    own->resize(text.v.counted.len);
    *title = own->data();
    *length = size32(own->size());
  }
  return 0;
}

// The directory a level's directory goes in: its nearest ancestor's, or the
// root of the store.
IsHandle parent_directory(const ServerData* d, OutputPathNode* level) {
  // This relies on the levels being started from the outermost inward, so that an ancestor's
  // directory exists before its children look for it.
  for (OutputPathNode* p = level->parent; p; p = p->parent)
    if (p->results_dir) return p->results_dir;
  return d->results_store;
}

// Makes a directory as a new numbered copy of the level's name; answers a
// reading handle and the copy number.
Status make_directory(IsHandle parent, const OutputPathNode* level, const DirectoryInfo& info, const char* title,
                      int32_t title_length, IsHandle* out, int32_t* number) {
  uint8_t block[dirinfo::size];
  directory_info_encode(info, block);
  OpenRecord record{};
  record.info = block;
  record.info_length = dirinfo::size;
  record.label = title;
  record.label_length = title_length;
  IsHandle h = 0;
  *number = -1;
  // The number goes in as -1 and comes back as the new copy's, which the second open below uses to
  // reach the same directory.
  Status s = xysopen(parent, &h, output_path_name(level), level->name_length, number, is_kind::directory,
                     is_access::write_new, &record);
  if (failed(s)) return s;
  // The writing handle is closed before the directory is opened again for reading; the caller
  // keeps only the reading handle.
  s = xysclos(h, 1);
  if (failed(s)) return s;
  return xysopen(parent, out, output_path_name(level), level->name_length, number, is_kind::directory,
                 is_access::read, nullptr);
}

Status write_template_text(IsHandle dir, std::string_view text) {
  uint8_t block[dirinfo::size];
  link_info_block(block);
  OpenRecord record{};
  record.info = block;
  record.info_length = dirinfo::size;
  IsHandle h = 0;
  Status s = xysopen(dir, &h, "_tmpl_", 6, nullptr, is_kind::member, is_access::write_new, &record);
  if (failed(s)) return s;
  s = xyswrit(h, "*c", size32(text.size()), text.data());
  // The member is closed even when the write failed, and the write's failure is reported ahead of
  // the close's.
  Status c = xysclos(h, 1);
  return failed(s) ? s : c;
}

std::string template_text(const OutputInterface* iface) {
  if (!iface || !iface->string_manager || !iface->template_name) return {};
  return yolgstr_copy(iface->string_manager, iface->template_name);
}

// Appends a directory to the level's table (allocated at its capacity on first
// use); a full table keeps the directory out of it.
void append_entry(OutputPathNode* level, int64_t kind, IsHandle dir, int32_t number) {
  if (!level->dest_dirs) {
    // The capacity must be settled before the first entry, as create does, because the table is
    // not enlarged later.
    const int32_t capacity = std::max(level->dest_dir_capacity, 1);
    level->dest_dirs = static_cast<ResultsDestDir*>(
        pool_alloc(level->pool, static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(ResultsDestDir))));
    if (!level->dest_dirs) {
      xprrlog(0, servstatus::not_opened);
      return;
    }
    level->dest_dir_capacity = capacity;
  }
  if (level->dest_dir_count >= level->dest_dir_capacity) {
    xpmlog(580, 332);
    return;
  }
  level->dest_dirs[level->dest_dir_count++] = ResultsDestDir{kind, dir, number, 0};
}

// Creates the level's directory (and first its container when the output
// goes to several destinations). Answers the block and number for the notice.
Status create(Start& st, OutputPathNode* level, const char* title, int32_t title_length, DirectoryInfo* info,
              int32_t* number, bool* container_made) {
  ServerData* d = st.d;
  const bool leaf = level->flags & pathflag::leaf;
  const bool paged = st.kind & reskind::paged;
  take_census(st.self, d, st.output, &st.census);
  // Only an output's first directory decides the table size and the container. An internal
  // document needs a table entry but does not count towards a container: two destinations of which
  // one is the internal document give capacity 2 and no container, while three give two takers and
  // a container.
  if (leaf && level->dest_dir_count == 0 && !level->dest_dirs) {
    level->dest_dir_capacity = std::max(st.census.count, 1);
    const int32_t takers = st.census.count - ((st.census.kinds & reskind::internal_document) ? 1 : 0);
    if (takers > 1) level->flags |= resflag::has_container;
  } else if (!leaf) {
    // A shared level holds a single directory, so one entry is enough.
    level->dest_dir_capacity = 1;
  }
  if (!leaf && paged) level->flags |= resflag::paged_level;
  // Copied only now, so that the container and paged bits set above are in the stored block.
  info->flags = level->flags;
  info->form = leaf ? dirinfo::form_output : dirinfo::form_shared;
  // The directory draws its serial before its container does, although the container is made
  // first: after serial 7 the directory gets 8 and a new container 9.
  info->serial = ++d->results_serial;
  // The output's own level always has its page fields set here, to "none" when it is not paged. A
  // shared level that is not paged keeps the defaults of DirectoryInfo.
  if (level == st.output) {
    info->counter = static_cast<int32_t>(dirinfo::none);
    info->first_page = paged ? d->page_entries : dirinfo::none;
    info->last_page = paged ? dirinfo::open : dirinfo::none;
  } else if (paged) {
    info->counter = static_cast<int32_t>(dirinfo::open);
    info->first_page = d->page_entries;
    info->last_page = dirinfo::open;
  }
  info->kind = st.kind;
  // The destination that makes the directory wrote there, whatever the census saw.
  info->kinds = leaf ? st.kind : static_cast<int32_t>(st.census.kinds) | st.kind;
  info->level_id = level->level_id;
  IsHandle parent = parent_directory(d, level);
  Status s = 0;
  // Made by the first destination only. Later ones find container_dir set and skip this block, but
  // still put their directories inside it below.
  if (leaf && (level->flags & resflag::has_container) && !level->container_dir) {
    DirectoryInfo box = *info;
    // The container's own block must not say that it has a container, so that bit is taken out
    // while the level keeps it.
    box.flags = (level->flags & ~resflag::has_container) | dirinfo::container;
    box.form = dirinfo::form_shared;
    box.serial = ++d->results_serial;
    box.kinds = static_cast<int32_t>(st.census.kinds) | st.kind;
    int32_t n = 0;
    s = make_directory(parent, level, box, title, title_length, &level->container_dir, &n);
    if (failed(s)) return s;
    *container_made = true;
  }
  if (leaf && level->container_dir) parent = level->container_dir;
  IsHandle dir = 0;
  s = make_directory(parent, level, *info, title, title_length, &dir, number);
  if (failed(s)) return s;
  if (leaf) {
    const std::string text = template_text(st.iface);
    // The text belongs to the output rather than to one destination, so it goes into the container
    // when there is one.
    if (!text.empty()) s = write_template_text(level->container_dir ? level->container_dir : dir, text);
  }
  // A failed template write is returned only at the end. The directory is already open by then and
  // has to be entered in the level, so that directory end can close it.
  append_entry(level, st.kind, dir, *number);
  // The level points at the directory opened last. Events written next use this handle or the
  // number below to find their directory.
  level->results_dir = dir;
  level->current_dir_number = *number;
  // page_entries is the index the next stored entry will get, hence the first one this level can
  // own.
  if (paged) level->first_page_entry = static_cast<int32_t>(d->page_entries);
  return s;
}

Status announce(Start& st, OutputPathNode* level, int32_t number, const char* title, int32_t title_length,
                const DirectoryInfo& info) {
  uint8_t block[dirinfo::size];
  directory_info_encode(info, block);
  // For the first destination of an output with a container, the window is told of the container,
  // as number 1, in place of the directory inside it. Later destinations announce their own
  // directories.
  if (!(level->flags & resflag::announced) && level->container_dir && level->dest_dir_count <= 1) {
    DirectoryInfo box;
    bool has = false;
    // The block is read back from the store because create built the container's block in a local
    // that is gone by now. Without a stored block, zeros are sent.
    Status s = read_directory_info(level->container_dir, &box, &has);
    if (failed(s)) return s;
    uint8_t box_block[dirinfo::size] = {};
    if (has) directory_info_encode(box, box_block);
    return send_xam_dir(st.self, st.d, resnote::opened, level, level->parent, 1, title, title_length, 3,
                        dirinfo::size, box_block);
  }
  return send_xam_dir(st.self, st.d, resnote::opened, level, level->parent, number, title, title_length, 3,
                      dirinfo::size, block);
}

// Starts one level in one of three ways. A shared level that already has a directory only gets the
// destination's kind added; any other visible level gets a new directory; without a store nothing
// is written and only the notice is sent. Hidden levels get neither a directory nor a notice.
Status start_level(Start& st, OutputPathNode* level) {
  ServerData* d = st.d;
  std::string own;
  const char* title = nullptr;
  int32_t title_length = 0;
  Status s = level_title(st, level, &own, &title, &title_length);
  if (failed(s)) return s;
  const bool leaf = level->flags & pathflag::leaf;
  const bool hidden = level->flags & pathflag::hidden;
  DirectoryInfo info;
  int32_t number = 0;
  bool made = false, container_made = false;  // the container's notice is announce's
  if (d->results_store && !leaf && level->results_dir) {
    bool has = false;
    s = read_directory_info(level->results_dir, &info, &has);
    if (!failed(s)) {
      // Kinds accumulate: a procedure level opened by one destination and reached by a second
      // carries both bits, while its directory and number stay the same.
      info.kinds |= st.kind;
      s = write_directory_info(level->results_dir, info);
    }
    number = level->current_dir_number;
  } else if (d->results_store && !hidden) {
    // An output's own level comes here for each destination, even when results_dir is already set,
    // because the case above takes shared levels only.
    s = create(st, level, title, title_length, &info, &number, &container_made);
    made = !failed(s);
  } else if (d->results_store || hidden) {
    // With a store, only a hidden level gets this far.
    return 0;
  }
  if (failed(s) || !st.messages) return s;
  if (!d->results_store) {
    // Without a store a shared level is announced once, but an output's own level for each
    // destination. Number 0 and a zeroed block go in place of a directory.
    if ((level->flags & resflag::announced) && !leaf) return 0;
    const uint8_t zeros[dirinfo::size] = {};
    return send_xam_dir(st.self, d, resnote::opened, level, level->parent, 0, title, title_length, 3, dirinfo::size,
                        zeros);
  }
  // A shared level that was announced stays quiet when another destination joins it; a new
  // directory of an output is announced each time.
  if (!(level->flags & resflag::announced) || (leaf && made)) return announce(st, level, number, title, title_length, info);
  (void)container_made;
  return 0;
}

// The items are the output interface, the view, the destination's kind and the by view, in that
// order. Only the first is required; the others fall back to null or 0.
Status directory_start(Object* self, ServerData* d, Items in) {
  auto* iface = static_cast<OutputInterface*>(in.at(0) ? in.at(0)->v.ptr : nullptr);
  auto* output = iface ? static_cast<OutputPathNode*>(iface->path_node) : nullptr;
  if (!output) return st::bad_item;
  const int32_t kind = in.at(2) ? static_cast<int32_t>(in.at(2)->v.i64) : 0;
  const uint32_t options = d->base.options ? *d->base.options : 0;
  if ((options & servopt::results_off) || output->route == 1 || !(output->flags & pathflag::leaf) ||
      kind == reskind::internal_document)
    return 0;
  // Held until the function returns, since serials, page counts and the levels' tables are shared
  // by the destinations.
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Start st{self, d, iface, output, in.at(1) ? in.at(1)->v.obj : nullptr, in.at(3) ? in.at(3)->v.obj : nullptr,
           kind, {}, (options & servopt::results_tracking) != 0};
  std::vector<OutputPathNode*> levels;
  for (OutputPathNode* l = output; l; l = l->parent) levels.push_back(l);
  // Outermost first: parent_directory needs the ancestors' directories to exist already.
  std::reverse(levels.begin(), levels.end());
  for (OutputPathNode* level : levels) {
    Status s = start_level(st, level);
    // The first failure ends the start, so the levels further in get no directory.
    if (failed(s)) return s;
  }
  if (st.messages && !(output->flags & resflag::output_announced)) {
    std::string_view cls;
    if (st.view && st.view->cls && st.view->cls->layout) cls = st.view->cls->layout->class_name;
    Status s = send_output_notice(self, d, output, cls, template_text(iface));
    // Marked before the failure is looked at, so a failed notice is not sent again for the next
    // destination. An output without a name is not marked and is announced for each one.
    if (output->name_length > 0) output->flags |= resflag::output_announced;
    if (failed(s)) return s;
  }
  return 0;
}

// ---- Directory end ----

// A PostScript directory is refined at close into the printer kind the
// level's flags name.
int32_t refined_printer_kind(uint32_t flags) {
  // The order matters: with several of these bits set the first test that holds wins, and with
  // none the kind stays postscript.
  if (flags & 0x1000000) return reskind::postscript;
  if (flags & 0x40000000) return reskind::pdf;
  if (flags & 0x20000000) return reskind::pcl;
  if (flags & 0x80000000u) return reskind::measured;
  return reskind::postscript;
}

// Fills in what is known only at the end. Of the block read back from the directory, whatever is
// not set here stays as it was written at the start.
void close_block(ServerData* d, OutputPathNode* level, DirectoryInfo* info, int32_t kind) {
  const uint32_t options = d->base.options ? *d->base.options : 0;
  if (options & kStatGraphs) info->kinds |= reskind::internal_document;
  const bool pages = level->flags & resflag::pages;
  if (pages) info->counter = static_cast<int32_t>(d->top_level_counter);
  if (pages || (info->kinds & reskind::paged)) {
    info->first_page = level->first_page_entry;
    // page_entries is one past the last entry. A level that began at entry 10 and stored two
    // pages, each a pair of entries, finds 14 here and records 10 to 13.
    info->last_page = d->page_entries - 1;
  } else {
    info->first_page = info->last_page = dirinfo::none;
  }
  if (level->flags & resflag::graphs) info->flags |= dirinfo::has_graphs;
  info->image = level->image_flag;
  // This replaces the stored flags with the level's own, which is why the closed bit is added
  // after it.
  if (kind == reskind::postscript) {
    info->flags = level->flags;
    info->kind = refined_printer_kind(level->flags);
  }
  info->flags |= dirinfo::closed;
}

// The level's pages and graphs reach its parent; a top level with pages moves
// the top-level counter on.
void pass_up(ServerData* d, OutputPathNode* level) {
  OutputPathNode* parent = level->parent;
  if (level->flags & resflag::graphs && parent) {
    parent->flags |= resflag::graphs;
    // -1 is the mark that recording a graph leaves on a parent without graphs. The first child
    // with graphs to end replaces it with its own first entry.
    if (parent->first_page_entry == -1) parent->first_page_entry = level->first_page_entry;
  }
  if (!(level->flags & resflag::pages)) return;
  if (!parent) {
    // Pages are counted up the tree one level at a time as levels end, so the counter moves once
    // for a top level, however many outputs it held.
    d->top_level_counter += 1;
  } else if (!(parent->flags & resflag::pages)) {
    // Only the first child with pages sets the parent's first entry; later children begin further
    // on and must not move it.
    parent->flags |= resflag::pages;
    parent->first_page_entry = level->first_page_entry;
  }
}

Status close_notice(Object* self, ServerData* d, OutputPathNode* level, int32_t number, const DirectoryInfo& info,
                    int64_t kind) {
  const uint32_t options = d->base.options ? *d->base.options : 0;
  Status s = 0;
  // A shared level is announced as closed once. The internal document is left out when the level
  // has room for more than one directory.
  const bool closed_shared = (level->flags & resflag::closed) && !(level->flags & pathflag::leaf);
  const bool internal_of_several = kind == reskind::internal_document && level->dest_dir_capacity > 1;
  if ((options & servopt::results_tracking) && !closed_shared && !internal_of_several) {
    uint8_t block[dirinfo::size];
    directory_info_encode(info, block);
    const std::string_view title = node_label_text(level);
    s = send_xam_dir(self, d, resnote::closed, level, level->parent, number, title.data(),
                     size32(title.size()), 3, dirinfo::size, block);
  }
  // Set even when no notice was sent, so it means the level was closed, not that the window heard
  // of it.
  level->flags |= resflag::closed;
  return s;
}

Status close_container(Object* self, ServerData* d, OutputPathNode* level) {
  DirectoryInfo box;
  bool has = false;
  Status s = read_directory_info(level->container_dir, &box, &has);
  if (failed(s)) return s;
  // The closed and container bits are added to those stored at the start, and the bit that would
  // give the container a container of its own is kept out.
  box.flags = (box.flags | dirinfo::container | dirinfo::closed) & ~resflag::has_container;
  if (level->flags & resflag::graphs) box.flags |= dirinfo::has_graphs;
  if ((box.kinds & reskind::paged) && !(level->flags & resflag::graphs))
    box.counter = static_cast<int32_t>(d->top_level_counter);
  if (box.kinds & reskind::paged) {
    box.first_page = level->first_page_entry;
    box.last_page = d->page_entries - 1;
  }
  box.image = level->image_flag;
  s = write_directory_info(level->container_dir, box);
  // Closed and zeroed before the write's status is looked at, so a failure does not leave a handle
  // that free_table would close a second time.
  xysclos(level->container_dir, 1);
  level->container_dir = 0;
  if (failed(s)) return s;
  const uint32_t options = d->base.options ? *d->base.options : 0;
  if (!(options & servopt::results_tracking)) return 0;
  uint8_t block[dirinfo::size];
  directory_info_encode(box, block);
  const std::string_view title = node_label_text(level);
  s = send_xam_dir(self, d, resnote::closed, level, level->parent, 1, title.data(), size32(title.size()),
                   3, dirinfo::size, block);
  level->flags |= resflag::closed;
  return s;
}

Status close_entry(Object* self, ServerData* d, OutputPathNode* level, int32_t i) {
  ResultsDestDir& e = level->dest_dirs[i];
  DirectoryInfo info;
  bool has = false;
  Status s = read_directory_info(e.dir, &info, &has);
  if (!failed(s)) {
    close_block(d, level, &info, static_cast<int32_t>(e.kind));
    s = write_directory_info(e.dir, info);
  }
  // The handle is closed whether or not its block could be updated. Zeroing it here, and in
  // results_dir when that is the same one, keeps free_table from closing it again and later code
  // from using it.
  xysclos(e.dir, 1);
  if (level->results_dir == e.dir) level->results_dir = 0;
  e.dir = 0;
  if (failed(s)) return s;
  // Entries are closed from last to first, so entry 0 is where the container ends too. With three
  // entries and a container, 2 and 1 send their own notices, and 0 closes the container, whose
  // notice takes the place of its own.
  if (i > 0 || !level->container_dir) return close_notice(self, d, level, e.number, info, e.kind);
  return close_container(self, d, level);
}

// Closes whatever an interrupted close left open and returns the level to its unstarted state. The
// null table and zero count are what create tests before it sizes a table again.
void free_table(OutputPathNode* level) {
  for (int32_t i = 0; i < level->dest_dir_count; ++i)
    if (level->dest_dirs[i].dir) xysclos(level->dest_dirs[i].dir, 1);
  if (level->dest_dirs) pool_free(level->pool, level->dest_dirs);
  level->dest_dirs = nullptr;
  level->dest_dir_count = level->dest_dir_capacity = 0;
  if (level->container_dir) xysclos(level->container_dir, 1);
  level->results_dir = level->container_dir = 0;
}

Status directory_end(Object* self, ServerData* d, Items in) {
  auto* level = static_cast<OutputPathNode*>(in.at(0) ? in.at(0)->v.ptr : nullptr);
  if (!level) return 0;
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  const uint32_t options = d->base.options ? *d->base.options : 0;
  constexpr int64_t kRunModeTracking = 0x10;
  // Without a store there is no block to send, so the notice goes out with length 0 and the
  // level's current number.
  if ((options & servopt::results_tracking) && (d->run_mode & kRunModeTracking) && !d->results_store) {
    const std::string_view title = node_label_text(level);
    Status s = send_xam_dir(self, d, resnote::closed, level, level->parent, level->current_dir_number, title.data(),
                            size32(title.size()), 3, 0, nullptr);
    if (failed(s)) return s;
  }
  // With results off and no directory, only the page mark is kept going: the event call still sets
  // it on the level, and here it moves to the parent or advances the top-level counter.
  if ((options & servopt::results_off) && !level->results_dir) {
    if (level->flags & resflag::pages) {
      if (!level->parent) d->top_level_counter += 1;
      else level->parent->flags |= resflag::pages;
    }
    return 0;
  }
  if ((level->flags & pathflag::hidden) || level->route == 1) return 0;
  Status s = 0;
  if (d->results_store && level->dest_dir_count > 0) {
    // Stops at the first failure; free_table below closes the directories that were not reached.
    for (int32_t i = level->dest_dir_count - 1; i >= 0 && !failed(s); --i) s = close_entry(self, d, level, i);
    // Must follow the closing loop, because the blocks written there record the top-level counter
    // before this call may raise it. It runs even when a close failed, so the parents still learn
    // of the pages.
    pass_up(d, level);
  }
  free_table(level);
  return s;
}
}  // namespace

YOL_METHOD(server_dirf) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  Items in(count, items);
  // Any selector other than dirf_open is handled as directory end.
  Status s = selector == sel::dirf_open ? directory_start(self, d, in) : directory_end(self, d, in);
  if (failed(s)) xprrlog(0, s);
  return 0;
}
