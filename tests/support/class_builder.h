// Builds small in-process classes for tests: a class description from a few
// lines, and a module whose lookup answers them.
#pragma once
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/classes.h"
#include "host/selectors.h"

namespace testing_support {

struct TestMethod {
  int32_t selector;
  MethodFn fn;  // null: declared without an implementation
  int32_t kind = 1;
};

struct TestClass {
  std::string package;  // upper case
  std::string name;     // upper case
  std::string parent;   // "PACKAGE.CLASS"
  int32_t instance_size = 0;
  std::vector<TestMethod> methods;
  std::vector<AttributeDeclaration> attributes;
};

inline std::map<std::string, TestClass>& test_classes() {
  static std::map<std::string, TestClass> c;
  return c;
}

inline std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

inline Status setup_test_class(ClassRequest* r, const TestClass& tc) {
  static const char* const modules[] = {"TESTMOD "};
  std::vector<MethodDeclaration> decls;
  for (const auto& m : tc.methods) decls.push_back({m.selector, 0, 0});
  if (!r->result) {
    ClassDescription d{};
    d.request = r;
    d.instance_methods = decls.data();
    d.instance_method_count = static_cast<int32_t>(decls.size());
    d.attributes = tc.attributes.data();
    d.attribute_count = static_cast<int32_t>(tc.attributes.size());
    d.modules = modules;
    d.module_count = 1;
    d.parent = tc.parent.c_str();
    d.package = tc.package.c_str();
    d.package_length = static_cast<int32_t>(tc.package.size());
    d.class_name = tc.name.c_str();
    d.class_length = static_cast<int32_t>(tc.name.size());
    d.instance_size = tc.instance_size;
    d.version = 701;
    d.hash_size = 64;
    Status s = xobmkcl(r, &d);
    if (failed(s)) return s;
  }
  ClassRecord* cls = wobggcb();
  for (const auto& m : tc.methods) {
    if (!m.fn) continue;
    Callable* c = nullptr;
    virv2g(m.fn, &c, m.selector, nullptr);
    xobasse(r, m.selector, c, m.kind, cls);
  }
  return 0;
}

inline Status test_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  std::string key = lower(std::string(r->package_name, static_cast<size_t>(r->package_length))) + "." +
                    lower(std::string(r->class_name, static_cast<size_t>(r->class_length)));
  auto it = test_classes().find(key);
  if (it == test_classes().end()) return st::class_not_found;
  return setup_test_class(r, it->second);
}

// Registers the class and routes its package and name to the test module.
inline void add_test_class(const TestClass& tc) {
  test_classes()[lower(tc.package) + "." + lower(tc.name)] = tc;
  host_register_module("testmod", test_lookup);
  host_catalog_route(tc.package, tc.name, "testmod");
}

inline void clear_test_classes() { test_classes().clear(); }

}  // namespace testing_support
