// The arrows of the memory's picture: from each pointer to what it points at, routed so that none
// crosses a box's text, drawn once the boxes are laid out.
const kSvg = 'http://www.w3.org/2000/svg';

// Every piece of text in an element, as rectangles of the page: what an arrow must not cross.
function textRectangles(root) {
  const rectangles = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim() || node.parentElement.closest('.visually-hidden, svg')) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) rectangles.push(r);
  }
  return rectangles;
}

// Whether a horizontal or vertical line, widened by a margin, meets any of the rectangles.
function crosses(x0, y0, x1, y1, rectangles, margin = 2) {
  const [left, right] = [Math.min(x0, x1) - margin, Math.max(x0, x1) + margin];
  const [top, bottom] = [Math.min(y0, y1) - margin, Math.max(y0, y1) + margin];
  return rectangles.some(r => r.left < right && r.right > left && r.top < bottom && r.bottom > top);
}

// The path of an arrow from a pointer's cell to its target: right from the cell's middle to a
// gutter (the nearest place where the way down or up, and the ways out and in, cross no text),
// along it, and into the target's nearer side, its head outside the target. Where no gutter is
// free, the memory's right margin is the gutter.
function routeArrow(from, to, texts, widest) {
  const y0 = (from.top + from.bottom) / 2;
  const y1 = Math.min(to.bottom - 4, Math.max(to.top + 4, Math.min(y0, to.top + 10)));
  const free = x => {
    const end = x <= to.left ? to.left : to.right;
    if (x > to.left && x < to.right) return false;
    return !crosses(from.right, y0, x, y0, texts) && !crosses(x, y0, x, y1, texts) &&
           !crosses(x, y1, end, y1, texts);
  };
  let gutter = null;
  for (let x = from.right + 8; x <= widest; x += 3) {
    if (free(x)) {
      gutter = x;
      break;
    }
  }
  if (gutter === null) gutter = widest;
  const end = gutter <= to.left ? to.left : to.right;
  return `M${from.right},${y0} H${gutter} V${y1} H${end}`;
}

// An arrow from each pointer with a target (`.pointer[data-target]`) to the box of that address,
// in the memory's SVG: out of the pointer's right side, along a gutter where nothing is written,
// and into the side of its target that faces the gutter.
export function drawArrows(memory) {
  const svg = memory.querySelector('svg.arrows');
  if (!svg) return;
  const pointers = memory.querySelectorAll('.pointer[data-target]');
  const paths = [];
  if (pointers.length > 0) {
    // The drawing's own box is a point at the start of the scrolled area: the arrows are
    // drawn out of it, and do not make the area any larger.
    const frame = memory.getBoundingClientRect();
    const at = r => ({left: r.left - frame.left + memory.scrollLeft, right: r.right - frame.left + memory.scrollLeft,
                      top: r.top - frame.top + memory.scrollTop, bottom: r.bottom - frame.top + memory.scrollTop});
    const texts = textRectangles(memory).map(at);
    const widest = memory.scrollWidth - 3;
    for (const pointer of pointers) {
      const target = memory.querySelector(`[data-address="${pointer.dataset.target}"]`);
      if (!target) continue;
      const d = routeArrow(at(pointer.getBoundingClientRect()), at(target.getBoundingClientRect()),
                           texts, widest);
      const path = document.createElementNS(kSvg, 'path');
      path.setAttribute('d', d);
      path.setAttribute('marker-end', 'url(#arrow-head)');
      path.dataset.from = pointer.dataset.name;
      path.dataset.to = pointer.dataset.target;
      paths.push(path);
    }
  }
  const defs = document.createElementNS(kSvg, 'defs');
  defs.innerHTML = '<marker id="arrow-head" viewBox="0 0 8 8" refX="7" refY="4" ' +
                   'markerWidth="7" markerHeight="7" orient="auto-start-reverse">' +
                   '<path d="M0,0 L8,4 L0,8 z"></path></marker>';
  svg.replaceChildren(defs, ...paths);
}
