// Marks the lesson's compiled code for the watching, natively and on the web page alike: from the
// code as the compiler made it (LLVM bitcode, without optimisation and with full debugging
// information), the same code with the calls of src/observe/hooks.h put in, and the table of
// src/observe/lesson.h written as C++. The lesson's source files are never changed for it.
//
//   watch_lesson --input IN.bc --output OUT.bc --lesson-file PATH... [--table TABLE.cpp
//                --source-name NAME --class NAME --demonstration NAME...
//                --demonstration-if-defined NAME...]
//
// The lesson's functions are those whose debugging information places them in a --lesson-file
// (never a header's inline function, which the rest of the program may share). In them every
// write to memory is followed by cpoint_lesson_wrote, every call of a member of the watched class
// is bracketed by cpoint_lesson_member_call and _returned, and every call of operator new or
// delete goes to the lesson's own heap. In each demonstration (a function `void NAME()` of the
// lesson) the start is marked, with the places of its locals, every call is preceded by
// cpoint_lesson_step with its line, and every way out by cpoint_lesson_end. The class itself is
// compiled as the rest of the program is: what its members write is seen in their objects.
//
// Exit status 2, and one line: the lesson names a demonstration it does not define (the build
// stops). Status 1: the code cannot be watched (the build goes on without the watching, saying
// why). Everything the tool reads comes through LLVM's own reader: no printed form is parsed.
#include <llvm/ADT/SmallVector.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/Demangle/Demangle.h>
#include <llvm/IR/DebugInfo.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/BasicBlockUtils.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lesson_types.h"

namespace {

using namespace llvm;

// Ends the tool with one line on standard error: the lesson is built without the watching.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "watch_lesson: %s\n", message.c_str());
  std::exit(1);
}

// Opening with "w" empties an existing file at once, so a failure further on leaves a short or
// empty file behind along with exit status 1.
void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) fail("cannot write " + path);
  // A short count from fwrite is not the only sign of trouble. Buffered bytes may reach the disk
  // only in fclose, so its result has to be checked too.
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
    fail("cannot write " + path);
}

// The lesson's own fault, which stops the build with one line.
[[noreturn]] void lesson_fault(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(2);
}

// What the command line asked for. A single-valued option given twice keeps its last value, while
// lesson files and demonstrations add up in the order given, and that order later decides the
// demonstrations' numbers.
struct Options {
  std::string input, output, table, source_name, class_name = "cpoint";
  std::vector<std::string> lesson_files;
  std::vector<std::pair<std::string, bool>> demonstrations;  // and whether it must be defined
};

// Each option takes the next argument as its value, whatever that looks like. value() moves i
// itself: with "--input a.bc" at positions 1 and 2 it leaves i at 2, and the loop goes on at 3.
Options options_from(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(arg + " wants a value");
      return argv[++i];
    };
    if (arg == "--input")
      o.input = value();
    else if (arg == "--output")
      o.output = value();
    else if (arg == "--table")
      o.table = value();
    else if (arg == "--source-name")
      o.source_name = value();
    else if (arg == "--class")
      o.class_name = value();
    else if (arg == "--lesson-file")
      o.lesson_files.push_back(value());
    else if (arg == "--demonstration")
      o.demonstrations.emplace_back(value(), true);
    else if (arg == "--demonstration-if-defined")
      o.demonstrations.emplace_back(value(), false);
    else
      fail("unknown argument " + arg);
  }
  // An empty value counts as a missing one here. The table is optional: without it the class is
  // not read and no C++ is written, but the code is marked all the same.
  if (o.input.empty() || o.output.empty() || o.lesson_files.empty())
    fail("usage: watch_lesson --input IN.bc --output OUT.bc --lesson-file PATH...");
  return o;
}

// Gives one spelling to paths that name the same file, so that they can be compared as strings.
// The weak form accepts a path whose last parts do not exist; on an error the path is kept as it
// was given.
std::string canonical(const std::string& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
  return error ? path : p.string();
}

// Debugging information may hold a file name relative to the directory of the compilation. With
// directory /b and name ../src/x.cpp this joins them to /b/../src/x.cpp and then reduces that, so
// it can match a --lesson-file given in another form.
std::string path_of(const DIFile* file) {
  if (file == nullptr) return "";
  std::filesystem::path name = file->getFilename().str();
  if (name.is_relative()) name = std::filesystem::path(file->getDirectory().str()) / name;
  return canonical(name.string());
}

// ---- The types of the debugging information, as the table spells them ----------------------

std::string key_of(const Metadata* node) {
  // The node's address serves as its name. That is enough for one run: the nodes live as long as
  // the LLVMContext, and the same node gives the same key. The keys mean nothing in another run
  // and must not be written to the table.
  std::ostringstream key;
  key << static_cast<const void*>(node);
  return key.str();
}

