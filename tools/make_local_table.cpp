// Writes the lesson's demonstrations as C++ (the shape of src/observe/lesson.h), from the
// lesson's object file as the program links it, read through objdump as a debugger reads it:
// for each demonstration its function and its locals, each with its name and type as declared,
// its size, what the recording reads in it and where it lives in the function's frame; and the
// data members of the watched class.
//
//   make_local_table --objdump PATH --class NAME --output FILE.cpp [--demonstration NAME]... OBJECT
//
// The lesson is compiled without optimisation and with frame pointers, so that every local lives
// at a fixed place in its frame. A local is placed from the frame pointer, or from the stack
// pointer as the function makes a call; where the debugging information places it from the
// frame's canonical address (GCC's frame base), the object's own call frame information must
// say that at the call that starts the demonstration that address is the frame pointer's, 16
// bytes on (the address the call returns to and the saved frame pointer lie between): the table
// is refused otherwise, as it is for a local that lives anywhere else, or a demonstration the
// object does not define.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lesson_types.h"
#include "tool_text.h"

namespace {

using tool_text::fail;
using tool_text::lines_of;
using tool_text::run;
using tool_text::shell_word;
using tool_text::words_of;

using lesson_types::Kind;
using lesson_types::Type;
using lesson_types::Types;

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// A debugging information entry as objdump writes it: " <2><1437>: Abbrev Number: 9
// (DW_TAG_variable)", then its attributes, "    <1438>   DW_AT_name        : i".
struct Entry {
  int depth = 0;
  std::string key;  // its offset, as the entries that refer to it write it: "0x1437"
  std::string tag;  // "" for the entry that ends a list of children
  std::map<std::string, std::string> attributes;
  std::size_t end = 0;  // the index after its last descendant

  std::string get(const std::string& name) const {
    auto it = attributes.find(name);
    return it == attributes.end() ? "" : it->second;
  }
  bool has(const std::string& name) const { return attributes.count(name) != 0; }
};

std::vector<Entry> entries_of(const std::string& dump) {
  std::vector<Entry> entries;
  for (const std::string& line : lines_of(dump)) {
    const std::string text = trimmed(line);
    if (text.size() > 3 && text[0] == '<' && text.find(">: Abbrev Number: ") != std::string::npos) {
      Entry e;
      const std::size_t close = text.find('>');
      e.depth = std::atoi(text.c_str() + 1);
      const std::size_t second = text.find('>', close + 1);
      e.key = "0x" + text.substr(close + 2, second - close - 2);
      if (const std::size_t open = text.find("(DW_TAG_"); open != std::string::npos)
        e.tag = text.substr(open + 1, text.find(')', open) - open - 1);
      entries.push_back(e);
      continue;
    }
    // "<1438>   DW_AT_name        : i"
    if (entries.empty() || text.empty() || text[0] != '<') continue;
    const std::size_t at = text.find("DW_AT_");
    const std::size_t colon = text.find(':', at);
    if (at == std::string::npos || colon == std::string::npos) continue;
    entries.back().attributes[trimmed(text.substr(at, colon - at))] =
        trimmed(text.substr(colon + 1));
  }
  // Each entry's descendants follow it, deeper, up to the first entry as shallow as it.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].depth > entries[i].depth) ++j;
    entries[i].end = j;
  }
  return entries;
}

// "(indirect string, offset: 0x15): cpoint", "(indexed string: 0xc0): cpoint" or "cpoint".
std::string name_of(const std::string& value) {
  if (!value.empty() && value[0] == '(') {
    const std::size_t end = value.find("): ");
    if (end != std::string::npos) return value.substr(end + 3);
  }
  return value;
}

// "<0xf4f>" is 0xf4f.
std::string reference(const std::string& value) {
  if (value.size() < 3 || value.front() != '<' || value.back() != '>') return "";
  return value.substr(1, value.size() - 2);
}

unsigned long long number(const std::string& value) {
  return std::strtoull(value.c_str(), nullptr, 0);
}

// The operations of a location: "2 byte block: 91 5a \t(DW_OP_fbreg: -38)" has "DW_OP_fbreg: -38".
std::vector<std::string> operations(const std::string& value) {
  const std::size_t open = value.find("(DW_OP_");
  std::vector<std::string> ops;
  if (open == std::string::npos) return ops;
  std::string text = value.substr(open + 1);
  if (!text.empty() && text.back() == ')') text.pop_back();
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t semicolon = text.find("; ", at);
    ops.push_back(
        text.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at));
    if (semicolon == std::string::npos) break;
    at = semicolon + 2;
  }
  return ops;
}

