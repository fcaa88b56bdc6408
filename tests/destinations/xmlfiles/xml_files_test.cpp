// XML a program writes itself, through real destinations: the data step's
// element calls into a markup file with the generic tagset, and a predictive
// model built node by node into a model file. Both files are read by xmllint,
// as their users would read them.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "tests/support/program_run.h"

namespace {
using testing_support::ProgramRun;

Object* make(const char* cls, std::vector<AttributeItem> items = {}) {
  Object* o = nullptr;
  EXPECT_EQ(host_new_inst("datastep", cls, &o, nullptr, size32(items.size()), items.data()), 0);
  return o;
}

Status call(Object* o, int32_t selector, std::vector<AttributeItem> items) {
  return send(o, selector, std::span<AttributeItem>(items));
}

// What xmllint's XPath answers on the file, without its line end; "" when it fails.
std::string xpath(const std::string& file, const std::string& expression) {
  FILE* p = popen(("xmllint --xpath '" + expression + "' " + file + " 2>/dev/null").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool well_formed(const std::string& file) { return std::system(("xmllint --noout " + file).c_str()) == 0; }

using XmlFiles = ProgramRun;

// Elements, attributes (a double as "%g", reserved characters as entities),
// an empty element and text land inside the generic file where they were
// written, after the table the step before made.
TEST_F(XmlFiles, ElementsOfAProgramLandInTheMarkupFile) {
  const std::string program =
      "options nodate;\nYOL MARKUP FILE='e.xml';\nproc yoltest; case yoltable2; run;\nCHECK;\nYOL _ALL_ CLOSE;\n";
  ASSERT_EQ(run(program,
                [] {
                  Object* w = make("xmlout", {item_text(attr::xml_destination, "MARKUP")});
                  ASSERT_NE(w, nullptr);
                  EXPECT_EQ(call(w, sel::element_open,
                                 {item_text(attr::element_tag, "model"), item_text(attr::element_attribute_name, "name"),
                                  item_text(attr::element_attribute_value, "a<b & \"c\"")}),
                            0);
                  EXPECT_EQ(call(w, sel::element_open,
                                 {item_text(attr::element_tag, "point"), item_text(attr::element_attribute_name, "x"),
                                  item_double(attr::element_attribute_value, 1.5),
                                  item_text(attr::control_options, "TRUE")}),
                            0);
                  EXPECT_EQ(call(w, sel::element_open, {item_text(attr::element_tag, "note")}), 0);
                  EXPECT_EQ(call(w, sel::element_data, {item_text(attr::text, "x < y")}), 0);
                  EXPECT_EQ(call(w, sel::element_close, {item_text(attr::element_tag, "note")}), 0);
                  EXPECT_EQ(call(w, sel::element_close, {item_text(attr::element_tag, "model")}), 0);
                  EXPECT_EQ(host_delete(w), 0);
                }),
            0)
      << log_;
  ASSERT_TRUE(well_formed("e.xml")) << log_;
  EXPECT_EQ(xpath("e.xml", "string(/yol-output/model/@name)"), "a<b & \"c\"");
  EXPECT_EQ(xpath("e.xml", "string(/yol-output/model/point/@x)"), "1.5");
  EXPECT_EQ(xpath("e.xml", "count(/yol-output/model/point/node())"), "0");
  EXPECT_EQ(xpath("e.xml", "string(/yol-output/model/note)"), "x < y");
  EXPECT_EQ(xpath("e.xml", "count(/yol-output/procedure/following-sibling::model)"), "1")
      << "the elements come after the table";
}

// A model built node by node reaches only the model destination, whole:
// the model file is one document with its root, header and fields, and the
// markup file open beside it gets none of it.
TEST_F(XmlFiles, AModelLandsInTheModelFileOnly) {
  const std::string program =
      "options nodate;\nYOL PMML FILE='m.pmml';\nYOL MARKUP FILE='e.xml';\nCHECK;\nYOL _ALL_ CLOSE;\n";
  ASSERT_EQ(run(program,
                [] {
                  Object* model = make("pmml");
                  ASSERT_NE(model, nullptr);
                  std::vector<Object*> nodes;
                  auto node = [&](std::vector<AttributeItem> items) {
                    items.push_back(item_of(attr::xml_node, ty::pointer));
                    EXPECT_EQ(send(model, sel::create_node, std::span<AttributeItem>(items)), 0);
                    nodes.push_back(static_cast<Object*>(items.back().v.ptr));
                    return nodes.back();
                  };
                  Object* root = node({item_text(attr::name, "PMML"), item_text(attr::element_attribute_name, "version"),
                                       item_text(attr::element_attribute_value, "4.4")});
                  node({item_text(attr::name, "Header"), item_ptr(attr::parent_element, root),
                        item_text(attr::element_attribute_name, "description"),
                        item_text(attr::element_attribute_value, "sales & <costs>")});
                  Object* dict = node({item_text(attr::name, "DataDictionary"), item_ptr(attr::parent_element, root)});
                  for (const char* f : {"amount", "region"})
                    node({item_text(attr::name, "DataField"), item_ptr(attr::parent_element, dict),
                          item_text(attr::element_attribute_name, "name"), item_text(attr::element_attribute_value, f)});
                  EXPECT_EQ(call(model, sel::add_model, {item_ptr(attr::xml_node, root)}), 0);
                  for (Object* n : nodes) host_delete(n);
                  EXPECT_EQ(host_delete(model), 0);
                }),
            0)
      << log_;
  ASSERT_TRUE(well_formed("m.pmml")) << log_;
  EXPECT_EQ(xpath("m.pmml", "string(/PMML/@version)"), "4.4");
  EXPECT_EQ(xpath("m.pmml", "string(/PMML/Header/@description)"), "sales & <costs>");
  EXPECT_EQ(xpath("m.pmml", "count(/PMML/DataDictionary/DataField)"), "2");
  ASSERT_TRUE(well_formed("e.xml"));
  EXPECT_EQ(xpath("e.xml", "count(//PMML)"), "0");
}
// A program that ends with markup destinations still open: their tagsets'
// context ends before them, so they go with it, their files closed without
// the tagsets' end, what was written kept, and the log says so.
TEST_F(XmlFiles, DestinationsLeftOpenAtTheEndKeepWhatTheyWrote) {
  const std::string program = "options nodate;\nYOL CSV FILE='c.csv';\nYOL MARKUP FILE='e.xml';\n"
                              "proc yoltest; case yoltable2; run;\n";
  ASSERT_EQ(run(program), 0) << log_;
  std::ifstream in("c.csv");
  const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(rows.find("\"-123456789\""), std::string::npos) << rows;
  for (const char* name : {"CSV", "MARKUP"})
    EXPECT_NE(log_.find(std::string("The tagsets of ") + name + " were ended before its body file"), std::string::npos)
        << log_;
}
}  // namespace
