// The web page's build of the lesson: from the lesson's code as the compiler made it (LLVM's text
// form, optimised, with line information), the same code with every call of a watched function
// sent to its stand-in (__wrap_ and the function's symbol), each call preceded by a store of its
// line of the lesson's source into cpoint_lesson_call_line, where the stand-in reads it.
// WebAssembly has no return address a program can read, and the page's final module no longer
// has the lesson's lines in place (the rewriting that lets getch wait for the page moves the
// code); the compiler's own line of each call, read here, is exact.
//
// The demonstrations' locals are handed over the same way: at the start of each demonstration,
// once its locals have their places, a call of cpoint_lesson_local with each local's number in
// the table this tool writes (its name and type as declared, its size and what the recording
// reads in it, from the debugging information) and its address; before each return, a call of
// cpoint_lesson_returns. The table holds the watched class's data members too.
//
//   mark_lesson_calls --source FILE --input IN.ll --output OUT.ll --class NAME --table FILE.cpp
//                     [--demonstration NAME]... SYMBOL...
//
// --source names the lesson's source file; a call made from code of another file (a header's
// inline function) gets the line of the lesson that it was inlined into, else 0, which the
// recording leaves out. A watched call without line information stops the build (compile the
// lesson with -g or -gline-tables-only), as does a demonstration whose locals have no places of
// their own at its start (compile it with -O0 -g), or a class the debugging information does not
// describe (with clang, -fstandalone-debug).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lesson_types.h"
#include "tool_text.h"

namespace {

using tool_text::fail;

// Whether `line`, after its indentation, begins with `word`.
bool begins(const std::string& line, const std::string& word) {
  const std::size_t start = line.find_first_not_of(' ');
  return start != std::string::npos && line.compare(start, word.size(), word) == 0;
}

bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
         c == '-';
}

// A debug location: its line, the scope it is in, and the location it was inlined at (0: none).
struct Location {
  unsigned long line = 0, scope = 0, inlined_at = 0;
};

// The value of `NAME: VALUE` among a node's fields ("line: 64, column: 10, scope: !504"), up to
// the next comma, a quoted one whole; "" when it has none.
std::string field(const std::string& fields, const std::string& name) {
  const std::string key = name + ": ";
  std::size_t at = 0;
  while ((at = fields.find(key, at)) != std::string::npos && at != 0 && fields[at - 1] != ' ')
    at += key.size();
  if (at == std::string::npos) return "";
  at += key.size();
  if (at < fields.size() && fields[at] == '"') {
    const std::size_t end = fields.find('"', at + 1);
    return end == std::string::npos ? "" : fields.substr(at + 1, end - at - 1);
  }
  return fields.substr(at, fields.find_first_of(",)", at) - at);
}

// The node a reference names: "!504" is 504; 0 for anything else.
unsigned long node(const std::string& reference) {
  return reference.size() > 1 && reference[0] == '!'
             ? std::strtoul(reference.c_str() + 1, nullptr, 10)
             : 0;
}

class LineInformation {
 public:
  // From the metadata nodes: "!504 = distinct !DISubprogram(name: ..., file: !7, ...)".
  LineInformation(const std::vector<std::string>& lines, const std::string& source) {
    for (const std::string& line : lines) {
      const std::size_t equals = line.find(" = ");
      if (line.empty() || line[0] != '!' || equals == std::string::npos) continue;
      const unsigned long id = node(line.substr(0, equals));
      std::size_t kind_at = equals + 3;
      if (line.compare(kind_at, 9, "distinct ") == 0) kind_at += 9;
      const std::size_t open = line.find('(', kind_at);
      if (id == 0 || open == std::string::npos || line[kind_at] != '!') continue;
      const std::string kind = line.substr(kind_at + 1, open - kind_at - 1);
      const std::string fields = line.substr(open + 1);
      if (kind == "DIFile") {
        if (std::filesystem::path(field(fields, "filename")).filename() == source)
          lesson_files_.insert(id);
      } else if (kind == "DILocation") {
        locations_[id] = {std::strtoul(field(fields, "line").c_str(), nullptr, 10),
                          node(field(fields, "scope")), node(field(fields, "inlinedAt"))};
      } else if (unsigned long file = node(field(fields, "file")); file != 0) {
        scope_files_[id] = file;  // a subprogram or a lexical block
      }
    }
  }

