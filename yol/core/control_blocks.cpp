// Session and task control blocks: created on first use, kept as named values
// of the host's contexts, torn down by exit handlers the host runs.
#include "yol/include/control_blocks.h"

#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/core/graphics_switch.h"
#include "yol/core/preference_words.h"
#include "yol/core/preferences.h"

namespace {
constexpr char kSessionName[] = "__YOL_SGCB";
constexpr int32_t kSessionNameLength = 10;
constexpr char kTaskName[] = "__YOL_LCB";
constexpr int32_t kTaskNameLength = 9;
constexpr int32_t kSuffixMax = 12;

TaskContext* context_or_current(TaskContext* context) { return context ? context : host_current_context(); }

Status report(Status s) {
  xprrlog(0, s);
  return s;
}

// Gives "YOL", or "YOL_" and at most kSuffixMax characters of the session's suffix: a suffix of 15
// characters yields a name of 4 + 12 = 16. A failed lookup or an empty suffix leaves the plain
// "YOL".
std::string subcontext_name(Session* session) {
  std::string name = "YOL";
  char suffix[256];
  int32_t n = 0;
  if (!failed(xytngp(session, 2, "__EXECUTIVE_SUFFIX", 18, suffix, sizeof suffix, &n)) && n > 0) {
    name += '_';
    name.append(suffix, static_cast<size_t>(std::min(n, kSuffixMax)));
  }
  return name;
}

void free_preferences(SessionControlBlock* b, Session* session);

// A block that exists without a server is rebuilt in place: everything but
// its statement object and CRC table is cleared. What an earlier, failed start
// allocated is released first so that nothing is lost.
void clear_for_rebuild(SessionControlBlock* b, Session* session) {
  // The rows and their names come from the session's pool, so deleting block_pool would not
  // release them, and their pointers are gone after the memset below.
  free_preferences(b, session);
  xmpoold(b->block_pool);
  // The references chained into other objects' lists leave those lists first.
  obj_ref_unlink(&b->server);
  obj_ref_unlink(&b->report_client);
  obj_ref_unlink(&b->doc_manager);
  Object* statement = b->statement;
  uint32_t* crc = b->crc_table;
  write_trace_word(&b->trace_mask, 0);
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  b->statement = statement;
  b->crc_table = crc;
}

// True when the context's name already leads to this very block; otherwise makes a handle for it
// with exitgcb as its exit handler and stores that handle under the name. A failure is logged
// here, so the caller just gives up.
bool publish(SessionControlBlock* b, TaskContext* sub) {
  int64_t handle = 0;
  if (!failed(xytngl(sub, 2, kSessionName, kSessionNameLength, &handle)) &&
      wtrsdata(sub, static_cast<int32_t>(handle)) == b)
    return true;
  int32_t h = 0;
  Status s = wtrscrt(sub, &h, b, exitgcb);
  if (!failed(s)) s = xytnsl(sub, 1, kSessionName, kSessionNameLength, h);
  if (failed(s)) report(s);
  return !failed(s);
}

bool fill_preferences(SessionControlBlock* b, Session* session) {
  auto* rows = static_cast<PreferenceRow*>(pool_alloc(session->pool, sizeof(PreferenceRow) * kPreferenceRows));
  if (!rows) return false;
  b->preferences = rows;
  for (int32_t i = 0; i < kPreferenceRows; ++i) {
    rows[i].flag = kPreferenceTemplate[i].flag;
    rows[i].message = kPreferenceTemplate[i].message;
    rows[i].attribute = kPreferenceTemplate[i].attribute;
    char text[256];
    int32_t n = 0;
    if (failed(xpmstr(kPreferenceTable, rows[i].message, text, sizeof text, &n))) n = 0;
    rows[i].name = static_cast<char*>(pool_alloc(session->pool, n + 1));
    if (!rows[i].name) return false;
    std::memcpy(rows[i].name, text, static_cast<size_t>(n));
    rows[i].name_length = n;
  }
  return true;
}

// The names go before the array that holds their pointers. Clearing the pointer at the end makes a
// second call do nothing, which matters because both clear_for_rebuild and exitgcb come here.
void free_preferences(SessionControlBlock* b, Session* session) {
  if (!b->preferences) return;
  for (int32_t i = 0; i < kPreferenceRows; ++i) pool_free(session->pool, b->preferences[i].name);
  pool_free(session->pool, b->preferences);
  b->preferences = nullptr;
}

void fill_library_record(LibraryRecord* lib, Session* session) {
  std::memset(lib, 0, sizeof *lib);
  std::memset(lib->name, ' ', sizeof lib->name);
  lib->session = session;
}

Status new_session_object(const char* cls, TaskContext* sub, Object** out) {
  AttributeItem placement = item_ptr(attr::task_context, sub);
  return host_new_inst("yol", cls, out, &placement);
}

// Table for a 32-bit CRC taken most significant bit first: 256 entries of 4 bytes fill the 1024
// requested. An entry is its index in the top byte, shifted left eight times, with the polynomial
// applied by exclusive or whenever a one falls out. Index 1 loses its one at the eighth shift, so
// entry 1 is 0x04C11DB7; index 2 loses it one shift earlier, so entry 2 is 0x09823B6E. A table
// kept over a rebuild is reused.
bool make_crc_table(SessionControlBlock* b, TaskContext* sub) {
  if (b->crc_table) return true;
  b->crc_table = static_cast<uint32_t*>(pool_alloc(sub->pool, 1024, 0x2004));
  if (!b->crc_table) return false;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
    b->crc_table[i] = c;
  }
  return true;
}

