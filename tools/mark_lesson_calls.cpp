// The web page's build of the lesson: from the lesson's code as the compiler made it (LLVM's text
// form, optimised, with line information), the same code with every call of a watched function
// sent to its stand-in (__wrap_ and the function's symbol), each call preceded by a store of its
// line of the lesson's source into cpoint_lesson_call_line, where the stand-in reads it.
// WebAssembly has no return address a program can read, and the page's final module no longer
// has the lesson's lines in place (the rewriting that lets getch wait for the page moves the
// code); the compiler's own line of each call, read here, is exact.
//
//   mark_lesson_calls --source FILE --input IN.ll --output OUT.ll SYMBOL...
//
// --source names the lesson's source file; a call made from code of another file (a header's
// inline function) gets the line of the lesson that it was inlined into, else 0, which the
// recording leaves out. A watched call without line information stops the build (compile the
// lesson with -g or -gline-tables-only).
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

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "mark_lesson_calls: %s\n", message.c_str());
  std::exit(1);
}

// The same, the message in parts.
[[noreturn]] void fail(std::initializer_list<std::string_view> parts) {
  std::string message;
  for (std::string_view part : parts) message += part;
  fail(message);
}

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

}  // namespace

int main(int argc, char** argv) {
  std::string source, input, output;
  std::set<std::string> watched;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--source" && i + 1 < argc) {
      source = std::filesystem::path(argv[++i]).filename().string();
    } else if (arg == "--input" && i + 1 < argc) {
      input = argv[++i];
    } else if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      watched.insert(arg);
    }
  }
  if (source.empty() || input.empty() || output.empty() || watched.empty())
    fail("usage: mark_lesson_calls --source FILE --input IN.ll --output OUT.ll SYMBOL...");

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

  std::ostringstream out;
  int marked = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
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
  }
  out << "\n@cpoint_lesson_call_line = external global i32, align 4\n";
  if (marked == 0) fail(input + ": no call of a watched function");

  std::ofstream file(output);
  file << out.str();
  if (!file.flush()) fail("cannot write " + output);
  return 0;
}
