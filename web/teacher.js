// The teacher's view: the recording's trace as the program makes it, one line an event, and the
// last picture plotted again from it, slowly, pixel by pixel, in the order the program plotted.
'use strict';

// The EGA's and VGA's sixteen colours as the graphics library starts them.
const kDefaultPalette = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];
const kColorNames = [
  'black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
  'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta', 'yellow',
  'white',
];
// Lines kept on the page: a long session keeps only its latest ones.
const kLinesKept = 5000;
const kReplayStepMs = 200;

function keyText(code) {
  if (code >= 0x21 && code <= 0x7e) return `${code} '${String.fromCharCode(code)}'`;
  return code === 0x20 ? `${code} (space)` : `${code}`;
}

// What a line of the trace says, in the words of the program's calls.
function describe(kind, n) {
  switch (kind) {
    case 'text': return `text mode, ${n[0]} × ${n[1]} characters`;
    case 'graphics': return `initgraph: graphics mode, ${n[0]} × ${n[1]} pixels`;
    case 'error': return `initgraph failed: graphresult() is ${n[0]}`;
    case 'bkcolor': return `setbkcolor(${n[0]}): the background is ${kColorNames[n[0] & 15]}`;
    case 'pixel': return `putpixel(${n[0]}, ${n[1]}, ${n[2]})`;
    case 'key': return `getch() returns ${keyText(n[0])}`;
    default: return null;
  }
}

class TeacherView {
  constructor(list, replayCanvas, replayButton, replayState) {
    this.list = list;
    this.canvas = replayCanvas;
    this.button = replayButton;
    this.state = replayState;
    this.button.addEventListener('click', () => this.replay());
    this.reset();
  }

  reset() {
    this.stopReplay();
    this.list.replaceChildren();
    this.consumed = 0;  // characters of the trace already shown
    this.events = [];
    this.canvas.hidden = true;
    this.button.disabled = true;
    this.state.textContent = '';
  }

  // The whole trace so far; only what is new since the last call is added.
  update(trace) {
    const end = trace.lastIndexOf('\n') + 1;
    if (end <= this.consumed) return;
    const fresh = trace.slice(this.consumed, end).split('\n');
    this.consumed = end;
    const items = [];
    for (const line of fresh) {
      if (!line) continue;
      const [kind, ...rest] = line.split(' ');
      const numbers = rest.map(Number);
      const text = describe(kind, numbers);
      if (text === null) continue;
      const item = document.createElement('li');
      item.dataset.kind = kind;
      item.dataset.line = line;
      item.textContent = text;
      if (kind === 'pixel') {
        const swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = kDefaultPalette[numbers[2] & 15];
        item.prepend(swatch);
        item.append(` ${kColorNames[numbers[2] & 15]}`);
      }
      items.push(item);
      this.events.push({kind, numbers, item});
    }
    this.list.append(...items);
    while (this.list.childElementCount > kLinesKept) this.list.firstElementChild.remove();
    if (this.events.length > kLinesKept) this.events.splice(0, this.events.length - kLinesKept);
    this.button.disabled = this.lastPicture() === null;
    this.list.scrollTop = this.list.scrollHeight;
  }

  // The events of the last graphics mode: its size, then its setbkcolor and putpixel calls.
  lastPicture() {
    let start = -1;
    for (let i = this.events.length - 1; i >= 0 && start < 0; --i)
      if (this.events[i].kind === 'graphics') start = i;
    if (start < 0) return null;
    const [width, height] = this.events[start].numbers;
    const steps = [];
    for (let i = start + 1; i < this.events.length && this.events[i].kind !== 'text'; ++i)
      if (this.events[i].kind === 'pixel' || this.events[i].kind === 'bkcolor')
        steps.push(this.events[i]);
    return {width, height, steps};
  }

  replay() {
    const picture = this.lastPicture();
    if (!picture) return;
    this.stopReplay();
    this.canvas.width = picture.width;
    this.canvas.height = picture.height;
    this.canvas.hidden = false;
    const context = this.canvas.getContext('2d');
    const dots = [];  // plotted so far: the picture is drawn again at every step with them
    let background = kDefaultPalette[0];
    let step = 0;
    const drawStep = () => {
      const event = picture.steps[step];
      this.list.querySelector('.now')?.classList.remove('now');
      if (event) {
        event.item.classList.add('now');
        this.list.scrollTop = event.item.offsetTop - this.list.clientHeight / 2;
        if (event.kind === 'bkcolor') background = kDefaultPalette[event.numbers[0] & 15];
        else dots.push(event.numbers);
      }
      context.fillStyle = background;
      context.fillRect(0, 0, picture.width, picture.height);
      // Each pixel larger than one, so that a single pixel can be seen.
      for (const [x, y, color] of dots) {
        context.fillStyle = kDefaultPalette[color & 15];
        context.fillRect(x - 2, y - 2, 5, 5);
      }
      if (event?.kind === 'pixel') {
        const [x, y] = event.numbers;
        context.strokeStyle = '#ffffff';
        context.lineWidth = 2;
        context.beginPath();
        context.arc(x, y, 9, 0, 2 * Math.PI);
        context.stroke();
        const off = x < 0 || y < 0 || x >= picture.width || y >= picture.height;
        this.state.textContent = `pixel ${dots.length}: (${x}, ${y})${off ? ', off the screen' : ''}`;
      }
      if (++step > picture.steps.length) {
        this.timer = null;
        this.state.textContent = `${dots.length} pixels plotted`;
        return;
      }
      this.timer = setTimeout(drawStep, kReplayStepMs);
    };
    drawStep();
  }

  stopReplay() {
    clearTimeout(this.timer);
    this.timer = null;
  }
}
