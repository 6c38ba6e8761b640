// The five demonstrations side by side at the same moment: the picture drawn, before the
// deletes; or at the end. For each, from its real run: its locals' declarations and sizes, where
// its objects live (the function's storage or the heap), the bytes it took from the heap, and
// how many news and deletes it made.
import {element} from './dom.js';

export const kItems = [1, 2, 3, 4, 5];

// The step of a moment: 'picture' the last before the first delete (or the key, where nothing
// is deleted), 'end' the last.
export function momentStep(demonstration, moment) {
  const count = demonstration.steps.length;
  if (moment === 'end') return count - 1;
  for (let step = 0; step < count; ++step) {
    const kind = demonstration.stepEvent(step).kind;
    if (kind === 'delete' || kind === 'delete[]' || kind === 'key') return Math.max(0, step - 1);
  }
  return count - 1;
}

// What a demonstration is at a moment, as the compare view and the handout say it.
export function summary(demonstration, moment) {
  const memory = demonstration.stateAt(momentStep(demonstration, moment));
  let automatic = 0, heap = 0;
  for (const object of memory.objects.values()) {
    if (object.deleted || (object.automatic && memory.frame?.ended)) continue;
    if (object.automatic) ++automatic;
    else ++heap;
  }
  const locals = memory.variables.map(v => ({name: v.name, bytes: v.size,
    declaration: v.array ? `${v.element} ${v.name}[${v.count}]` : `${v.type} ${v.name}`}));
  // The local that holds the points, the one its storage form is named for; the others beside it.
  const points = locals.find(l => /^point/.test(l.name)) || locals[locals.length - 1] || null;
  return {
    points, others: locals.filter(l => l !== points),
    automatic, heap, heapBytes: memory.heapBytes, news: memory.news, deletes: memory.deletes,
  };
}

// The view: a column an item, a row a question about it.
export function showComparison(table, demonstrations, moment, words) {
  const head = element('tr');
  head.append(element('th', '', words.compareWhat));
  for (const item of kItems) head.append(element('th', '', words.itemNumber(item)));
  const rows = [
    ['declaration', s => s.points?.declaration ?? ''],
    ['size', s => (s.points ? words.bytes(s.points.bytes) : '')],
    ['others', s => s.others.map(l => `${l.declaration}: ${words.bytes(l.bytes)}`).join('; ')],
    ['lives', s => words.objectsLive(s.automatic, s.heap)],
    ['heapBytes', s => words.bytes(s.heapBytes)],
    ['newDelete', s => words.newsAndDeletes(s.news, s.deletes)],
  ];
  const body = rows.map(([what, said]) => {
    const row = element('tr');
    row.dataset.row = what;
    row.append(element('th', '', words.compareRow[what]));
    for (const item of kItems) {
      const d = demonstrations.get(item);
      const cell = element('td', d ? '' : 'missing', d ? said(summary(d, moment)) : words.notRunYet);
      cell.dataset.item = item;
      row.append(cell);
    }
    return row;
  });
  const caption = element('caption', '', words.compareCaption[moment]);
  const thead = element('thead');
  thead.append(head);
  const tbody = element('tbody');
  tbody.append(...body);
  table.replaceChildren(caption, thead, tbody);
}
