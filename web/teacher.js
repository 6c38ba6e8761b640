// The teacher's view: the recording's trace as the program makes it, one line an event, and the
// last picture plotted again from it, slowly, pixel by pixel, in the order the program plotted.
'use strict';

// The EGA's and VGA's sixteen colours as the graphics library starts them.
const kDefaultPalette = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];
// Lines kept on the page: a long session keeps only its latest ones (the last dozen pictures or
// so), so that a key costs the page the same at the thousandth as at the tenth. The events of the
// last picture are kept apart, however long it is, for the replay.
const kLinesKept = 500;
const kReplayStepMs = 200;
// Lines an announcement names one by one; the pixels after them are counted.
const kLinesAnnounced = 4;

function keyText(code, words) {
  if (code >= 0x21 && code <= 0x7e) return `${code} '${String.fromCharCode(code)}'`;
  return code === 0x20 ? `${code} (${words.space})` : `${code}`;
}

// What a line of the trace says, in the words of the program's calls.
function describe(kind, n, words) {
  switch (kind) {
    case 'text': return words.textMode(n[0], n[1]);
    case 'graphics': return words.graphicsMode(n[0], n[1]);
    case 'error': return words.initFailed(n[0]);
    case 'bkcolor': return words.background(n[0], words.colors[n[0] & 15]);
    case 'pixel': return `putpixel(${n[0]}, ${n[1]}, ${n[2]}) ${words.colors[n[2] & 15]}`;
    case 'key': return words.returns(keyText(n[0], words));
    default: return null;
  }
}

class TeacherView {
  constructor(parts, words) {
    this.list = parts.list;
    this.canvas = parts.replayCanvas;
    this.button = parts.replayButton;
    this.state = parts.replayState;
    this.words = words;
    this.button.addEventListener('click', () => this.replay());
    this.reset();
  }

  reset() {
    this.stopReplay();
    this.list.replaceChildren();
    this.shown = [];        // the events whose lines are on the page, oldest first
    this.picture = null;    // the last graphics mode: its size and its steps
    this.pending = '';      // the start of a line whose end has not come yet
    this.lineNumber = 0;
    this.canvas.hidden = true;
    this.button.disabled = true;
    this.state.textContent = '';
  }

  setWords(words) {
    this.words = words;
    for (const event of this.shown) this.fill(event);
  }

  // Lines of the trace that are new since the last call; returns what they say, for an
  // announcement.
  update(fresh) {
    const text = this.pending + fresh;
    const end = text.lastIndexOf('\n') + 1;
    this.pending = text.slice(end);
    const items = [];
    const said = [];
    let pixels = 0;
    for (const line of text.slice(0, end).split('\n')) {
      const [kind, ...rest] = line.split(' ');
      const numbers = rest.map(Number);
      if (describe(kind, numbers, this.words) === null) continue;
      const event = {kind, numbers, line, number: ++this.lineNumber, item: null};
      this.fill(event);
      items.push(event.item);
      this.shown.push(event);
      this.follow(event);
      if (kind === 'pixel' && said.length >= kLinesAnnounced) ++pixels;
      else said.push(event.item.textContent);
    }
    if (items.length === 0) return '';
    this.list.append(...items);
    // The oldest lines go, all at once.
    const extra = this.shown.length - kLinesKept;
    if (extra > 0) {
      const range = document.createRange();
      range.setStartBefore(this.shown[0].item);
      range.setEndAfter(this.shown[extra - 1].item);
      range.deleteContents();
      this.shown.splice(0, extra);
    }
    this.button.disabled = this.picture === null;
    this.list.scrollTop = this.list.scrollHeight;
    if (pixels > 0) said.push(this.words.morePixels(pixels));
    return said.join('; ');
  }

  // The line of an event, in the page's words.
  fill(event) {
    if (!event.item) {
      event.item = document.createElement('li');
      event.item.dataset.kind = event.kind;
      event.item.dataset.line = event.line;
    }
    event.item.textContent = describe(event.kind, event.numbers, this.words);
    if (event.kind === 'pixel') {
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = kDefaultPalette[event.numbers[2] & 15];
      event.item.prepend(swatch);
    }
  }

  // The last graphics mode's size and its setbkcolor and putpixel calls, as they come.
  follow(event) {
    if (event.kind === 'graphics') {
      this.picture = {width: event.numbers[0], height: event.numbers[1], steps: [], open: true};
    } else if (event.kind === 'text') {
      if (this.picture) this.picture.open = false;
    } else if (this.picture?.open && (event.kind === 'pixel' || event.kind === 'bkcolor')) {
      this.picture.steps.push(event);
    }
  }

  // What the picture on the PC's screen holds, in words.
  describePicture() {
    if (!this.picture) return '';
    const pixels = this.picture.steps.filter(s => s.kind === 'pixel').length;
    return this.words.graphicsScreen(this.picture.width, this.picture.height, pixels);
  }

  replay() {
    const picture = this.picture;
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
        if (event.item.isConnected) {
          event.item.classList.add('now');
          this.list.scrollTop = event.item.offsetTop - this.list.clientHeight / 2;
        }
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
        this.state.textContent = this.words.pixelAt(dots.length, x, y, off);
      }
      if (++step > picture.steps.length) {
        this.timer = null;
        this.state.textContent = this.words.plotted(dots.length);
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
