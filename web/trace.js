// The recording's trace read as the lesson's events: each line of trace.txt becomes an event; the
// lines between `begin NAME` and `end NAME` are one demonstration, whose steps are the events a
// person can stop at; and the state of the PC at any step (its memory as the trace tells it, its
// screen, the source line being run) is what the events up to that step make of it. Nothing here
// touches the page: a live run and a recording opened from a file are read the same way.
import {kControlKeyNames, kScanCodeNames} from './page_facts.js';

// The lines that are steps: each is a line of the trace list and a place the view stops at.
// The others say something about the step next to them: `members`, `variable` and `mistake`
// complete the step before them (a call's result, a function's locals, what the lesson did
// wrong), `holds` and `line` belong to the step after them (what memory holds before it, the
// source line it is run from).
const kStepKinds = new Set(['begin', 'end', 'new', 'new[]', 'delete', 'delete[]', 'cpoint',
                            'pixel', 'key', 'graphics', 'text', 'bkcolor', 'error']);
const kCompletingKinds = new Set(['members', 'variable', 'mistake']);
const kLessonKinds = new Set(['begin', 'end', 'new', 'new[]', 'delete', 'delete[]', 'cpoint']);

// What the page draws of any one thing, however large the recording says it is: the first cells
// of an array (the rest in a summary), the locals of a function, the heap's blocks, the blocks
// given back that it still remembers.
export const kCellsDrawn = 16;
export const kVariablesKept = 64;
export const kBlocksDrawn = 64;
const kFreedBlocksKept = 64;
// A line longer than this is no line of the program's.
const kLongestLine = 4096;
// The lines the page names that it could not read; the rest are counted.
const kUnreadableNamed = 20;

// The mistakes a teacher's own lesson may make, as the recording names them.
export const kMistakes = new Set(['leak', 'double-delete', 'wrong-delete', 'deleted-object',
                                  'not-from-new']);
const kMistakenDeletes = new Set(['double-delete', 'wrong-delete', 'not-from-new']);

function extendedKeyName(scanCode) { return kScanCodeNames.get(scanCode) || null; }

function controlKeyName(code) { return kControlKeyNames.get(code) || null; }

// An address as the trace writes it (0x and hexadecimal digits), as a number; null for anything
// else.
export function addressOf(text) {
  return /^0x[0-9a-f]{1,16}$/i.test(text || '') ? BigInt(text) : null;
}

export function hex(address) { return `0x${address.toString(16)}`; }

// `point4` `cpoint*[10]`: the element's type and how many elements.
export function declared(type) {
  const [, element, count] = /^([^[\]]*)(?:\[(\d{1,15})\])?$/.exec(type) || [null, type, undefined];
  return {element, count: count === undefined ? 1 : Number(count), array: count !== undefined};
}

// --- The lines' shapes: what each word of a line must be for the page to read it.

const isInteger = word => /^-?\d{1,15}$/.test(word);
const isCount = word => /^\d{1,15}$/.test(word);
const isAddress = word => addressOf(word) !== null;
const isName = word => /^[A-Za-z_][\w:~]*$/.test(word);
const isMember = word => word === 'unset' || isInteger(word);
// A local, an element of one, or a cell of a heap array: `i`, `point4[3]`, `0x5000[2]`.
const isCell = word => /^(?:[A-Za-z_]\w*|0x[0-9a-f]{1,16})(?:\[\d{1,15}\])?$/i.test(word);
const isValue = word => word === 'unset' || isInteger(word) || isAddress(word);
const isType = word => /^[\w:<>* ]+(?:\[\d{1,15}\])?$/.test(word) && declared(word).element !== null;
const isFile = word => /^[\w.+-]+$/.test(word);