bool make_static_graph(SessionControlBlock* b, TaskContext* sub) {
  if (b->static_graph) return true;
  auto* g = static_cast<StaticGraphRecord*>(pool_alloc(sub->pool, sizeof(StaticGraphRecord)));
  char* text = g ? static_cast<char*>(pool_alloc(sub->pool, 6, 0x2004)) : nullptr;
  if (!g || !text) {
    if (g) g->name.length = g->name.capacity = 0;
    pool_free(sub->pool, g);
    return false;
  }
  std::memcpy(text, "STATIC", 6);
  // The text is exactly six bytes with no terminating zero, so readers must go by the length.
  g->name = CountedText{6, 6, text};
  g->kind = 2;
  b->static_graph = g;
  return true;
}

void set_inline_characters(SessionControlBlock* b) {
  b->escape_off = 0;
  b->escape_char = 0x03;
  b->function_open = '{';
  b->function_close = '}';
  b->fourth_char = '.';
}

void set_graph_defaults(SessionControlBlock* b) {
  static char kStatic[] = "STATIC";
  b->graph_options.image_format = RoomText{0, 6, kStatic};  // room 0: not the session's memory
  b->graph_options.antialias = antialias::on;
}

// Only a room above 0 marks text the session owns; other text, such as the static "STATIC" of
// set_graph_defaults, is merely forgotten. The record is emptied afterwards, so a second call
// frees nothing.
void free_room_text(Pool* pool, RoomText* t) {
  if (t->room > 0) pool_free(pool, t->text);
  *t = RoomText{0, 0, nullptr};
}

// The session's texts that the output statement set.
void free_session_texts(SessionControlBlock* b, Pool* pool) {
  free_room_text(pool, &b->graph_options.image_format);
  free_room_text(pool, &b->graph_options.image_name);
  free_room_text(pool, &b->procedure_label);
  free_room_text(pool, &b->report_tagset);
}

// In a session with a results window, STATGRAPHICS below YOL\GUI\RESULTS
// switches statistical graphics on from the start.
void switch_graphics_for_results(SessionControlBlock* b, TaskContext* sub) {
  int64_t mode = 0;
  if (failed(xytngl(sub, 0, "__EXECUTIVE_RUNMODE", 19, &mode)) || !(mode & 2)) return;
  RegKey key = 0;
  if (failed(xaaopen(sub, 0, kResultsKey, static_cast<int32_t>(sizeof kResultsKey - 1), &key))) return;
  std::string_view name = preference_word(prefmsg::statgraphics);
  int64_t on = 0;
  if (!name.empty()) yolqbl(sub, key, name.data(), size32(name.size()), &on);
  if (on) yolgrph(b, grswitch::on, sessopt::statgraph);
  xaaclos(key);
}

