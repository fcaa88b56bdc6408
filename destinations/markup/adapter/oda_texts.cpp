// MARKUP.ODA: the file names, URLs and titles the adapter keeps, each of any
// length, served as attributes.
#include <iterator>

#include "destinations/markup/adapter/oda.h"

namespace {
constexpr int16_t kIds[] = {
    attr::body_title_text,     attr::body_base,         attr::file_label,         attr::body_url_text,
    attr::body_extension,      attr::body_url_base,     attr::body_url_extension, attr::contents_title_text,
    attr::contents_file_path,  attr::contents_url_text, attr::pages_title_text,   attr::pages_file_path,
    attr::pages_url_text,      attr::frame_title_text,  attr::frame_path,         attr::frame_url_text,
    attr::stylesheet_title_text, attr::stylesheet_file, attr::stylesheet_ref,     attr::code_title_text,
    attr::code_file,           attr::code_url,          attr::data_title_text,    attr::data_file_path,
    attr::data_url_text,       attr::path_path,         attr::path_url,           attr::gpath_path,
    attr::gpath_url,           attr::element_name,      attr::tagset_name,        attr::archive,
    attr::codebase,            attr::author,            attr::operator_name,      attr::alias,
    attr::by_output_name,      attr::by_output_label,   attr::by_output_contents_label, attr::view_kind_label,
};
static_assert(std::size(kIds) == static_cast<size_t>(MupText::count));
}  // namespace

int16_t markup_oda_text_id(MupText t) { return kIds[static_cast<int32_t>(t)]; }

MupText markup_oda_text_of(int16_t id) {
  for (int32_t i = 0; i < static_cast<int32_t>(MupText::count); ++i)
    if (kIds[i] == id) return static_cast<MupText>(i);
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
}

MARKUP_ODA_METHOD(mupoda_text) {
  (void)context, (void)count;
  const MupText t = markup_oda_text_of(items[0].id);
  if (t == MupText::count) return st::attr_not_set;
  return textout::owned_access(self, &markup_oda(self)->texts[static_cast<int32_t>(t)], selector, &items[0]);
}
