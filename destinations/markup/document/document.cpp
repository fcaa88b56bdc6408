// MARKUP.DOCUMENT: the class, its attributes, and delete, which frees what
// the document owns and leaves what it borrowed from its adapter.
#include "destinations/markup/document/document.h"

#include <iterator>

#include "destinations/markup/classes.h"
#include "destinations/markup/document/graph_kinds.h"
#include "host/core/log.h"
#include "yol/include/yol_services.h"

namespace {
// Sets up the document class: its method table, its attribute declarations, and the one accessor
// that serves all the declared attributes. An attribute request is matched first against the owned
// texts, then the integer fields, then the object fields, and last the flags and the format list.
// The texts are held in the object's pool and indexed by MarkupText, so attribute requests and
// direct calls to markup_set_text reach the same storage. Deleting closes an open stream, releases
// the document's own state and texts, and hands over to the parent class.
const char* const kModules[] = {"QUVXML  "};

// Pairs an attribute id with its index in the document's texts. The index is stored in the row, so
// the order of the rows in kTexts does not matter.
struct TextAttribute {
  int16_t id;
  MarkupText text;
};
constexpr TextAttribute kTexts[] = {
    {attr::base_url, MarkupText::base_name},
    {attr::url, MarkupText::url},
    {attr::document_title, MarkupText::title},
    {attr::tagset_split, MarkupText::split},
    {attr::tagset_space, MarkupText::space},
    {attr::empty_text, MarkupText::empty},
    {attr::release_text, MarkupText::release},
    {attr::long_release_text, MarkupText::long_release},
    {attr::creation_date, MarkupText::date},
    {attr::creation_time, MarkupText::time},
    {attr::creator_text, MarkupText::creator},
    {attr::creator_user, MarkupText::creator_user},
    {attr::creator_host, MarkupText::creator_host},
    {attr::recorded_output_name, MarkupText::output_name},
    {attr::recorded_output_label, MarkupText::output_label},
    {attr::recorded_colcount, MarkupText::colcount},
    {attr::recorded_procedure, MarkupText::procedure},
    {attr::tagset_note, MarkupText::note},
    {attr::tagset_name, MarkupText::tagset_name},
    {attr::zoned_date, MarkupText::zoned_date},
    {attr::zoned_time, MarkupText::zoned_time},
    {attr::begin_well_formed, MarkupText::raw_open},
    {attr::end_well_formed, MarkupText::raw_close},
};
// Adding a MarkupText without a row stops the build. A repeated row is not caught by this, as only
// the number is compared.
static_assert(std::size(kTexts) == static_cast<size_t>(MarkupText::count));

// Returns the field's address so that one path in doc_attribute can both read and set it; null
// means the id is no integer field and the search goes on.
int32_t* int_field(MarkupDocData* d, int16_t id) {
  switch (id) {
    case attr::markup_file_kind: return &d->kind;
    case attr::stacked_columns_field: return &d->stacked_columns_field;
    case attr::hierarchical_data_field: return &d->hierarchical_data_field;
    case attr::ext_graph_instance: return &d->ext_graph_instance;
    case attr::file_code: return &d->file_code;
    default: return nullptr;
  }
}

// Works as int_field does for the two object attributes, which doc_attribute answers but refuses
// to set.
Object** object_field(MarkupDocData* d, int16_t id) {
  switch (id) {
    case attr::tagset_object: return &d->tagset;
    case attr::stream_dictionary: return &d->streams;
    default: return nullptr;
  }
}

// Handles one attribute a call, the one in items[0]. The lookups run in turn and the first match
// returns, so an id should appear in only one of them.
YOL_METHOD(doc_attribute) {
  (void)context, (void)count;
  MarkupDocData* d = markup_doc(self);
  AttributeItem& it = items[0];
  for (const TextAttribute& t : kTexts)
    if (t.id == it.id) return textout::owned_access(self, &d->texts[static_cast<int32_t>(t.text)], selector, items);
  if (int32_t* field = int_field(d, it.id)) {
    // Any selector other than set_attrs is treated as a read. The item's own status is cleared as
    // well as the return value being 0.
    if (selector == sel::set_attrs) *field = item_int(it);
    else answer_i32(it, *field);
    it.status = 0;
    return 0;
  }
  if (Object** field = object_field(d, it.id)) {
    // The tagset and the streams are the document's to set (new, reset_tagset).
    if (selector == sel::set_attrs) return st::attr_not_set;
    answer_obj(it, *field);
    return 0;
  }
  switch (it.id) {
    case attr::markup_content_flags:
      // The flags are declared as 64 bits: an i64 item is taken whole, and any other type goes
      // through item_int.
      if (selector == sel::set_attrs) d->content_flags = it.type == ty::i64 ? it.v.i64 : item_int(it);
      else answer_i64(it, d->content_flags);
      it.status = 0;
      return 0;
    case attr::format_list:
      // Only the pointer is stored. The list is not copied, so it has to outlive its use by the
      // document.
      if (selector == sel::set_attrs) d->format_list = it.v.ptr;
      else answer_ptr(it, d->format_list);
      it.status = 0;
      return 0;
    default: return st::attr_not_set;
  }
}

YOL_METHOD(doc_delete) {
  (void)count, (void)items;
  {
    // The inner block ends the trace guard before the parent's delete runs, since the guard was
    // made with self.
    TraceGuard trace(self, context, selector);
    MarkupDocData* d = markup_doc(self);
    // The stream is closed first, while the tagset's special characters and
    // settings the last flush may read are still there.
    if (d->open) send(self, sel::close);
    // Reached whether or not the close succeeded, because its result is not looked at: a failing
    // stream does not keep the document from being freed.
    markup_end_tagset_state(self);
    markup_drop_graph_events(self);
    markup_free_stores(self);
    // The texts go back to self->pool, so this must come before the parent's delete takes the
    // object apart.
    for (textout::OwnedText& t : d->texts) textout::owned_free(self->pool, &t);
  }
  // This must stay the last step, with nothing of the object used after it.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr int32_t kRw = attraccess::read_write;
constexpr int32_t kRo = attraccess::read_only;
// Each type here has to agree with the way doc_attribute handles the id: text through the owned
// texts, i32 through int_field, and the i64, pointer and object rows through their own branches.
// An attribute declared here but unknown there would be answered with attr_not_set. The two
// read-only rows match the refusal to set objects.
constexpr AttributeDeclaration kAttributes[] = {
    {attr::base_url, -1, kRw, ty::text, 0, 0, 0},
    {attr::url, -1, kRw, ty::text, 0, 0, 0},
    {attr::document_title, -1, kRw, ty::text, 0, 0, 0},
    {attr::tagset_split, -1, kRw, ty::text, 0, 0, 0},
    {attr::tagset_space, -1, kRw, ty::text, 0, 0, 0},
    {attr::empty_text, -1, kRw, ty::text, 0, 0, 0},
    {attr::release_text, -1, kRw, ty::text, 0, 0, 0},
    {attr::long_release_text, -1, kRw, ty::text, 0, 0, 0},
    {attr::creation_date, -1, kRw, ty::text, 0, 0, 0},
    {attr::creation_time, -1, kRw, ty::text, 0, 0, 0},
    {attr::creator_text, -1, kRw, ty::text, 0, 0, 0},
    {attr::creator_user, -1, kRw, ty::text, 0, 0, 0},
    {attr::creator_host, -1, kRw, ty::text, 0, 0, 0},
    {attr::recorded_output_name, -1, kRw, ty::text, 0, 0, 0},
    {attr::recorded_output_label, -1, kRw, ty::text, 0, 0, 0},
    {attr::recorded_colcount, -1, kRw, ty::text, 0, 0, 0},
    {attr::recorded_procedure, -1, kRw, ty::text, 0, 0, 0},
    {attr::tagset_note, -1, kRw, ty::text, 0, 0, 0},
    {attr::tagset_name, -1, kRw, ty::text, 0, 0, 0},
    {attr::zoned_date, -1, kRw, ty::text, 0, 0, 0},
    {attr::zoned_time, -1, kRw, ty::text, 0, 0, 0},
    {attr::begin_well_formed, -1, kRw, ty::text, 0, 0, 0},
    {attr::end_well_formed, -1, kRw, ty::text, 0, 0, 0},
    {attr::markup_file_kind, -1, kRw, ty::i32, 0, 0, 0},
    {attr::stacked_columns_field, -1, kRw, ty::i32, 0, 0, 0},
    {attr::hierarchical_data_field, -1, kRw, ty::i32, 0, 0, 0},
    {attr::ext_graph_instance, -1, kRw, ty::i32, 0, 0, 0},
    {attr::file_code, -1, kRw, ty::i32, 0, 0, 0},
    {attr::markup_content_flags, -1, kRw, ty::i64, 0, 0, 0},
    {attr::format_list, -1, kRw, ty::pointer, 0, 0, 0},
    {attr::tagset_object, -1, kRo, ty::object, 0, 0, 0},
    {attr::stream_dictionary, -1, kRo, ty::object, 0, 0, 0},
};
// The 9 are the five integer fields, the content flags, the format list and the two objects. With
// 23 texts that makes 32 rows, so a text added to kTexts but not declared above stops the build.
static_assert(std::size(kAttributes) == std::size(kTexts) + 9);

// new_ is bound to the class because no instance exists when it is called; the other methods need
// one. Nine selectors, from break_line to center_end, share mupdoc_plain_inline, which can tell
// them apart by the selector it is passed. A new handler takes effect only once it has a row here.
constexpr Method kMethods[] = {
    {sel::new_, mupdoc_new, Bind::class_method},
    {sel::get_file_code, mupdoc_get_file_code, Bind::instance},
    {sel::reset_tagset, mupdoc_reset_tagset, Bind::instance},
    {sel::open, mupdoc_open, Bind::instance},
    {sel::get_special_chars, mupdoc_get_special_chars, Bind::instance},
    {sel::event_out, mupdoc_event_out, Bind::instance},
    {sel::delete_, doc_delete, Bind::instance},
    {sel::doc_start, mupdoc_doc_start, Bind::instance},
    {sel::doc_end, mupdoc_doc_end, Bind::instance},
    {sel::contents_start, mupdoc_contents_start, Bind::instance},
    {sel::code_start, mupdoc_code_start, Bind::instance},
    {sel::data_start, mupdoc_data_start, Bind::instance},
    {sel::stylesheet_start, mupdoc_stylesheet_start, Bind::instance},
    {sel::top_page, mupdoc_top_page, Bind::instance},
    {sel::write_styles, mupdoc_write_styles, Bind::instance},
    {sel::write_style, mupdoc_write_style, Bind::instance},
    {sel::yol_tag, mupdoc_yol_tag, Bind::instance},
    {sel::put_string, mupdoc_put_string, Bind::instance},
    {sel::no_clean, mupdoc_no_clean, Bind::instance},
    {sel::format_text, mupdoc_format_text, Bind::instance},
    {sel::get_split, mupdoc_get_split, Bind::instance},
    {sel::get_space, mupdoc_get_space, Bind::instance},
    {sel::format_function, mupdoc_format_function, Bind::instance},
    {sel::break_line, mupdoc_plain_inline, Bind::instance},
    {sel::line, mupdoc_plain_inline, Bind::instance},
    {sel::paragraph, mupdoc_plain_inline, Bind::instance},
    {sel::map_start, mupdoc_plain_inline, Bind::instance},
    {sel::map_end, mupdoc_plain_inline, Bind::instance},
    {sel::pre_start, mupdoc_plain_inline, Bind::instance},
    {sel::pre_end, mupdoc_plain_inline, Bind::instance},
    {sel::center_start, mupdoc_plain_inline, Bind::instance},
    {sel::center_end, mupdoc_plain_inline, Bind::instance},
    {sel::list_start, mupdoc_list_start, Bind::instance},
    {sel::list_end, mupdoc_list_end, Bind::instance},
    {sel::list_entry, mupdoc_list_entry, Bind::instance},
    {sel::document_ref, mupdoc_document_ref, Bind::instance},
    {sel::area, mupdoc_area, Bind::instance},
    {sel::image, mupdoc_image, Bind::instance},
    {sel::href, mupdoc_href, Bind::instance},
    {sel::OnLoad_Object_Start, mupdoc_onload_start, Bind::instance},
    {sel::OnLoad_Object_End, mupdoc_onload_end, Bind::instance},
    {sel::fillin_window_onload_block, mupdoc_onload_block, Bind::instance},
    {sel::association_start, mupdoc_association_start, Bind::instance},
    {sel::association_end, mupdoc_association_end, Bind::instance},
    {sel::caption_start, mupdoc_caption_start, Bind::instance},
    {sel::caption_end, mupdoc_caption_end, Bind::instance},
    {sel::stacked_value_start, mupdoc_stacked_value_start, Bind::instance},
    {sel::stacked_value_end, mupdoc_stacked_value_end, Bind::instance},
    {sel::stacked_cell_start, mupdoc_stacked_cell_start, Bind::instance},
    {sel::stacked_cell_end, mupdoc_stacked_cell_end, Bind::instance},
    {sel::grseg, mupdoc_grseg, Bind::instance},
    {sel::begin_create_graph, mupdoc_begin_create_graph, Bind::instance},
    {sel::end_create_graph, mupdoc_end_create_graph, Bind::instance},
};
// Joins doc_attribute to the methods as the accessor for the declared attributes, so get and set
// need no rows of their own in kMethods.
constexpr auto kTable = with_accessors(kMethods, kAttributes, doc_attribute);
}  // namespace

// Sets a text by its index, without the search through kTexts. `t` must be a real text:
// MarkupText::count would index past the array. The stored text is released in doc_delete.
Status markup_set_text(Object* doc, MarkupText t, std::string_view text) {
  return textout::owned_set(doc->pool, &markup_doc(doc)->texts[static_cast<int32_t>(t)], text);
}

// Returns a copy, so the result does not depend on how long the string manager keeps its own text.
// A null handle, a null manager, a failed lookup and an empty text all give an empty string, and
// the caller cannot tell them apart.
std::string markup_handle_text(Object* strings, void* handle) {
  const char* text = nullptr;
  int32_t length = 0;
  // The order of the tests matters: the handle and the manager are checked before the lookup uses
  // them, and text and length are looked at only after it succeeds.
  if (!handle || !strings || failed(yolv::yolgstr(strings, static_cast<StringHandle>(handle), &text, &length)) ||
      !text || length <= 0)
    return {};
  // The length given by the lookup bounds the copy, so the text need not end in a null character.
  return std::string(text, static_cast<size_t>(length));
}

// Names GENIO.DOCUMENT as the parent, which is where doc_delete sends its final delete. The size
// of MarkupDocData is passed along as the size of the instance data, so fields added to that
// struct need no change here.
Status mupdoc(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "DOCUMENT", "GENIO.DOCUMENT", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(MarkupDocData)), 0x803},
                     kTable);
}
