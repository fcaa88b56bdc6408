// One expat parse of one file, read in blocks, so a file of any size streams.
#pragma once
#include <expat.h>

#include <cstdio>
#include <string>

#include "graphengine/engine_log.h"

namespace graph_engine {

class XmlFile {
 public:
  XmlFile(const std::string& path, bool utf8);
  ~XmlFile();
  XmlFile(const XmlFile&) = delete;
  XmlFile& operator=(const XmlFile&) = delete;

  bool ok() const { return file_ && parser_; }
  XML_Parser parser() const { return parser_; }
  // Parses the whole file; a file that is not well-formed is one fault line
  // (file, element, line) and ends the parse: false then.
  bool parse(EngineLog& log);
  // Ends the parse from a handler (the reader found what it needs).
  void stop() { XML_StopParser(parser_, XML_FALSE); }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  XML_Parser parser_ = nullptr;
};

}  // namespace graph_engine