// Each kind's words after the first, and whether more may follow.
const kShapes = {
  text: [[isCount, isCount]], graphics: [[isCount, isCount]], bkcolor: [[isInteger]],
  pixel: [[isInteger, isInteger, isInteger]], key: [[isCount]], error: [[isInteger]],
  'new': [[isCount, isAddress]], 'new[]': [[isCount, isAddress]],
  'delete': [[isAddress]], 'delete[]': [[isAddress]],
  cpoint: [[isAddress, isName], true],
  members: [[isAddress, isMember, isMember, isMember]],
  begin: [[isName]], end: [[isName]],
  variable: [[isName, isType, isAddress, isCount]],
  holds: [[isCell, isValue]],
  line: [[isFile, isCount]],
  mistake: [[word => kMistakes.has(word), isAddress], true],
  unwatched: [[], true],
};

// Why a line cannot be read ('long', 'unknown', 'shape', 'size'), or null where it can.
function unreadable(kind, args, line) {
  if (line.length > kLongestLine) return 'long';
  const shape = kShapes[kind];
  if (!shape) return 'unknown';
  const [words, more] = shape;
  if (args.length < words.length || (!more && args.length > words.length)) return 'shape';
  if (!words.every((fits, i) => fits(args[i]))) return 'shape';
  if (kind === 'key' && Number(args[0]) > 255) return 'shape';
  if (kind === 'unwatched' && args.length === 0) return 'shape';
  if (kind === 'variable') {
    const {count} = declared(args[1]);
    const bytes = Number(args[3]);
    // Each element a whole number of bytes.
    if (count === 0 || bytes === 0 || bytes % count !== 0) return 'size';
  }
  return null;
}

// What memory holds in a cell: a number, an address, or nothing written yet.
export function isUnset(value) { return value === 'unset'; }

// What the function's storage and the heap hold at one moment, as the trace has told it, and
// the PC's screen and source line with them.
export class Memory {
  constructor() {
    this.frame = null;          // {name, ended}: the demonstration's function
    this.variables = [];        // its locals, in the order they were declared
    this.values = new Map();    // a pointer or number by its name (`i`, `point4[3]`)
    this.objects = new Map();   // every cpoint constructed, by its address's number
    this.blocks = new Map();    // every heap block, in the order it was made, by its address
    this.freedBlocks = [];      // the addresses of the blocks given back still remembered, oldest first
    this.deleted = new Set();   // every address the lesson deleted, until memory there is given out again
    this.screen = {mode: 'text', width: 80, height: 25, background: 0, pixels: [], error: null};
    this.source = null;         // {file, line}
    this.pointerBytes = 0;      // the size of a pointer, from a pointer among the locals
    this.lastDelete = null;     // what the last delete did, until the next event: a mistake undoes it
    this.news = 0;              // the demonstration's news and deletes so far
    this.deletes = 0;
    this.heapBytes = 0;         // what it has taken from the heap so far
    this.drawing = null;        // the object whose draw is plotting, until its pixel
    this.modeChanged = false;   // whether the screen's mode has changed since the demonstration began
  }

  // Where an address lies: a local's own object, or the heap block that holds it.
  variableObjectAt(address) {
    for (const v of this.variables) {
      if (!v.objects) continue;
      const offset = address - v.address;
      if (offset < 0n || offset >= BigInt(v.size)) continue;
      if (offset % BigInt(v.elementBytes) !== 0n) return null;
      const index = Number(offset / BigInt(v.elementBytes));
      return v.array ? `${v.name}[${index}]` : v.name;
    }
    return null;
  }

  // The live block an address lies in: the block that starts there, else one of those drawn.
  blockHolding(address) {
    const starting = this.blocks.get(address);
    if (starting) return starting.freed ? null : starting;
    let searched = 0;
    for (const block of this.blocks.values()) {
      if (++searched > kBlocksDrawn) break;
      if (!block.freed && address >= block.address && address < block.address + BigInt(Math.max(block.bytes, 1)))
        return block;
    }
    return null;
  }

