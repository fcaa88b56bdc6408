// The records of the page-count recorder's work file (page_records.h).
#include "destinations/printer/pages/page_records.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "destinations/generic/include/gendoc/escape_codes.h"

namespace {
// Turns marks into bytes and back, and fills or strips the page-count codes in texts. write_items
// and Reader mirror each other value by value, so a change to one needs the same change in the
// other. Values are stored in the machine's own layout, and texts and lists follow their lengths
// or counts instead of being stored as addresses. Reading rebuilds them in a PgofMarkStore, which
// the mark then points into. walk() splits a text for both measuring and drawing, so the two agree
// on what is a code.
constexpr int32_t kDeepest = 10;  // nested lists a mark may hold
constexpr Status kBadMark = st::bad_item;

template <typename T>
void put(std::string* out, T v) {
  out->append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Callers pass length 0 for a null text; a length without its bytes would shift everything the
// reader takes after it.
void put_text(std::string* out, const char* text, int32_t length) {
  put(out, length);
  if (length > 0 && text) out->append(text, static_cast<size_t>(length));
}

Status write_items(const PdfmarkItem* items, int32_t count, int32_t depth, std::string* out) {
  // The mark's own list has depth 0, so a list at depth 10 still passes and one at 11 is refused,
  // which bounds the recursion.
  if (depth > kDeepest || count < 0 || (count > 0 && !items)) return kBadMark;
  put(out, count);
  for (int32_t k = 0; k < count; ++k) {
    const PdfmarkItem& it = items[k];
    put_text(out, it.key, it.key ? it.key_length : 0);
    put(out, it.value_kind);
    switch (it.value_kind) {
      case markvalue::integer: put(out, it.value.integer); break;
      case markvalue::real: put(out, it.value.real); break;
      case markvalue::string: case markvalue::name: case markvalue::raw:
        put_text(out, it.value.text, it.value.text ? it.extra.length : 0);
        break;
      case markvalue::rect: put(out, it.value.point.x), put(out, it.value.point.y), put(out, it.extra.size.width),
                            put(out, it.extra.size.height);
                            break;
      case markvalue::colour: put(out, it.value.colour); break;
      case markvalue::list:
        if (Status s = write_items(it.value.items, it.extra.count, depth + 1, out); failed(s)) return s;
        break;
      case markvalue::view: put(out, it.value.point.x), put(out, it.value.point.y), put(out, it.extra.zoom); break;
      default: break;  // array marks and unknown kinds: the key alone
    }
  }
  return 0;
}

// Reads the bytes from front to back; `at` moves only over what was taken and never passes the
// end, so the subtractions below cannot wrap. Texts are copied into `keep`, so its containers must
// not move earlier elements when they grow.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
  PgofMarkStore* keep;
  template <typename T>
  bool get(T* v) {
    if (bytes.size() - at < sizeof(T)) return false;
    std::memcpy(v, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
  bool text(const char** p, int32_t* length) {
    // A negative length is refused before the cast would turn it into a huge size.
    if (!get(length) || *length < 0 || bytes.size() - at < static_cast<size_t>(*length)) return false;
    keep->texts.emplace_back(bytes.substr(at, static_cast<size_t>(*length)));
    at += static_cast<size_t>(*length);
    *p = *length > 0 ? keep->texts.back().data() : nullptr;
    return true;
  }
  bool items(const PdfmarkItem** out, int32_t* count, int32_t depth);
  bool item(PdfmarkItem* it, int32_t depth) {
    if (!text(&it->key, &it->key_length) || !get(&it->value_kind)) return false;
    switch (it->value_kind) {
      case markvalue::integer: return get(&it->value.integer);
      case markvalue::real: return get(&it->value.real);
      case markvalue::string: case markvalue::name: case markvalue::raw:
        return text(&it->value.text, &it->extra.length);
      case markvalue::rect:
        return get(&it->value.point.x) && get(&it->value.point.y) && get(&it->extra.size.width) &&
               get(&it->extra.size.height);
      case markvalue::colour: return get(&it->value.colour);
      case markvalue::list: return items(&it->value.items, &it->extra.count, depth + 1);
      case markvalue::view: return get(&it->value.point.x) && get(&it->value.point.y) && get(&it->extra.zoom);
      // Kinds the writer stores without a value have nothing more to read.
      default: return true;
    }
  }
};

bool Reader::items(const PdfmarkItem** out, int32_t* count, int32_t depth) {
  // Each item takes more than one byte, so a count above the byte count can only be damage:
  // 1,000,000 items in 40 bytes are refused before room is made for them.
  if (depth > kDeepest || !get(count) || *count < 0 || static_cast<size_t>(*count) > bytes.size()) return false;
  keep->lists.emplace_back(static_cast<size_t>(*count));
  // This reference is used while nested lists are added to the same store, so it must stay valid
  // across those additions.
  std::vector<PdfmarkItem>& list = keep->lists.back();
  for (PdfmarkItem& it : list)
    if (!item(&it, depth)) return false;
  *out = list.empty() ? nullptr : list.data();
  return true;
}

// Calls `piece` for each stretch of plain text and `mark` for each group
// mark or placeholder (its second byte).
template <typename Plain, typename Mark>
void walk(std::string_view text, Plain plain, Mark mark) {
  size_t start = 0;
  for (size_t k = 0; k + 1 < text.size(); ++k) {
    if (text[k] != esc::introducer) continue;
    const char c = text[k + 1];
    // An introducer before any other character stays in the plain text together with that
    // character.
    if (c != esc::group_open && c != esc::group_close && c != esc::page_count) continue;
    plain(text.substr(start, k - start));
    mark(c);
    // An opening mark also takes its alignment letter: in ESC '<' R 7 ESC '>' only the 7 is plain
    // text. At the very end of the text there is no letter to skip.
    k += c == esc::group_open && k + 2 < text.size() ? 2 : 1;
    start = k + 1;
  }
  plain(text.substr(std::min(start, text.size())));
}
}  // namespace

// The number of int32_t values behind an operation byte, which must match what the recorder
// writes; -1 marks an unknown operation. Clip, text and mark records carry their bytes after
// these.
int32_t pgof_fields(uint8_t op) {
  switch (op) {
    case pgop::eras: case pgop::flsh: case pgop::back: case pgop::sclr: case pgop::mode: case pgop::font:
    case pgop::clip: case pgop::mark:
      return 1;
    case pgop::orgn: case pgop::dot: case pgop::move: case pgop::draw: return 2;
    case pgop::text: return 3;
    case pgop::styl: case pgop::line: return 4;
    case pgop::rect: return 5;
    case pgop::pie: return 6;
    case pgop::arc: return 7;
    case pgop::wime: return 8;
    default: return -1;
  }
}

std::string pgof_measured_text(std::string_view text) {
  std::string out;
  walk(text, [&](std::string_view p) { out += p; }, [&](char c) {
    if (c == esc::page_count) out += kPgofCountRoom;
  });
  return out;
}

// With count 12, "Page 3 of " and the placeholder give "Page 3 of 12"; group marks and their
// letters vanish.
std::string pgof_drawn_text(std::string_view text, int32_t count) {
  std::string out;
  walk(text, [&](std::string_view p) { out += p; }, [&](char c) {
    if (c == esc::page_count) out += std::to_string(count);
  });
  return out;
}

Status pgof_write_mark(const PdfmarkSpec& mark, std::string* out) {
  put(out, mark.kind);
  put_text(out, mark.subtype, mark.subtype ? mark.subtype_length : 0);
  return write_items(mark.items, mark.item_count, 0, out);
}

// The mark points into `keep`, which must live as long as the mark is used. Bytes left over after
// the last item count as damage too.
Status pgof_read_mark(std::string_view bytes, PdfmarkSpec* mark, PgofMarkStore* keep) {
  Reader r{bytes, 0, keep};
  *mark = PdfmarkSpec{};
  if (!r.get(&mark->kind) || !r.text(&mark->subtype, &mark->subtype_length) ||
      !r.items(&mark->items, &mark->item_count, 0) || r.at != bytes.size())
    return kBadMark;
  return 0;
}

std::string pgof_keep_image(const std::string& source, const std::string& directory) {
  std::error_code error;
  const std::string where = directory.empty() ? std::filesystem::temp_directory_path(error).string() : directory;
  if (source.empty() || where.empty()) return {};
  std::string pattern = where + "/pgof-image-XXXXXX";
  // mkstemp creates the file and so reserves the name; the copy below must therefore be allowed to
  // overwrite it.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  if (!std::filesystem::copy_file(source, pattern, std::filesystem::copy_options::overwrite_existing, error) || error) {
    // A failed copy leaves no file behind, and the empty answer tells the caller to go on with the
    // source.
    std::remove(pattern.c_str());
    return {};
  }
  return pattern;
}
