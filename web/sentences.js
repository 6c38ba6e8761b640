// Every step of a demonstration said in words, tied to what it changed: what its event did (a
// new with the constructor and the pointer that follow it, a delete and the pointers it leaves
// dangling, a member's call and the members it set, a pixel and its colour), and the values that
// changed with it. The words are the page's (words.js); what is said comes from the recording.
import {keyText} from './teacher.js';
import {addressOf, hex, isUnset, Memory} from './trace.js';

// The values a sentence names, at most: the rest are on the memory's picture.
const kChangesSaid = 3;

// The lesson's name for the object at an address: `point3[4]`, `*point2`, or its address.
function objectName(memory, address) {
  const reach = memory.reach(address);
  return reach.kind === 'pointer' ? `*${reach.text}` : reach.text;
}

function membersSaid(members, words) {
  if (!members) return null;
  const [x, y, color] = members.map(m => (m === null ? words.notSet : String(m)));
  return words.say.members(x, y, color);
}

// The pointers and numbers whose values differ between two moments.
function changes(before, after) {
  const changed = [];
  for (const [name, value] of after.values)
    if (before.values.get(name) !== value) changed.push([name, value]);
  for (const block of after.blocks.values()) {
    const was = before.blocks.get(block.address);
    for (const [index, value] of block.cells) {
      if (was?.cells.get(index) === value) continue;
      const through = after.nameOfPointerTo(block.address);
      changed.push([`${through || hex(block.address)}[${index}]`, value]);
    }
  }
  return changed;
}

function valueSaid(memory, name, value, words) {
  if (isUnset(value)) return words.say.notSetNow(name);
  const kind = memory.pointerKind(value);
  if (kind === 'live' && addressOf(value) !== null) return words.say.pointsNow(name, value);
  if (kind === 'null') return words.say.nullNow(name);
  return words.say.holdsNow(name, value);
}

// What a member's call did, from the object's members after it.
function callSaid(event, after, words) {
  const [address, member, ...rest] = event.args;
  const object = after.objects.get(addressOf(address));
  const name = objectName(after, addressOf(address));
  const members = object?.members;
  const equals = rest.indexOf('=');
  const args = (equals >= 0 ? rest.slice(0, equals) : rest).join(', ');
  switch (member) {
    case 'cpoint': return words.say.constructs(`cpoint(${args})`, name, membersSaid(members, words),
                                               members?.every(m => m === null));
    case 'setxy': return words.say.setxy(name, rest[0], rest[1]);
    case 'setcolor': return words.say.setcolor(name, rest[0]);
    case 'draw': return words.say.draw(name);
    case 'swapxy': return words.say.swapxy(name, membersSaid(members, words));
    default:
      return equals >= 0 ? words.say.returns(`${name}.${member}(${args})`, rest[equals + 1])
                         : words.say.called(`${name}.${member}(${args})`);
  }
}

// The sentence of a step: its event in words, then what else changed with it.
export function stepSentence(demonstration, step, words) {
  const event = demonstration.stepEvent(step);
  const before = step > 0 ? demonstration.stateAt(step - 1) : new Memory();
  const after = demonstration.stateAt(step);
  const said = [];
  const a = event.args;
  switch (event.kind) {
    case 'begin': {
      const locals = after.variables.map(v => words.say.local(v.name, v.size));
      said.push(words.say.begins(a[0], locals));
      break;
    }
    case 'end': said.push(words.say.ends(a[0])); break;
    case 'new': case 'new[]': {
      const address = addressOf(a[1]);
      if (address === 0n) {
        said.push(words.say.noRoom(event.kind));
        break;
      }
      said.push(words.say.takes(event.kind, Number(a[0]), a[1]));
      // The constructor that follows and the pointer given the address: one sentence.
      const next = step + 1 < demonstration.steps.length ? demonstration.stepEvent(step + 1) : null;
      if (next?.kind === 'cpoint' && next.args[1] === 'cpoint' && addressOf(next.args[0]) === address) {
        const made = demonstration.stateAt(step + 1).objects.get(address);
        said.push(words.say.thenConstructs(membersSaid(made?.members, words),
                                           made?.members?.every(m => m === null)));
      }
      const later = demonstration.stateAt(Math.min(step + 2, demonstration.steps.length - 1));
      for (const [name, value] of changes(after, later))
        if (addressOf(value) === address) said.push(words.say.pointsNow(name, value));
      break;
    }
    case 'delete': case 'delete[]': {
      const address = addressOf(a[0]);
      const mistaken = (event.mistakes || []).length > 0;
      said.push(mistaken ? words.say.deleteMistaken(event.kind, a[0]) : words.say.givesBack(event.kind, a[0]));
      const holding = [...before.pointers()].filter(([, value]) => addressOf(value) === address)
        .map(([name]) => name);
      if (!mistaken && holding.length > 0) said.push(words.say.dangles(holding));
      break;
    }
    case 'cpoint': said.push(callSaid(event, after, words)); break;
    case 'pixel': said.push(words.say.pixel(a[0], a[1], a[2], words.colors[Number(a[2]) & 15])); break;
    case 'graphics': said.push(words.say.graphics(a[0], a[1])); break;
    case 'text': said.push(words.say.text()); break;
    case 'bkcolor': said.push(words.say.background(a[0], words.colors[Number(a[0]) & 15])); break;
    case 'key': said.push(words.say.key(event.key ? keyText(event.key, words) : a[0])); break;
    case 'error': said.push(words.say.error(a[0])); break;
    default: said.push(event.line);
  }
  if (!['new', 'new[]'].includes(event.kind)) {
    const changed = changes(before, after);
    for (const [name, value] of changed.slice(0, kChangesSaid)) said.push(valueSaid(after, name, value, words));
    if (changed.length > kChangesSaid) said.push(words.say.moreChanged(changed.length - kChangesSaid));
  }
  return said.join(' ');
}