// Copies LLVM's graph of type nodes into a plain map in which types refer to each other by key.
// Marker uses one reader for the class and for the locals, so a type they share is entered once.
class TypeReader {
 public:
  // The key of the type, read with every type it is made from.
  std::string read(const DIType* type) {
    // Debugging information has no node for void, so the target of a void* arrives here as null
    // and becomes the empty key.
    if (type == nullptr) return "";
    std::string key = key_of(type);
    // The entry is made before the types it refers to are read, and this test is what ends the
    // recursion. For a struct holding a pointer to itself, the inner visit finds the key and
    // returns it, though the entry is filled in only when the outer call finishes.
    if (types_.count(key) != 0) return key;
    lesson_types::Type& t = types_[key];
    t.name = type->getName().str();
    // LLVM counts in bits: a short of 16 bits gives 2. Typedefs and qualifiers usually carry no
    // size of their own and then get 0 here.
    t.bytes = type->getSizeInBits() / 8;
    if (const auto* basic = dyn_cast<DIBasicType>(type)) {
      const unsigned encoding = basic->getEncoding();
      t.kind = lesson_types::Kind::base;
      // Characters and bool count as integers, floating-point types do not. A short is an integer
      // and signed, an unsigned char or a bool is an integer and not signed, and a double is
      // neither.
      t.is_integer = encoding == dwarf::DW_ATE_signed || encoding == dwarf::DW_ATE_unsigned ||
                     encoding == dwarf::DW_ATE_signed_char ||
                     encoding == dwarf::DW_ATE_unsigned_char || encoding == dwarf::DW_ATE_boolean ||
                     encoding == dwarf::DW_ATE_UTF;
      t.is_signed = encoding == dwarf::DW_ATE_signed || encoding == dwarf::DW_ATE_signed_char;
    } else if (const auto* derived = dyn_cast<DIDerivedType>(type)) {
      switch (derived->getTag()) {
        case dwarf::DW_TAG_typedef: t.kind = lesson_types::Kind::type_alias; break;
        case dwarf::DW_TAG_pointer_type: t.kind = lesson_types::Kind::pointer; break;
        case dwarf::DW_TAG_reference_type:
        case dwarf::DW_TAG_rvalue_reference_type: t.kind = lesson_types::Kind::reference; break;
        case dwarf::DW_TAG_const_type:
          // A qualifier's node has no name, only a tag, so the word is supplied here.
          t.kind = lesson_types::Kind::qualifier;
          t.name = "const";
          break;
        case dwarf::DW_TAG_volatile_type:
          t.kind = lesson_types::Kind::qualifier;
          t.name = "volatile";
          break;
        default: t.kind = lesson_types::Kind::other;
      }
      const std::string target = read(derived->getBaseType());
      types_[key].target = target;  // the map may have grown: look the entry up again
    } else if (const auto* composite = dyn_cast<DICompositeType>(type)) {
      // A node that is none of the three, such as a function's type, keeps the kind of a fresh
      // entry.
      read_composite(key, composite);
    }
    return key;
  }

  const lesson_types::Types& types() const { return types_; }

 private:
  // Fills the entry that read() has made for an array, record or enumeration. Array and record
  // parts are read into local variables first and the entry is fetched afterwards, because each
  // nested read may add entries to the map.
  void read_composite(const std::string& key, const DICompositeType* composite) {
    switch (composite->getTag()) {
      case dwarf::DW_TAG_array_type: {
        std::vector<std::uint64_t> counts;
        // There is one count per dimension, outermost first, and the target is the element type
        // beneath them all: short a[2][3] gives the counts 2 and 3 and the target short. A
        // dimension whose count is no constant, as in a variable-length array, is entered as 0.
        for (const DINode* element : composite->getElements()) {
          const auto* range = dyn_cast<DISubrange>(element);
          const auto* count =
              range != nullptr ? range->getCount().dyn_cast<ConstantInt*>() : nullptr;
          counts.push_back(count != nullptr ? count->getZExtValue() : 0);
        }
        const std::string target = read(composite->getBaseType());
        lesson_types::Type& t = types_[key];
        t.kind = lesson_types::Kind::array;
        t.counts = counts;
        t.target = target;
        break;
      }
      case dwarf::DW_TAG_class_type:
      case dwarf::DW_TAG_structure_type:
      case dwarf::DW_TAG_union_type: {
        std::vector<lesson_types::Member> members;
        // The elements of a record also include its member functions, static members and base
        // classes. The test lets through just the data stored in each object under the record's
        // own name.
        for (const DINode* element : composite->getElements()) {
          const auto* member = dyn_cast<DIDerivedType>(element);
          if (member == nullptr || member->getTag() != dwarf::DW_TAG_member ||
              member->isStaticMember())
            continue;
          // Offsets are rounded down to whole bytes, so a bit-field starting at bit 11 is entered
          // at byte 1.
          members.push_back({member->getOffsetInBits() / 8, read(member->getBaseType())});
        }
        lesson_types::Type& t = types_[key];
        t.kind = lesson_types::Kind::record;
        t.members = members;
        // A class that is merely declared has no elements here either; this flag tells it from one
        // that is defined and has no data.
        t.declaration_only = composite->isForwardDecl();
        break;
      }
      case dwarf::DW_TAG_enumeration_type: {
        const DIType* base = composite->getBaseType();
        const auto* basic = dyn_cast_or_null<DIBasicType>(base);
        lesson_types::Type& t = types_[key];
        t.kind = lesson_types::Kind::enumeration;
        // The signedness comes from the underlying type: an enumeration over unsigned char is
        // unsigned, one over int is signed. Where no basic type is recorded, signed is assumed.
        t.is_signed = basic == nullptr || basic->getEncoding() == dwarf::DW_ATE_signed ||
                      basic->getEncoding() == dwarf::DW_ATE_signed_char;
        break;
      }
      default: types_[key].kind = lesson_types::Kind::other;
    }
  }

  lesson_types::Types types_;
};

