// Writes the lesson's line table as C++ (the shape of src/observe/lesson.h), from the lesson's
// object file as the program links it, read through objdump: for each section of its code, a
// function of the lesson's that places the section at run time, and the line of the lesson's
// source for every stretch of its code.
//
//   make_line_table --objdump PATH --source FILE --output FILE.cpp OBJECT
//
// --source names the lesson's source file; code that comes from other files (a header's inline
// function) has line 0 in the table, which the recording leaves out. The table is refused, and
// the build stops, when the object has no line information of the lesson's file (it was
// compiled without -g) or calls of the lesson's in a section that no function of its own places
// (GCC's split-off cold code: -fno-reorder-blocks-and-partition). Sections that call no
// stand-in (the sanitizers' start and end of the file) are left out: nothing is looked up there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tool_text.h"

namespace {

using tool_text::fail;
using tool_text::lines_of;
using tool_text::run;
using tool_text::shell_word;
using tool_text::words_of;

bool is_number(const std::string& text, int base) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtoul(text.c_str(), &end, base);
  return *end == '\0';
}

struct Section {
  unsigned long size = 0;
  std::string anchor;  // a global function's symbol in it
  unsigned long anchor_offset = 0;
  std::map<unsigned long, unsigned long> rows;  // offset -> line (0: not the lesson's)
  bool has_lesson_lines = false;
  bool watched_calls = false;  // it calls a stand-in: its lines are looked up
};

}  // namespace

int main(int argc, char** argv) {
  std::string objdump = "objdump", source, output, object;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--objdump" && i + 1 < argc) {
      objdump = argv[++i];
    } else if (arg == "--source" && i + 1 < argc) {
      source = std::filesystem::path(argv[++i]).filename().string();
    } else if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      object = arg;
    }
  }
  if (source.empty() || output.empty() || object.empty())
    fail("usage: make_line_table --objdump PATH --source FILE --output FILE.cpp OBJECT");

  std::map<std::string, Section> sections;
  // "  1 .text  00000b05  0000000000000000  0000000000000000  00000050  2**4" (index, name, size,
  // addresses, place, alignment), and its flags on the line below.
  const std::vector<std::string> headers = lines_of(run(objdump + " -h " + shell_word(object)));
  for (std::size_t i = 0; i + 1 < headers.size(); ++i) {
    const std::vector<std::string> w = words_of(headers[i]);
    if (w.size() >= 3 && is_number(w[0], 10) && is_number(w[2], 16) &&
        headers[i + 1].find("CODE") != std::string::npos)
      sections[w[1]].size = std::strtoul(w[2].c_str(), nullptr, 16);
  }

  // "0000000000000290 g     F .text	00000000000000d0 _Z8sluchai3v": a global function.
  for (const std::string& line : lines_of(run(objdump + " -t " + shell_word(object)))) {
    const std::vector<std::string> w = words_of(line);
    if (w.size() != 6 || w[1] != "g" || w[2] != "F" || !is_number(w[0], 16)) continue;
    auto it = sections.find(w[3]);
    if (it == sections.end() || !it->second.anchor.empty()) continue;
    it->second.anchor = w[5];
    it->second.anchor_offset = std::strtoul(w[0].c_str(), nullptr, 16);
  }

  // The disassembly with the source line of each instruction and the relocations: "Disassembly
  // of section NAME:", then "FILE:LINE" (perhaps with " (discriminator N)") before the
  // instructions "  OFFSET:\t..." it holds for, each call's "  OFFSET: R_X86_64_PLT32\tSYMBOL-0x4"
  // under it.
  const std::string section_start = "Disassembly of section ";
  Section* current = nullptr;
  unsigned long line_now = 0;
  for (std::string line :
       lines_of(run(objdump + " -d -l -r --no-show-raw-insn " + shell_word(object)))) {
    if (line.rfind(section_start, 0) == 0 && line.back() == ':') {
      auto it =
          sections.find(line.substr(section_start.size(), line.size() - section_start.size() - 1));
      current = it == sections.end() ? nullptr : &it->second;
      line_now = 0;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] != ' ' && line[0] != '\t') {
      if (std::size_t d = line.find(" (discriminator "); d != std::string::npos) line.resize(d);
      const std::size_t colon = line.rfind(':');
      if (colon == std::string::npos || !is_number(line.substr(colon + 1), 10)) continue;
      const bool lesson = std::filesystem::path(line.substr(0, colon)).filename() == source;
      line_now = lesson ? std::strtoul(line.c_str() + colon + 1, nullptr, 10) : 0;
      continue;
    }
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t colon = line.find(':', start);
    if (current == nullptr || colon == std::string::npos) continue;
    const std::string offset_text = line.substr(start, colon - start);
    if (!is_number(offset_text, 16)) continue;
    if (line.compare(colon, 4, ": R_") == 0) {
      if (line.find("\t__wrap_", colon) != std::string::npos) current->watched_calls = true;
      continue;
    }
    const unsigned long offset = std::strtoul(offset_text.c_str(), nullptr, 16);
    if (current->rows.empty() || current->rows.rbegin()->second != line_now)
      current->rows[offset] = line_now;
    if (line_now != 0) current->has_lesson_lines = true;
  }

  std::ostringstream out;
  out << "// Written by make_line_table from " << object << ".\n"
      << "#include \"observe/lesson.h\"\n\n";
  std::vector<std::pair<std::string, const Section*>> placed;
  for (const auto& [name, section] : sections) {
    if (!section.has_lesson_lines || !section.watched_calls) continue;
    if (section.anchor.empty())
      fail({object, ": calls of ", source, " in section ", name,
            ", which holds none of its functions (compile it with",
            " -fno-reorder-blocks-and-partition)"});
    out << "extern \"C\" void lesson_anchor_" << placed.size() << "() __asm__(\"" << section.anchor
        << "\");\n";
    placed.emplace_back(name, &section);
  }
  if (placed.empty()) fail(object + ": no line information of " + source + " (compile it with -g)");

  out << "\nnamespace observe::lesson {\nnamespace {\n";
  for (std::size_t i = 0; i < placed.size(); ++i) {
    out << "\n// " << placed[i].first << "\nconst Row rows_" << i << "[] = {";
    int n = 0;
    for (const auto& [offset, line] : placed[i].second->rows)
      out << (n++ % 6 == 0 ? "\n   " : "") << " {" << offset << ", " << line << "},";
    out << "\n};\n";
  }
  out << "\nconst Code kCode[] = {\n";
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Section& s = *placed[i].second;
    out << "    {lesson_anchor_" << i << ", " << s.anchor_offset << ", " << s.size << ", rows_" << i
        << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
      << "const char* source_file() { return \"" << source << "\"; }\n"
      << "std::span<const Code> code() { return kCode; }\n\n"
      << "}  // namespace observe::lesson\n";

  tool_text::write_file(output, out.str());
  return 0;
}