long long operand(const std::string& op) {
  return std::strtoll(op.c_str() + op.rfind(':') + 1, nullptr, 0);
}

// The size of an address in the object, from its compilation unit's header ("Pointer Size: 8"):
// clang gives a pointer type no size of its own.
unsigned long long pointer_size(const std::string& dump) {
  for (const std::string& line : lines_of(dump)) {
    const std::string text = trimmed(line);
    if (text.rfind("Pointer Size:", 0) == 0) return number(trimmed(text.substr(13)));
  }
  return 0;
}

Types types_of(const std::vector<Entry>& entries, unsigned long long address_bytes) {
  Types types;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    Type t;
    t.name = name_of(e.get("DW_AT_name"));
    t.target = reference(e.get("DW_AT_type"));
    t.bytes = number(e.get("DW_AT_byte_size"));
    if (e.tag == "DW_TAG_base_type") {
      t.kind = Kind::base;
      // DW_ATE_boolean 2, signed 5, signed_char 6, unsigned 7, unsigned_char 8, UTF 0x10.
      const unsigned long long encoding = number(e.get("DW_AT_encoding"));
      t.is_integer = encoding == 2 || (encoding >= 5 && encoding <= 8) || encoding == 0x10;
      t.is_signed = encoding == 5 || encoding == 6;
    } else if (e.tag == "DW_TAG_typedef") {
      t.kind = Kind::type_alias;
    } else if (e.tag == "DW_TAG_pointer_type") {
      t.kind = Kind::pointer;
      if (t.bytes == 0) t.bytes = address_bytes;
    } else if (e.tag == "DW_TAG_reference_type" || e.tag == "DW_TAG_rvalue_reference_type") {
      t.kind = Kind::reference;
      if (t.bytes == 0) t.bytes = address_bytes;
    } else if (e.tag == "DW_TAG_const_type" || e.tag == "DW_TAG_volatile_type") {
      t.kind = Kind::qualifier;
      t.name = e.tag == "DW_TAG_const_type" ? "const" : "volatile";
    } else if (e.tag == "DW_TAG_array_type") {
      t.kind = Kind::array;
      for (std::size_t c = i + 1; c < e.end; ++c) {
        const Entry& sub = entries[c];
        if (sub.depth != e.depth + 1 || sub.tag != "DW_TAG_subrange_type") continue;
        t.counts.push_back(sub.has("DW_AT_count")         ? number(sub.get("DW_AT_count"))
                           : sub.has("DW_AT_upper_bound") ? number(sub.get("DW_AT_upper_bound")) + 1
                                                          : 0);
      }
    } else if (e.tag == "DW_TAG_class_type" || e.tag == "DW_TAG_structure_type" ||
               e.tag == "DW_TAG_union_type") {
      t.kind = Kind::record;
      t.declaration_only = e.has("DW_AT_declaration");
      for (std::size_t c = i + 1; c < e.end; ++c) {
        const Entry& m = entries[c];
        if (m.depth != e.depth + 1 || m.tag != "DW_TAG_member" || m.has("DW_AT_declaration"))
          continue;
        t.members.push_back(
            {number(m.get("DW_AT_data_member_location")), reference(m.get("DW_AT_type"))});
      }
    } else if (e.tag == "DW_TAG_enumeration_type") {
      t.kind = Kind::enumeration;
    } else {
      continue;
    }
    types[e.key] = t;
  }
  // An enumeration is signed as the type it is made of is.
  for (auto& [key, t] : types) {
    if (t.kind != Kind::enumeration) continue;
    const Type* of = lesson_types::stripped(types, t.target);
    t.is_signed = of != nullptr && of->is_signed;
  }
  return types;
}

// The canonical frame address's rule at `offset` in the function at [low, high), from objdump's
// reading of the call frame information: "FDE ... pc=00000290..00000360", then rows
// "LOC CFA ...", each holding from its LOC on.
std::string frame_address_rule(const std::string& frames, unsigned long long low,
                               unsigned long long high, unsigned long long offset) {
  bool inside = false;
  std::string rule;
  for (const std::string& line : lines_of(frames)) {
    if (line.find(" CIE") != std::string::npos || line.find(" FDE") != std::string::npos) {
      const std::size_t pc = line.find(" pc=");
      const std::size_t dots = line.find("..", pc);
      inside = pc != std::string::npos && dots != std::string::npos &&
               std::strtoull(line.c_str() + pc + 4, nullptr, 16) == low &&
               std::strtoull(line.c_str() + dots + 2, nullptr, 16) == high;
      continue;
    }
    const std::vector<std::string> w = words_of(line);
    if (!inside || w.size() < 2 || w[0] == "LOC") continue;
    char* end = nullptr;
    const unsigned long long at = std::strtoull(w[0].c_str(), &end, 16);
    if (*end != '\0') continue;
    if (at <= offset) rule = w[1];
  }
  return rule;
}