// ---- What a call is ----------------------------------------------------------------------------

struct Demangled {
  // False also for a name that could not be read or is no function; the other fields are then left
  // at their defaults and say nothing.
  bool member_of_class = false;
  std::string base_name;  // "setxy"; the class's name for a constructor
  bool constructor = false, is_const = false;
  std::vector<std::string> parameters;  // as the name spells their types
};

// Splits a mangled name into what the table needs. _ZN6cpoint5setxyEss with the class cpoint gives
// the base name setxy and the parameters short and short. The enclosing scope must equal
// class_name exactly, so a class inside a namespace matches only with its qualified name.
Demangled demangle(const std::string& symbol, const std::string& class_name) {
  Demangled d;
  ItaniumPartialDemangler demangler;
  // partialDemangle returns true when it fails, so this leaves early for names that are not
  // mangled C++, such as those of C functions.
  if (demangler.partialDemangle(symbol.c_str()) || !demangler.isFunction()) return d;
  // Given a null buffer, the demangler allocates its result with malloc and the caller owns it.
  // Each result goes through here to be copied and freed.
  auto text = [](char* buffer) {
    std::string s = buffer != nullptr ? buffer : "";
    std::free(buffer);
    return s;
  };
  std::size_t n = 0;
  if (text(demangler.getFunctionDeclContextName(nullptr, &n)) != class_name) return d;
  d.member_of_class = true;
  d.base_name = text(demangler.getFunctionBaseName(nullptr, &n));
  // The demangler answers one question for constructors and destructors together; the tilde in the
  // base name separates them.
  d.constructor = demangler.isCtorOrDtor() && d.base_name.find('~') == std::string::npos;
  // The Itanium mangling puts a member function's const right after _ZN, so the prefix _ZNK is
  // enough to recognise it.
  d.is_const = symbol.rfind("_ZNK", 0) == 0;
  std::string list = text(demangler.getFunctionParameters(nullptr, &n));  // "(short, short)"
  if (list.size() >= 2) list = list.substr(1, list.size() - 2);
  std::string part;
  int depth = 0;
  // Splits at the commas between parameters and leaves those inside brackets alone:
  // "std::pair<int, long>, short" gives two parts, not three. The space after a comma is dropped
  // because the part is still empty there. A list of "()" has become empty and gives no
  // parameters.
  for (char c : list) {
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      d.parameters.push_back(part);
      part.clear();
    } else if (!(c == ' ' && part.empty())) {
      part += c;
    }
  }
  if (!part.empty()) d.parameters.push_back(part);
  return d;
}

// The heap's operators the lesson may call, by their symbols (std::size_t is "m" on x86-64 and
// on the web page, "j" where it is unsigned int).
struct HeapOperator {
  const char* symbol;
  bool allocates;
  std::uint32_t form;  // cpoint_lesson_array, cpoint_lesson_nothrow
};
// Bits that are combined into a form: new[] with std::nothrow has the form 3. The same values are
// sent to the hooks at run time, so both sides must agree on them.
constexpr std::uint32_t kArray = 1, kNothrow = 2;
// A step outside the demonstrations (observe/hooks.h's cpoint_lesson_elsewhere).
constexpr std::uint32_t kElsewhere = 0xFFFFFFFF;
// As many arguments of a member call as the recording writes (observe::lesson::kArgumentsWritten).
constexpr unsigned kArgumentsWritten = 4;
// A delete with a size and one without share a form, since the hook receives the pointer and the
// form but no size. An operator added here must take the size or the pointer as its first
// argument, because send_to_heap reads it there.
const HeapOperator kHeapOperators[] = {
    {"_Znwm", true, 0},
    {"_Znwj", true, 0},
    {"_Znam", true, kArray},
    {"_Znaj", true, kArray},
    {"_ZnwmRKSt9nothrow_t", true, kNothrow},
    {"_ZnwjRKSt9nothrow_t", true, kNothrow},
    {"_ZnamRKSt9nothrow_t", true, kArray | kNothrow},
    {"_ZnajRKSt9nothrow_t", true, kArray | kNothrow},
    {"_ZdlPv", false, 0},
    {"_ZdlPvm", false, 0},
    {"_ZdlPvj", false, 0},
    {"_ZdlPvRKSt9nothrow_t", false, kNothrow},
    {"_ZdaPv", false, kArray},
    {"_ZdaPvm", false, kArray},
    {"_ZdaPvj", false, kArray},
    {"_ZdaPvRKSt9nothrow_t", false, kArray | kNothrow},
};

// Gives the operator's entry, or null for a function that is none of the heap's. It can also end
// the tool, so asking about a call is itself the check that its form of new or delete can be
// followed.
const HeapOperator* heap_operator(const Function* callee) {
  const std::string name = callee->getName().str();
  for (const HeapOperator& op : kHeapOperators)
    if (name == op.symbol) return &op;
  // The prefixes catch forms missing from the table, such as the aligned ones. Leaving such a call
  // alone could mix two heaps, with memory taken from one and given back to the other. Placement
  // new has the same prefix but is defined inline in <new>, so it is no mere declaration and
  // passes as an ordinary function.
  const bool heap_family = name.rfind("_Znw", 0) == 0 || name.rfind("_Zna", 0) == 0 ||
                           name.rfind("_Zdl", 0) == 0 || name.rfind("_Zda", 0) == 0;
  if (heap_family && callee->isDeclaration())
    fail("the lesson calls " + llvm::demangle(name) +
         ", a form of the heap's operators that the watching does not follow");
  return nullptr;
}