  // Every pointer cell the page can draw, with its name: the function's own, in the order
  // declared, then the elements of heap arrays (`point5[3]` when a local points at the array).
  *pointers() {
    for (const v of this.variables) {
      if (!v.pointer) continue;
      for (const name of v.cells) if (this.values.has(name)) yield [name, this.values.get(name)];
    }
    let drawn = 0;
    for (const block of this.blocks.values()) {
      if (++drawn > kBlocksDrawn) break;
      if (block.freed || block.cells.size === 0) continue;
      const through = this.nameOfPointerTo(block.address, false);
      for (const [index, value] of block.cells) {
        if (index >= kCellsDrawn) continue;
        yield [through ? `${through}[${index}]` : `${hex(block.address)}[${index}]`, value];
      }
    }
  }

  nameOfPointerTo(address, throughHeap = true) {
    for (const v of this.variables) {
      if (!v.pointer) continue;
      for (const name of v.cells)
        if (addressOf(this.values.get(name)) === address) return name;
    }
    if (!throughHeap) return null;
    for (const [name, value] of this.pointers())
      if (addressOf(value) === address) return name;
    return null;
  }

  // How the lesson's code reaches the object at an address: by its own name, through a pointer,
  // or only by its address.
  reach(address) {
    const own = this.variableObjectAt(address);
    if (own) return {kind: 'name', text: own, address};
    const pointer = this.nameOfPointerTo(address);
    if (pointer) return {kind: 'pointer', text: pointer, address};
    // An element of a heap array of objects, through the pointer to its first: `row[2]`.
    const block = this.blockHolding(address);
    const [first, second] = block ? block.objects : [];
    const through = first && this.nameOfPointerTo(block.address);
    if (through) {
      const bytes = second ? second.address - first.address : BigInt(Math.max(block.bytes, 1));
      const offset = address - block.address;
      if (bytes > 0n && offset % bytes === 0n) return {kind: 'name', text: `${through}[${offset / bytes}]`, address};
    }
    return {kind: 'address', text: hex(address), address, heap: block !== null};
  }

  // Whether a value is the address of something alive an arrow can point at: an object not
  // deleted, or a heap block not given back.
  target(value) {
    const address = addressOf(value);
    if (address === null) return null;
    const object = this.objects.get(address);
    if (object && !object.deleted && !(object.automatic && this.frame?.ended)) return object;
    const block = this.blocks.get(address);
    if (block && !block.freed) return block;
    return null;
  }

  // What a pointer's value is: 'unset' (nothing written), 'null', 'live' (it points at
  // something alive), 'dangling' (at what the lesson deleted) or 'garbage' (at nothing the
  // lesson made).
  pointerKind(value) {
    if (value === undefined || isUnset(value)) return 'unset';
    const address = addressOf(value);
    if (address === 0n || value === '0') return 'null';
    if (address === null) return 'garbage';
    if (this.target(value)) return 'live';
    const object = this.objects.get(address);
    if (this.deleted.has(address) || (object && object.deleted)) return 'dangling';
    const block = this.blocks.get(address);
    if (block && block.freed) return 'dangling';
    return 'garbage';
  }

  apply(event) {
    const a = event.args;
    if (event.kind !== 'mistake') this.lastDelete = null;
    switch (event.kind) {
      case 'begin': this.frame = {name: a[0], ended: false}; break;
      case 'end': if (this.frame) this.frame.ended = true; break;
      case 'variable': this.declare(a[0], a[1], addressOf(a[2]), Number(a[3])); break;
      case 'line': this.source = {file: a[0], line: Number(a[1])}; break;
      case 'holds': this.hold(a[0], a[1]); break;
      case 'new': case 'new[]': this.make(event.kind === 'new[]', Number(a[0]), addressOf(a[1])); break;
      case 'delete': case 'delete[]': this.free(addressOf(a[0])); break;
      case 'cpoint':
        if (a[1] === 'cpoint') this.construct(addressOf(a[0]));
        // The pixel a draw plots is that object's.
        this.drawing = a[1] === 'draw' ? addressOf(a[0]) : null;
        break;
      case 'members':
        this.setMembers(addressOf(a[0]), a.slice(1, 4).map(m => (isUnset(m) ? null : Number(m))));
        break;
      case 'mistake': this.mistake(a[0], addressOf(a[1]), a.slice(2)); break;
      case 'graphics':
        this.modeChanged = true;
        this.screen = {mode: 'graphics', width: Number(a[0]), height: Number(a[1]), background: 0,
                       pixels: [], error: null};
        break;
      case 'text':
        this.modeChanged = true;
        this.screen = {mode: 'text', width: Number(a[0]), height: Number(a[1]), background: 0,
                       pixels: [], error: null};
        break;
      case 'bkcolor': this.screen.background = Number(a[0]) & 15; break;
      case 'pixel':
        if (this.screen.mode === 'graphics') this.screen.pixels.push([...a.slice(0, 3).map(Number), this.drawing]);
        this.drawing = null;
        break;
      case 'error': this.screen.error = Number(a[0]); break;
      default: break;
    }
  }