// Steps after the block is published: everything the session needs once.
SessionControlBlock* finish_session(SessionControlBlock* b, Session* session, TaskContext* sub) {
  // Each early return below leaves the block attached to the session but without a server; yoltini
  // takes that as a start to be repeated and rebuilds the block.
  if (!fill_preferences(b, session)) {
    report(st::out_of_memory);
    return nullptr;
  }
  b->block_pool = wmrpc(0, 1024, 0, sub);
  if (!b->block_pool) {  // the destination preferences live in it
    report(st::out_of_memory);
    return nullptr;
  }
  fill_library_record(&b->library, session);
  b->destination_preferences = PreferenceList{0, 0, nullptr};
  int32_t inherited = 0;
  Status s = yolpref(b->block_pool, nullptr, 0, 0, prefmask::all, b, &b->destination_preferences, &inherited);
  if (status_is(s, st::out_of_memory)) {  // a session without its preference list is no session
    report(s);
    return nullptr;
  }
  xam_register(session, b);
  Object* server = nullptr;
  s = new_session_object("server", sub, &server);
  if (failed(s)) {
    report(s);
    return nullptr;
  }
  if (!b->statement) {
    s = new_session_object("statement", sub, &b->statement);
    if (failed(s)) {
      // Until obj_ref_link the server is held by a local variable alone, so each failure from here
      // on has to delete it.
      host_delete(server);
      report(s);
      return nullptr;
    }
  }
  if (!make_crc_table(b, sub) || !make_static_graph(b, sub)) {
    host_delete(server);
    report(st::out_of_memory);
    return nullptr;
  }
  // The server marks the block whole: a block without one is rebuilt by the
  // next start, so it is linked only once everything else is there.
  obj_ref_link(&b->server, server);
  // Has to follow the linking: opening a destination goes through b->server and is refused without
  // one. The status is not kept, so graphics that fail to open do not stop the start.
  switch_graphics_for_results(b, sub);
  set_inline_characters(b);
  set_graph_defaults(b);
  return b;
}
}  // namespace

// Looks the block up without creating one. The answer can be a block whose start did not finish,
// so a caller that needs the server must test b->server.object.
SessionControlBlock* yolggcb(TaskContext* context) {
  TaskContext* ctx = context_or_current(context);
  if (!ctx || !ctx->session) return nullptr;
  return static_cast<SessionControlBlock*>(ctx->session->yol_block);
}

// Answers the session's block, starting it when there is none or when the one there lacks a
// server. The subcontext comes first, since the block's tables and objects are placed in it; then
// the block is allocated or cleared, published, and completed by finish_session. Null means that
// there is no session or that the start failed.
SessionControlBlock* yoltini(TaskContext* context) {
  xytgexe(1);
  TaskContext* ctx = context_or_current(context);
  Session* session = ctx ? ctx->session : nullptr;
  if (!session) return nullptr;
  auto* b = static_cast<SessionControlBlock*>(session->yol_block);
  if (b && b->server.object) return b;

  std::string name = subcontext_name(session);
  TaskContext* sub = nullptr;
  Status s = xytrcr2(xytgexe(1), session, name.data(), size32(name.size()), 128, 30720, 25600, &sub);
  if (failed(s)) {
    report(s);
    return nullptr;
  }
  if (b) {
    clear_for_rebuild(b, session);
  } else {
    b = static_cast<SessionControlBlock*>(pool_alloc(session->pool, sizeof(SessionControlBlock), 0x2006));
    if (!b) {
      report(st::out_of_memory);
      return nullptr;
    }
  }
  b->context = sub;
  b->host_session = session;
  b->decimals_limit = -1;
  int32_t kind = host_anchor()->encoding->kind;
  b->encoding_kind = kind == 2 ? 0 : kind;
  if (!publish(b, sub)) return nullptr;
  // Set before the server exists, so code run during the rest of the start finds the block through
  // yolggcb; a failure from here on leaves it for the next call to rebuild.
  session->yol_block = b;
  if (!xobinit(sub)) {
    report(st::class_not_found);
    return nullptr;
  }
  return finish_session(b, session, sub);
}

// Hands the session and its block to a new host task as two 8-byte pointers in the global pool.
// The pair is freed here only if the task cannot be created; afterwards the task refers to it.
// Failures are logged and do not stop the session's start.
void xam_register(Session* session, SessionControlBlock* block) {
  auto** pair = static_cast<void**>(pool_alloc(host_anchor()->global_pool, 16, 0x2004));
  if (!pair) {
    report(st::out_of_memory);
    return;
  }
  pair[0] = session;
  pair[1] = block;
  GlobalAnchor* a = host_anchor();
  Task* executive = a->preferred_task ? a->preferred_task : xytgexe(1);
  Task* task = xytcret(executive, "QUVODR  ", 2, pair);
  if (!task) {
    pool_free(host_anchor()->global_pool, pair);
    report(st::make(0x80000001u));
    return;
  }
  wtstpri(task, 3);
  vtdoit(task);
}

