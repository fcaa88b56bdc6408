// The older form of a class set-up, with separate declaration and binding
// lists and bare binding kinds. Classes move to host/methods.h (one table of
// Method rows); this header goes once none is left.
#pragma once
#include <initializer_list>
#include <span>

#include "host/classes.h"
#include "host/methods.h"

struct LegacyClassSpec {
  const char* package;  // upper case
  const char* name;     // upper case
  const char* parent;   // "PACKAGE.CLASS", or null for a root
  std::span<const char* const> modules;  // 8-character blank-padded names
  std::span<const MethodDeclaration> class_methods;
  std::span<const MethodDeclaration> instance_methods;
  std::span<const AttributeDeclaration> attributes = {};
  int32_t instance_size = 0;
  int64_t flags = 0;
  int32_t shared_size = 0;
};

struct MethodBinding {
  int32_t selector;  // or the attribute id, for an accessor
  MethodFn fn;
  int32_t kind;      // 0 class method, 1 instance method, 3 accessor
};

// Builds the class a spec describes, unless the request's class exists already.
Status describe_class(ClassRequest* request, const LegacyClassSpec& spec);
// Takes the class under construction, marks the request bound and binds each routine.
void bind_methods(ClassRequest* request, std::initializer_list<MethodBinding> methods);
// Both steps, as a set-up takes them.
Status setup_class(ClassRequest* request, const LegacyClassSpec& spec, std::initializer_list<MethodBinding> methods);