  declare(name, type, address, size) {
    if (this.variables.length >= kVariablesKept) return;
    const {element, count, array} = declared(type);
    const elementBytes = size / count;
    const v = {name, type, element, address, size, array, count, elementBytes,
               objects: element === 'cpoint', pointer: element.endsWith('*'), cells: []};
    if (!v.objects) {
      for (let i = 0; i < Math.min(count, kCellsDrawn); ++i) v.cells.push(array ? `${name}[${i}]` : name);
      if (v.pointer) this.pointerBytes = elementBytes;
    }
    this.variables.push(v);
  }

  hold(name, value) {
    const element = /^(0x[0-9a-f]+)\[(\d+)\]$/i.exec(name);
    const block = element && this.blocks.get(addressOf(element[1]));
    if (block) block.cells.set(Number(element[2]), value);
    else this.values.set(name, value);
  }

  make(array, bytes, address) {
    ++this.news;
    if (address === 0n) return;  // nothrow new found no room: no block
    this.heapBytes += bytes;
    // Memory given back may be given out again: what was there is gone.
    const end = address + BigInt(Math.max(bytes, 1));
    this.freedBlocks = this.freedBlocks.filter(at => {
      const old = this.blocks.get(at);
      if (!old || !old.freed) return false;
      if (old.address + BigInt(Math.max(old.bytes, 1)) <= address || old.address >= end) return true;
      this.forget(old);
      return false;
    });
    this.deleted.delete(address);
    const objects = this.blocks.get(address)?.objects || [];
    for (const object of objects) if (this.objects.get(object.address) === object) this.objects.delete(object.address);
    this.blocks.delete(address);
    this.blocks.set(address, {address, bytes, array, freed: false, cells: new Map(), objects: [],
                              mistakes: []});
  }

  forget(block) {
    for (const object of block.objects)
      if (this.objects.get(object.address) === object) this.objects.delete(object.address);
    this.blocks.delete(block.address);
  }

  free(address) {
    ++this.deletes;
    const block = this.blocks.get(address);
    const object = this.objects.get(address);
    this.lastDelete = {address, block: block && !block.freed ? block : null,
                       objects: [], wasDeleted: this.deleted.has(address)};
    this.deleted.add(address);
    if (!block || block.freed) return;
    block.freed = true;
    for (const inside of block.objects) {
      if (inside.deleted) continue;
      inside.deleted = true;
      this.lastDelete.objects.push(inside);
    }
    if (object && !object.automatic && !object.deleted) {
      object.deleted = true;
      this.lastDelete.objects.push(object);
    }
    this.freedBlocks.push(address);
    if (this.freedBlocks.length > kFreedBlocksKept) {
      const oldest = this.blocks.get(this.freedBlocks.shift());
      if (oldest?.freed) this.forget(oldest);
    }
  }

  // A teacher's lesson did something wrong here. A delete that is a mistake gives nothing back:
  // what the delete before it did is undone.
  mistake(kind, address, rest) {
    const undo = this.lastDelete;
    if (kMistakenDeletes.has(kind) && undo && undo.address === address) {
      --this.deletes;
      if (!undo.wasDeleted) this.deleted.delete(address);
      if (undo.block) {
        undo.block.freed = false;
        this.freedBlocks = this.freedBlocks.filter(at => at !== address);
      }
      for (const object of undo.objects) object.deleted = false;
    }
    this.lastDelete = null;
    const mark = {kind, detail: rest.join(' ')};
    const block = this.blocks.get(address);
    const object = this.objects.get(address);
    if (object) object.mistakes.push(mark);
    else if (block) block.mistakes.push(mark);
    (this.mistakesAt ??= new Map()).set(hex(address), mark);
  }

