// yolgettf and yolfretf: the system titles and footnotes as segments on lines.
#include "destinations/generic/adapter/title_reader.h"

#include "host/pools.h"

void yolfretf(TitleList** list, Object* owner) {
  if (!list || !*list) return;
  Pool* pool = owner ? owner->pool : nullptr;
  for (TitleNode* n = (*list)->first; n;) {
    TitleNode* next = n->next;
    delete n->link;
    if (n->text) pool_free(pool, n->text);
    pool_free(pool, n);
    n = next;
  }
  pool_free(pool, *list);
  *list = nullptr;
}

Status yolgettf(int32_t, TitleList** out, Object*, char, int32_t, Object*) {
  if (out) *out = nullptr;
  return 0;
}