// The offsets of the calls of `callee` in the function `symbol`, from the disassembly with
// relocations: the function's "0000000000000290 <_Z8sluchai3v>:", then its instructions, each
// call's "     2e9: R_X86_64_PLT32\t__cyg_profile_func_enter-0x4" under it.
std::vector<unsigned long long> calls_in(const std::string& disassembly, const std::string& symbol,
                                         const std::string& callee) {
  std::vector<unsigned long long> found;
  bool inside = false;
  for (const std::string& line : lines_of(disassembly)) {
    if (!line.empty() && line[0] != ' ' && line.find(" <") != std::string::npos) {
      inside = line.find("<" + symbol + ">:") != std::string::npos;
      continue;
    }
    if (!inside) continue;
    const std::size_t r = line.find(": R_");
    const std::size_t tab = line.find('\t', r == std::string::npos ? 0 : r);
    if (r == std::string::npos || tab == std::string::npos) continue;
    const std::string target = line.substr(tab + 1);
    if (target.compare(0, callee.size(), callee) == 0 &&
        (target.size() == callee.size() || target[callee.size()] == '-' ||
         target[callee.size()] == '+'))
      found.push_back(std::strtoull(trimmed(line.substr(0, r)).c_str(), nullptr, 16));
  }
  return found;
}

struct Demonstration {
  std::string name, symbol;
  std::vector<std::string> locals;  // entries of the table
};

}  // namespace