  construct(address) {
    const block = this.blockHolding(address);
    const object = {address, members: null, deleted: false, automatic: block === null,
                    block: block ? block.address : null, mistakes: []};
    this.objects.delete(address);
    this.objects.set(address, object);
    if (block) block.objects.push(object);
  }

  setMembers(address, members) {
    if (!this.objects.has(address)) this.construct(address);
    this.objects.get(address).members = members;
  }
}

// One demonstration: its events from `begin` to `end`, and its steps.
class Demonstration {
  constructor(name, item, fromTraceLine) {
    this.name = name;        // its function's name, or null where the trace names none
    this.item = item;        // its number in the menu, or null
    this.fromTraceLine = fromTraceLine;
    this.events = [];
    this.steps = [];         // the index of each step's own event
    this.stepEnds = [];      // the index of the last event that belongs to each step
    this.ended = false;
  }

  add(event) {
    const index = this.events.push(event) - 1;
    if (kStepKinds.has(event.kind)) {
      event.step = this.steps.length;
      this.steps.push(index);
      this.stepEnds.push(index);
    } else if (kCompletingKinds.has(event.kind) && this.steps.length > 0) {
      this.stepEnds[this.steps.length - 1] = index;
      // A mistake of the lesson is its step's.
      if (event.kind === 'mistake') (this.stepEvent(this.steps.length - 1).mistakes ??= []).push(event);
    }
  }

  stepEvent(step) { return this.events[this.steps[step]]; }

  // The PC as it was at a step: after its event and what completes it, before what the next
  // step reads.
  stateAt(step) {
    const memory = new Memory();
    const last = this.stepEnds[Math.max(0, Math.min(step, this.stepEnds.length - 1))];
    for (let i = 0; i <= last; ++i) memory.apply(this.events[i]);
    return memory;
  }
}

// Reads a trace as it comes, line by line, into events and demonstrations. A live run keeps only
// its last demonstration (a long session stays the same size); a recording keeps them all, with
// every event, so that any of them can be shown. A line the page cannot read is passed over,
// and named with its number.
export class TraceReader {
  constructor({keepAll = false} = {}) {
    this.keepAll = keepAll;
    this.pending = '';           // the start of a line whose end has not come yet
    this.lineNumber = 0;
    this.all = [];               // every event, when all are kept
    this.demonstrations = [];    // the last one only, unless all are kept
    this.open = null;            // the demonstration being read
    this.closed = null;          // the one that ended last, until the next line of another kind
    this.leadKey = null;         // a key's 0 whose scan code has not come yet
    this.lastKey = null;
    this.namedDemonstrations = false;  // whether the trace has begin lines at all
    this.memory = new Memory();  // the open demonstration's memory as the lines come
    this.unreadable = [];        // {number, text, why}: the first lines it could not read
    this.unreadableCount = 0;
    this.cutLine = null;         // {number, text}: a last line with no end, at the end
    this.unwatched = null;       // why the program does not watch the lesson, where it says so
  }

  get last() { return this.demonstrations[this.demonstrations.length - 1] || null; }

  // New text of the trace. Returns the events of its complete lines, and earlier events whose
  // words these lines change (a key's 0, named by the scan code that follows it).
  feed(text) {
    const all = this.pending + text;
    const end = all.lastIndexOf('\n') + 1;
    this.pending = all.slice(end);
    const events = [];
    const changed = [];
    let from = 0;
    while (from < end) {
      const to = all.indexOf('\n', from);
      const line = all.slice(from, to);
      from = to + 1;
      ++this.lineNumber;
      if (line === '') continue;
      const [kind, ...args] = line.length > kLongestLine ? ['', line] : line.split(' ');
      const why = unreadable(kind, args, line);
      if (why) {
        this.passOver(line, why);
        continue;
      }
      const event = {kind, args, line, number: this.lineNumber, step: null, item: null};
      this.read(event, changed);
      events.push(event);
      if (this.keepAll) this.all.push(event);
    }
    return {events, changed};
  }

