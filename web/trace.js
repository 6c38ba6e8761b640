// The recording's trace read as the lesson's events: each line of trace.txt becomes an event; the
// lines between `begin NAME` and `end NAME` are one demonstration, whose steps are the events a
// person can stop at; and the state of the PC at any step (its memory as the trace tells it, its
// screen, the source line being run) is what the events up to that step make of it. Nothing here
// touches the page: a live run and a recording opened from a file are read the same way.
import {kControlKeyNames, kScanCodeNames} from './page_facts.js';

// The lines that are steps: each is a line of the trace list and a place the view stops at.
// The others say something about the step next to them: `members` and `variable` complete the
// step before them (a call's result, a function's locals), `holds` and `line` belong to the
// step after them (what memory holds before it, the source line it is run from).
const kStepKinds = new Set(['begin', 'end', 'new', 'new[]', 'delete', 'delete[]', 'cpoint',
                            'pixel', 'key', 'graphics', 'text', 'bkcolor', 'error']);
const kCompletingKinds = new Set(['members', 'variable']);
const kLessonKinds = new Set(['begin', 'end', 'new', 'new[]', 'delete', 'delete[]', 'cpoint']);

function extendedKeyName(scanCode) { return kScanCodeNames.get(scanCode) || null; }

function controlKeyName(code) { return kControlKeyNames.get(code) || null; }

// An address as the trace writes it (0x and hexadecimal digits), as a number; null for anything
// else.
export function addressOf(text) {
  return /^0x[0-9a-f]+$/i.test(text || '') ? BigInt(text) : null;
}

export function hex(address) { return `0x${address.toString(16)}`; }

// `point4` `cpoint*[10]`: the element's type and how many elements.
export function declared(type) {
  const [, element, count] = /^(.*?)(?:\[(\d+)\])?$/.exec(type);
  return {element, count: count === undefined ? 1 : Number(count), array: count !== undefined};
}