// ---- The marking ------------------------------------------------------------------------------

// One call the marked code makes, with its C declaration as the table repeats it: the two must
// agree with src/observe/hooks.h, or the table does not compile.
struct Hook {
  FunctionCallee callee;
  std::string declaration;
};

// Changes the module in place and gathers what the table must say about it. The order is fixed:
// construct, mark() once, then table(). The numbers written into the marked code are positions in
// demonstrations_, their locals and calls_, so those lists must not be reordered or shortened
// afterwards.
class Marker {
  struct DemonstrationEntry {
    std::string name;
    std::vector<lesson_types::Local> locals;
  };
  // One kind of call, shared by all the places in the lesson that make it. The strings become
  // enumerator names in the table (Effect::, Argument::). arguments counts all that are passed
  // besides the object, while kinds stops at kArgumentsWritten.
  struct MemberCall {
    std::string member, effect;
    bool gives_value;
    int arguments;
    std::vector<std::string> kinds;
  };

 public:
  Marker(Module& module, const Options& options) : module_(module), options_(options) {
    LLVMContext& context = module.getContext();
    const DataLayout& layout = module.getDataLayout();
    i32_ = Type::getInt32Ty(context);
    i64_ = Type::getInt64Ty(context);
    // An integer as wide as a pointer on the module's target, i64 on x86-64 and i32 on 32-bit
    // WebAssembly, so the hooks' std::size_t parameters have the right width on both.
    size_ = layout.getIntPtrType(context);
#if LLVM_VERSION_MAJOR >= 15
    // From LLVM 15 on pointers have no pointee type here; before that the hooks take i8*.
    // as_pointer hides the difference by casting where a cast is needed.
    pointer_ = PointerType::getUnqual(context);
#else
    pointer_ = Type::getInt8PtrTy(context);
#endif
    Type* void_ = Type::getVoidTy(context);
    const std::string size_t_name = "std::size_t";
    begin_ = hook("cpoint_lesson_begin", void_, {i32_}, "void cpoint_lesson_begin(std::uint32_t)");
    local_ = hook("cpoint_lesson_local", void_, {i32_, i32_, pointer_},
                  "void cpoint_lesson_local(std::uint32_t, std::uint32_t, const void*)");
    end_ = hook("cpoint_lesson_end", void_, {i32_}, "void cpoint_lesson_end(std::uint32_t)");
    step_ = hook("cpoint_lesson_step", void_, {i32_, i32_},
                 "void cpoint_lesson_step(std::uint32_t, std::uint32_t)");
    wrote_ = hook("cpoint_lesson_wrote", void_, {pointer_, size_},
                  "void cpoint_lesson_wrote(const void*, " + size_t_name + ")");
    member_call_ =
        hook("cpoint_lesson_member_call", void_, {i32_, pointer_, i64_, i64_, i64_, i64_},
             "void cpoint_lesson_member_call(std::uint32_t, const void*, std::int64_t, "
             "std::int64_t, std::int64_t, std::int64_t)");
    member_returned_ =
        hook("cpoint_lesson_member_returned", void_, {i32_, pointer_, i64_},
             "void cpoint_lesson_member_returned(std::uint32_t, const void*, std::int64_t)");
    new_ = hook("cpoint_lesson_new", pointer_, {size_, i32_},
                "void* cpoint_lesson_new(" + size_t_name + ", std::uint32_t)");
    delete_ = hook("cpoint_lesson_delete", void_, {pointer_, i32_},
                   "void cpoint_lesson_delete(void*, std::uint32_t)");
    // An external 32-bit variable of the program, not a function. The marked code tests it before
    // most of its hooks, so that a lesson run without a recording pays little more than a load and
    // a branch for each.
    recording_ = module.getOrInsertGlobal("cpoint_lesson_recording", i32_);
    for (const std::string& file : options.lesson_files) lesson_files_.insert(canonical(file));
  }

  // The demonstrations are found first, since mark_function has to know whether its function is
  // one. The hooks were already declared by the constructor, so the module's list of functions
  // does not grow during this walk.
  void mark() {
    find_demonstrations();
    if (!options_.table.empty()) read_class();
    for (Function& function : module_) {
      if (!is_lesson_function(function)) continue;
      const auto demonstration = demonstration_numbers_.find(&function);
      mark_function(function, demonstration == demonstration_numbers_.end()
                                  ? -1
                                  : static_cast<int>(demonstration->second));
    }
  }

  std::string table() const;

 private:
  Hook hook(const char* name, Type* result, const std::vector<Type*>& parameters,
            std::string declaration) {
    Hook h{module_.getOrInsertFunction(name, FunctionType::get(result, parameters, false)),
           std::move(declaration)};
    declarations_.push_back(h.declaration);
    return h;
  }

  // The watched class as the lesson's debugging information describes it.
  void read_class() {
    // The module may hold both declarations and a definition of the class; only a definition has
    // members and a size. If there is none, class_bytes_ stays 0.
    DebugInfoFinder finder;
    finder.processModule(module_);
    for (const DIType* type : finder.types()) {
      const auto* composite = dyn_cast<DICompositeType>(type);
      if (composite != nullptr && composite->getName() == options_.class_name &&
          !composite->isForwardDecl()) {
        types_.read(composite);
        class_bytes_ = composite->getSizeInBits() / 8;
      }
    }
  }

