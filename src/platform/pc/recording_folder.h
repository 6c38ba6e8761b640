// Where a recording's files go. Every file of a recording is made new in its folder: never
// through a link, never a FIFO or a device, never a file that was there before; a folder that
// already holds a recording is refused. The trace is written in whole lines: a write that fails
// part way (a full disk) leaves the file as it was before it. Nothing is written past the
// process's file size limit: the write fails at the limit as on a full disk, rather than the
// limit's signal ending the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The recorder writes through this; a test puts a stand-in in its place that fails when asked.
class RecordingFiles {
 public:
  virtual ~RecordingFiles() = default;
  // Appends whole lines to trace.txt; false, with errno set, when they could not all be written,
  // and then none of them is left in the file.
  virtual bool append_trace(std::string_view lines) = 0;
  // Writes a new file of the folder whole; false, with errno set, when it could not, and then no
  // part of it is left behind.
  virtual bool write_new_file(const std::string& name, std::string_view bytes) = 0;
  // The folder, for a message.
  virtual const std::string& folder() const = 0;
};

// The folder on disk. Opens DIR (making it if it is missing) and makes its trace.txt; on failure
// returns nullptr and says why in `error`.
std::unique_ptr<RecordingFiles> open_recording_folder(const std::string& dir, std::string& error);

}  // namespace platform