// Undoes the session start. Graphics are switched off first, because closing a destination sends a
// message to the server and reads the static graph record, and both are gone further down. A
// handle that leads to no block only clears the session's pointer.
void exitgcb(TaskContext* context, int32_t handle) {
  auto* b = static_cast<SessionControlBlock*>(wtrsdata(context, handle));
  Session* session = context ? context->session : nullptr;
  if (!b) {
    if (session) session->yol_block = nullptr;
    return;
  }
  if (b->graphics_identity) yolgrph(b, grswitch::off, sessopt::statgraph);
  if (b->static_graph && b->static_graph->identity) yolgrph(b, grswitch::off, sessopt::static_graph);
  if (b->statement) {
    host_delete(b->statement);
    b->statement = nullptr;
  }
  pool_free(context->pool, b->crc_table);
  b->crc_table = nullptr;
  free_session_texts(b, context->pool);
  if (b->static_graph) {
    pool_free(context->pool, const_cast<char*>(b->static_graph->name.text));
    pool_free(context->pool, b->static_graph);
    b->static_graph = nullptr;
  }
  if (b->block_pool) {
    free_preferences(b, session);
    std::memset(&b->library, 0, sizeof b->library);
    // The list was built in block_pool, so it is emptied rather than freed piece by piece; its
    // memory goes with the pool.
    b->destination_preferences = PreferenceList{0, 0, nullptr};
    xmpoold(b->block_pool);
    b->block_pool = nullptr;
  }
  if (Object* server = b->server.object) {
    obj_ref_unlink(&b->server);
    host_delete(server);
  }
  if (session) session->yol_block = nullptr;
}

// Finds the task's block by name or creates one of the given kind; an existing block keeps the
// kind it was made with, whatever is asked for. A procedure block also gets a string manager in a
// pool of its own, which needs a started session; if that fails, the block is removed again and
// the answer is null.
TaskControlBlock* yolilcb(TaskContext* context, int32_t kind) {
  TaskContext* ctx = context_or_current(context);
  if (!ctx) return nullptr;
  int64_t h = 0;
  TaskControlBlock* b = nullptr;
  if (!failed(xytngl(ctx, 2, kTaskName, kTaskNameLength, &h)))
    b = static_cast<TaskControlBlock*>(wtrsdata(ctx, static_cast<int32_t>(h)));
  int32_t handle = static_cast<int32_t>(h);
  if (!b) {
    if (kind < 0 || kind > 2) return nullptr;
    // A destination block is allocated only up to string_manager, so that member and whatever
    // follows it must not be touched in such a block. This is why the test below and exitlcb look
    // at b->kind before they read string_manager.
    int64_t size = kind == tcbkind::destination ? offsetof(TaskControlBlock, string_manager)
                                                : sizeof(TaskControlBlock);
    b = static_cast<TaskControlBlock*>(pool_alloc(ctx->pool, size, 0x2006));
    if (!b) return nullptr;
    if (failed(wtrscrt(ctx, &handle, b, exitlcb)) ||
        failed(xytnsl(ctx, 1, kTaskName, kTaskNameLength, handle))) {
      pool_free(ctx->pool, b);
      return nullptr;
    }
    b->kind = kind;
  }
  if (kind != tcbkind::procedure || b->kind != tcbkind::procedure || b->string_manager) return b;

  Pool* pool = nullptr;
  Object* manager = nullptr;
  if (yoltini(ctx)) {
    pool = wmrpc(0x4000, 4096, 384, ctx);
    AttributeItem placement = item_ptr(attr::pool, pool);
    if (pool && !failed(host_new_inst("yol", "string_manager", &manager, &placement))) {
      b->string_pool = pool;
      b->string_manager = manager;
      return b;
    }
  }
  if (pool) xmpoold(pool);
  // The handle and the name go before the memory, so that neither leads to a freed block.
  wtrsdel(ctx, handle);
  xytnr(ctx, kTaskName, kTaskNameLength);
  pool_free(ctx->pool, b);
  return nullptr;
}

void exitlcb(TaskContext* context, int32_t handle) {
  auto* b = static_cast<TaskControlBlock*>(wtrsdata(context, handle));
  if (!b) return;
  if (Object* principal = b->principal) {
    b->principal = nullptr;
    AttributeItem it = item_flag(attr::delete_principal, 1);
    host_delete(principal, 1, &it);
  }
  if (b->kind == tcbkind::procedure && b->string_manager) {
    AttributeItem it = item_flag(attr::delete_string_manager, 1);
    // The manager was placed in string_pool and so must be deleted before that pool.
    host_delete(b->string_manager, 1, &it);
    b->string_manager = nullptr;
    xmpoold(b->string_pool);
    b->string_pool = nullptr;
  }
  pool_free(context->pool, b);
}