  bool in_lesson_file(const DIScope* scope) const {
    return scope != nullptr && lesson_files_.count(path_of(scope->getFile())) != 0;
  }

  bool is_lesson_function(const Function& function) const {
    return !function.isDeclaration() && in_lesson_file(function.getSubprogram());
  }

  // Gives each demonstration its number, in the order of the options and counting just those the
  // lesson defines. With A, B and C asked for and an optional B absent, A is 0 and C is 1. The
  // name compared is the source name, not the mangled one.
  void find_demonstrations() {
    for (const auto& [name, must_be_defined] : options_.demonstrations) {
      Function* found = nullptr;
      for (Function& function : module_) {
        const DISubprogram* sp = function.getSubprogram();
        if (is_lesson_function(function) && sp != nullptr && sp->getName() == name)
          found = &function;
      }
      if (found == nullptr && !must_be_defined) continue;
      if (found == nullptr)
        lesson_fault(options_.source_name + " defines no demonstration " + name +
                     " (a function of that name)");
      demonstration_numbers_[found] = static_cast<std::uint32_t>(demonstrations_.size());
      demonstrations_.push_back({name, {}});
    }
  }

  // The line of the lesson's source a call is at, through the inlining it came by; 0 for none.
  std::uint32_t lesson_line(const Instruction& instruction) const {
    // Walks outward from the innermost location. If the call stands in a header's function that
    // was inlined into the lesson, the first location in a lesson file is the line that called
    // that function.
    for (const DILocation* at = instruction.getDebugLoc().get(); at != nullptr;
         at = at->getInlinedAt())
      if (in_lesson_file(at->getScope())) return at->getLine();
    return 0;
  }

  // Inserts before `at` calls that run only while a recording listens.
  void while_recording(Instruction* at,
                       const std::vector<std::pair<Hook, std::vector<Value*>>>& calls) {
    // Builds a test of the flag with the hook calls in a side block that rejoins the main path.
    // `at` becomes the start of a new block, but instructions are moved and not copied, so
    // pointers to them collected earlier stay valid. All the calls passed together share one test.
    IRBuilder<> before(at);
    Value* on = before.CreateICmpNE(before.CreateLoad(i32_, recording_), before.getInt32(0));
    Instruction* then = SplitBlockAndInsertIfThen(on, at, false);
    IRBuilder<> inside(then);
    inside.SetCurrentDebugLocation(at->getDebugLoc());
    for (const auto& [h, arguments] : calls) inside.CreateCall(h.callee, arguments);
  }

  // Where to put what comes right after an instruction: after a call, after an invoke on the way
  // it returns normally.
  Instruction* after(Instruction* instruction) {
    // An invoke ends its block, so nothing can follow it there. A new block on the edge to its
    // normal destination holds the code instead; placed in the destination itself, it could also
    // run when control arrives from elsewhere.
    if (auto* invoke = dyn_cast<InvokeInst>(instruction))
      return SplitEdge(invoke->getParent(), invoke->getNormalDest())->getTerminator();
    return instruction->getNextNode();
  }

  Value* as_pointer(IRBuilder<>& b, Value* value) { return b.CreatePointerCast(value, pointer_); }

  void mark_function(Function& function, int demonstration) {
    // Everything is collected before anything is changed. The marking splits blocks and adds calls
    // of its own, which a walk over the changing function could meet and mark in turn.
    std::vector<Instruction*> writes, calls, exits;
    for (Instruction& instruction : instructions(function)) {
      if (isa<StoreInst>(instruction) || isa<AtomicRMWInst>(instruction) ||
          isa<AtomicCmpXchgInst>(instruction) || isa<MemIntrinsic>(instruction))
        writes.push_back(&instruction);
      else if (isa<CallBase>(instruction) && !isa<IntrinsicInst>(instruction))
        calls.push_back(&instruction);
      if (isa<ReturnInst>(instruction) || isa<ResumeInst>(instruction))
        exits.push_back(&instruction);
    }
    // The calls are marked last because send_to_heap erases the instruction it replaces, and the
    // steps still need it as a place to insert before. Since a step is already in front when its
    // call is marked, a member call runs as step, member_call, the member itself, member_returned.
    for (Instruction* write : writes) mark_write(write);
    if (demonstration >= 0) mark_start(function, static_cast<std::uint32_t>(demonstration));
    // Every call of a demonstration has its line; elsewhere the calls the recording writes.
    const auto from = demonstration >= 0 ? static_cast<std::uint32_t>(demonstration) : kElsewhere;
    for (Instruction* call : calls)
      if (demonstration >= 0 || is_watched_call(*cast<CallBase>(call)))
        while_recording(
            call,
            {{step_, {ConstantInt::get(i32_, lesson_line(*call)), ConstantInt::get(i32_, from)}}});
    if (demonstration >= 0) {
      // The end is reported on a return and also when an exception leaves the function. Unlike the
      // steps, this call is not put behind the test of the recording flag.
      for (Instruction* exit : exits) {
        IRBuilder<> b(exit);
        b.CreateCall(end_.callee, {ConstantInt::get(i32_, demonstration)});
      }
    }
    for (Instruction* call : calls) mark_call(cast<CallBase>(call));
  }

