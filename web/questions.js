// The questions of predict mode, made from the recording and not written by hand, so that they
// hold for any lesson: before a step that changes memory or the picture, what will it do? After
// a delete, what does the pointer to the object hold; after a new or a delete, how many blocks
// the heap has given out; where the next pixel appears; an object's x and y after swapxy. Each
// question carries its right answer, which is what the recording holds after the step.
import {addressOf} from './trace.js';

// How near a click must be to the pixel, in the PC's pixels, to be right.
export const kClickSlackPx = 8;

function liveBlocks(memory) {
  let count = 0;
  for (const block of memory.blocks.values()) if (!block.freed) ++count;
  return count;
}

// The question to ask before a step, or null. Its kind says how it is answered: 'choice' (one of
// `choices`, `answer` the index of the right one) or 'point' (a click on the PC's screen, `answer`
// the pixel [x, y]).
export function questionAt(demonstration, step) {
  if (step < 1 || step >= demonstration.steps.length) return null;
  const event = demonstration.stepEvent(step);
  const a = event.args;
  const before = demonstration.stateAt(step - 1);
  const after = demonstration.stateAt(step);
  const name = address => {
    const reach = after.reach(address);
    return reach.kind === 'pointer' ? `*${reach.text}` : reach.text;
  };
  // A delete: what the pointer to what it deletes will hold, asked before the step shows it
  // (the step itself shows the pointer dangling); the heap's count where nothing points there.
  if (event.kind === 'delete' || event.kind === 'delete[]') {
    const address = addressOf(a[0]);
    const holding = [...before.pointers()].find(([, value]) => addressOf(value) === address);
    const held = holding && after.values.get(holding[0]);
    if (held !== undefined && held !== null) {
      const choices = [{kind: 'same', value: a[0]}, {kind: 'null'}, {kind: 'garbage'}];
      const answer = addressOf(held) === address ? 0 : addressOf(held) === 0n ? 1 : 2;
      return {kind: 'choice', about: 'afterDelete', pointer: holding[0], deleteKind: event.kind,
              choices, answer, step};
    }
  }
  switch (event.kind) {
    case 'delete': case 'delete[]': case 'new': case 'new[]': return heapCount(before, after, step);
    case 'pixel':
      return {kind: 'point', about: 'nextPixel', answer: [Number(a[0]), Number(a[1])], step};
    case 'cpoint': {
      if (a[1] !== 'swapxy') return null;
      const address = addressOf(a[0]);
      const was = before.objects.get(address)?.members;
      const now = after.objects.get(address)?.members;
      if (!was || !now) return null;
      const choices = [{x: now[0], y: now[1]}, {x: was[0], y: was[1]}];
      if (was[0] === was[1]) return null;  // the same either way: nothing to predict
      return {kind: 'choice', about: 'afterSwap', object: name(address), choices, answer: 0, step};
    }
    default: return null;
  }
}

function heapCount(before, after, step) {
  const now = liveBlocks(after);
  const counts = [...new Set([Math.max(0, now - 1), now, now + 1])];
  return {kind: 'choice', about: 'heapCount', choices: counts.map(count => ({count})),
          answer: counts.indexOf(now), step};
}

// Whether a click at a PC pixel answers a point question rightly.
export function pointIsRight(question, x, y) {
  const [px, py] = question.answer;
  return Math.abs(px - x) <= kClickSlackPx && Math.abs(py - y) <= kClickSlackPx;
}
