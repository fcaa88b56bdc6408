// MARKUP.ODA: the file names, URLs and titles the adapter keeps, each of any
// length, served as attributes.
#include <iterator>

#include "destinations/markup/adapter/oda.h"

namespace {
// Ties each text attribute id to a slot in the adapter's texts array, so that callers holding a
// MupText and attribute requests holding an id reach the same string. The strings are owned by the
// object and live in its pool until markup_oda_free_texts releases them.
#define ID(name) attr::name,
constexpr int16_t kIds[] = {MUPODA_TEXT_ATTRIBUTES(ID)};
#undef ID
// kIds is indexed by MupText, so it must keep the enum's order; this checks the length only.
static_assert(std::size(kIds) == static_cast<size_t>(MupText::count));
}  // namespace

int16_t markup_oda_text_id(MupText t) { return kIds[static_cast<int32_t>(t)]; }

MupText markup_oda_text_of(int16_t id) {
  for (int32_t i = 0; i < static_cast<int32_t>(MupText::count); ++i)
    if (kIds[i] == id) return static_cast<MupText>(i);
  // The enum's count doubles as "no such id": test for it before indexing texts.
  return MupText::count;
}

std::string_view markup_oda_text(const MarkupOdaData* d, MupText t) {
  return textout::owned_view(d->texts[static_cast<int32_t>(t)]);
}

Status markup_oda_set_text(Object* self, MupText t, std::string_view text) {
  return textout::owned_set(self->pool, &markup_oda(self)->texts[static_cast<int32_t>(t)], text);
}

void markup_oda_free_texts(Object* self) {
  for (textout::OwnedText& t : markup_oda(self)->texts) textout::owned_free(self->pool, &t);
  textout::owned_free(self->pool, &markup_oda(self)->href);
}

YOL_METHOD(mupoda_text) {
  (void)context, (void)count;
  const MupText t = markup_oda_text_of(items[0].id);
  if (t == MupText::count) return st::attr_not_set;
  return textout::owned_access(self, &markup_oda(self)->texts[static_cast<int32_t>(t)], selector, &items[0]);
}
