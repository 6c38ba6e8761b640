// What the lesson's storage holds, read from the running program's memory as a debugger reads it,
// with the places, sizes and types from the lesson's own debugging information: the locals of
// the demonstration running now, the heap arrays of pointers they lead to, and an object's data
// members after a call.
#pragma once

#include <cstddef>

#include "observe/lesson.h"
#include "platform/pc/recorder.h"

namespace observe {

// A demonstration begins: its locals are placed after it, one by one (each writes its
// `variable`), and read until it ends. Natively the compiler's call at its start places them
// from its frame; on the web page the lesson's code hands over their addresses.
void storage_begins(platform::Recorder& recording);
void local_placed(platform::Recorder& recording, const lesson::Local& local, const void* address);
void storage_ends(platform::Recorder& recording);

// Before each of the lesson's events, and once more as the demonstration returns: writes what a
// number or a pointer among its locals, or in a heap array of pointers that one of them leads
// to, holds when it is not what was written last for it (the first time too).
void read_storage(platform::Recorder& recording);

// The lesson's blocks on the heap, which a pointer to pointers may lead to while they live.
void block_made(platform::Recorder& recording, const void* block, std::size_t bytes);
void block_released(platform::Recorder& recording, const void* block);

// "members": the object's data members as its memory holds them.
void write_members(platform::Recorder& recording, const void* object);

}  // namespace observe
