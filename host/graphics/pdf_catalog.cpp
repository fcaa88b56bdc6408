/*
 * The catalog is found from the end of the file: the last trailer gives the root object's number
 * and the table's offset, the table gives the object's offset, and the object's text gives its
 * dictionary. A copy of that object with the key added is appended, followed by a short
 * cross-reference section and a trailer whose /Prev leads to the old table. Existing bytes are
 * never rewritten, and the lookups that can fail all come before the first write.
 */
#include "host/graphics/pdf_catalog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {
constexpr std::streamoff kTailBytes = 1024;  // the trailer and startxref fit in it
constexpr size_t kXrefEntry = 20;            // one cross-reference entry, end of line included

// The number after `key` in `text` (a trailer entry such as "/Root 5 0 R").
std::optional<long> number_after(const std::string& text, std::string_view key, size_t from = 0) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const char* start = text.c_str() + at + key.size();
  // strtol skips blanks and stops after the first number, so "/Root 5 0 R" gives 5; end equal to
  // start means there was no number.
  const long n = std::strtol(start, &end, 10);
  return end == start ? std::nullopt : std::optional<long>(n);
}

std::string read_at(std::ifstream& in, std::streamoff offset, std::streamoff length) {
  std::string text(static_cast<size_t>(length), '\0');
  // An earlier short read leaves the stream failed, and seeking would then fail too.
  in.clear();
  in.seekg(offset);
  in.read(text.data(), length);
  // The text shrinks to what was really read, so callers can tell a short read by its size.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

struct Trailer {
  long xref = 0, size = 0, root = 0;
  std::optional<long> info;
};

std::optional<Trailer> read_trailer(std::ifstream& in, std::streamoff file_size) {
  const std::streamoff from = file_size > kTailBytes ? file_size - kTailBytes : 0;
  const std::string tail = read_at(in, from, file_size - from);
  // An updated file holds several trailers; the last one is in force.
  const size_t trailer = tail.rfind("trailer");
  const size_t start = tail.rfind("startxref");
  if (trailer == std::string::npos || start == std::string::npos || start < trailer) return std::nullopt;
  const std::string dict = tail.substr(trailer, start - trailer);
  const auto xref = number_after(tail, "startxref", start);
  const auto size = number_after(dict, "/Size");
  const auto root = number_after(dict, "/Root");
  // Object 0 heads the free list, so a valid root lies between 1 and size - 1.
  if (!xref || !size || !root || *root <= 0 || *root >= *size) return std::nullopt;
  return Trailer{*xref, *size, *root, number_after(dict, "/Info")};
}

// The offset of object `number` from a plain cross-reference table.
std::optional<long> object_offset(std::ifstream& in, long xref, long number) {
  const std::string head = read_at(in, xref, 64);
  if (head.rfind("xref", 0) != 0) return std::nullopt;  // a cross-reference stream: not handled
  std::istringstream fields(head.substr(4));
  long first = 0, count = 0;
  // Only the first subsection is searched; an object outside it gives no answer.
  if (!(fields >> first >> count) || number < first || number >= first + count) return std::nullopt;
  // This finds the first digit after the header line. In "xref\n0 6\n0000000000" it is at 9, so
  // object 5 is read at xref + 9 + 5 * 20.
  const size_t entries = head.find_first_of("0123456789", head.find('\n', head.find_first_of("0123456789")));
  if (entries == std::string::npos) return std::nullopt;
  const std::string entry = read_at(in, xref + static_cast<long>(entries) + (number - first) * long{kXrefEntry},
                                    kXrefEntry);
  // Ten digits, a space, five digits and a space put the type letter at 17; anything but 'n' is
  // not an object in use.
  if (entry.size() < kXrefEntry || entry[17] != 'n') return std::nullopt;
  return std::strtol(entry.c_str(), nullptr, 10);
}
}  // namespace

bool pdf_add_catalog_key(const std::string& path, std::string_view key, std::string_view value) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff file_size = in.tellg();
  const auto trailer = read_trailer(in, file_size);
  if (!trailer) return false;
  const auto offset = object_offset(in, trailer->xref, trailer->root);
  if (!offset) return false;
  const std::string object = read_at(in, *offset, file_size - *offset < 4096 ? file_size - *offset : 4096);
  const size_t open = object.find("<<"), end = object.find("endobj");
  // Searching backwards from endobj finds the outer ">>" and passes over those of nested
  // dictionaries.
  const size_t close = end == std::string::npos ? std::string::npos : object.rfind(">>", end);
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  // The copy leaves out the closing ">>", which is written again after the new key.
  std::string dict = object.substr(open, close - open);
  if (dict.find("/" + std::string(key)) != std::string::npos) return true;
  in.close();
  const std::string number = std::to_string(trailer->root);
  std::string update = "\n" + number + " 0 obj\n" + dict + "   /" + std::string(key) + " " + std::string(value) +
                       "\n>>\nendobj\n";
  // The update opens with a line break, so the object starts one byte past the old end.
  const long object_at = static_cast<long>(file_size) + 1;
  // At this point update holds just the object, so its size gives the place of the table;
  // appending anything earlier would shift it.
  const long xref_at = static_cast<long>(file_size) + static_cast<long>(update.size());
  char entry[32];
  // The entry must be exactly 20 bytes, which the space before the line break completes.
  std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", object_at);
  update += "xref\n0 1\n0000000000 65535 f \n" + number + " 1\n" + entry;
  // /Size stays the same because the object keeps its old number.
  update += "trailer\n<< /Size " + std::to_string(trailer->size) + " /Root " + number + " 0 R";
  if (trailer->info) update += " /Info " + std::to_string(*trailer->info) + " 0 R";
  update += " /Prev " + std::to_string(trailer->xref) + " >>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << update;
  // Flushing first lets good() report a failure of bytes still in the buffer.
  out.flush();
  return out.good();
}