// What the function's storage and the heap hold at one moment, as the trace has told it, and
// the PC's screen and source line with them.
export class Memory {
  constructor() {
    this.frame = null;          // {name, ended}: the demonstration's function
    this.variables = [];        // its locals, in the order they were declared
    this.values = new Map();    // a pointer or number by its name (`i`, `point4[3]`)
    this.objects = new Map();   // every cpoint constructed, by its address's number
    this.blocks = new Map();    // every heap block, in the order it was made, by its address
    this.screen = {mode: 'text', width: 80, height: 25, background: 0, pixels: [], error: null};
    this.source = null;         // {file, line}
    this.pointerBytes = 0;      // the size of a pointer, from a pointer among the locals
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

  blockHolding(address) {
    for (const block of this.blocks.values()) {
      if (!block.freed && address >= block.address &&
          address < block.address + BigInt(Math.max(block.bytes, 1)))
        return block;
    }
    return null;
  }

  // Every pointer cell the trace has shown, with its name: the function's own, in the order
  // declared, then the elements of heap arrays (`point5[3]` when a local points at the array).
  *pointers() {
    for (const v of this.variables) {
      if (v.objects) continue;
      for (const name of v.cells) if (this.values.has(name)) yield [name, this.values.get(name)];
    }
    for (const block of this.blocks.values()) {
      if (block.freed) continue;
      const through = this.nameOfPointerTo(block.address, false);
      for (const [index, value] of block.cells)
        yield [through ? `${through}[${index}]` : `${hex(block.address)}[${index}]`, value];
    }
  }

  nameOfPointerTo(address, throughHeap = true) {
    for (const v of this.variables) {
      if (v.objects) continue;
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
    return {kind: 'address', text: hex(address), address, heap: this.blockHolding(address) !== null};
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

  apply(event) {
    const a = event.args;
    switch (event.kind) {
      case 'begin': this.frame = {name: a[0], ended: false}; break;
      case 'end': if (this.frame) this.frame.ended = true; break;
      case 'variable': this.declare(a[0], a[1], addressOf(a[2]), Number(a[3])); break;
      case 'line': this.source = {file: a[0], line: Number(a[1])}; break;
      case 'holds': this.hold(a[0], a[1]); break;
      case 'new': case 'new[]': this.make(event.kind === 'new[]', Number(a[0]), addressOf(a[1])); break;
      case 'delete': case 'delete[]': this.free(addressOf(a[0])); break;
      case 'cpoint': if (a[1] === 'cpoint') this.construct(addressOf(a[0])); break;
      case 'members': this.setMembers(addressOf(a[0]), a.slice(1, 4).map(Number)); break;
      case 'graphics':
        this.screen = {mode: 'graphics', width: Number(a[0]), height: Number(a[1]), background: 0,
                       pixels: [], error: null};
        break;
      case 'text':
        this.screen = {mode: 'text', width: Number(a[0]), height: Number(a[1]), background: 0,
                       pixels: [], error: null};
        break;
      case 'bkcolor': this.screen.background = Number(a[0]) & 15; break;
      case 'pixel':
        if (this.screen.mode === 'graphics') this.screen.pixels.push(a.slice(0, 3).map(Number));
        break;
      case 'error': this.screen.error = Number(a[0]); break;
      default: break;
    }
  }

  declare(name, type, address, size) {
    if (address === null || !(size > 0)) return;
    const {element, count, array} = declared(type);
    const v = {name, type, address, size, array, count, elementBytes: Math.max(1, size / count),
               objects: element === 'cpoint', cells: []};
    if (!v.objects) {
      for (let i = 0; i < count; ++i) v.cells.push(array ? `${name}[${i}]` : name);
      if (element.endsWith('*')) this.pointerBytes = v.elementBytes;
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
    if (address === null || address === 0n) return;  // nothrow new found no room: no block
    // Memory given back may be given out again: what was there is gone.
    for (const [at, object] of this.objects)
      if (object.deleted && at >= address && at < address + BigInt(Math.max(bytes, 1)))
        this.objects.delete(at);
    this.blocks.delete(address);
    this.blocks.set(address, {address, bytes, array, freed: false, cells: new Map()});
  }

  free(address) {
    if (address === null) return;
    const block = this.blocks.get(address);
    const end = address + BigInt(Math.max(block?.bytes || 1, 1));
    if (block) block.freed = true;
    for (const [at, object] of this.objects)
      if (at >= address && at < end && !object.automatic) object.deleted = true;
  }

  construct(address) {
    if (address === null) return;
    const block = this.blockHolding(address);
    this.objects.delete(address);
    this.objects.set(address, {address, members: null, deleted: false, automatic: block === null,
                               block: block ? block.address : null});
  }

  setMembers(address, members) {
    if (address === null) return;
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
// every event, so that any of them can be shown.
export class TraceReader {
  constructor({keepAll = false} = {}) {
    this.keepAll = keepAll;
    this.pending = '';           // the start of a line whose end has not come yet
    this.lineNumber = 0;
    this.all = [];               // every event, when all are kept
    this.demonstrations = [];    // the last one only, unless all are kept
    this.open = null;            // the demonstration being read
    this.leadKey = null;         // a key's 0 whose scan code has not come yet
    this.lastKey = null;
    this.namedDemonstrations = false;  // whether the trace has begin lines at all
    this.memory = new Memory();  // the open demonstration's memory as the lines come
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
    if (end === 0) return {events, changed};
    for (const line of all.slice(0, end).split('\n')) {
      ++this.lineNumber;
      if (line === '') continue;
      const [kind, ...args] = line.split(' ');
      const event = {kind, args, line, number: this.lineNumber, step: null, item: null};
      this.read(event, changed);
      events.push(event);
      if (this.keepAll) this.all.push(event);
    }
    --this.lineNumber;  // the text after the last newline is no line yet
    return {events, changed};
  }

  read(event, changed) {
    const a = event.args;
    if (event.kind === 'key') this.readKey(event, Number(a[0]), changed);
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
    if (event.kind === 'cpoint') {
      const address = addressOf(a[0]);
      if (address !== null) event.reach = this.memory.reach(address);
    }
    if (this.open) {
      this.open.add(event);
      this.memory.apply(event);
      const closes = event.kind === 'end' ||
                     (event.kind === 'text' && this.open.name === null);
      if (closes) {
        this.open.ended = true;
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
    } else {
      this.demonstrations.length = 0;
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
    const at = this.demonstrations.indexOf(demonstration);
    const before = at > 0 ? this.demonstrations[at - 1] : null;
    const from = Math.max(before ? before.firstEvent + before.events.length : 0,
                          demonstration.firstEvent - leading);
    return this.all.slice(from, demonstration.firstEvent + demonstration.events.length);
  }
}

// Whether a line of the trace is one of the lesson's own (a demonstration, the heap, a member
// call) rather than one of the PC's.
export function isLessonKind(kind) { return kLessonKinds.has(kind); }
