// The calls the marked lesson makes (observe/hooks.h): each tells the lesson's heap or the
// watching what the lesson's code is doing, as it does it.
#include "observe/hooks.h"

#include <array>
#include <cstdio>

#include "observe/heap.h"
#include "observe/lesson.h"
#include "observe/observation.h"

extern "C" {

void cpoint_lesson_begin(std::uint32_t demonstration) {
  observe::lesson_heap().demonstration_begins();
  observe::while_watching([&](observe::Watching& w) {
    w.running.push_back(demonstration);
    w.trace.begin(observe::lesson::demonstrations()[demonstration].name);
    w.storage.demonstration_begins();
  });
}

void cpoint_lesson_local(std::uint32_t demonstration, std::uint32_t local, const void* address) {
  observe::while_watching([&](observe::Watching& w) {
    w.storage.place(w.trace, observe::lesson::demonstrations()[demonstration].locals[local],
                    address);
  });
}

void cpoint_lesson_end(std::uint32_t demonstration) {
  // Its storage read a last time, while its frame still holds it; what it made and did not
  // give back named; then the blocks it deleted given back for real.
  observe::while_watching([](observe::Watching& w) { w.storage.read(w.trace); });
  observe::lesson_heap().demonstration_ends(
      observe::watching() != nullptr,
      [&](const void* block) {
        observe::while_watching([&](observe::Watching& w) { w.storage.block_gone(block); });
      },
      [&](const void* block, std::size_t bytes) {
        observe::while_watching([&](observe::Watching& w) {
          char size[24];
          std::snprintf(size, sizeof size, "%zu", bytes);
          w.trace.mistake("leak", block, size);
        });
      });
  observe::while_watching([&](observe::Watching& w) {
    w.storage.demonstration_ends();
    if (!w.running.empty()) w.running.pop_back();
    w.trace.end(observe::lesson::demonstrations()[demonstration].name);
  });
}

void cpoint_lesson_step(std::uint32_t line, std::uint32_t demonstration) {
  observe::while_watching([&](observe::Watching& w) {
    if (w.running.empty()) {
      w.trace.line(line);  // outside any demonstration there is no storage of its to read
    } else if (demonstration == w.running.back()) {
      w.trace.line(line);
      w.storage.read(w.trace);
    }
  });
}

void cpoint_lesson_wrote(const void* at, std::size_t bytes) {
  observe::while_watching([&](observe::Watching& w) { w.storage.wrote(at, bytes); });
}

void cpoint_lesson_member_call(std::uint32_t call, const void* object, std::int64_t a0,
                               std::int64_t a1, std::int64_t a2, std::int64_t a3) {
  observe::while_watching([&](observe::Watching& w) {
    const observe::lesson::MemberCall& c = observe::lesson::member_calls()[call];
    if (observe::lesson_heap().deleted(object)) w.trace.mistake("deleted-object", object, c.member);
    // A member that gives a value is written after it, with the value; the others before, so
    // that what they do to the PC (the pixel of a draw) comes after them.
    const std::array<std::int64_t, observe::lesson::kArgumentsWritten> arguments = {a0, a1, a2, a3};
    if (!c.gives_value) w.trace.member(c, object, arguments);
    w.calls.push_back({object, observe::Storage::bytes_of(object)});
  });
}

void cpoint_lesson_member_returned(std::uint32_t call, const void* object, std::int64_t value) {
  observe::while_watching([&](observe::Watching& w) {
    const observe::lesson::MemberCall& c = observe::lesson::member_calls()[call];
    // The call's own record: a call that left by an exception left its record behind.
    observe::Watching::Call before{object, {}};
    while (!w.calls.empty()) {
      const bool its_own = w.calls.back().object == object;
      if (its_own) before = w.calls.back();
      w.calls.pop_back();
      if (its_own) break;
    }
    const bool changed = w.storage.member_wrote(object, before.bytes_before);
    if (c.gives_value) w.trace.member_value(c, object, value);
    // After a constructor, and after a member that changed what its object holds, the object's
    // members as its memory holds them.
    if (c.effect == observe::lesson::Effect::makes || changed)
      w.trace.members(object, w.storage.members_of(object).read(), observe::lesson::fields());
  });
}

void* cpoint_lesson_new(std::size_t bytes, std::uint32_t form) {
  // A new that throws made nothing and writes nothing; a creation that failed writes its null.
  void* block = observe::lesson_heap().make(bytes, form);
  observe::while_watching([&](observe::Watching& w) {
    w.trace.created((form & cpoint_lesson_array) != 0, bytes, block);
    w.storage.block_made(block, bytes);
  });
  return block;
}

void cpoint_lesson_delete(void* block, std::uint32_t form) {
  if (block == nullptr) return;  // gives nothing back, and writes nothing
  const observe::LessonHeap::Release released = observe::lesson_heap().release(block, form);
  observe::while_watching([&](observe::Watching& w) {
    using Release = observe::LessonHeap::Release;
    const bool array = (form & cpoint_lesson_array) != 0;
    switch (released) {
      case Release::given_back:
      case Release::wrong_form_given_back:
        w.trace.released(array, block);
        w.storage.block_gone(block);
        break;
      case Release::held:
      case Release::wrong_form_held:
        w.trace.released(array, block);
        w.storage.block_deleted(block);
        break;
      case Release::twice: w.trace.mistake("double-delete", block); break;
      case Release::not_from_new: w.trace.mistake("not-from-new", block); break;
    }
    if (released == Release::wrong_form_given_back || released == Release::wrong_form_held)
      w.trace.mistake("wrong-delete", block);
  });
}

}  // extern "C"
