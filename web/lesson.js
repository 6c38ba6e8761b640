// The lesson's view, beside the PC's screen: where each point lives at a step of a demonstration
// (the function's automatic storage and the heap, each object a box with its address and its
// members, each pointer an arrow to what it points at), the source of the running function with
// the line of the current call, and the stepping: back and forth, played at a speed, or following
// the program as it runs. At a step the PC's screen shows the picture as it was then, plotted
// again from the trace. Everything shown comes from the trace (trace.js): a live run and a
// recording opened from a file are shown by the same code.
import {element} from './dom.js';
import {kLessonSources} from './lesson_source.js';
import {drawArrows} from './arrows.js';
import {kDefaultPalette} from './page_facts.js';
import {drawMarks, paintPicture, pixelBlocks} from './picture.js';
import {kItems, showComparison} from './compare.js';
import {makeHandout} from './handout.js';
import {pointIsRight, questionAt} from './questions.js';
import {stepSentence} from './sentences.js';
import {appendAll, kLinesKept, scrollWithin} from './teacher.js';
import {addressOf, hex, isUnset, kBlocksDrawn, kCellsDrawn, TraceReader} from './trace.js';

const kSvg = 'http://www.w3.org/2000/svg';
const kStepsPerSecond = [1, 4, 15, 60];
const kDefaultStepsPerSecond = 4;


