// The types of the lesson's debugging information as tools/watch_lesson holds them, read from
// LLVM's metadata: how a local's type is spelled as declared, its size, and what the recording
// reads in it. The table it writes has the shape of src/observe/lesson.h.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace lesson_types {

enum class Kind {
  base,
  type_alias,
  pointer,
  reference,
  qualifier,
  array,
  record,
  enumeration,
  other
};

struct Member {
  std::uint64_t offset = 0;
  std::string type;
};

struct Type {
  Kind kind = Kind::other;
  std::string name;    // of a base type, an alias, a record, an enumeration; a qualifier's word
  std::string target;  // the type it is made from; "" for none (void)
  std::uint64_t bytes = 0;
  bool is_integer = false;  // a base type that is an integer, a character or a truth value
  bool is_signed = false;
  std::vector<std::uint64_t> counts;  // an array's, the outermost first
  std::vector<Member> members;        // a record's data members, in the order declared
  bool declaration_only = false;      // a record the debugging information does not describe
};

// By the key the debugging information gives each type (a DIE's offset, a metadata node).
using Types = std::map<std::string, Type>;

inline const Type* find(const Types& types, const std::string& key) {
  auto it = types.find(key);
  return it == types.end() ? nullptr : &it->second;
}

// The type a local's values are, through aliases and qualifiers.
inline const Type* stripped(const Types& types, std::string key) {
  for (int depth = 0; depth < 64; ++depth) {
    const Type* t = find(types, key);
    if (t == nullptr || (t->kind != Kind::type_alias && t->kind != Kind::qualifier)) return t;
    key = t->target;
  }
  return nullptr;
}

// The type spelled as a declaration spells it: "cpoint*[10]", "const char*", "int16_t".
inline std::string spelled(const Types& types, const std::string& key,
                           const std::string& after = "", int depth = 0) {
  const Type* t = find(types, key);
  if (t == nullptr || depth > 64) return "void" + after;
  switch (t->kind) {
    case Kind::pointer:
    case Kind::reference: {
      const std::string sign = t->kind == Kind::pointer ? "*" : "&";
      const Type* to = find(types, t->target);
      const bool to_array = to != nullptr && to->kind == Kind::array;
      return spelled(types, t->target, to_array ? "(" + sign + after + ")" : sign + after,
                     depth + 1);
    }
    case Kind::qualifier: {
      const Type* of = find(types, t->target);
      if (of != nullptr && (of->kind == Kind::pointer || of->kind == Kind::reference))
        return spelled(types, t->target, " " + t->name + after, depth + 1);
      return t->name + " " + spelled(types, t->target, after, depth + 1);
    }
    case Kind::array: {
      std::string dimensions;
      for (std::uint64_t count : t->counts) dimensions += "[" + std::to_string(count) + "]";
      return spelled(types, t->target, after + dimensions, depth + 1);
    }
    default: return (t->name.empty() ? "(unnamed)" : t->name) + after;
  }
}

inline std::uint64_t size_of(const Types& types, const std::string& key, int depth = 0) {
  const Type* t = find(types, key);
  if (t == nullptr || depth > 64) return 0;
  if (t->kind == Kind::type_alias || t->kind == Kind::qualifier)
    return size_of(types, t->target, depth + 1);
  if (t->kind == Kind::array) {
    std::uint64_t n = size_of(types, t->target, depth + 1);
    for (std::uint64_t count : t->counts) n *= count;
    return n;
  }
  return t->bytes;
}

// What a value of the type holds for the recording: observe::lesson::Holds, by its name.
inline std::string holds(const Types& types, const std::string& key) {
  const Type* t = stripped(types, key);
  if (t == nullptr) return "nothing";
  if (t->kind == Kind::pointer) {
    const Type* to = stripped(types, t->target);
    return to != nullptr && to->kind == Kind::pointer ? "addresses" : "address";
  }
  if ((t->kind == Kind::base && t->is_integer) || t->kind == Kind::enumeration)
    return t->is_signed ? "signed_number" : "unsigned_number";
  return "nothing";
}

// A local as the table holds it: observe::lesson::Local, but for its place.
struct Local {
  std::string name, type, holds;
  std::uint64_t bytes = 0, elements = 0, element_bytes = 0;
};

inline Local local(const Types& types, const std::string& name, const std::string& type) {
  Local l{name, spelled(types, type), "nothing", size_of(types, type), 0, 0};
  const Type* t = stripped(types, type);
  std::string element = type;
  if (t != nullptr && t->kind == Kind::array) {
    // An array of arrays is read as one run of its innermost elements.
    l.elements = 1;
    for (const Type* a = t; a != nullptr && a->kind == Kind::array; a = stripped(types, element)) {
      for (std::uint64_t count : a->counts) l.elements *= count;
      element = a->target;
    }
  }
  l.element_bytes = size_of(types, element);
  l.holds = holds(types, element);
  return l;
}

// A C++ string literal of plain text.
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The watched class's data members, as observe::lesson::fields() gives them; "" and the reason
// in `error` when the class is not described, or holds anything but numbers.
inline std::string fields_table(const Types& types, const std::string& class_name,
                                std::string& error) {
  const Type* record = nullptr;
  for (const auto& [key, t] : types)
    if (t.kind == Kind::record && t.name == class_name && !t.declaration_only) record = &t;
  if (record == nullptr) {
    error = "the debugging information does not describe the class " + class_name;
    return "";
  }
  std::string table;
  for (const Member& m : record->members) {
    const Type* t = stripped(types, m.type);
    if (t == nullptr ||
        !((t->kind == Kind::base && t->is_integer) || t->kind == Kind::enumeration)) {
      error = "a data member of " + class_name + " is not a number";
      return "";
    }
    table += "    {" + std::to_string(m.offset) + ", " + std::to_string(t->bytes) + ", " +
             (t->is_signed ? "true" : "false") + "},\n";
  }
  if (table.empty()) error = class_name + " has no data member";
  return table;
}

}  // namespace lesson_types
