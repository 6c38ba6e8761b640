// The teacher's list: the recording's trace at the lesson's level, one line a step: where a
// demonstration begins and ends, what it makes and gives back on the heap, the calls of cpoint's
// members on the objects by the names the code reaches them with, the pixels, and the keys by
// their names. A live run keeps its latest lines; a recording shows the demonstration chosen.
import {kDefaultPalette} from './page_facts.js';
import {isLessonKind} from './trace.js';
// Lines kept on the page: a long session keeps only its latest ones (the last dozen pictures or
// so), so that a key costs the page the same at the thousandth as at the tenth.
export const kLinesKept = 500;
// Lines an announcement names one by one; the pixels after them are counted, and so are the
// lesson's lines about memory, which the memory's picture shows.
const kLinesAnnounced = 4;

export function keyText(key, words) {
  const code = key.code;
  if (key.role === 'lead') return `${code} (${words.extendedKey(key.name)})`;
  if (key.role === 'scan') return `${code} (${words.scanCode(key.name)})`;
  if (key.name) return `${code} (${key.name})`;
  if (code >= 0x21 && code <= 0x7e) return `${code} '${String.fromCharCode(code)}'`;
  return code === 0x20 ? `${code} (${words.space})` : `${code}`;
}

// A call of a member of cpoint, as the lesson's code would write it.
function callText(event, words) {
  const [address, member, ...rest] = event.args;
  const reach = event.reach || {kind: 'address', text: address};
  const equals = rest.indexOf('=');
  const args = (equals >= 0 ? rest.slice(0, equals) : rest).join(', ');
  if (member === 'cpoint') return words.constructs(`cpoint(${args})`, reach);
  const on = reach.kind === 'name' ? `${reach.text}.`
           : reach.kind === 'pointer' ? `${reach.text}->` : `((cpoint*)${reach.text})->`;
  const call = `${on}${member}(${args})`;
  return equals >= 0 ? words.gives(call, rest[equals + 1]) : call;
}

// What a line of the trace says, in the words of the program's calls; null for a line that is
// no step of its own.
export function describe(event, words) {
  const n = event.args.map(Number);
  switch (event.kind) {
    case 'text': return words.textMode(n[0], n[1]);
    case 'graphics': return words.graphicsMode(n[0], n[1]);
    case 'error': return words.initFailed(n[0]);
    case 'bkcolor': return words.background(n[0], words.colors[n[0] & 15]);
    case 'pixel': return `putpixel(${n[0]}, ${n[1]}, ${n[2]}) ${words.colors[n[2] & 15]}`;
    case 'key': return words.returns(keyText(event.key, words));
    case 'begin': return words.begins(event.args[0], (/^sluchai(\d+)$/.exec(event.args[0]) || [])[1]);
    case 'end': return words.ends(event.args[0]);
    case 'new': case 'new[]': return words.made(event.kind, n[0], event.args[1]);
    case 'delete': case 'delete[]': return words.freed(event.kind, event.args[0]);
    case 'cpoint': return callText(event, words);
    default: return null;
  }
}

// Puts nodes at the end of a parent however many they are: a call with each as an argument
// has a limit on their number.
export function appendAll(parent, nodes) {
  const fragment = document.createDocumentFragment();
  for (const node of nodes) fragment.append(node);
  parent.append(fragment);
}

// Scrolls a list (not the page) so that one of its items is in view, in its middle where the
// item was out of view. The list is the offset parent of its items.
export function scrollWithin(list, item) {
  const top = item.offsetTop;
  if (top < list.scrollTop || top + item.offsetHeight > list.scrollTop + list.clientHeight)
    list.scrollTop = top - (list.clientHeight - item.offsetHeight) / 2;
}

export class TeacherView {
  constructor(parts, words) {
    this.list = parts.list;
    this.words = words;
    this.reset();
  }

  reset() {
    this.list.replaceChildren();
    this.recorded = null;   // a recording's events, of which those around the step are shown
    this.shown = [];        // the events whose lines are on the page, oldest first
    this.picture = null;    // the last graphics mode: its size and its pixels so far
    this.now = null;        // the event marked as the step shown
  }

  setWords(words) {
    this.words = words;
    for (const event of this.shown) this.fill(event);
  }

