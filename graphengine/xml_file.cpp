#include "graphengine/xml_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphengine/view_tree.h"

namespace graph_engine {
namespace {
constexpr size_t kBlock = 64 * 1024;

// Whether the file holds no byte above 127 (read to its end, then rewound).
// Such a file reads alike as Latin-1 and as UTF-8, and expat hands UTF-8 on
// as it stands where it converts Latin-1 byte by byte.
bool all_ascii(std::FILE* file) {
  // Looked at eight bytes at a time; the spare word takes the zeros after a short read.
  std::vector<uint64_t> block(kBlock / sizeof(uint64_t) + 1);
  uint64_t seen = 0;
  for (size_t n; (n = std::fread(block.data(), 1, kBlock, file)) > 0;) {
    if (n % sizeof(uint64_t) != 0) std::memset(reinterpret_cast<char*>(block.data()) + n, 0, sizeof(uint64_t));
    for (size_t i = 0; i < (n + sizeof(uint64_t) - 1) / sizeof(uint64_t); ++i) seen |= block[i];
  }
  const bool plain = !std::ferror(file) && (seen & 0x8080808080808080ull) == 0;
  std::rewind(file);
  return plain;
}
}  // namespace

XmlFile::XmlFile(const std::string& path, bool utf8) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_) parser_ = XML_ParserCreate(input_encoding(utf8 || all_ascii(file_)));
}

XmlFile::~XmlFile() {
  if (parser_) XML_ParserFree(parser_);
  if (file_) std::fclose(file_);
}

bool XmlFile::parse(EngineLog& log) {
  for (;;) {
    void* buffer = XML_GetBuffer(parser_, kBlock);
    if (!buffer) {
      log.fault(path_, "", 0, "no memory to read it");
      return false;
    }
    const size_t n = std::fread(buffer, 1, kBlock, file_);
    const bool last = n < kBlock;
    if (XML_ParseBuffer(parser_, static_cast<int>(n), last) == XML_STATUS_ERROR) {
      if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) return true;
      log.fault(path_, "", XML_GetCurrentLineNumber(parser_),
                std::string("not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser_)) +
                    "); what was read before it is drawn");
      return false;
    }
    if (last) return true;
  }
}

}  // namespace graph_engine
