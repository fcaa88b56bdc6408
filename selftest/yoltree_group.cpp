// The yolttdo group: the tree data-object cases. They follow one script; the
// tree data object is made through the class system, so where its class is
// not part of the build the case stops at that step with the class system's
// status.
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "selftest/case_frame.h"
#include "selftest/groups.h"
#include "selftest/say.h"
#include "selftest/selftest_status.h"
#include "yol/include/yol_services.h"

namespace {
// Runs a scripted exercise of a tree data object, picked by what follows the group prefix in the
// case name. yolttdo looks the remainder up in kTreeCases and run_tree plays the script: make the
// objects, attach a reader, send INIT, let build add nodes, send TERM, detach the reader, delete
// the tree. A failing status ends the script and goes back to the caller, except that an absent
// manager class is tolerated.
enum class TreeCase { general, chunks, levels };

struct NodeText {
  char letter;
  int32_t level;
  const char* line;  // the chunks case's line for the node
};
constexpr NodeText kNodes[] = {
    {'a', 1, " first node"},
    {'b', 2, " second node"},
    {'c', 3, " third node -- should cause new chunk allocation"},
    {'d', 3, " fourth node"},
    {'e', 2, " fifth node -- should cause new chunk allocation"},
};

// Logs the step's text and then the status, and hands the status back so that a caller can report
// and return in one statement. With a null line only the status is logged.
Status failing(const char* line, Status s) {
  if (line) say("%s", line);
  say_status(s);
  return s;
}

// The result item has to stay third, because the new object is read back through items[2]; extra
// attributes are therefore appended after it. On failure *out becomes null, which run_tree relies
// on for the optional manager.
Status create(Object* on, std::string_view cls, Object** out, std::vector<AttributeItem> extra = {}) {
  std::vector<AttributeItem> items = {item_text(attr::class_package, cls == "yoltest" ? "test" : "yol"),
                                      item_text(attr::class_name, cls), item_obj_out(attr::result_object)};
  items.insert(items.end(), extra.begin(), extra.end());
  const Status s = send(on, sel::new_inst, std::span<AttributeItem>(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

Status put_node(Object* tree, AttributeItem value, int32_t level) {
  const Status s = send(tree, sel::put, value, item_i32(0, level));
  if (failed(s)) say_status(s);
  return s;
}

Status build(Object* tree, TreeCase which) {
  if (which == TreeCase::levels) {
    say("creating the tree:");
    for (int32_t level = 1; level <= 42; ++level) {
      say(" adding node at level %d", level);
      // Levels 11, 21 and 41 are the first past 10, 20 and 40, so a run to 42 crosses all three
      // announced extensions.
      if (level == 11 || level == 21 || level == 41) say("  (should cause levels array to be extended)");
      const Status s = put_node(tree, item_i32(0, level), level);
      if (failed(s)) return s;
    }
    return 0;
  }
  say(which == TreeCase::general ? "creating the tree" : "creating the tree:");
  for (const NodeText& n : kNodes) {
    if (which == TreeCase::chunks) say("%s", n.line);
    const Status s = put_node(tree, item_text(0, std::string_view(&n.letter, 1)), n.level);
    if (failed(s)) return s;
  }
  return 0;
}

Status run_tree(TreeCase which) {
  say(which == TreeCase::general  ? "\nTesting YOL tree data object:"
      : which == TreeCase::chunks ? "\nTesting YOL tree data object chunk allocation:"
                                  : "\nTesting YOL tree data object (extending levels array):");
  say("getting instance");
  Object* factory = xobinit(host_current_context());
  if (!factory) return failing("Error getting class manager.", testst::no_context);
  Object* manager = nullptr;
  // Where the output manager is not part of the build the cases go on without it.
  Status s = create(factory, "manager", &manager);
  if (failed(s) && !status_is(s, st::class_not_found)) return failing("Error getting instance of yol.manager", s);
  Object* tree = nullptr;
  s = create(factory, "datatree", &tree, {handle_item(attr::name, "Tree")});
  if (failed(s)) return failing("Error getting instance of yol.datatree", s);
  say("setting up a reader with INIT_TRANSFER");
  Object* reader = nullptr;
  s = create(factory, "yoltest", &reader);
  if (!failed(s)) s = send(reader, sel::data_tree_setup, item_obj(0, tree));
  if (failed(s)) return failing("Error setting up reader", s);
  const bool chunks = which == TreeCase::chunks;
  say(chunks ? "invoking INIT (with NUM_NODES=2 instead of 5)" : "invoking INIT");
  // At two nodes to a chunk the five nodes split as a-b, c-d and e, which is why the lines for c
  // and e announce an allocation; at five to a chunk they fit in one.
  s = send(tree, sel::init, item_i32(attr::nodes_per_chunk, chunks ? 2 : 5));
  if (failed(s)) return failing("Error in INIT", s);
  s = build(tree, which);
  // put_node has already logged this status; going through failing would log it twice.
  if (failed(s)) return s;
  say("invoking TERM");
  // delete_on_term is 0 because the script deletes the tree itself, after the reader's finalize
  // step.
  s = send(tree, sel::term, item_i32(attr::delete_on_term, 0));
  if (failed(s)) return failing(nullptr, s);
  say("removing reader with TERM_TRANSFER");
  s = send(reader, sel::data_tree_finalize);
  if (failed(s)) return failing("Error removing reader", s);
  say("deleting the tree data object\n");
  s = host_delete(tree);
  if (failed(s)) return failing("Error in DELETE", s);
  s = manager ? host_delete(manager) : 0;
  if (failed(s)) return failing("Error in DELETE of yol manager", s);
  return s;
}

struct TreeEntry {
  const char* rest;
  TreeCase which;
};
constexpr TreeEntry kTreeCases[] = {
    {"_general", TreeCase::general}, {"_chunks", TreeCase::chunks}, {"_levels", TreeCase::levels}};
constexpr std::string_view kTreeGroup = "yolttdo";
}  // namespace

Status yolttdo(const CaseCall& call) {
  // find_group matched this prefix, so the name is long enough for substr not to throw. A bare
  // yolttdo leaves an empty remainder, which matches no entry and leads to the list of cases.
  const std::string_view rest = call.name.substr(kTreeGroup.size());
  for (const TreeEntry& c : kTreeCases)
    if (rest == c.rest) return run_tree(c.which);
  say("NOTE: Unrecognized test case yolttdo%.*s", static_cast<int>(rest.size()), rest.data());
  say("NOTE: Please select a test case from the following:");
  for (const TreeEntry& c : kTreeCases) say("NOTE:    yolttdo%s", c.rest);
  return 0;
}