  // The trace is over: a last line without its end of line was cut short (a disk that filled,
  // a program stopped), and is passed over.
  finish() {
    if (this.pending === '') return;
    this.cutLine = {number: this.lineNumber + 1, text: shortened(this.pending)};
    this.pending = '';
  }

  passOver(line, why) {
    if (++this.unreadableCount <= kUnreadableNamed)
      this.unreadable.push({number: this.lineNumber, text: shortened(line), why});
  }

  read(event, changed) {
    const a = event.args;
    if (event.kind === 'key') this.readKey(event, Number(a[0]), changed);
    if (event.kind === 'unwatched') this.unwatched = a.join(' ');
    if (event.kind === 'begin') {
      this.namedDemonstrations = true;
      const item = /^sluchai(\d+)$/.exec(a[0]);
      this.startDemonstration(a[0], item ? Number(item[1]) : null, event);
    } else if (event.kind === 'graphics' && !this.namedDemonstrations && !this.open) {
      // A trace that names no demonstration: each graphics mode is one, started by the key
      // before it.
      const code = this.lastKey?.code;
      this.startDemonstration(null, code >= 0x31 && code <= 0x35 ? code - 0x30 : null, event);
    }
    if (event.kind === 'cpoint') event.reach = this.memory.reach(addressOf(a[0]));
    // The leaks are told as the demonstration ends: they belong to its last step.
    const into = this.open || (event.kind === 'mistake' ? this.closed : null);
    if (event.kind === 'mistake' && into?.steps.length > 0) changed.push(into.stepEvent(into.steps.length - 1));
    if (!this.open && into) {
      into.add(event);
      this.memory.apply(event);
      return;
    }
    this.closed = null;
    if (this.open) {
      this.open.add(event);
      this.memory.apply(event);
      const closes = event.kind === 'end' ||
                     (event.kind === 'text' && this.open.name === null);
      if (closes) {
        this.open.ended = true;
        this.closed = this.open;
        this.open = null;
      }
    }
  }

  startDemonstration(name, item, event) {
    if (this.open) this.open.ended = true;  // a begin without its end: the trace was cut
    this.open = new Demonstration(name, item, event.number);
    this.memory = new Memory();
    if (this.keepAll) {
      this.open.firstEvent = this.all.length;
      this.open.index = this.demonstrations.length;
    } else {
      this.demonstrations.length = 0;
      this.open.index = 0;
    }
    this.demonstrations.push(this.open);
  }

  readKey(event, code, changed) {
    if (this.leadKey) {
      const name = extendedKeyName(code);
      event.key = {role: 'scan', code, name};
      this.leadKey.key.name = name;
      changed.push(this.leadKey);
      this.leadKey = null;
    } else if (code === 0) {
      event.key = {role: 'lead', code, name: null};
      this.leadKey = event;
    } else {
      event.key = {role: 'character', code, name: controlKeyName(code)};
    }
    this.lastKey = event.key;
  }

  // A kept demonstration's events with the lines that led to it since the one before (the
  // menu's keys), for the list of a recording.
  eventsAround(demonstration, leading = 100) {
    const before = demonstration.index > 0 ? this.demonstrations[demonstration.index - 1] : null;
    const from = Math.max(before ? before.firstEvent + before.events.length : 0,
                          demonstration.firstEvent - leading);
    return this.all.slice(from, demonstration.firstEvent + demonstration.events.length);
  }
}

// A line as a message may show it: its head, where it is long.
function shortened(text) { return text.length > 60 ? `${text.slice(0, 57)}...` : text; }

// Whether a line of the trace is one of the lesson's own (a demonstration, the heap, a member
// call) rather than one of the PC's.
export function isLessonKind(kind) { return kLessonKinds.has(kind); }
