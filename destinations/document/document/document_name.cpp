// Naming documents.
#include "destinations/document/document/document_name.h"

#include <cctype>

#include "destinations/document/document/document_internal.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
// Strips blanks and NUL bytes from the end but only blanks from the start. The end is cut first,
// so text that is all blanks gives an empty string, which callers take as "not given".
std::string trimmed(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  size_t start = 0;
  while (start < end && text[start] == ' ') ++start;
  return std::string(text.substr(start, end - start));
}

void capitalised(std::string* level) {
  for (size_t i = 0; i < level->size(); ++i) {
    // toupper and tolower are defined only for unsigned char values and EOF, so a negative char
    // must not reach them.
    const auto c = static_cast<unsigned char>((*level)[i]);
    (*level)[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
}

// Hands the given status back after logging, so a caller can set the message substitutions, log
// and leave in one return statement.
Status refuse(int16_t item, std::string_view value, std::string_view why, Status status) {
  const char* name = attribute_id_name(item);
  wrmksub({std::string(name ? name : ""), std::string(value)});
  host_log_error("The document name item " + std::string(name ? name : "") + " (" + std::to_string(item) + ") \"" +
                 std::string(value) + "\" " + std::string(why) + ".");
  return status;
}

// The host fills a fixed field of 8 characters with no length, so the whole field is read and its
// padding trimmed off.
std::string default_library() {
  char library[8];
  if (failed(xhldflb(library))) return libname::kDefaultLibrary;
  return trimmed(std::string_view(library, sizeof library));
}

// Puts the default library through the same check as a named one, so that the two results can be
// compared directly.
std::string default_library_upper() {
  std::string upper;
  libname::library(default_library(), &upper);
  return upper;
}

bool store_exists(const std::string& name) {
  IsHandle h = 0;
  Status s = xysopen(0, &h, name.data(), size32(name.size()), nullptr, is_kind::store, is_access::read,
                     nullptr);
  if (!failed(s)) xysclos(h, 0);
  // Anything but "not found" (a store, a file of another kind, a damaged one) holds the name.
  return !status_is(s, is_st::not_found);
}
}  // namespace

Status document_name_from(const Items& in, DocumentName* out) {
  const bool named = in.has(attr::name);
  if (named && (in.has(attr::library) || in.has(attr::member))) {
    // When both 305 and 306 accompany the name, the library is the one reported.
    const int16_t second = in.has(attr::library) ? attr::library : attr::member;
    return refuse(second, in.text(second), "cannot be given together with a document name",
                  docst::conflicting_names);
  }
  // These remember which item supplied each level, so that a refusal names the item the caller
  // really gave.
  int16_t library_item = attr::library, member_item = attr::member;
  std::string library, member;
  if (named) {
    library_item = member_item = attr::name;
    const std::string text = trimmed(in.text(attr::name));
    // The first point divides the levels: "work.report" gives "work" and "report", while "report"
    // alone is a member and leaves the library to the default.
    const size_t point = text.find('.');
    if (point == std::string::npos) member = text;
    else library = text.substr(0, point), member = text.substr(point + 1);
  } else {
    library = trimmed(in.text(attr::library));
    member = trimmed(in.text(attr::member));
  }
  if (library.empty()) library = default_library();
  if (member.empty() && (!in.flag(attr::temporary_document) || in.flag(attr::default_member))) member = "NewDocument";
  std::string checked;
  if (!libname::library(library, &checked) || checked.empty() || host_library_path(checked).empty())
    return refuse(library_item, library, "does not name a library that can hold documents", docst::bad_name);
  if (!member.empty() && !libname::member(member, &checked))
    return refuse(member_item, member, "is not a valid member name", docst::bad_name);
  // An empty member skipped the member check, so checked still holds the library's form here.
  // Moving this test or reusing checked earlier would break the comparison.
  if (member.empty() && checked != default_library_upper())
    return refuse(library_item, library, "holds no temporary document: only the default library names one itself",
                  docst::bad_name);
  capitalised(&library);
  capitalised(&member);
  out->library = library;
  out->member = member;
  // The limit counts the point as well, and matches the name field of DocumentData, which has no
  // room for more.
  if (out->text().size() > static_cast<size_t>(kDocNameMax))
    return refuse(member_item, out->text(), "is longer than 64 characters", docst::bad_name);
  return 0;
}

// A null manager and a failed lookup both answer null, so callers can't tell an error from a
// document that isn't cached.
Object* cached_document(Object* manager, const std::string& name) {
  if (!manager) return nullptr;
  AttributeItem found = item_obj_out(attr::result_object);
  Status s = send(manager, sel::get_document, item_text(attr::name, name), found);
  return failed(s) ? nullptr : found.v.obj;
}

std::string capitalised_name(std::string level) {
  capitalised(&level);
  return level;
}

Status unique_document_name(Object* manager, DocumentName* name) {
  auto taken = [&](const std::string& text) { return cached_document(manager, text) || store_exists(text); };
  // An empty member stays as it is, since the store will choose that name itself.
  if (name->member.empty() || !taken(name->text())) return 0;
  int64_t number = -1;
  const char* prefix = nullptr;
  int32_t prefix_length = 0;
  constexpr int32_t kWholeName = 2;  // the number at the end of the whole member name
  yolv::yolext(kWholeName, name->member.data(), size32(name->member.size()), &number, &prefix, &prefix_length,
               nullptr, nullptr);
  const std::string base = prefix ? std::string(prefix, static_cast<size_t>(prefix_length)) : name->member;
  // With "Report" taken, the search tries "Report1", "Report2" and so on; with "Report7" taken, it
  // starts at 7, finds that taken too and goes on to "Report8".
  for (int64_t n = number < 0 ? 1 : number;; ++n) {
    DocumentName candidate{name->library, base + std::to_string(n)};
    std::string checked;
    const bool fits = candidate.text().size() <= static_cast<size_t>(kDocNameMax);
    // This also ends the search: the number gains digits until the name no longer fits or the
    // member is refused.
    if (!fits || !libname::member(candidate.member, &checked))
      return refuse(attr::name, candidate.text(), "leaves no free name below 64 characters", docst::bad_name);
    if (!taken(candidate.text())) {
      *name = candidate;
      return 0;
    }
  }
}