int main(int argc, char** argv) {
  std::string objdump = "objdump", class_name, output, object;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--objdump" && i + 1 < argc) {
      objdump = argv[++i];
    } else if (arg == "--class" && i + 1 < argc) {
      class_name = argv[++i];
    } else if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--demonstration" && i + 1 < argc) {
      names.push_back(argv[++i]);
    } else {
      object = arg;
    }
  }
  if (class_name.empty() || output.empty() || object.empty())
    fail(
        "usage: make_local_table --objdump PATH --class NAME --output FILE.cpp "
        "[--demonstration NAME]... OBJECT");

  const std::string dump = run(objdump + " --dwarf=info " + shell_word(object));
  const std::vector<Entry> entries = entries_of(dump);
  const Types types = types_of(entries, pointer_size(dump));
  std::string frames, disassembly;  // read when a frame base asks for them

  // A function's code and its name may be in two entries: the definition of a function declared
  // in a namespace or a class refers to its declaration, which has the names.
  std::map<std::string, const Entry*> by_key;
  for (const Entry& e : entries) by_key[e.key] = &e;
  auto named = [&](const Entry& e, const std::string& attribute) {
    const Entry* with_names = &e;
    for (int depth = 0; depth < 8 && !with_names->has(attribute); ++depth) {
      auto declared = by_key.find(reference(with_names->get("DW_AT_specification")));
      if (declared == by_key.end()) break;
      with_names = declared->second;
    }
    return name_of(with_names->get(attribute));
  };

  std::vector<Demonstration> demonstrations;
  for (const std::string& name : names) {
    const Entry* function = nullptr;
    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].tag == "DW_TAG_subprogram" && entries[i].has("DW_AT_low_pc") &&
          named(entries[i], "DW_AT_name") == name) {
        function = &entries[i];
        at = i;
      }
    }
    if (function == nullptr) fail({object, ": no function ", name, " (compile it with -g)"});
    Demonstration d{name, named(*function, "DW_AT_linkage_name"), {}};
    if (d.symbol.empty()) d.symbol = name;

    // The frame base: the frame pointer itself (clang), or the canonical frame address (GCC),
    // which must be the frame pointer's, 16 bytes on, where the demonstration starts.
    const std::vector<std::string> base = operations(function->get("DW_AT_frame_base"));
    long long frame_base_offset = 0;
    if (base.size() == 1 && base[0] == "DW_OP_call_frame_cfa") {
      if (frames.empty()) {
        frames = run(objdump + " --dwarf=frames-interp " + shell_word(object));
        disassembly = run(objdump + " -d -r " + shell_word(object));
      }
      const unsigned long long low = number(function->get("DW_AT_low_pc"));
      const unsigned long long high = low + number(function->get("DW_AT_high_pc"));
      const std::vector<unsigned long long> starts =
          calls_in(disassembly, d.symbol, "__cyg_profile_func_enter");
      if (starts.empty())
        fail({object, ": ", name, " does not say where it starts (compile it with",
              " -finstrument-functions)"});
      for (unsigned long long start : starts) {
        if (frame_address_rule(frames, low, high, start) != "rbp+16")
          fail({object, ": ", name, "'s frame is not at its frame pointer where it starts",
                " (compile it with -O0 -fno-omit-frame-pointer)"});
      }
      frame_base_offset = 16;
    } else if (!(base.size() == 1 && base[0].rfind("DW_OP_reg6", 0) == 0)) {
      fail({object, ": ", name, "'s frame is not at its frame pointer (compile it with -O0",
            " -fno-omit-frame-pointer)"});
    }

    for (std::size_t i = at + 1; i < function->end; ++i) {
      const Entry& v = entries[i];
      if (v.tag == "DW_TAG_subprogram" || v.tag == "DW_TAG_inlined_subroutine") {
        i = v.end - 1;  // another function's
        continue;
      }
      if (v.tag != "DW_TAG_variable") continue;
      const std::vector<std::string> ops = operations(v.get("DW_AT_location"));
      if (!ops.empty() && ops[0].rfind("DW_OP_addr", 0) == 0) continue;  // static: not the frame's
      // "DW_OP_fbreg: -38", "DW_OP_breg6 (rbp): -22", "DW_OP_breg7 (rsp): 64", perhaps with
      // "DW_OP_plus_uconst: 32" after it.
      std::string place;
      long long offset = 0;
      if (!ops.empty() && ops[0].rfind("DW_OP_fbreg:", 0) == 0) {
        place = "frame_pointer";
        offset = operand(ops[0]) + frame_base_offset;
      } else if (!ops.empty() && ops[0].rfind("DW_OP_breg6 (rbp):", 0) == 0) {
        place = "frame_pointer";
        offset = operand(ops[0]);
      } else if (!ops.empty() && ops[0].rfind("DW_OP_breg7 (rsp):", 0) == 0) {
        place = "stack_pointer";
        offset = operand(ops[0]);
      }
      if (ops.size() == 2 && ops[1].rfind("DW_OP_plus_uconst:", 0) == 0) {
        offset += operand(ops[1]);
      } else if (ops.size() != 1) {
        place.clear();
      }
      const std::string local_name = name_of(v.get("DW_AT_name"));
      if (place.empty())
        fail({object, ": the local ", local_name, " of ", name, " has no fixed place in its",
              " frame (", v.get("DW_AT_location"), "); compile the lesson with -O0, and with",
              " clang's AddressSanitizer -fsanitize-address-use-after-return=never"});
      std::ostringstream entry;
      lesson_types::write_local(
          entry, lesson_types::local(types, local_name, reference(v.get("DW_AT_type"))), place,
          offset);
      d.locals.push_back(entry.str());
    }
    demonstrations.push_back(d);
  }

  std::string error;
  const std::string fields = lesson_types::fields_table(types, class_name, error);
  if (fields.empty())
    fail({object, ": ", error, " (compile it with -g, and clang with", " -fstandalone-debug)"});

  std::ostringstream out;
  out << "// Written by make_local_table from " << object << ".\n"
      << "#include \"observe/lesson.h\"\n\n";
  for (std::size_t i = 0; i < demonstrations.size(); ++i)
    out << "extern \"C\" void demonstration_" << i << "() __asm__(\"" << demonstrations[i].symbol
        << "\");\n";
  out << "\nnamespace observe::lesson {\nnamespace {\n\n";
  for (std::size_t i = 0; i < demonstrations.size(); ++i) {
    if (demonstrations[i].locals.empty()) continue;
    out << "// " << demonstrations[i].name << "\nconst Local locals_" << i << "[] = {\n";
    for (const std::string& entry : demonstrations[i].locals) out << entry;
    out << "};\n\n";
  }
  out << "const Field kFields[] = {\n" << fields << "};\n\n";
  if (!demonstrations.empty()) {
    out << "const Demonstration kDemonstrations[] = {\n";
    for (std::size_t i = 0; i < demonstrations.size(); ++i)
      out << "    {demonstration_" << i << ", \"" << demonstrations[i].name << "\", "
          << (demonstrations[i].locals.empty() ? "{}" : "locals_" + std::to_string(i)) << "},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
      << "std::span<const Field> fields() { return kFields; }\n"
      << "std::span<const Demonstration> demonstrations() { return "
      << (demonstrations.empty() ? "{}" : "kDemonstrations") << "; }\n\n"
      << "}  // namespace observe::lesson\n";

  tool_text::write_file(output, out.str());
  return 0;
}
