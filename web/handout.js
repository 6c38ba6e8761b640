// The handout of a demonstration, for the browser's print: its source with the line numbers,
// the memory at three moments (after its objects are made, after the picture, after its
// deletes) and its questions with room for the answers, in the page's language. The print
// style sheet shows it alone.
import {element} from './dom.js';
import {questionAt} from './questions.js';

// The questions a handout asks, at most.
const kHandoutQuestions = 6;

// The three moments' steps: after the objects are made (the last step before the first draw),
// after the picture (the last before the first delete, or the key), after the deletes (the key).
export function handoutSteps(demonstration) {
  const count = demonstration.steps.length;
  const first = test => {
    for (let step = 0; step < count; ++step) if (test(demonstration.stepEvent(step))) return step;
    return count - 1;
  };
  const drawn = first(e => e.kind === 'pixel' || (e.kind === 'cpoint' && e.args[1] === 'draw'));
  const deleted = first(e => e.kind === 'delete' || e.kind === 'delete[]' || e.kind === 'key');
  const key = first(e => e.kind === 'key');
  return [Math.max(0, drawn - 1), Math.max(0, deleted - 1), key];
}

// Fills the handout: `drawMemory(memory, into)` draws a moment's memory as the view does.
export function makeHandout(section, demonstration, source, words, drawMemory) {
  const title = element('h2', '', words.handoutTitle(demonstration.name, demonstration.item));
  const parts = [title];
  if (source) {
    const listing = element('ol', 'handout-source');
    for (let n = source.first; n <= source.last; ++n) {
      const line = element('li');
      line.append(element('span', 'number', String(n)), element('code', '', source.lines[n - 1]));
      listing.append(line);
    }
    parts.push(element('h3', '', words.handoutSource), listing);
  }
  const moments = handoutSteps(demonstration);
  words.handoutMoments.forEach((name, i) => {
    const picture = element('div', 'handout-memory');
    drawMemory(demonstration.stateAt(moments[i]), picture);
    parts.push(element('h3', '', name), picture);
  });
  const questions = element('ol', 'handout-questions');
  const asked = new Set();
  for (let step = 1; step < demonstration.steps.length && asked.size < kHandoutQuestions; ++step) {
    const question = questionAt(demonstration, step);
    if (!question) continue;
    const text = words.question(question);
    if (asked.has(text)) continue;
    asked.add(text);
    const item = element('li', '', text);
    item.append(element('div', 'answer-space'));
    questions.append(item);
  }
  parts.push(element('h3', '', words.handoutQuestions), questions);
  section.replaceChildren(...parts);
}