  // The address and the size are computed before the write and reported after it, when the memory
  // holds the new value. Storing a short reports 2 bytes; a memcpy or memset reports the length it
  // is given at run time. A compare-and-exchange is reported whether or not it took place.
  void mark_write(Instruction* write) {
    const DataLayout& layout = module_.getDataLayout();
    IRBuilder<> b(write);
    Value* at = nullptr;
    Value* bytes = nullptr;
    if (auto* store = dyn_cast<StoreInst>(write)) {
      at = store->getPointerOperand();
      bytes = ConstantInt::get(size_, layout.getTypeStoreSize(store->getValueOperand()->getType()));
    } else if (auto* rmw = dyn_cast<AtomicRMWInst>(write)) {
      at = rmw->getPointerOperand();
      bytes = ConstantInt::get(size_, layout.getTypeStoreSize(rmw->getValOperand()->getType()));
    } else if (auto* exchange = dyn_cast<AtomicCmpXchgInst>(write)) {
      at = exchange->getPointerOperand();
      bytes =
          ConstantInt::get(size_, layout.getTypeStoreSize(exchange->getNewValOperand()->getType()));
    } else {
      auto* memory = cast<MemIntrinsic>(write);
      at = memory->getRawDest();
      bytes = b.CreateZExtOrTrunc(memory->getLength(), size_);
    }
    Value* pointer = as_pointer(b, at);
    Instruction* next = after(write);
    while_recording(next, {{wrote_, {pointer, bytes}}});
  }

  void mark_start(Function& function, std::uint32_t demonstration) {
    BasicBlock& entry = function.getEntryBlock();
    // The insertion point lies behind the leading allocas. Their addresses are passed to the hook,
    // so they must exist by then, and the split made by while_recording leaves them in the entry
    // block, where LLVM expects fixed stack slots.
    Instruction* first = &*entry.getFirstInsertionPt();
    while (isa<AllocaInst>(first)) first = first->getNextNode();
    std::vector<std::pair<Hook, std::vector<Value*>>> places;
    IRBuilder<> b(first);
    b.CreateCall(begin_.callee, {ConstantInt::get(i32_, demonstration)});
    for (Instruction& instruction : instructions(function)) {
      const auto* declare = dyn_cast<DbgDeclareInst>(&instruction);
      if (declare == nullptr) continue;
      const DILocalVariable* variable = declare->getVariable();
      // Skips parameters, and variables that belong to another function inlined into this one.
      if (variable->isParameter() ||
          variable->getScope()->getSubprogram() != function.getSubprogram())
        continue;
      // Without optimisation each local has a stack slot, described by a plain address. An
      // expression with elements would mean that the variable lies at an offset or behind another
      // pointer, so the slot's address would not be the variable's.
      auto* place = dyn_cast_or_null<AllocaInst>(declare->getAddress());
      if (place == nullptr || declare->getExpression()->getNumElements() != 0)
        fail("a local of " + demonstrations_[demonstration].name +
             " has no place of its own (the lesson must be compiled without optimisation)");
      const std::string type = types_.read(variable->getType());
      lesson_types::Local local =
          lesson_types::local(types_.types(), variable->getName().str(), type);
      // The local's position in the list is the number the hook sends, and table() writes the list
      // in the same order: local 2 of demonstration 0 is kLocals0[2].
      const auto number = static_cast<std::uint32_t>(demonstrations_[demonstration].locals.size());
      demonstrations_[demonstration].locals.push_back(local);
      places.push_back({local_,
                        {ConstantInt::get(i32_, demonstration), ConstantInt::get(i32_, number),
                         as_pointer(b, place)}});
    }
    if (!places.empty()) while_recording(first, places);
  }

  // A call the recording writes: of a member of the watched class, or of the heap.
  bool is_watched_call(const CallBase& call) const {
    // Null for a call through a pointer, whose target is not known here.
    const Function* callee = call.getCalledFunction();
    if (callee == nullptr) return false;
    if (heap_operator(callee) != nullptr) return true;
    return demangle(callee->getName().str(), options_.class_name).member_of_class;
  }

  void mark_call(CallBase* call) {
    Function* callee = call->getCalledFunction();
    if (callee == nullptr) return;  // through a pointer: not followed
    if (const HeapOperator* op = heap_operator(callee)) return send_to_heap(call, *op);
    const Demangled d = demangle(callee->getName().str(), options_.class_name);
    if (d.member_of_class) mark_member_call(call, d);
  }

  // Replaces the operator's call by one of the lesson's heap. On x86-64, new int[3] calls
  // _Znam(12) and becomes cpoint_lesson_new(12, 1). Further arguments, the nothrow tag or the size
  // of a delete, are dropped; the form says what is needed of them.
  void send_to_heap(CallBase* call, const HeapOperator& op) {
    IRBuilder<> b(call);
    std::vector<Value*> arguments;
    if (op.allocates) {
      arguments = {b.CreateZExtOrTrunc(call->getArgOperand(0), size_),
                   ConstantInt::get(i32_, op.form)};
    } else {
      arguments = {as_pointer(b, call->getArgOperand(0)), ConstantInt::get(i32_, op.form)};
    }
    const Hook& h = op.allocates ? new_ : delete_;
    CallBase* replacement = nullptr;
    // An invoke is replaced by an invoke with the same two destinations, so an exception from the
    // hook still reaches the cleanup that the original call had.
    if (auto* invoke = dyn_cast<InvokeInst>(call)) {
      replacement =
          b.CreateInvoke(h.callee, invoke->getNormalDest(), invoke->getUnwindDest(), arguments);
    } else {
      replacement = b.CreateCall(h.callee, arguments);
    }
    replacement->setDebugLoc(call->getDebugLoc());
    if (op.allocates) {
      Value* result = b.CreatePointerCast(replacement, call->getType());
      // Users of the old pointer must be moved to the new one before the old call is erased; LLVM
      // does not allow erasing a value still in use.
      call->replaceAllUsesWith(result);
    }
    call->eraseFromParent();
  }