  bool known(unsigned long location) const { return locations_.count(location) != 0; }

  // The line of the lesson's source a location is at, through the inlining it came by.
  unsigned long lesson_line(unsigned long location) const {
    for (int depth = 0; depth < 100 && location != 0; ++depth) {
      auto l = locations_.find(location);
      if (l == locations_.end()) return 0;
      auto file = scope_files_.find(l->second.scope);
      if (file != scope_files_.end() && lesson_files_.count(file->second) != 0)
        return l->second.line;
      location = l->second.inlined_at;
    }
    return 0;
  }

 private:
  std::set<unsigned long> lesson_files_;
  std::map<unsigned long, Location> locations_;
  std::map<unsigned long, unsigned long> scope_files_;
};

// `text` with every reference to a watched symbol (@NAME, the whole name) sent to its stand-in;
// true in `called` when one of them is the callee of a call or an invoke.
std::string redirected(const std::string& text, const std::set<std::string>& watched,
                       bool& called) {
  std::string out;
  called = false;
  std::size_t at = 0;
  while (true) {
    const std::size_t sign = text.find('@', at);
    if (sign == std::string::npos) break;
    std::size_t end = sign + 1;
    while (end < text.size() && name_character(text[end])) ++end;
    const std::string name = text.substr(sign + 1, end - sign - 1);
    out.append(text, at, sign + 1 - at);
    if (watched.count(name) != 0) {
      out += "__wrap_";
      // "%3 = call ... @NAME(", "tail call void @NAME(", "invoke void @NAME(".
      const std::string before = " " + text.substr(0, sign);
      if (end < text.size() && text[end] == '(' &&
          (before.find(" call ") != std::string::npos ||
           before.find(" invoke ") != std::string::npos))
        called = true;
    }
    out += name;
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// The metadata nodes by number: "!623 = !DICompositeType(tag: DW_TAG_array_type, ...)" is of
// kind DICompositeType with those fields; "!559 = !{!560}", a list, of kind "".
struct Node {
  std::string kind, fields;
};

std::map<unsigned long, Node> nodes_of(const std::vector<std::string>& lines) {
  std::map<unsigned long, Node> nodes;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find(" = ");
    if (line.empty() || line[0] != '!' || equals == std::string::npos) continue;
    const unsigned long id = node(line.substr(0, equals));
    std::size_t at = equals + 3;
    if (line.compare(at, 9, "distinct ") == 0) at += 9;
    if (id == 0 || line.compare(at, 1, "!") != 0) continue;
    if (line.compare(at, 2, "!{") == 0) {
      nodes[id] = {"", line.substr(at + 2)};
      continue;
    }
    const std::size_t open = line.find('(', at);
    if (open != std::string::npos)
      nodes[id] = {line.substr(at + 1, open - at - 1), line.substr(open + 1)};
  }
  return nodes;
}

// The nodes a list names: "!516, !517, !518}".
std::vector<unsigned long> listed(const std::map<unsigned long, Node>& nodes, unsigned long list) {
  std::vector<unsigned long> found;
  auto it = nodes.find(list);
  if (it == nodes.end() || !it->second.kind.empty()) return found;
  std::istringstream in(it->second.fields);
  for (std::string item; std::getline(in, item, ',');) {
    const std::size_t mark = item.find('!');
    if (mark != std::string::npos)
      found.push_back(std::strtoul(item.c_str() + mark + 1, nullptr, 10));
  }
  return found;
}

std::string key_of(unsigned long id) { return id == 0 ? "" : "!" + std::to_string(id); }

std::uint64_t bytes_of(const std::string& fields, const std::string& name) {
  return std::strtoull(field(fields, name).c_str(), nullptr, 10) / 8;
}

// The types of the debugging information, each by its node.
lesson_types::Types types_of(const std::map<unsigned long, Node>& nodes) {
  using lesson_types::Kind;
  lesson_types::Types types;
  for (const auto& [id, n] : nodes) {
    lesson_types::Type t;
    const std::string tag = field(n.fields, "tag");
    t.name = field(n.fields, "name");
    t.target = key_of(node(field(n.fields, "baseType")));
    t.bytes = bytes_of(n.fields, "size");
    if (n.kind == "DIBasicType") {
      const std::string encoding = field(n.fields, "encoding");
      t.kind = Kind::base;
      t.is_integer = encoding == "DW_ATE_signed" || encoding == "DW_ATE_unsigned" ||
                     encoding == "DW_ATE_signed_char" || encoding == "DW_ATE_unsigned_char" ||
                     encoding == "DW_ATE_boolean" || encoding == "DW_ATE_UTF";
      t.is_signed = encoding == "DW_ATE_signed" || encoding == "DW_ATE_signed_char";
    } else if (n.kind == "DIDerivedType" && tag == "DW_TAG_typedef") {
      t.kind = Kind::type_alias;
    } else if (n.kind == "DIDerivedType" && tag == "DW_TAG_pointer_type") {
      t.kind = Kind::pointer;
    } else if (n.kind == "DIDerivedType" &&
               (tag == "DW_TAG_reference_type" || tag == "DW_TAG_rvalue_reference_type")) {
      t.kind = Kind::reference;
    } else if (n.kind == "DIDerivedType" &&
               (tag == "DW_TAG_const_type" || tag == "DW_TAG_volatile_type")) {
      t.kind = Kind::qualifier;
      t.name = tag == "DW_TAG_const_type" ? "const" : "volatile";
    } else if (n.kind == "DICompositeType" && tag == "DW_TAG_array_type") {
      t.kind = Kind::array;
      for (unsigned long sub : listed(nodes, node(field(n.fields, "elements")))) {
        auto range = nodes.find(sub);
        if (range != nodes.end() && range->second.kind == "DISubrange")
          t.counts.push_back(
              std::strtoull(field(range->second.fields, "count").c_str(), nullptr, 10));
      }
    } else if (n.kind == "DICompositeType" &&
               (tag == "DW_TAG_class_type" || tag == "DW_TAG_structure_type" ||
                tag == "DW_TAG_union_type")) {
      t.kind = Kind::record;
      t.declaration_only = field(n.fields, "flags").find("DIFlagFwdDecl") != std::string::npos;
      for (unsigned long m : listed(nodes, node(field(n.fields, "elements")))) {
        auto member = nodes.find(m);
        if (member == nodes.end() || member->second.kind != "DIDerivedType") continue;
        const std::string& f = member->second.fields;
        if (field(f, "tag") != "DW_TAG_member" ||
            field(f, "flags").find("DIFlagStaticMember") != std::string::npos)
          continue;
        t.members.push_back({bytes_of(f, "offset"), key_of(node(field(f, "baseType")))});
      }
    } else if (n.kind == "DICompositeType" && tag == "DW_TAG_enumeration_type") {
      t.kind = Kind::enumeration;
    } else {
      continue;
    }
    types[key_of(id)] = t;
  }
  for (auto& [key, t] : types) {
    if (t.kind != lesson_types::Kind::enumeration) continue;
    const lesson_types::Type* of = lesson_types::stripped(types, t.target);
    t.is_signed = of != nullptr && of->is_signed;
  }
  return types;
}

// A demonstration's function: from its "define" line to its closing "}".
struct Function {
  std::size_t last_alloca = 0;  // the line after which its locals have their places
  std::vector<std::pair<std::string, std::string>> locals;  // type and value of each, in order
  std::vector<unsigned long> variables;                     // their DILocalVariable nodes
};

// "  call void @llvm.dbg.declare(metadata [10 x %class.cpoint*]* %2, metadata !622, metadata
// !DIExpression()), !dbg !624": the local !622 lives at %2, whose type is [10 x %class.cpoint*]*.
Function function_at(const std::vector<std::string>& lines, std::size_t define,
                     const std::map<unsigned long, Node>& nodes, const std::string& input) {
  Function f;
  std::set<std::string> allocas;
  const std::string declare = "call void @llvm.dbg.declare(metadata ";
  for (std::size_t i = define + 1; i < lines.size() && lines[i] != "}"; ++i) {
    const std::string& line = lines[i];
    if (f.locals.empty() && line.find(" = alloca ") != std::string::npos) {
      f.last_alloca = i;
      allocas.insert(line.substr(line.find('%'), line.find(" = ") - line.find('%')));
      continue;
    }
    const std::size_t at = line.find(declare);
    if (at == std::string::npos) continue;
    const std::size_t end = line.find(", metadata !", at);
    const std::size_t expression = line.find("!DIExpression()", end);
    if (end == std::string::npos) continue;
    const unsigned long variable = node(line.substr(end + 11));
    auto v = nodes.find(variable);
    if (v == nodes.end() || v->second.kind != "DILocalVariable" ||
        !field(v->second.fields, "arg").empty())
      continue;  // a parameter
    const std::string typed = line.substr(at + declare.size(), end - at - declare.size());
    const std::size_t space = typed.rfind(' ');
    const std::string value = typed.substr(space + 1);
    if (expression == std::string::npos || allocas.count(value) == 0)
      fail({input, ": the local ", field(v->second.fields, "name"), " has no place of its own",
            " where its function starts (compile the lesson with -O0 -g)"});
    f.locals.emplace_back(typed.substr(0, space), value);
    f.variables.push_back(variable);
  }
  if (f.last_alloca == 0 && !f.locals.empty())
    fail(input + ": a demonstration without its locals' places");
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, input, output, class_name, table;
  std::set<std::string> watched, demonstration_names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--class" && i + 1 < argc) {
      class_name = argv[++i];
    } else if (arg == "--table" && i + 1 < argc) {
      table = argv[++i];
    } else if (arg == "--demonstration" && i + 1 < argc) {
      demonstration_names.insert(argv[++i]);
    } else if (arg == "--source" && i + 1 < argc) {
      source = std::filesystem::path(argv[++i]).filename().string();
    } else if (arg == "--input" && i + 1 < argc) {
      input = argv[++i];
    } else if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      watched.insert(arg);
    }
  }
  if (source.empty() || input.empty() || output.empty() || class_name.empty() || table.empty() ||
      watched.empty())
    fail(
        "usage: mark_lesson_calls --source FILE --input IN.ll --output OUT.ll --class NAME "
        "--table FILE.cpp [--demonstration NAME]... SYMBOL...");

  std::ifstream in(input);
  if (!in) fail("cannot read " + input);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const LineInformation info(lines, source);
  // LLVM before version 15 writes typed pointers (i32*), later versions one type (ptr).
  std::string text_of_all;
  for (const std::string& line : lines) text_of_all += line;
  const bool typed =
      text_of_all.find("i8*") != std::string::npos || text_of_all.find("i32*") != std::string::npos;
  const std::string pointer = typed ? "i32*" : "ptr";

  const std::map<unsigned long, Node> nodes = nodes_of(lines);
  const lesson_types::Types types = types_of(nodes);
  std::ostringstream locals_table;
  int local_count = 0;
  std::set<std::string> demonstrations_found;

  std::ostringstream out;
  int marked = 0;
  Function function;  // the demonstration being written, while `in_demonstration`
  bool in_demonstration = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // "define void @_Z8sluchai4v() #0 !dbg !659 {": a function, its subprogram named by !dbg.
    if (line.rfind("define ", 0) == 0) {
      const std::size_t dbg = line.rfind(" !dbg !");
      auto subprogram =
          dbg == std::string::npos ? nodes.end() : nodes.find(node(line.substr(dbg + 6)));
      const std::string name =
          subprogram == nodes.end() ? "" : field(subprogram->second.fields, "name");
      in_demonstration = demonstration_names.count(name) != 0;
      if (in_demonstration) {
        demonstrations_found.insert(name);
        function = function_at(lines, i, nodes, input);
        locals_table << "    // " << name << "\n";
        for (unsigned long variable : function.variables) {
          const std::string& fields = nodes.at(variable).fields;
          lesson_types::write_local(locals_table,
                                    lesson_types::local(types, field(fields, "name"),
                                                        key_of(node(field(fields, "type")))),
                                    "frame_pointer", 0);
        }
      }
    } else if (line == "}") {
      in_demonstration = false;
    }
    if (in_demonstration && begins(line, "ret ")) out << "  call void @cpoint_lesson_returns()\n";
    bool called = false;
    const std::string sent = redirected(line, watched, called);
    if (called) {
      // An invoke writes its location on the line below, after its labels.
      const bool continued = i + 1 < lines.size() && begins(lines[i + 1], "to label ");
      const std::string whole = continued ? line + lines[i + 1] : line;
      const std::size_t dbg = whole.find(", !dbg !");
      const unsigned long location = dbg == std::string::npos ? 0 : node(whole.substr(dbg + 7));
      if (!info.known(location))
        fail({input, ": a watched call without line information (compile with -g): ", line});
      out << "  store volatile i32 " << info.lesson_line(location) << ", " << pointer
          << " @cpoint_lesson_call_line, align 4\n";
      ++marked;
    }
    out << sent << "\n";
    if (in_demonstration && i == function.last_alloca) {
      for (std::size_t k = 0; k < function.locals.size(); ++k) {
        const auto& [type, value] = function.locals[k];
        const int number = local_count++;
        std::string address = (typed ? "i8* " : "ptr ") + value;
        if (typed) {
          out << "  %cpoint.local." << number << " = bitcast " << type << " " << value
              << " to i8*\n";
          address = "i8* %cpoint.local." + std::to_string(number);
        }
        out << "  call void @cpoint_lesson_local(i32 " << number << ", " << address << ")\n";
      }
    }
  }
  const std::string address_type = typed ? "i8*" : "ptr";
  out << "\n@cpoint_lesson_call_line = external global i32, align 4\n"
      << "declare void @cpoint_lesson_local(i32, " << address_type << ")\n"
      << "declare void @cpoint_lesson_returns()\n";
  if (marked == 0) fail(input + ": no call of a watched function");
  for (const std::string& name : demonstration_names)
    if (demonstrations_found.count(name) == 0)
      fail({input, ": no function ", name, " (compile it with -g)"});

  std::string error;
  const std::string fields = lesson_types::fields_table(types, class_name, error);
  if (fields.empty()) fail({input, ": ", error, " (compile it with -g -fstandalone-debug)"});
  std::ostringstream cpp;
  cpp << "// Written by mark_lesson_calls from " << input << ".\n"
      << "#include \"observe/lesson.h\"\n\nnamespace observe::lesson {\nnamespace {\n\n";
  if (local_count > 0) cpp << "const Local kLocals[] = {\n" << locals_table.str() << "};\n\n";
  cpp << "const Field kFields[] = {\n"
      << fields << "};\n\n}  // namespace\n\n"
      << "std::span<const Local> locals() { return " << (local_count > 0 ? "kLocals" : "{}")
      << "; }\nstd::span<const Field> fields() { return kFields; }\n\n"
      << "}  // namespace observe::lesson\n";
  tool_text::write_file(table, cpp.str());
  tool_text::write_file(output, out.str());
  return 0;
}
