// The PC on the page: one run of the program with its canvas, its keyboard and its file system.
// This is the page's half of the web device; the program's half (web_page.cpp) calls it as
// Module.pc. A run ends when the program ends, or when the page stops it to start another.
import createCpointDemo from './cpoint-demo.js';

// The modifier bits of a key event, as web_page.cpp unpacks them.
export const kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16;
// The answers of a wait, as web_page.cpp reads them.
const kWokeByKey = 0, kWokeByTime = 1, kWokeByStop = 2;

// The PC's current folder, where the graphics library looks for its driver file, and the folder
// of the recording that the teacher's view reads.
const kCurrentFolder = '/pc';
const kRecordingFolder = '/recording';

export class PcRun {
  // options: adapter ('vga', 'ega' or 'none'), driverFile (its bytes, or null to leave it out),
  // and what the page hears: onKeyWait(run), onExit(status), onMessage(text).
  constructor(canvas, options) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.options = options;
    this.keys = [];
    this.wakeUp = null;
    this.timer = null;
    this.stopped = false;
    this.ended = false;
    this.module = null;
    this.console = 0;  // the program's console stream, once it has taken standard output
    this.errorLine = [];
    this.outputLine = [];
    this.snapshots = 0;  // the number of the newest snapshot seen
    this.newest = {text: null, picture: null};
    this.held = null;  // where the program draws while the page shows something else
  }

  async start() {
    const run = this;
    const config = {
      pc: this,
      thisProgram: 'cpoint-demo',  // the name the program's messages start with
      noInitialRun: false,
      preRun: [module => {
        run.module = module;  // main runs, and waits for keys, before the factory's promise settles
        module.FS.init(() => null, byte => run.outputByte(byte), byte => run.errorByte(byte));
        module.FS.mkdir(kCurrentFolder);
        if (run.options.driverFile)
          module.FS.writeFile(kCurrentFolder + '/EGAVGA.BGI', run.options.driverFile);
        module.FS.chdir(kCurrentFolder);
        module.ENV.CPOINT_RECORD = kRecordingFolder;
        if (run.options.adapter && run.options.adapter !== 'vga')
          module.ENV.CPOINT_ADAPTER = run.options.adapter;
      }],
      onExit: status => run.exited(status),
      onAbort: what => run.options.onMessage(`The program stopped: ${what}`),
      print: text => run.options.onMessage(text),
      printErr: text => run.options.onMessage(text),
    };
    await createCpointDemo(config);
  }

  // A key event as the PC's keyboard takes it: its place on the board, the character it typed
  // in the user's layout if it typed one, and the modifiers.
  static keyOf(event) {
    let modifiers = 0;
    // AltGr of the European layouts types characters: it is neither Ctrl nor Alt to the PC.
    const altGraph = event.getModifierState('AltGraph');
    if (event.shiftKey) modifiers |= kShift;
    if (event.ctrlKey && !altGraph) modifiers |= kCtrl;
    if (event.altKey && !altGraph) modifiers |= kAlt;
    if (event.getModifierState('CapsLock')) modifiers |= kCapsLock;
    if (event.getModifierState('NumLock')) modifiers |= kNumLock;
    // A key's name is its text when it types one character ("a", "3", "é"), else a word.
    const typed = Array.from(event.key).length === 1 ? event.key : '';
    return {code: event.code, typed, modifiers};
  }

  // Whether the PC makes anything of the key: one it gives nothing for is the browser's.
  givesCodes(key) {
    if (this.ended || !this.module) return false;
    this.askedKey = key;
    return this.module._cpoint_key_gives_codes() !== 0;
  }

  // A key for the PC's keyboard, typed on the PC's screen or pressed on the page.
  press(key) {
    if (this.ended) return;
    this.keys.push(key);
    this.wake(kWokeByKey);
  }

  // No key will come again: the waiting program ends as when a keyboard's input ends.
  stop() {
    this.stopped = true;
    this.wake(kWokeByStop);
  }

  // The canvas has been given another size: the program draws it all again (on the screen, or
  // where it is kept while the page shows something else there).
  relaidOut() {
    if (this.held) {
      this.held.width = this.canvas.width;
      this.held.height = this.canvas.height;
    }
    this.wake(kWokeByTime);
  }

  // The page shows something else on the screen for a while (a step of the lesson): what the
  // program draws meanwhile is kept aside, and put on the screen when it is given back.
  holdScreen() {
    if (this.held) return;
    this.held = document.createElement('canvas');
    this.held.width = this.canvas.width;
    this.held.height = this.canvas.height;
    this.held.getContext('2d').drawImage(this.canvas, 0, 0);
  }

  // The program's screen as it is drawn now (where it is kept, while the page shows a step).
  screenCopy() {
    const copy = document.createElement('canvas');
    copy.width = this.canvas.width;
    copy.height = this.canvas.height;
    copy.getContext('2d').drawImage(this.held || this.canvas, 0, 0);
    return copy;
  }

  releaseScreen() {
    if (!this.held) return;
    this.context.drawImage(this.held, 0, 0);
    this.held = null;
  }

  // What the recording holds since the last look: the trace's new lines, and the newest
  // snapshot's name. The page keeps only what it reads: the trace's lines are taken out of the
  // file as a pipe's would be, and of the snapshots only the newest text screen and the newest
  // picture are left in the folder.
  takeRecording() {
    const taken = {trace: '', snapshot: null};
    if (!this.module) return taken;
    const FS = this.module.FS;
    const tracePath = `${kRecordingFolder}/trace.txt`;
    try {
      taken.trace = FS.readFile(tracePath, {encoding: 'utf8'});
    } catch (e) {
      return taken;  // not made yet
    }
    if (taken.trace) {
      // The program writes on where it left off: its stream goes back to the start with the file.
      FS.truncate(tracePath, 0);
      for (const stream of FS.streams)
        if (stream && stream.path === tracePath) FS.llseek(stream, 0, 0);
    }
    for (const name of FS.readdir(kRecordingFolder)) {
      const number = parseInt(name, 10);
      if (!(number > this.snapshots)) continue;  // the trace, or one seen before
      this.snapshots = number;
      taken.snapshot = name;
      const kind = name.endsWith('.png') ? 'picture' : 'text';
      if (this.newest[kind]) FS.unlink(`${kRecordingFolder}/${this.newest[kind]}`);
      this.newest[kind] = name;
    }
    return taken;
  }

  // The newest text screen in the recording's folder, before the page has taken the recording.
  peekTextScreen() {
    if (!this.module) return '';
    let newest = null;
    for (const name of this.module.FS.readdir(kRecordingFolder)) {
      const number = parseInt(name, 10);
      if (name.endsWith('.txt') && number > 0 && !(newest && number < parseInt(newest, 10))) newest = name;
    }
    return this.readRecording(newest, 'utf8') || '';
  }

  // The newest text screen the recording holds (its rows, then its attributes), or '' before
  // the first; and the newest picture as PNG bytes, or null.
  newestTextScreen() { return this.readRecording(this.newest.text, 'utf8') || ''; }
  newestPicture() { return this.readRecording(this.newest.picture, 'binary'); }

  readRecording(name, encoding) {
    if (!name) return null;
    try {
      return this.module.FS.readFile(`${kRecordingFolder}/${name}`, {encoding});
    } catch (e) {
      return null;
    }
  }

  // --- What web_page.cpp calls.

  show(image, x, y, width, height) {
    const context = this.held ? this.held.getContext('2d') : this.context;
    context.putImageData(image, 0, 0, x, y, width, height);
  }

  nextKey() { return this.keys.shift() || null; }

  wait(timeoutMs, wakeUp) {
    if (this.keys.length > 0) return wakeUp(kWokeByKey);
    if (this.stopped) return wakeUp(kWokeByStop);
    this.wakeUp = wakeUp;
    if (timeoutMs >= 0) this.timer = setTimeout(() => this.wake(kWokeByTime), timeoutMs);
  }

  keyWait() { this.options.onKeyWait(this); }

  // ---

  wake(why) {
    const wakeUp = this.wakeUp;
    if (!wakeUp) return;
    this.wakeUp = null;
    clearTimeout(this.timer);
    try {
      wakeUp(why);
    } catch (e) {
      // exit() ends the program by unwinding it with this: the run is over, as onExit has heard.
      if (e.name !== 'ExitStatus') throw e;
    }
  }

  exited(status) {
    this.ended = true;
    this.options.onExit(status);
  }

  // Standard output is the PC's console while the program has it, else a message, as standard
  // error always is.
  outputByte(byte) {
    if (this.console && byte !== null) {
      this.module._cpoint_console_byte(this.console, byte);
    } else {
      this.messageByte(this.outputLine, byte);
    }
  }

  errorByte(byte) { this.messageByte(this.errorLine, byte); }

  messageByte(line, byte) {
    if (byte === 10) {
      this.options.onMessage(new TextDecoder().decode(new Uint8Array(line)));
      line.length = 0;
    } else if (byte !== null) {
      line.push(byte);
    }
  }
}