  // The number of a call like `entry` in the table, which holds each kind of call once.
  std::uint32_t numbered(const MemberCall& entry) {
    for (std::size_t k = 0; k < calls_.size(); ++k)
      if (calls_[k].member == entry.member && calls_[k].effect == entry.effect &&
          calls_[k].gives_value == entry.gives_value && calls_[k].arguments == entry.arguments &&
          calls_[k].kinds == entry.kinds)
        return static_cast<std::uint32_t>(k);
    calls_.push_back(entry);
    return static_cast<std::uint32_t>(calls_.size() - 1);
  }

  // Brackets the call with two hooks that carry the same number and object. The first argument is
  // taken as the object; a call without arguments has none and is left alone. A destructor falls
  // under may_change.
  void mark_member_call(CallBase* call, const Demangled& d) {
    if (call->arg_size() == 0) return;
    MemberCall entry{d.base_name,
                     d.constructor ? "makes"
                     : d.is_const  ? "reads"
                                   : "may_change",
                     false,
                     0,
                     {}};
    Type* result = call->getType();
    // Just integer results are sent on. For the rest the table says that no value is given, and
    // the hook receives 0.
    entry.gives_value = !d.constructor && result->isIntegerTy();
    IRBuilder<> b(call);
    Value* object = as_pointer(b, call->getArgOperand(0));
    std::vector<Value*> arguments = {nullptr, object};
    const unsigned passed = call->arg_size() - 1;
    entry.arguments = static_cast<int>(passed);
    // The hook has a fixed number of value slots, and unused ones get 0. setxy(3, -1) with two
    // shorts sends 3, -1, 0, 0 and enters two arguments of kind signed_number. A fifth argument
    // would be counted but not sent.
    for (unsigned k = 0; k < kArgumentsWritten; ++k) {
      if (k >= passed) {
        arguments.push_back(ConstantInt::get(i64_, 0));
        continue;
      }
      Value* value = call->getArgOperand(k + 1);
      const std::string spelled = k < d.parameters.size() ? d.parameters[k] : "";
      std::string kind = "other";
      Value* widened = ConstantInt::get(i64_, 0);
      if (value->getType()->isIntegerTy()) {
        // LLVM's integers have no sign of their own. The zero-extension attribute marks narrow
        // unsigned arguments, but a 32-bit or 64-bit one may lack it, so the spelled type is asked
        // as well. An unsigned int of 4294967295, extended as signed, would arrive as -1.
        const bool unsigned_ = call->paramHasAttr(k + 1, Attribute::ZExt) ||
                               spelled.rfind("unsigned", 0) == 0 || spelled == "bool";
        widened = unsigned_ ? b.CreateZExtOrTrunc(value, i64_) : b.CreateSExtOrTrunc(value, i64_);
        kind = unsigned_ ? "unsigned_number" : "signed_number";
      } else if (value->getType()->isPointerTy()) {
        widened = b.CreatePtrToInt(value, i64_);
        kind = "address";
      }
      entry.kinds.push_back(kind);
      arguments.push_back(widened);
    }
    const std::uint32_t number = numbered(entry);
    // The first place was kept free until now, because the number depends on the kinds found in
    // the loop.
    arguments[0] = ConstantInt::get(i32_, number);
    while_recording(call, {{member_call_, arguments}});
    // For an invoke this is the normal way out, so a member that ends by an exception has its call
    // reported but no return.
    Instruction* next = after(call);
    IRBuilder<> a(next);
    Value* value = ConstantInt::get(i64_, 0);
    if (entry.gives_value) {
      // A bool result comes back as a single bit with this attribute: true becomes 1, where a
      // signed extension would give -1.
      const bool unsigned_ = call->hasRetAttr(Attribute::ZExt);
      value = unsigned_ ? a.CreateZExtOrTrunc(call, i64_) : a.CreateSExtOrTrunc(call, i64_);
    }
    while_recording(
        next, {{member_returned_,
                {ConstantInt::get(i32_, number), as_pointer(a, call->getArgOperand(0)), value}}});
  }

  Module& module_;
  // Both references must outlive the marker; main keeps the module and the options until it ends.
  const Options& options_;
  IntegerType *i32_, *i64_, *size_;
  Type* pointer_;
  Hook begin_, local_, end_, step_, wrote_, member_call_, member_returned_, new_, delete_;
  Constant* recording_;
  std::vector<std::string> declarations_;
  std::set<std::string> lesson_files_;
  std::map<const Function*, std::uint32_t> demonstration_numbers_;
  std::vector<DemonstrationEntry> demonstrations_;
  std::vector<MemberCall> calls_;
  TypeReader types_;
  std::uint64_t class_bytes_ = 0;
};

}  // namespace

