// The document data engine's library assignment: see host/document_engine.h.
#include "host/document_engine.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/libraries.h"

namespace {
namespace fs = std::filesystem;

// Only trailing blanks go, so "QUVEDOC " and "QUVEDOC" compare equal and an all-blank name becomes
// empty. The result views the caller's bytes and must not outlive them.
std::string_view unpadded(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A directory name for a document path: any bytes may be in the path, so it
// is named by a hash of them (FNV-1a, 64 bits).
std::string directory_name(std::string_view path) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Reading the bytes as unsigned keeps those above 127 from being sign-extended, which would flip
  // the upper bits of the hash.
  for (unsigned char c : path) h = (h ^ c) * 0x100000001b3ull;
  char name[24];
  std::snprintf(name, sizeof name, "doc_%016llx", static_cast<unsigned long long>(h));
  return name;
}
}  // namespace

std::string host_document_directory(std::string_view path, Status* status) {
  if (status) *status = 0;
  const std::string work = host_library_path("WORK");
  if (work.empty() || path.empty()) {
    if (status) *status = lib_st::bad_request;
    return {};
  }
  const fs::path dir = fs::path(work) / "_documents" / directory_name(path);
  // With an error code the call reports failure instead of throwing. A directory that already
  // exists is no error, so repeated calls for one path give the same directory.
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    if (status) *status = lib_st::io_failed;
    return {};
  }
  return dir.string();
}

Status xhlasn2(std::string_view name, std::string_view engine, std::string_view path, int32_t mode) {
  const std::string_view library = unpadded(name);
  std::string directory;
  if (unpadded(engine) == unpadded(kDocumentEngine)) {
    Status s = 0;
    directory = host_document_directory(path, &s);
    if (failed(s)) return s;
  } else if (unpadded(engine).empty()) {
    // The path is taken as it stands, neither hashed nor created here; an empty one is refused
    // below.
    directory = std::string(path);
  } else {
    return lib_st::bad_request;
  }
  if (directory.empty()) return lib_st::bad_request;
  // Only the read_only bit of mode is looked at; other bits have no effect.
  return host_library_assign(library, directory, (mode & libmode::read_only) != 0);
}

Status xhldas2(std::string_view name) {
  host_library_deassign(unpadded(name));
  return 0;
}
