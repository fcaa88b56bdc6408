#include "graphengine/xml_file.h"

#include "graphengine/view_tree.h"

namespace graph_engine {
namespace {
constexpr size_t kBlock = 64 * 1024;
}

XmlFile::XmlFile(const std::string& path, bool utf8) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_) parser_ = XML_ParserCreate(input_encoding(utf8));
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
