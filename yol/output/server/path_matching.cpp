// yoleqp: bottom-up comparison of a selection entry with an output path, and
// the table of earlier output names per procedure that the comparison also
// accepts for the bottom level.
#include "yol/output/server/path_matching.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/messages.h"
#include "hostcm/strings.h"

namespace {
struct NamePair {
  const char* current;
  const char* earlier;
};

struct ProcedureRow {
  const char* procedure;  // upper case
  const NamePair* pairs;  // ascending by current name, ignoring case
  int32_t count;
};

// Our own catalogue of renamed outputs: procedures whose output names changed
// keep answering selections written with the old names.
constexpr NamePair kFreqPairs[] = {{"CrossTabFreqs", "Table"}, {"OneWayFreqs", "Frequencies"}};
constexpr NamePair kMeansPairs[] = {{"Summary", "Statistics"}};
constexpr NamePair kRegPairs[] = {{"FitStatistics", "Fit"}, {"ParameterEstimates", "Estimates"}};
// Ascending by procedure name.
constexpr ProcedureRow kTranProc[] = {
    {"FREQ", kFreqPairs, 2},
    {"MEANS", kMeansPairs, 1},
    {"REG", kRegPairs, 2},
};

bool same_text(const char* a, int32_t la, const char* b, int32_t lb) { return la == lb && wzsteqn(a, la, b, lb) == 1; }

// Case-insensitive order over the shorter of the entry's length (terminator
// included) and the key's length + 1, so only whole names are equal.
int32_t compare_key(const char* key, int32_t key_length, const char* entry) {
  const int32_t entry_length = static_cast<int32_t>(std::strlen(entry)) + 1;
  const int32_t n = std::min(entry_length, key_length + 1);
  std::string k(key, static_cast<size_t>(key_length));
  return wzbcup(k.c_str(), entry, n);
}

template <class Row, class Key>
const Row* binary_search(const Row* rows, int32_t count, const char* key, int32_t key_length, Key key_of) {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int32_t c = compare_key(key, key_length, key_of(rows[middle]));
    if (c < 0)
      high = middle - 1;
    else if (c > 0)
      low = middle + 1;
    else
      return &rows[middle];
  }
  return nullptr;
}

const OutputPathNode* visible(const OutputPathNode* n) {
  while (n && (n->flags & pathflag::hidden)) n = n->parent;
  return n;
}

bool levels_match(const OutputPathNode* a, const OutputPathNode* b) {
  if (a->name_length > 0 && b->name_length > 0 &&
      same_text(output_path_name(a), a->name_length, output_path_name(b), b->name_length))
    return true;
  return a->label_length > 0 && b->label_length > 0 &&
         same_text(output_path_label(a), a->label_length, output_path_label(b), b->label_length);
}

// The earlier-name row that lets the entry's bottom level stand for the path's.
const NamePair* earlier_name(const OutputPathNode* entry, const OutputPathNode* path, int32_t compare_counts,
                             const ProcedureName* procedure) {
  const ProcedureRow* row = binary_search(kTranProc, static_cast<int32_t>(std::size(kTranProc)), procedure->text,
                                          procedure->length, [](const ProcedureRow& r) { return r.procedure; });
  if (!row || row->count == 0 || path->name_length == 0) return nullptr;
  const NamePair* pair = binary_search(row->pairs, row->count, output_path_name(path), path->name_length,
                                       [](const NamePair& p) { return p.current; });
  if (!pair) return nullptr;
  if (compare_counts && entry->count != path->count) return nullptr;
  if (entry->name_length == 0) return nullptr;
  const int32_t earlier_length = static_cast<int32_t>(std::strlen(pair->earlier));
  return same_text(output_path_name(entry), entry->name_length, pair->earlier, earlier_length) ? pair : nullptr;
}
}  // namespace

int32_t yoleqp(const OutputPathNode* entry, const OutputPathNode* path, int32_t compare_counts,
               const ProcedureName* procedure, int32_t log_flag) {
  entry = visible(entry);
  path = visible(path);
  if (!entry || !path) return 1;
  const OutputPathNode* const entry_bottom = entry;
  const OutputPathNode* const path_bottom = path;
  const NamePair* renamed = nullptr;
  while (true) {
    bool matched = (!compare_counts || entry->count == path->count) && levels_match(entry, path);
    if (!matched) {
      // Only the bottom level may go by an earlier name, and only once.
      if (!procedure || procedure->length <= 0 || renamed || entry != entry_bottom || path != path_bottom) return 0;
      renamed = earlier_name(entry, path, compare_counts, procedure);
      if (!renamed) return 0;
    }
    entry = yolparp(const_cast<OutputPathNode*>(entry));
    path = yolparp(const_cast<OutputPathNode*>(path));
    if (!entry || !path) break;
  }
  if (renamed && log_flag)
    xpmlog(580, 320, {std::string(procedure->text, static_cast<size_t>(procedure->length)), renamed->earlier,
                      renamed->current});
  return 1;
}