namespace {

// Writes out what mark() gathered, so it must run after it. Calling it earlier would give a table
// without demonstrations or calls. It can end the tool when the class's fields cannot be
// described.
std::string Marker::table() const {
  std::ostringstream out;
  out << "// Written by the build (tools/watch_lesson) from the lesson's compiled code and its\n"
         "// debugging information: its demonstrations, their locals, the watched class's data\n"
         "// members and the lesson's calls of its members.\n"
         "#include \"observe/hooks.h\"\n#include \"observe/lesson.h\"\n"
         "#include \"observe/observation.h\"\n\n"
         "// The calls as the marked code makes them: they must be the ones observe/hooks.h "
         "declares.\nextern \"C\" {\n";
  for (const std::string& declaration : declarations_) out << declaration << ";\n";
  out << "}\n\nnamespace observe::lesson {\nnamespace {\n\n";
  for (std::size_t d = 0; d < demonstrations_.size(); ++d) {
    // C++ has no arrays of length zero, so a demonstration without locals gets no array and is
    // listed with {} below. The names keep the demonstration's number: if only the second has
    // locals, just kLocals1 is written.
    if (demonstrations_[d].locals.empty()) continue;
    out << "const Local kLocals" << d << "[] = {\n";
    for (const lesson_types::Local& l : demonstrations_[d].locals)
      out << "    {" << lesson_types::quoted(l.name) << ", " << lesson_types::quoted(l.type) << ", "
          << l.bytes << ", " << l.elements << ", " << l.element_bytes << ", Holds::" << l.holds
          << "},\n";
    out << "};\n";
  }
  if (!demonstrations_.empty()) {
    out << "const Demonstration kDemonstrations[] = {\n";
    for (std::size_t d = 0; d < demonstrations_.size(); ++d)
      out << "    {" << lesson_types::quoted(demonstrations_[d].name) << ", "
          << (demonstrations_[d].locals.empty() ? "{}" : "kLocals" + std::to_string(d)) << "},\n";
    out << "};\n";
  }
  std::string error;
  const std::string fields = lesson_types::fields_table(types_.types(), options_.class_name, error);
  // An empty text is the sign of failure, with the reason in error, so kFields needs no guard
  // against emptiness such as the other arrays have.
  if (fields.empty()) fail(error);
  out << "const Field kFields[] = {\n" << fields << "};\n";
  if (!calls_.empty()) {
    out << "const MemberCall kCalls[] = {\n";
    for (const MemberCall& c : calls_) {
      out << "    {" << lesson_types::quoted(c.member) << ", Effect::" << c.effect << ", "
          << (c.gives_value ? "true" : "false") << ", " << c.arguments << ", {";
      for (std::size_t k = 0; k < c.kinds.size(); ++k)
        out << (k == 0 ? "" : ", ") << "Argument::" << c.kinds[k];
      out << "}},\n";
    }
    out << "};\n";
  }
  // These functions are the table's way out, since the arrays above are in an unnamed namespace.
  // The last line written is a static variable whose initialisation calls listen_to_recordings()
  // as the program starts, without the lesson having to do it.
  out << "\n}  // namespace\n\n"
      << "const char* unwatched() { return nullptr; }\n"
      << "const char* source_file() { return " << lesson_types::quoted(options_.source_name)
      << "; }\n"
      << "const char* class_name() { return " << lesson_types::quoted(options_.class_name)
      << "; }\n"
      << "std::span<const Demonstration> demonstrations() { return "
      << (demonstrations_.empty() ? "{}" : "kDemonstrations") << "; }\n"
      << "std::span<const Field> fields() { return kFields; }\n"
      << "std::size_t class_bytes() { return " << class_bytes_ << "; }\n"
      << "std::span<const MemberCall> member_calls() { return "
      << (calls_.empty() ? "{}" : "kCalls") << "; }\n\n"
      << "}  // namespace observe::lesson\n\n"
      << "[[maybe_unused]] static const bool listening = observe::listen_to_recordings();\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = options_from(argc, argv);
  LLVMContext context;
  SMDiagnostic diagnostic;
  std::unique_ptr<Module> module = parseIRFile(options.input, diagnostic, context);
  if (module == nullptr) {
    std::string message;
    raw_string_ostream text(message);
    diagnostic.print("", text, false);
    fail("cannot read the lesson's code " + options.input + " (LLVM " + LLVM_VERSION_STRING +
         "): " + text.str());
  }
#if LLVM_VERSION_MAJOR >= 19
  module->convertFromNewDbgValues();  // the debugging records as the intrinsics read here
#endif
  Marker marker(*module, options);
  marker.mark();
  std::string problems;
  raw_string_ostream problem_text(problems);
  // verifyModule returns true when it finds something broken. It runs before the output is opened,
  // so code that fails the check does not touch that file.
  if (verifyModule(*module, &problem_text))
    fail("the marked code is not sound: " + problem_text.str());
  std::error_code error;
  raw_fd_ostream out(options.output, error);
  if (error) fail("cannot write " + options.output + ": " + error.message());
  WriteBitcodeToFile(*module, out);
  // The stream notes a failed write instead of reporting it, and closing flushes what is still
  // buffered, so the error can be asked for only after this.
  out.close();
  if (out.has_error()) fail("cannot write " + options.output);
  // The table comes last, and writing it can still fail with the bitcode already in place. The
  // exit status, not the presence of the output file, tells whether the run succeeded.
  if (!options.table.empty()) write_file(options.table, marker.table());
  return 0;
}
