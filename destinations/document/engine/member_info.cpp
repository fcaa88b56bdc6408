// Information about an open member by code, its texts, and setting its label
// (the one change besides deleting and renaming that the engine makes).
#include <cstdio>

#include "destinations/document/engine/engine_internal.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"

namespace edoc {
namespace {
constexpr int32_t kSizeTable = 580;
constexpr int32_t kSizeMessage = 102;

// The label set through the document: the helper and the output let go, the
// label made, the output restored and the helper attached again. A member
// that cannot be restored again is dead: every later call answers that.
Status set_label(MemberBlock* m, std::string_view label) {
  if (m->library->read_only) return eng_st::not_writable;
  release_member(m);
  Status s = send(m->library->document.object, sel::make_label, item_text(attr::positional, m->path),
                  item_text(attr::label, label));
  const Status restored = restore_member(m, access::update);
  if (failed(restored)) {
    m->dead = true;
    return eng_st::no_member;
  }
  if (!failed(s)) m->label = std::string(label.substr(0, kLabelLength));
  return s;
}
}  // namespace

Status yoeinfo(void* member, int32_t code, EngineInfo* io) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (m->dead) return eng_st::no_member;
  if (!io) return st::bad_item;
  switch (code) {
    case engine_info::description:
      io->description = m->library->libref + "." + m->path + " DATA " + m->label;
      return 0;
    case engine_info::created: io->number = m->created; return 0;
    case engine_info::modified: io->number = m->modified; return 0;
    case engine_info::zero: io->value = 0; return 0;
    case engine_info::set_label: return set_label(m, io->text);
    case engine_info::read_word:
    case engine_info::write_word:
      if (io->index < 0 || io->index > 1) return st::bad_item;
      if (code == engine_info::read_word) io->value = m->host_words[io->index];
      else m->host_words[io->index] = io->value;
      return 0;
    case engine_info::nothing:
    case engine_info::nothing_more: return 0;
    case engine_info::short_value: io->value = static_cast<int16_t>(m->variables.size()); return 0;
    default: return eng_st::bad_code;
  }
}

Status yoeinfs(void* member, EngineInfoTexts* out) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (!out) return st::bad_item;
  const char* text = nullptr;
  int32_t length = 0;
  out->heading = failed(wkread(kSizeTable, kSizeMessage, &text, &length)) ? std::string()
                                                                              : std::string(text, size_t(length));
  char size[32];
  std::snprintf(size, sizeof size, "%ld", static_cast<long>(m->size));
  out->value = size;
  return 0;
}

Status yoeinfr(void* member, EngineInfoTexts* texts) {
  if (!open_member(member)) return eng_st::not_assigned;
  if (texts) *texts = EngineInfoTexts{};
  return 0;
}

}  // namespace edoc