// The functions of a source file: each from the comment above it to its closing brace, for the
// source of the running function.
export function functionsOf(text) {
  const lines = text.split('\n');
  const found = [];
  for (let i = 0; i < lines.length; ++i) {
    const header = /^[A-Za-z_][^;]*?\b([A-Za-z_]\w*)\s*\([^;]*\)\s*\{\s*$/.exec(lines[i]);
    if (!header) continue;
    let first = i;
    while (first > 0 && lines[first - 1].startsWith('//')) --first;
    let last = i;
    while (last + 1 < lines.length && lines[last] !== '}') ++last;
    found.push({name: header[1], first: first + 1, header: i + 1, last: last + 1});
    i = last;
  }
  return {lines, functions: found};
}

// A local's declaration as the source writes it: `cpoint* point4[10]`.
function cDeclaration(v) {
  return v.array ? `${v.element} ${v.name}[${v.count}]` : `${v.type} ${v.name}`;
}

export class LessonView {
  // parts: the page's elements of the view; screen: the PC's screen as the view borrows it
  // ({canvas, hold(), release(), describe(text)}); teacher: the trace's list.
  constructor(parts, screen, teacher, words) {
    this.parts = parts;
    this.screen = screen;
    this.teacher = teacher;
    this.words = words;
    this.sources = new Map();
    this.timer = null;
    for (const rate of kStepsPerSecond) {
      const option = element('option');
      option.value = String(rate);
      parts.speed.append(option);
    }
    parts.speed.value = String(kDefaultStepsPerSecond);
    parts.first.addEventListener('click', () => this.goTo(0));
    parts.back.addEventListener('click', () => this.goTo(this.shownStep() - 1));
    parts.forward.addEventListener('click', () => this.goTo(this.shownStep() + 1));
    parts.last.addEventListener('click', () => this.toLast());
    parts.play.addEventListener('click', () => (this.timer ? this.pause() : this.play()));
    parts.slider.addEventListener('input', () => this.goTo(Number(parts.slider.value) - 1));
    parts.speed.addEventListener('change', () => { if (this.timer) this.play(true); });
    parts.chooser.addEventListener('change', () => {
      this.choose(this.reader.demonstrations[Number(parts.chooser.value)]);
      this.goTo(0);
    });
    new ResizeObserver(() => this.drawArrows()).observe(parts.memory);
    // Predict mode, the five compared, the handout.
    this.seen = new Map();    // this session's demonstrations, by item
    this.predicting = false;
    this.question = null;     // the question asked before the next step
    this.answered = new Set();
    this.tallies = new Map(); // a demonstration's {asked, right}
    this.compareMoment = 'picture';
    parts.predict.addEventListener('change', () => this.setPredicting(parts.predict.checked));
    screen.canvas.addEventListener('click', event => this.answerAtScreen(event));
    parts.compareButton.addEventListener('click', () => this.toggleComparison());
    for (const button of parts.compareMoments.querySelectorAll('button')) {
      button.addEventListener('click', () => {
        this.compareMoment = button.dataset.moment;
        this.showComparison();
      });
    }
    parts.handoutButton.addEventListener('click', () => {
      this.makeHandout();
      window.print();
    });
    window.addEventListener('beforeprint', () => this.makeHandout());
    this.attach(new TraceReader(), 'live');
    this.setWords(words);
  }

  // A new trace to show: a live run's (the view follows it) or a recording's (all of it known).
  attach(reader, mode) {
    this.pause();
    this.reader = reader;
    this.mode = mode;
    this.demonstration = null;
    this.step = null;        // the step shown, or null while following the program
    this.recordingName = null;
    this.parts.chooser.hidden = mode !== 'recording';
    this.render();
  }

  setWords(words) {
    this.words = words;
    this.showLegend();
    for (const option of this.parts.speed.options)
      option.textContent = words.stepsPerSecond(Number(option.value));
    this.nameDemonstrations();
    this.render();
  }

  // Whether the PC's screen shows a step rather than the program.
  holdsScreen() { return this.step !== null || this.mode === 'recording'; }

  // --- A live run: new lines have been read.

  update() {
    if (this.mode !== 'live') return;
    const last = this.reader.last;
    if (last?.item) this.seen.set(last.item, last);
    if (this.parts.compare.open) this.showComparison();
    if (this.reader.last !== this.demonstration) {
      this.demonstration = this.reader.last;
      if (this.step !== null) this.follow();  // a new demonstration: its steps start again
    }
    this.render();
  }

  // Back to the program's own screen and its newest step.
  follow() {
    this.pause();
    if (this.mode !== 'live') return;
    const held = this.step !== null;
    this.step = null;
    if (held) this.screen.release();
    this.render();
  }

  // --- A recording.

  openRecording(reader, name) {
    this.attach(reader, 'recording');
    this.recordingName = name;
    this.parts.chooser.replaceChildren();
    appendAll(this.parts.chooser, reader.demonstrations.map((d, i) => {
      const option = element('option');
      option.value = String(i);
      return option;
    }));
    this.parts.chooser.disabled = reader.demonstrations.length < 2;
    this.nameDemonstrations();
    this.screen.hold();
    this.choose(reader.demonstrations[0] || null);
    this.goTo(0);
  }

  choose(demonstration) {
    this.pause();
    this.demonstration = demonstration;
    if (this.mode === 'recording') {
      this.teacher.showOnly(demonstration ? this.reader.eventsAround(demonstration)
                                          : this.reader.all.slice(-kLinesKept));
      this.parts.chooser.value = String(demonstration ? demonstration.index : -1);
    }
  }

  // Shows a demonstration by its item, at a step (1 the first); false where there is none.
  openAt(item, step) {
    const found = this.mode === 'recording'
      ? this.reader.demonstrations.find(d => item === null || d.item === item)
      : (this.demonstration && (item === null || this.demonstration.item === item)
           ? this.demonstration : null);
    if (!found) return false;
    if (found !== this.demonstration) this.choose(found);
    this.goTo((step || 1) - 1);
    return true;
  }

  // --- Stepping.

  stepCount() { return this.demonstration ? this.demonstration.steps.length : 0; }

  shownStep() { return this.step === null ? this.stepCount() - 1 : this.step; }

  goTo(step) {
    const count = this.stepCount();
    if (count === 0) return;
    // Predict mode: the step forward waits for the answer to its question.
    if (this.predicting && step === this.shownStep() + 1 && step < count && !this.answered.has(step)) {
      const question = questionAt(this.demonstration, step);
      if (question) {
        this.ask(question);
        return;
      }
    }
    this.hideQuestion();
    const held = this.step !== null;
    this.step = Math.max(0, Math.min(step, count - 1));
    if (!held && this.mode === 'live') this.screen.hold();
    this.render();
  }

  // --- Predict, then step.

  setPredicting(on) {
    this.predicting = on;
    this.parts.predict.checked = on;
    this.answered.clear();
    this.hideQuestion();
    if (on) this.pause();
  }

  ask(question) {
    this.pause();
    this.question = question;
    const parts = this.parts;
    parts.question.hidden = false;
    parts.question.dataset.about = question.about;
    parts.questionText.textContent = this.words.question(question);
    parts.questionResult.textContent = '';
    parts.questionChoices.replaceChildren(...(question.kind === 'choice' ? question.choices.map((choice, i) => {
      const button = element('button', '', this.words.choice(question, choice));
      button.type = 'button';
      button.dataset.choice = i;
      button.addEventListener('click', () => this.answer(i === question.answer));
      return button;
    }) : []));
    document.body.dataset.question = question.about;
  }

  hideQuestion() {
    if (!this.question && this.parts.question.hidden) return;
    this.question = null;
    this.parts.question.hidden = true;
    delete document.body.dataset.question;
  }

  // A click on the PC's screen answers where the next pixel appears.
  answerAtScreen(event) {
    const question = this.question;
    if (!question || question.kind !== 'point' || !this.marked) return;
    const canvas = this.screen.canvas;
    const box = canvas.getBoundingClientRect();
    const cx = (event.clientX - box.left) * canvas.width / box.width;
    const cy = (event.clientY - box.top) * canvas.height / box.height;
    const s = this.marked[0].screen;
    const {place} = pixelBlocks(canvas, s);
    const x = Math.floor((cx - place.x) * s.width / place.width);
    const y = Math.floor((cy - place.y) * s.height / place.height);
    this.answer(pointIsRight(question, x, y));
  }

  answer(right) {
    const question = this.question;
    if (!question) return;
    const tally = this.tallies.get(this.demonstration) || {asked: 0, right: 0};
    tally.asked += 1;
    if (right) tally.right += 1;
    this.tallies.set(this.demonstration, tally);
    this.answered.add(question.step);
    const words = this.words;
    const answer = question.kind === 'point' ? words.pixelAnswer(...question.answer)
      : words.choice(question, question.choices[question.answer]);
    const result = `${right ? words.right : words.wrong(answer)} ${words.tally(tally.right, tally.asked)}`;
    this.goTo(question.step);
    // The answer stays with the step it was asked for.
    this.question = null;
    this.parts.question.hidden = false;
    this.parts.questionChoices.replaceChildren();
    this.parts.questionResult.textContent = result;
    this.parts.question.dataset.right = String(right);
    document.body.dataset.answered = right ? 'right' : 'wrong';
  }

  // --- The five compared, and the handout.

  // The demonstrations to compare: this session's, and the recording's where one is open.
  comparedDemonstrations() {
    const found = new Map(this.seen);
    if (this.mode === 'recording')
      for (const d of this.reader.demonstrations) if (d.item) found.set(d.item, d);
    return found;
  }

  toggleComparison() {
    this.parts.compare.showModal();
    this.showComparison();
    // What the page has not seen yet it runs itself.
    const missing = kItems.filter(item => !this.comparedDemonstrations().has(item));
    if (missing.length > 0 && this.mode === 'live') {
      this.parts.compareState.textContent = this.words.compareRunning;
      this.screen.runItems?.(missing);
    }
  }

  showComparison() {
    const demonstrations = this.comparedDemonstrations();
    showComparison(this.parts.compareTable, demonstrations, this.compareMoment, this.words);
    for (const button of this.parts.compareMoments.querySelectorAll('button'))
      button.setAttribute('aria-pressed', String(button.dataset.moment === this.compareMoment));
    if (kItems.every(item => demonstrations.has(item))) this.parts.compareState.textContent = '';
    document.body.dataset.compared = kItems.filter(item => demonstrations.has(item)).join(' ');
  }

  // The function of a demonstration in its source, or null.
  sourceOf(demonstration, file = 'demo.cpp') {
    if (!this.sources.has(file)) {
      const text = Object.hasOwn(kLessonSources, file) ? kLessonSources[file] : undefined;
      this.sources.set(file, text === undefined ? null : functionsOf(text));
    }
    const source = this.sources.get(file);
    const found = source?.functions.find(f => f.name === demonstration.name);
    return found ? {...found, lines: source.lines} : null;
  }

  makeHandout() {
    const d = this.demonstration;
    if (!d || d.steps.length === 0) return;
    const file = d.stateAt(d.steps.length - 1).source?.file || 'demo.cpp';
    makeHandout(this.parts.handout, d, this.sourceOf(d, file), this.words,
                (memory, into) => this.showMemory(memory, into));
  }

  toLast() {
    if (this.mode === 'live') this.follow();
    else this.goTo(this.stepCount() - 1);
  }

  play(again = false) {
    clearInterval(this.timer);
    this.timer = null;
    if (this.stepCount() === 0) return;
    if (!again && this.shownStep() >= this.stepCount() - 1) this.goTo(0);
    else if (this.step === null) this.goTo(this.shownStep());
    const rate = Number(this.parts.speed.value) || kDefaultStepsPerSecond;
    this.timer = setInterval(() => {
      if (this.step >= this.stepCount() - 1) this.pause();
      else this.goTo(this.step + 1);
    }, 1000 / rate);
    this.showPlaying();
  }

  pause() {
    clearInterval(this.timer);
    this.timer = null;
    this.showPlaying();
  }

  showPlaying() {
    const playing = this.timer !== null;
    this.parts.play.textContent = playing ? this.words.pause : this.words.play;
    this.parts.play.setAttribute('aria-pressed', String(playing));
    document.body.dataset.lessonPlaying = String(playing);
  }

  // The PC's screen has been given another size: a held screen is drawn again on it.
  screenResized() {
    if (this.heldState) this.paintScreen(...this.heldState);
    if (this.marked) this.showMarks(...this.marked);
  }

  // Each point of the picture marked large over its exact pixel (picture.js).
  showMarks(memory, event) {
    this.marked = [memory, event];
    drawMarks(this.screen.marks, this.screen.canvas, memory, event, this.selected);
  }

  // An object's box selected in the memory: its points light up on the screen.
  select(address) {
    this.selected = this.selected === address ? null : address;
    for (const box of this.parts.memory.querySelectorAll('.object')) {
      box.classList.toggle('selected', box.dataset.address === this.selected);
      if (box.hasAttribute('aria-pressed'))
        box.setAttribute('aria-pressed', String(box.dataset.address === this.selected));
    }
    if (this.marked) this.showMarks(...this.marked);
  }

  // --- What is shown.

  render() {
    const parts = this.parts;
    const demonstration = this.demonstration;
    const count = this.stepCount();
    const step = this.shownStep();
    for (const button of [parts.first, parts.back, parts.forward, parts.last, parts.play, parts.slider])
      button.disabled = count === 0;
    this.showPlaying();
    this.heldState = null;
    document.body.dataset.lessonHeld = String(this.holdsScreen());
    document.body.dataset.lessonSteps = count;
    document.body.dataset.lessonItem = demonstration?.item ?? '';
    if (!demonstration || count === 0) {
      document.body.dataset.lessonStep = '';
      parts.state.textContent = this.mode === 'recording' ? this.words.recordingWithout
                                                          : this.words.noDemonstration;
      parts.link.hidden = true;
      this.showRecording();
      this.teacher.mark(null);
      parts.memory.replaceChildren(element('p', 'empty', this.mode === 'recording'
        ? this.words.memoryUnknown : this.words.memoryBeforeDemonstration));
      parts.sourceTitle.textContent = this.words.sourceTitle;
      parts.source.replaceChildren();
      this.sourceShown = null;
      this.marked = null;
      this.screen.marks.replaceChildren();
      parts.words.textContent = '';
      return;
    }
    document.body.dataset.lessonStep = step + 1;
    const memory = demonstration.stateAt(step);
    const event = demonstration.stepEvent(step);
    const name = demonstration.name || this.words.graphicsSession;
    parts.state.textContent = this.step === null
      ? this.words.following(name, demonstration.item, count)
      : this.words.atStep(name, demonstration.item, step + 1, count);
    for (const note of this.stepNotes(demonstration, step, event)) parts.state.append(' ', element('span', 'note', note));
    parts.slider.max = String(count);
    parts.slider.value = String(step + 1);
    parts.slider.setAttribute('aria-valuetext', this.words.stepOf(step + 1, count));
    const fragment = new URLSearchParams();
    if (demonstration.item !== null) fragment.set('item', demonstration.item);
    fragment.set('step', step + 1);
    if (this.predicting) fragment.set('predict', '1');
    parts.link.href = `${location.pathname}${location.search}#${fragment}`;
    parts.link.hidden = false;
    this.showRecording();
    this.showMemory(memory);
    this.showSource(memory, demonstration, event);
    this.teacher.mark(event, this.holdsScreen());
    if (this.step !== null || this.mode === 'recording') {
      this.heldState = [memory, event, step + 1, count];
      this.paintScreen(...this.heldState);
    }
    // What the step did, in words: under the memory, and said to a screen reader.
    const sentence = stepSentence(demonstration, step, this.words);
    parts.words.textContent = sentence;
    if (this.step !== null || this.mode === 'recording')
      parts.said.textContent = `${this.words.stepOf(step + 1, count)}: ${sentence}`;
    this.showMarks(memory, this.holdsScreen() ? event : null);
  }

  // What a step says besides its event: the lesson's mistake there, and where two getters of
  // one line run in an order that is the compiler's.
  stepNotes(demonstration, step, event) {
    const notes = [];
    for (const mistake of event.mistakes || [])
      notes.push(this.words.mistakeAtStep(this.words.mistake(mistake.args[0], mistake.args.slice(2).join(' '))));
    const getter = e => e?.kind === 'cpoint' && /^get[xy]$/.test(e.args[1]);
    if (getter(event)) {
      const before = step > 0 ? demonstration.stepEvent(step - 1) : null;
      const after = step + 1 < demonstration.steps.length ? demonstration.stepEvent(step + 1) : null;
      const other = e => getter(e) && e.args[0] === event.args[0] && e.args[1] !== event.args[1];
      const pair = other(before) ? [before, event] : other(after) ? [event, after] : null;
      if (pair) notes.push(this.words.getterOrder(pair[0].args[1], pair[1].args[1]));
    }
    return notes;
  }

  showRecording() {
    const words = this.words;
    const reader = this.reader;
    const said = [];
    if (this.mode === 'recording')
      said.push(words.recordingShown(this.recordingName, reader.demonstrations.length, reader.lineNumber));
    if (reader.unreadableCount > 0) {
      const named = reader.unreadable.map(u => words.lineUnread(u.number, u.text, u.why));
      said.push(words.linesPassedOver(named, reader.unreadableCount));
    }
    if (reader.cutLine) said.push(words.lineCut(reader.cutLine.number, reader.cutLine.text));
    this.parts.recordingState.replaceChildren(...said.map(text => element('span', '', text)));
  }

  // The recording's demonstrations to choose from, in the page's words.
  nameDemonstrations() {
    for (const [i, option] of [...this.parts.chooser.options].entries()) {
      const d = this.reader.demonstrations[i];
      if (d) option.textContent = this.words.demonstrationNamed(d.name || this.words.graphicsSession,
                                                                d.item, d.fromTraceLine);
    }
  }

  paintScreen(memory, event, step, count) {
    paintPicture(this.screen.canvas, memory.screen);
    // Before its first change of mode, the screen is the one the demonstration was started from.
    const before = this.demonstration?.screenBefore;
    if (memory.screen.mode === 'text' && !memory.modeChanged && before)
      this.screen.canvas.getContext('2d').drawImage(before, 0, 0, this.screen.canvas.width, this.screen.canvas.height);
    const s = memory.screen;
    this.screen.describe(s.mode === 'graphics'
      ? this.words.stepPicture(step, count, s.width, s.height, s.pixels.length)
      : this.words.stepText(step, count));
  }

  // --- The memory's picture.

  showMemory(memory, into = this.parts.memory) {
    const words = this.words;
    if (this.reader.unwatched !== null) {
      // A build that does not watch the lesson: no memory to show, and why.
      into.replaceChildren(element('p', 'empty unwatched', words.unwatched(this.reader.unwatched)));
      return;
    }
    const live = !memory.frame?.ended;
    const automatic = element('ul', 'cells');
    for (const v of memory.variables) {
      if (v.objects) {
        const item = element('li', 'variable');
        item.dataset.name = v.name;
        item.append(element('span', 'declared', words.declaredAs(cDeclaration(v), v.size)));
        const rows = element('ul', 'cells');
        for (let i = 0; i < Math.min(v.count, kCellsDrawn); ++i) {
          const address = v.address + BigInt(i * v.elementBytes);
          const name = v.array ? `${v.name}[${i}]` : v.name;
          rows.append(this.row(v.array ? `[${i}]` : '', this.objectBox(memory.objects.get(address), address, v.elementBytes), name));
        }
        if (v.count > kCellsDrawn) rows.append(element('li', 'more', words.moreCells(v.count - kCellsDrawn, v.size)));
        item.append(rows);
        automatic.append(item);
      } else if (v.array) {
        // An automatic array of pointers is drawn as the heap's array of pointers is.
        const item = element('li', 'variable');
        item.dataset.name = v.name;
        const box = element('div', 'array');
        box.dataset.address = hex(v.address);
        box.append(element('span', 'address', words.declaredAs(cDeclaration(v), v.size)));
        const rows = element('ul', 'cells');
        for (const [i, name] of v.cells.entries())
          rows.append(this.row(`[${i}]`, this.valueCell(memory, name, memory.values.get(name), v.pointer, live), name));
        if (v.count > kCellsDrawn) rows.append(element('li', 'more', words.moreCells(v.count - kCellsDrawn, v.size)));
        box.append(rows);
        item.append(box);
        automatic.append(item);
      } else {
        // Its type before its value, so that an arrow leaves the value with nothing in its way.
        const row = this.row(v.name, this.valueCell(memory, v.name, memory.values.get(v.name), v.pointer, live));
        row.querySelector('.name').after(element('span', 'type', words.typeAndSize(v.type, v.size)));
        automatic.append(row);
      }
    }
    for (const object of memory.objects.values())
      if (object.automatic && memory.variableObjectAt(object.address) === null &&
          automatic.children.length < kBlocksDrawn)
        automatic.append(this.row('', this.objectBox(object, object.address, 0)));

    const arrays = element('ul', 'cells arrays');
    const objects = element('ul', 'cells objects');
    let drawn = 0;
    for (const block of memory.blocks.values()) {
      if (++drawn > kBlocksDrawn) break;
      const inside = block.objects.filter(o => memory.objects.get(o.address) === o);
      const item = element('li', 'block');
      item.dataset.kind = block.array ? 'new[]' : 'new';
      if (block.freed) item.classList.add('freed');
      if (inside.length === 0 && (block.array || block.cells.size > 0)) {
        item.append(this.arrayBlock(memory, block));
        arrays.append(item);
      } else {
        if (inside.length === 0) item.append(this.objectBox(null, block.address, block.bytes, block));
        for (const object of inside.slice(0, kCellsDrawn))
          item.append(this.objectBox(object, object.address, block.bytes, block));
        if (inside.length > kCellsDrawn)
          item.append(element('span', 'more', words.moreCells(inside.length - kCellsDrawn, block.bytes)));
        objects.append(item);
      }
    }
    if (memory.blocks.size > kBlocksDrawn)
      objects.append(element('li', 'more', words.moreBlocks(memory.blocks.size - kBlocksDrawn)));

    const regions = [];
    if (memory.variables.length > 0 || automatic.children.length > 0) {
      const region = element('section', 'region automatic');
      region.setAttribute('aria-labelledby', 'automatic-title');
      if (memory.frame?.ended) region.classList.add('gone');
      const title = element('h3', '', memory.frame?.ended ? words.automaticGone(memory.frame.name)
                                                           : words.automatic(memory.frame?.name));
      title.id = 'automatic-title';
      region.append(title, automatic);
      regions.push(region);
    }
    if (memory.blocks.size > 0 || memory.variables.length > 0) {
      const region = element('section', 'region heap');
      region.setAttribute('aria-labelledby', 'heap-title');
      const title = element('h3', '', words.heap);
      title.id = 'heap-title';
      region.append(title);
      if (memory.blocks.size === 0) region.append(element('p', 'empty', words.heapEmpty));
      const columns = element('div', 'heap-columns');
      if (arrays.children.length > 0) columns.append(arrays);
      if (objects.children.length > 0) columns.append(objects);
      if (columns.children.length > 0) region.append(columns);
      regions.push(region);
    }
    if (regions.length === 0) regions.push(element('p', 'empty', words.memoryUnknown));
    const arrows = document.createElementNS(kSvg, 'svg');
    arrows.classList.add('arrows');
    arrows.setAttribute('aria-hidden', 'true');
    into.replaceChildren(...regions, arrows);
    if (into === this.parts.memory) this.drawArrows();
  }

  // What the view's styles mean, beside the memory.
  showLegend() {
    const words = this.words;
    const legend = this.parts.legend;
    legend.replaceChildren(...['unset', 'null', 'dangling', 'garbage', 'deleted', 'mistake'].map(kind => {
      const item = element('li');
      item.dataset.kind = kind;
      item.append(element('span', `sample ${kind}`, words.legendSample[kind]), element('span', '', words.legend[kind]));
      return item;
    }));
  }

  row(name, cell, fullName = name) {
    const item = element('li', 'row');
    if (fullName) item.dataset.name = fullName;
    item.append(element('span', 'name', name), cell);
    return item;
  }

  // Where the lesson went wrong on a box: its words, in the box.
  mistakeNotes(box, mistakes) {
    for (const mistake of mistakes) {
      box.classList.add('mistake');
      box.dataset.mistake = mistake.kind;
      box.append(element('span', 'note mistake', this.words.mistake(mistake.kind, mistake.detail)));
    }
  }

  objectBox(object, address, bytes, block = null) {
    const words = this.words;
    const box = element('div', 'object');
    box.dataset.address = hex(address);
    if (object) {
      // Selected, its points light up on the screen.
      box.tabIndex = 0;
      box.setAttribute('role', 'button');
      box.setAttribute('aria-pressed', String(hex(address) === this.selected));
      if (hex(address) === this.selected) box.classList.add('selected');
      box.addEventListener('click', () => this.select(hex(address)));
      box.addEventListener('keydown', e => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          this.select(hex(address));
        }
      });
    }
    box.append(element('span', 'address', hex(address)));
    // A heap block's size, where it is one object's.
    if (block && block.objects.length <= 1) box.append(element('span', 'size', words.bytes(block.bytes)));
    const deleted = object?.deleted || block?.freed;
    if (!object || !object.members) {
      box.classList.add('unset');
      box.append(element('span', 'note', object ? words.membersUnknown : words.notConstructed(bytes)));
    } else {
      const [x, y, color] = object.members;
      const members = element('span', 'members');
      const member = (name, value) => {
        const shown = element('span', value === null ? 'member unset' : 'member',
                              value === null ? `${name} ${words.notSet}` : `${name} ${value}`);
        shown.dataset.member = name;
        return shown;
      };
      const colored = member('color', color);
      if (color !== null) {
        const swatch = element('span', 'swatch');
        swatch.style.background = kDefaultPalette[color & 15];
        colored.prepend(swatch);
      }
      if (x === null && y === null && color === null) {
        members.append(element('span', 'member unset', words.membersNotSet));
      } else {
        members.append(member('x', x), member('y', y), colored);
      }
      box.append(members);
    }
    if (deleted) {
      box.classList.add('deleted');
      box.append(element('span', 'note', words.deleted));
    }
    this.mistakeNotes(box, [...(object?.mistakes || []), ...(block && !object ? block.mistakes : [])]);
    return box;
  }

  arrayBlock(memory, block) {
    const box = element('div', 'array');
    box.dataset.address = hex(block.address);
    box.append(element('span', 'address', this.words.arrayOf(block.bytes, hex(block.address))));
    if (block.freed) box.append(element('span', 'note', this.words.deleted));
    this.mistakeNotes(box, block.mistakes);
    const cells = element('ul', 'cells');
    const pointerBytes = memory.pointerBytes || (block.address > 0xffffffffn ? 8 : 4);
    // As many cells as its bytes hold, or as the recording has written; the first drawn.
    let count = Math.floor(block.bytes / pointerBytes);
    for (const index of block.cells.keys()) count = Math.max(count, index + 1);
    const through = memory.nameOfPointerTo(block.address);
    for (let i = 0; i < Math.min(count, kCellsDrawn); ++i) {
      const name = `${through || hex(block.address)}[${i}]`;
      const cell = this.valueCell(memory, name, block.cells.get(i), true, !block.freed);
      cells.append(this.row(`[${i}]`, cell, name));
    }
    if (count > kCellsDrawn) cells.append(element('li', 'more', this.words.moreCells(count - kCellsDrawn, block.bytes)));
    box.append(cells);
    return box;
  }

  // A number or a pointer as memory holds it: a pointer that holds the address of something
  // alive gets an arrow (drawArrows); what is not a value is named: not set, null, dangling (at
  // what the lesson deleted), garbage (at nothing the lesson made).
  valueCell(memory, name, value, pointer, live = true) {
    const words = this.words;
    const cell = element('span', pointer ? 'value pointer' : 'value');
    cell.dataset.name = name;
    if (value === undefined) {
      cell.classList.add('unknown');
      cell.textContent = '?';
      cell.title = words.notShownYet;
      return cell;
    }
    cell.dataset.value = value;
    if (isUnset(value)) {
      cell.classList.add('unset');
      cell.dataset.kind = 'unset';
      cell.append(element('span', 'shown', words.notSet));
      return cell;
    }
    cell.append(element('span', 'shown', value));
    if (!pointer) return cell;
    const kind = live ? memory.pointerKind(value) : (addressOf(value) === 0n ? 'null' : 'gone');
    cell.dataset.kind = kind;
    // A delete of what never came from new names the address, not a box.
    const mistake = memory.mistakesAt?.get(value);
    if (mistake?.kind === 'not-from-new') cell.append(element('span', 'note mistake', words.mistake(mistake.kind)));
    if (kind === 'live') {
      const target = memory.target(value);
      cell.dataset.target = hex(target.address);
      cell.append(element('span', 'visually-hidden', ` ${words.pointsAt(hex(target.address))}`));
    } else if (kind !== 'gone') {
      cell.classList.add(kind);
      cell.append(element('span', 'kind', words.pointerKind[kind]));
    }
    return cell;
  }

  drawArrows() { drawArrows(this.parts.memory); }

  // --- The source of the running function.

  showSource(memory, demonstration, event) {
    const file = memory.source?.file || 'demo.cpp';
    if (!this.sources.has(file)) {
      const text = Object.hasOwn(kLessonSources, file) ? kLessonSources[file] : undefined;
      this.sources.set(file, text === undefined ? null : functionsOf(text));
    }
    const source = this.sources.get(file);
    const line = memory.source?.line;
    const shown = source && (source.functions.find(f => line >= f.first && line <= f.last) ||
                             source.functions.find(f => f.name === demonstration.name));
    if (!shown) {
      this.parts.sourceTitle.textContent = this.words.sourceTitle;
      this.parts.source.replaceChildren(element('li', 'empty', source || memory.source
        ? this.words.sourceUnknown(file, memory.source?.line) : this.words.noSourceLine));
      this.sourceShown = null;
      return;
    }
    if (this.sourceShown?.function !== shown) {
      const items = [];
      for (let n = shown.first; n <= shown.last; ++n) {
        const item = element('li');
        item.dataset.line = n;
        item.append(element('span', 'number', String(n)), element('code', '', source.lines[n - 1]));
        items.push(item);
      }
      this.parts.source.replaceChildren(...items);
      this.sourceShown = {function: shown, now: null};
    }
    this.parts.sourceTitle.textContent = `${file}: ${shown.name}()`;
    // The line of the step's call; a demonstration's start and end are its function's own lines.
    let now = line >= shown.first && line <= shown.last ? line : shown.header;
    if (event.kind === 'begin') now = shown.header;
    else if (event.kind === 'end') now = shown.last;
    const previous = this.parts.source.querySelector('li.now');
    previous?.classList.remove('now');
    previous?.removeAttribute('aria-current');
    const item = this.parts.source.querySelector(`li[data-line="${now}"]`);
    if (!item) return;
    item.classList.add('now');
    item.setAttribute('aria-current', 'step');
    scrollWithin(this.parts.source, item);
  }
}
