// The PC's picture as the page draws it again from the recording: where a graphics mode lies
// on the canvas, its pixels in the palette, and the marks over its points (each point's ring
// over its exact pixel, the newest named by the object that drew it, those of the object
// selected lit). The picture's own pixels are never changed by the marks.
import {kDefaultPalette, kLargestPicture, kPicturePlaces} from './page_facts.js';
import {hex} from './trace.js';

const kSvg = 'http://www.w3.org/2000/svg';

// Where a graphics mode's picture lies on the canvas, which is kLargestPicture at a whole
// scale: for the PC's own modes, where its monitor puts it at that scale; a mode the PC does not
// have (a recording's) is drawn as it is, centred.
function picturePlace(canvas, screen) {
  const scale = Math.round(canvas.width / kLargestPicture.width);
  const places = kPicturePlaces.get(`${screen.width}x${screen.height}`);
  if (places && scale >= 1 && scale <= places.length) {
    const [x, y, width, height] = places[scale - 1];
    return {x, y, width, height};
  }
  const width = Math.min(screen.width, canvas.width), height = Math.min(screen.height, canvas.height);
  return {x: Math.floor((canvas.width - width) / 2), y: Math.floor((canvas.height - height) / 2),
          width, height};
}

// The canvas's pixels a PC pixel covers: its block, from the first canvas pixel it begins at.
export function pixelBlocks(canvas, screen) {
  const place = picturePlace(canvas, screen);
  const across = i => place.x + Math.floor((i * place.width + screen.width - 1) / screen.width);
  const down = i => place.y + Math.floor((i * place.height + screen.height - 1) / screen.height);
  return {place, across, down};
}

// The picture of a graphics mode on the PC's screen as the program places it.
export function paintPicture(canvas, screen) {
  const context = canvas.getContext('2d');
  context.fillStyle = kDefaultPalette[0];
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (screen.mode !== 'graphics' || !(screen.width > 0 && screen.height > 0)) return;
  const {place, across, down} = pixelBlocks(canvas, screen);
  context.fillStyle = kDefaultPalette[screen.background];
  context.fillRect(place.x, place.y, place.width, place.height);
  for (const [x, y, color] of screen.pixels) {
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) continue;
    context.fillStyle = kDefaultPalette[(color & 15) || screen.background];
    context.fillRect(across(x), down(y), across(x + 1) - across(x), down(y + 1) - down(y));
  }
}

// The marks drawn over the picture: the latest of its points, however many it has.
const kMarksDrawn = 200;
// A mark's radius in CSS pixels.
const kMarkRadiusCss = 7;

// Draws the marks of a moment's picture into the SVG over the canvas; `event` the step's, whose
// pixel is the newest, and `selected` the address of the object whose points are lit.
export function drawMarks(svg, canvas, memory, event, selected) {
  const s = memory.screen;
  svg.setAttribute('viewBox', `0 0 ${canvas.width} ${canvas.height}`);
  if (s.mode !== 'graphics' || !(s.width > 0 && s.height > 0) || s.pixels.length === 0) {
    svg.replaceChildren();
    return;
  }
  const {across, down} = pixelBlocks(canvas, s);
  const perCss = canvas.width / (canvas.getBoundingClientRect().width || canvas.width);
  const radius = kMarkRadiusCss * perCss;
  const marks = [];
  const newest = s.pixels.length - 1;
  const current = event?.kind === 'pixel' ? newest : null;
  for (let i = Math.max(0, s.pixels.length - kMarksDrawn); i <= newest; ++i) {
    const [x, y, color, owner] = s.pixels[i];
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
    const cx = (across(x) + across(x + 1)) / 2, cy = (down(y) + down(y + 1)) / 2;
    const mark = document.createElementNS(kSvg, 'g');
    mark.dataset.x = x;
    mark.dataset.y = y;
    if (owner !== null && owner !== undefined) mark.dataset.owner = hex(owner);
    if (owner !== null && owner !== undefined && hex(owner) === selected) mark.classList.add('lit');
    if (i === (current ?? newest)) mark.classList.add('now');
    for (const outline of [true, false]) {
      const circle = document.createElementNS(kSvg, 'circle');
      circle.setAttribute('cx', cx);
      circle.setAttribute('cy', cy);
      circle.setAttribute('r', radius);
      if (outline) circle.classList.add('outline');
      else circle.style.stroke = kDefaultPalette[(color & 15) || 15];
      circle.style.strokeWidth = `${(outline ? 4 : 2) * perCss}px`;
      mark.append(circle);
    }
    marks.push(mark);
  }
  // The point just plotted says which object it is.
  const now = marks.find(m => m.classList.contains('now'));
  const owner = now?.dataset.owner;
  if (now && owner) {
    const reach = memory.reach(BigInt(owner));
    const label = document.createElementNS(kSvg, 'text');
    const circle = now.querySelector('circle');
    label.textContent = reach.kind === 'pointer' ? `*${reach.text}` : reach.text;
    label.setAttribute('x', Number(circle.getAttribute('cx')) + radius * 1.6);
    label.setAttribute('y', Number(circle.getAttribute('cy')) + radius * 0.6);
    label.style.fontSize = `${13 * perCss}px`;
    label.style.strokeWidth = `${3 * perCss}px`;
    now.append(label);
  }
  svg.replaceChildren(...marks);
}