  // Events new since the last call, and events whose words they changed; returns what the new
  // ones say, for an announcement.
  add(events, changed) {
    const items = [];
    const said = [];
    let pixels = 0, lesson = 0;
    for (const event of events) {
      this.follow(event);
      if (describe(event, this.words) === null) continue;
      this.fill(event);
      items.push(event.item);
      this.shown.push(event);
      if (isLessonKind(event.kind)) ++lesson;
      else if (event.kind === 'pixel' && said.length >= kLinesAnnounced) ++pixels;
      else said.push(event.item.textContent);
    }
    for (const event of changed) if (event.item) this.fill(event);
    if (items.length === 0) return '';
    appendAll(this.list, items);
    // The oldest lines go, all at once.
    const extra = this.shown.length - kLinesKept;
    if (extra > 0) {
      const range = document.createRange();
      range.setStartBefore(this.shown[0].item);
      range.setEndAfter(this.shown[extra - 1].item);
      range.deleteContents();
      this.shown.splice(0, extra);
    }
    this.list.scrollTop = this.list.scrollHeight;
    if (pixels > 0) said.push(this.words.morePixels(pixels));
    if (lesson > 0) said.push(this.words.lessonLines(lesson));
    return said.join('; ');
  }

  // Only these events' lines, as a recording shows the demonstration chosen: the lines around
  // the step marked, however long the demonstration.
  showOnly(events) {
    this.reset();
    this.recorded = events.filter(event => describe(event, this.words) !== null);
    this.recorded.forEach((event, i) => { event.listIndex = i; });
    this.showAround(0);
  }

  showAround(index) {
    for (const event of this.shown) event.item?.remove();
    const from = Math.max(0, Math.min(index - kLinesKept / 2, this.recorded.length - kLinesKept));
    this.shown = this.recorded.slice(from, from + kLinesKept);
    for (const event of this.shown) this.fill(event);
    appendAll(this.list, this.shown.map(event => event.item));
  }

  // The line of an event, in the page's words.
  fill(event) {
    if (!event.item) {
      event.item = document.createElement('li');
      event.item.dataset.kind = event.kind;
      event.item.dataset.line = event.line;
      if (event.key?.role === 'scan') event.item.classList.add('second-code');
    }
    event.item.textContent = describe(event, this.words);
    if (event.mistakes) {
      event.item.classList.add('mistake');
      for (const mistake of event.mistakes)
        event.item.append(` — ${this.words.mistake(mistake.args[0], mistake.args.slice(2).join(' '))}`);
    }
    if (event.kind === 'pixel') {
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = kDefaultPalette[Number(event.args[2]) & 15];
      event.item.prepend(swatch);
    }
  }

  // The step shown: its line marked, and scrolled to in the list (not the page) unless the list
  // is following the newest lines anyway.
  mark(event, scroll = true) {
    if (this.now?.item) {
      this.now.item.classList.remove('now');
      this.now.item.removeAttribute('aria-current');
    }
    this.now = event;
    if (this.recorded && event && event.listIndex !== undefined && !event.item?.isConnected)
      this.showAround(event.listIndex);
    const item = event?.item;
    if (!item?.isConnected) return;
    item.classList.add('now');
    item.setAttribute('aria-current', 'step');
    if (!scroll) return;
    scrollWithin(this.list, item);
    // Lines not drawn yet have a size guessed until they are: once drawn, the place is right.
    requestAnimationFrame(() => { if (this.now === event) scrollWithin(this.list, item); });
  }

  // The last graphics mode's size and the pixels plotted in it, for the screen's words.
  follow(event) {
    if (event.kind === 'graphics') {
      this.picture = {width: Number(event.args[0]), height: Number(event.args[1]), pixels: 0,
                      open: true};
    } else if (event.kind === 'text') {
      if (this.picture) this.picture.open = false;
    } else if (event.kind === 'pixel' && this.picture?.open) {
      ++this.picture.pixels;
    }
  }

  // What the picture on the PC's screen holds, in words.
  describePicture() {
    if (!this.picture) return '';
    return this.words.graphicsScreen(this.picture.width, this.picture.height, this.picture.pixels);
  }
}
