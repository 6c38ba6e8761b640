/*
 * Graphics calls over the current Machine. A start loads and decodes the driver file, picks a mode
 * and has the machine make a framebuffer; drawing changes that memory, which the display shows at
 * a later look, and closing drops it and returns to text. The installed flag and the last result
 * live in the machine's library state, and a recorder, where there is one, is told of mode
 * changes, drawing and failed starts.
 */
#include "platform/graphics.h"

#include <new>
#include <string>
#include <utility>

#include "platform/models/driver/driver_file.h"
#include "platform/models/driver/graph_errors.h"
#include "platform/pc/driver_loader.h"
#include "platform/pc/machine.h"

using platform::AdapterKind;
using platform::Machine;

namespace {

constexpr int kNoAdapter = -2;
constexpr int kInvalidDriver = -4;
constexpr int kNoMemory = -5;
constexpr std::int16_t kEgaDriver = 3;
constexpr std::int16_t kVgaDriver = 9;

// EGA and VGA share one driver family and so one file.
std::string driver_file_name(AdapterKind adapter) {
  return adapter == AdapterKind::none ? "" : "EGAVGA.BGI";
}

struct Started {
  int code = 0;
  std::int16_t driver = 0;
  std::int16_t mode = 0;
};

Started start_graphics(Machine& machine, const char* pathtodriver) {
  if (machine.adapter() == AdapterKind::none) return {kNoAdapter};
  const std::int16_t driver = machine.adapter() == AdapterKind::ega ? kEgaDriver : kVgaDriver;

  platform::DriverDecodeResult decoded;
  try {
    std::string path = pathtodriver != nullptr ? pathtodriver : "";
    // A null or empty path leaves the bare file name, looked for in the working directory; "bgi"
    // gives "bgi/EGAVGA.BGI".
    if (!path.empty() && path.back() != '/') path += '/';
    path += driver_file_name(machine.adapter());
    platform::LoadedFile file = platform::load_driver_file(path);
    if (file.error != 0) return {file.error};
    decoded = platform::decode_driver_file({file.bytes.get(), file.size}, "EGAVGA");
  } catch (const std::bad_alloc&) {
    return {kNoMemory};  // no memory for the driver's contents, or for its name
  }
  if (decoded.error != 0) return {decoded.error};

  // Detection picks the adapter's highest mode.
  const platform::VideoMode* best = nullptr;
  // Modes of the other adapter are passed over: with modes 0, 1 and 2 listed for driver 9, a VGA
  // gets 2.
  for (const platform::VideoMode& mode : decoded.contents.modes)
    if (mode.driver == driver && (best == nullptr || mode.number > best->number)) best = &mode;
  if (best == nullptr) return {kInvalidDriver};
  if (decoded.contents.startup_status != 0) return {decoded.contents.startup_status};

  // Everything that can be refused because of the driver is settled before this, so such a failure
  // leaves the machine in its text mode.
  if (!machine.enter_graphics(best->width_px, best->height_px, decoded.contents.palette))
    return {kNoMemory};
  if (platform::Recorder* recorder = machine.recorder())
    recorder->graphics_mode(best->width_px, best->height_px);
  return {0, driver, static_cast<std::int16_t>(best->number)};
}

}  // namespace

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver) {
  Machine& machine = Machine::current();
  platform::GraphicsLibraryState& library = machine.graphics_library();
  if (library.installed) closegraph();  // a second start begins from scratch
  Started started = start_graphics(machine, pathtodriver);
  library.result = started.code;
  // A failed start leaves *graphmode as the caller had it, and the code can be read from both
  // *graphdriver and graphresult.
  if (started.code != 0) {
    *graphdriver = static_cast<std::int16_t>(started.code);
    if (platform::Recorder* recorder = machine.recorder()) recorder->error(started.code);
    return;
  }
  library.installed = true;
  *graphdriver = started.driver;
  *graphmode = started.mode;
}

int graphresult() {
  platform::GraphicsLibraryState& library = Machine::current().graphics_library();
  // Reading clears the result: after a missing driver the first call gives -3, the next 0.
  return std::exchange(library.result, 0);
}

char* grapherrormsg(int errorcode) {
  Machine& machine = Machine::current();
  // The machine owns this one buffer, so the next call overwrites the text returned before.
  std::array<char, 96>& buffer = machine.graphics_library().message;
  platform::write_graph_error_text(errorcode, driver_file_name(machine.adapter()), "", buffer);
  return buffer.data();
}

void setbkcolor(int color) {
  Machine& machine = Machine::current();
  // The installed flag also guards the framebuffer used below, which exists once a start has
  // succeeded.
  if (!machine.graphics_library().installed || color < 0 || color > 15) return;
  machine.framebuffer()->set_background(color);
  if (platform::Recorder* recorder = machine.recorder()) recorder->bkcolor(color);
}

void putpixel(int x, int y, int color) {
  Machine& machine = Machine::current();
  // Only the low byte counts, for recording and drawing alike: 256 becomes 0, -1 becomes 255.
  color &= 0xFF;
  if (platform::Recorder* recorder = machine.recorder()) recorder->pixel(x, y, color);
  if (platform::Framebuffer* framebuffer = machine.framebuffer()) framebuffer->put(x, y, color);
}

void closegraph() {
  Machine& machine = Machine::current();
  platform::GraphicsLibraryState& library = machine.graphics_library();
  // A repeated close does nothing, so the recording gets no second change to text mode.
  if (!library.installed) return;
  machine.leave_graphics();
  library.installed = false;
  if (platform::Recorder* recorder = machine.recorder())
    recorder->text_mode(machine.screen().cols(), machine.screen().rows());
}
