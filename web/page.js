// The page: one run of the PC at a time on its screen, started with the options chosen (the
// adapter, the driver file there or not; also from the address, ?adapter=none&driver=absent),
// the lesson's view and the teacher's list beside it or under it, and the exit status when the
// program ends. Or, instead of a run, a recording made elsewhere (a file chosen, or
// ?recording=ADDRESS on this site) shown in the same view. The address's fragment
// (#item=5&step=12) opens a demonstration at a step: the page runs the program to it.
import {kEmbedded} from './embedded.js';
import {kLargestPicture, kPicturePlaces} from './page_facts.js';
import {kAlt, kCtrl, kShift, PcRun} from './pc.js';
import {applyWords, browserLanguage, kLanguages, kWords, wordsLoaded} from './words.js';

// The canvas is kLargestPicture at a whole scale, up to the largest the PC's fit is known at.
const kLargestScale = Math.min(...[...kPicturePlaces.values()].map(places => places.length));
// The narrowest the side column may be beside the screen, and the gap between the two, in CSS
// pixels; where they do not fit beside each other, the side goes under the screen.
const kSideMinCss = 340, kGapCss = 20;
// The side column in the presentation layout: room for item 5's memory at its busiest.
const kPresentationSideCss = 560;
// Esc held this long on the screen gives the keyboard back to the page.
const kEscapeHoldMs = 1000;

const screen = document.getElementById('screen');
const frame = document.getElementById('screen-frame');
const screenText = document.getElementById('screen-text');
const announcer = document.getElementById('announcer');
const endedBox = document.getElementById('ended');
const statusText = document.getElementById('status');
const messages = document.getElementById('messages');
const adapterChoice = document.getElementById('adapter');
const driverChoice = document.getElementById('driver');
const keysBox = document.getElementById('keys');
const showKeys = document.getElementById('show-keys');
const savePicture = document.getElementById('save-picture');
const languageButton = document.getElementById('language');

// English until the browser's language is known to be another and its words are in.
let language = 'en';
let words = applyWords(language);
// The trace's list and the lesson's view, once their scripts are there (after the first screen).
let teacher = null;
let lesson = null;
let viewReady = null;
// What the screen's words say of the program's own screen, while a step is shown on it.
let programScreenText = '';

// The view's module, once it is there (after the first screen): the trace's reader, its list
// and the lesson's view.
let view = null;

// Loads the view's module; resolves once the view is made. In the page in one file it is
// inside the page, there at once.
function loadView() {
  if (!viewReady) {
    viewReady = import('./view.js').then(makeView);
    viewReady.catch(e => { messages.textContent = String(e.message || e); });
  }
  return viewReady;
}

function makeView(module) {
  view = module;
  // The other language's words, so that the language button answers at once.
  for (const other of kLanguages) wordsLoaded(other).catch(() => {});
  teacher = new view.TeacherView({list: document.getElementById('trace')}, words);
  const part = id => document.getElementById(id);
  lesson = new view.LessonView({
    state: part('step-state'), said: part('step-said'), first: part('step-first'), back: part('step-back'),
    play: part('replay-button'), forward: part('step-forward'), last: part('step-last'),
    speed: part('step-speed'), slider: part('step-slider'), link: part('step-link'),
    memory: part('memory'), legend: part('memory-legend'), sourceTitle: part('source-title'), source: part('source-lines'),
    chooser: part('demonstration'), recordingState: part('recording-state'),
    words: part('step-words'), predict: part('predict'), question: part('question'),
    questionText: part('question-text'), questionChoices: part('question-choices'),
    questionResult: part('question-result'), compareButton: part('compare-button'),
    compare: part('compare'), compareMoments: part('compare-moments'),
    compareState: part('compare-state'), compareTable: part('compare-table'),
    handoutButton: part('handout-button'), handout: document.getElementById('handout'),
  }, {
    // The PC's screen as the view borrows it to show a step, and the marks over it.
    canvas: screen,
    marks: document.getElementById('screen-marks'),
    hold: () => run?.holdScreen(),
    release: () => {
      run?.releaseScreen();
      screenText.textContent = programScreenText;
    },
    describe: text => { screenText.textContent = text; },
    // The items the view has not seen: run through them, each to its picture and back.
    runItems: items => {
      keysAhead.push(...items.flatMap(item => [String(item), ' ']));
      pressAhead(run);
    },
  }, teacher, words);
  // A link may ask for predict mode: #item=2&predict=1.
  if (new URLSearchParams(location.hash.slice(1)).get('predict') === '1') lesson.setPredicting(true);
}

// The page in one file carries the driver file's bytes; the page of a site fetches them.
const inOneFile = kEmbedded !== null;
const fromDisk = location.protocol === 'file:' && !inOneFile;
const driverFile = inOneFile
  ? Promise.resolve(Uint8Array.from(kEmbedded.driverFileHex.match(/../g) || [], h => parseInt(h, 16)))
  : fromDisk ? Promise.reject(new Error('opened from disk'))
             : fetch('EGAVGA.BGI').then(r => r.ok ? r.arrayBuffer() : Promise.reject(r.status))
                   .then(b => new Uint8Array(b));
driverFile.catch(() => {});
let run = null;
let reader = null;  // the trace of a run, as it is read
let readerOf = null;  // that run
let keyWaits = 0;
let lastTextScreen = null;
// Keys the page presses itself, one at each key wait (the items a comparison runs).
const keysAhead = [];

function pressAhead(thisRun) {
  if (!thisRun || thisRun !== run || thisRun.ended || keysAhead.length === 0) return;
  const typed = keysAhead.shift();
  const code = typed === ' ' ? 'Space' : `Digit${typed}`;
  setTimeout(() => { if (run === thisRun) press({code, typed, modifiers: 0}, true); });
}  // a copy of the program's last text screen, as it was drawn
let pictureUrl = null;

// --- The layout: the screen at the largest whole scale of device pixels the room holds, at
// least a CSS pixel a PC pixel, the side column beside it where it fits at the same scale, else
// under it. A projector's landscape screen (a height of 800 CSS pixels or less) has the
// presentation layout: the screen drawn smaller where it must, so that beside it the steps, the
// memory and the source are all in view. Where no whole scale fits (a phone), the screen is
// drawn as large as fits: enlarged pixelated, reduced smoothly, its whole-scale pixels in Full
// screen.

function wholeScale(widthPx, heightPx) {
  return Math.floor(Math.min(widthPx / kLargestPicture.width, heightPx / kLargestPicture.height));
}

// The room under the page's heading for the screen and the controls under it, in CSS pixels.
const kControlsCss = 110;

function layOut() {
  const ratio = window.devicePixelRatio || 1;
  let scale, widthCss;
  if (document.fullscreenElement === frame) {
    scale = Math.max(1, Math.min(kLargestScale,
                                 wholeScale(frame.clientWidth * ratio, frame.clientHeight * ratio)));
    widthCss = kLargestPicture.width * scale / ratio;
  } else {
    const style = getComputedStyle(document.body);
    const pageCss = document.documentElement.clientWidth - parseFloat(style.paddingLeft) -
                    parseFloat(style.paddingRight);
    const presentation = window.innerWidth >= 1000 && window.innerHeight <= 800 &&
                         window.innerWidth > window.innerHeight;
    const headingCss = document.querySelector('header').offsetHeight;
    const heightCss = presentation ? window.innerHeight - headingCss - kControlsCss
                                   : window.innerHeight - 24;
    const sideCss = presentation ? kPresentationSideCss : kSideMinCss;
    // A whole scale of device pixels, and at least one CSS pixel a PC pixel.
    const whole = (roomCss) => {
      const s = Math.min(kLargestScale, wholeScale(roomCss * ratio, heightCss * ratio));
      return s >= 1 && s >= ratio ? s : 0;
    };
    const beside = whole(pageCss - kGapCss - sideCss);
    const stacked = whole(pageCss);
    let layout;
    if (presentation) {
      layout = 'presentation';
      scale = beside;
      widthCss = beside ? kLargestPicture.width * beside / ratio
                        : Math.min(pageCss - kGapCss - sideCss,
                                   heightCss * kLargestPicture.width / kLargestPicture.height);
    } else if (beside >= 1 && beside >= stacked) {
      layout = 'beside';
      scale = beside;
      widthCss = kLargestPicture.width * scale / ratio;
    } else {
      layout = 'stacked';
      scale = stacked;
      widthCss = stacked ? kLargestPicture.width * stacked / ratio : pageCss;
    }
    // Drawn as large as fits: the canvas at the largest whole scale that the drawing enlarges.
    if (!scale) scale = Math.max(1, Math.min(kLargestScale, Math.floor(widthCss * ratio / kLargestPicture.width)));
    widthCss = Math.max(1, Math.floor(widthCss));
    document.body.dataset.layout = layout;
    document.body.style.setProperty('--screen-width', `${widthCss}px`);
  }
  const exact = Math.abs(widthCss * ratio - kLargestPicture.width * scale) < 0.5;
  document.body.dataset.scale = scale;
  document.body.dataset.fit = exact ? 'whole' : widthCss * ratio > kLargestPicture.width * scale
    ? 'enlarged' : 'reduced';
  screen.style.width = `${widthCss}px`;
  screen.style.height = `${widthCss * kLargestPicture.height / kLargestPicture.width}px`;
  lesson?.screenResized();
  // A new size clears the canvas: the screen the program ended on stays as it is.
  if (run?.ended) return;
  const width = kLargestPicture.width * scale, height = kLargestPicture.height * scale;
  if (screen.width === width && screen.height === height) return;
  screen.width = width;
  screen.height = height;
  run?.relaidOut();
  lesson?.screenResized();
}

// --- What the screen shows, in words: the text screen's rows, or what the picture holds.

// A text screen's snapshot as words: its rows, without the blanks after them.
function textScreenWords(snapshot) {
  const rows = snapshot.split('\n').slice(2, 27).map(row => row.trimEnd());
  while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
  return rows.join('\n');
}

function showScreenText(snapshot) {
  if (snapshot.endsWith('.png')) {
    programScreenText = teacher.describePicture();
  } else {
    programScreenText = textScreenWords(run.newestTextScreen());
  }
  if (!lesson.holdsScreen()) screenText.textContent = programScreenText;
}

// The newest picture's snapshot, as the recording has it, is made a file when it is asked for.
savePicture.addEventListener('click', () => {
  const png = run?.newestPicture();
  if (!png) return;
  if (pictureUrl) URL.revokeObjectURL(pictureUrl);
  pictureUrl = URL.createObjectURL(new Blob([png], {type: 'image/png'}));
  savePicture.href = pictureUrl;
  savePicture.download = `cpoint-picture-${run.newest.picture}`;
});

function takeRecording(thisRun) {
  const taken = thisRun.takeRecording();
  if (readerOf !== thisRun) {
    readerOf = thisRun;
    reader = new view.TraceReader();
    teacher.reset();
    lesson.attach(reader, 'live');
  }
  const last = reader.last;
  const {events, changed} = reader.feed(taken.trace);
  // A demonstration begun since: the screen it was started from, the last text screen shown.
  if (reader.last && reader.last !== last && !reader.last.screenBefore) reader.last.screenBefore = lastTextScreen;
  const said = teacher.add(events, changed);
  lesson.update();
  if (taken.snapshot) {
    if (!taken.snapshot.endsWith('.png')) lastTextScreen = thisRun.screenCopy();
    showScreenText(taken.snapshot);
    if (taken.snapshot.endsWith('.png')) savePicture.hidden = false;
  }
  return said;
}

// --- A run of the program.

// The run the page has no more use for: what it draws from here on is kept off the screen.
function leaveRun() {
  const left = run;
  run = null;
  left?.holdScreen();
  if (left && !left.ended) left.stop();
}

async function start() {
  leaveRun();
  endedBox.hidden = true;
  messages.textContent = '';
  readerOf = null;
  if (lesson) {
    teacher.reset();
    lesson.attach(new view.TraceReader(), 'live');
  }
  programScreenText = '';
  savePicture.hidden = true;
  keyWaits = 0;
  document.body.dataset.state = 'starting';
  setKeysLive(true);
  if (fromDisk) {
    document.getElementById('from-disk').hidden = false;
    document.body.dataset.state = 'from disk';
    return;
  }
  const withDriver = driverChoice.checked;
  const thisRun = new PcRun(screen, {
    adapter: adapterChoice.value,
    driverFile: withDriver ? await driverFile : null,
    onKeyWait: r => {
      if (r !== run) return;
      // The page's clock starts when the page is asked for: this is the time to the first screen.
      if (keyWaits === 0) {
        document.body.dataset.firstScreenMs = Math.round(performance.now());
        // The screen's words come with the first screen, before the view that reads the rest.
        if (!view) screenText.textContent = programScreenText = textScreenWords(r.peekTextScreen());
      }
      // The view's scripts come after the first screen; a key wait is taken once they are there
      // (at once, from then on: before anything else can happen).
      loadView().then(() => {
        if (r !== run) return;
        const said = takeRecording(r);
        if (said) announcer.textContent = said;
        followLink(r);
        pressAhead(r);
        document.body.dataset.state = 'running';
        document.body.dataset.keyWaits = ++keyWaits;
      });
    },
    onExit: status => loadView().then(() => {
      if (thisRun !== run) return;  // a run the page stopped to start another
      takeRecording(thisRun);
      statusText.textContent = status;
      endedBox.hidden = false;
      announcer.textContent = words.endedWith(status);
      document.body.dataset.state = 'ended';
      document.body.dataset.status = status;
      setKeysLive(false);
      document.getElementById('again').focus();
    }),
    onMessage: text => {
      if (thisRun !== run) return;
      const line = document.createElement('div');
      line.textContent = text;
      messages.append(line);
    },
  });
  run = thisRun;
  layOut();
  screen.focus({preventScroll: true});
  await thisRun.start();
}

// --- The keyboard: the PC's while its screen has the focus, every key the PC gives a code for
// (Tab and Shift+Tab among them); the browser's for the rest. Esc held leaves the screen.

let escapeHeld = null;
// Ctrl with these zooms the page out, in and back.
const kZoomKeys = new Set(['Minus', 'Equal', 'Digit0', 'NumpadSubtract', 'NumpadAdd', 'Numpad0']);  // the Esc key that went down, and the timer that gives the keyboard back

function leaveScreen() {
  escapeHeld = null;
  document.getElementById('full-screen').focus();
}

screen.addEventListener('keydown', event => {
  if (event.metaKey || !run || run.ended) return;  // the desktop's own shortcuts
  // The browser's zoom stays the browser's, out as well as in.
  if (event.ctrlKey && kZoomKeys.has(event.code)) return;
  const key = PcRun.keyOf(event);
  if (event.code === 'Escape' && (key.modifiers & (kShift | kCtrl | kAlt)) === 0) {
    // The PC has Esc when it is let go before the time; held, it is the way out.
    event.preventDefault();
    if (!escapeHeld) escapeHeld = {key, timer: setTimeout(leaveScreen, kEscapeHoldMs)};
    return;
  }
  if (!run.givesCodes(key)) return;  // the browser's: its zoom, its keys the PC has not
  event.preventDefault();
  press(key);
});
screen.addEventListener('keyup', event => {
  if (event.code !== 'Escape' || !escapeHeld) return;
  clearTimeout(escapeHeld.timer);
  press(escapeHeld.key);
  escapeHeld = null;
});

// A key for the PC, typed or pressed on the page: the screen is the program's again.
function press(key, ahead = false) {
  if (!run) return;
  if (!ahead) {
    keysAhead.length = 0;  // a key of the user's own ends the page's
    lesson?.follow();
  }
  run.press(key);
}
screen.addEventListener('blur', () => {
  if (escapeHeld) clearTimeout(escapeHeld.timer);
  escapeHeld = null;
});

function showKeyboardState() {
  const pcHasIt = document.activeElement === screen;
  document.body.dataset.keyboard = pcHasIt ? 'pc' : 'page';
}
screen.addEventListener('focus', showKeyboardState);
screen.addEventListener('blur', showKeyboardState);
screen.addEventListener('mousedown', () => screen.focus({preventScroll: true}));

// A control used with the pointer gives the keyboard back to the PC at once; used from the
// keyboard it keeps it, so that Tab goes on through the controls, except where it starts the
// program or presses its keys.
let pointerUsed = false;
document.addEventListener('pointerdown', () => { pointerUsed = true; }, true);
document.addEventListener('keydown', () => { pointerUsed = false; }, true);
function giveKeyboardBack(always) {
  if ((pointerUsed || always) && !run?.ended) screen.focus({preventScroll: true});
}
document.addEventListener('click', event => {
  const control = event.target.closest('button, a, input, label, #forms tbody tr');
  if (control && control !== screen) giveKeyboardBack(false);
});
document.addEventListener('change', () => giveKeyboardBack(false));

// --- The keys on the screen, for a screen without a keyboard: they go to the PC's keyboard as
// typed ones do. A row of the table presses its item's digit.

const kPageKeys = {
  '1': {code: 'Digit1', typed: '1'}, '2': {code: 'Digit2', typed: '2'},
  '3': {code: 'Digit3', typed: '3'}, '4': {code: 'Digit4', typed: '4'},
  '5': {code: 'Digit5', typed: '5'}, '6': {code: 'Digit6', typed: '6'},
  'any': {code: 'Space', typed: ' '},
};
function pressOnPage(name) {
  press({...kPageKeys[name], modifiers: 0});
  giveKeyboardBack(true);
}
for (const button of keysBox.querySelectorAll('button'))
  button.addEventListener('click', () => pressOnPage(button.dataset.key));
for (const row of document.querySelectorAll('#forms tbody tr'))
  row.addEventListener('click', () => pressOnPage(row.dataset.item));

// After the program has ended its keys do nothing: they say so, and Start again is beside them.
function setKeysLive(live) {
  for (const button of keysBox.querySelectorAll('button')) button.disabled = !live;
}

function setKeysShown(shown) {
  keysBox.hidden = !shown;
  showKeys.setAttribute('aria-pressed', String(shown));
}
showKeys.addEventListener('click', () => setKeysShown(keysBox.hidden));
// A screen that is touched, with no pointer that hovers, most likely has no keyboard.
setKeysShown(matchMedia('(hover: none) and (pointer: coarse)').matches);

// --- Full screen: the PC's screen alone, at the largest whole scale the display holds.

document.getElementById('full-screen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else frame.requestFullscreen?.().catch(() => {});
  giveKeyboardBack(true);
});
document.addEventListener('fullscreenchange', () => {
  layOut();
  screen.focus({preventScroll: true});
});

// --- The page's language.

function setLanguage(chosen) {
  if (!kWords[chosen]) {
    wordsLoaded(chosen).then(() => setLanguage(chosen), e => {
      messages.textContent = String(e.message || e);
      setLanguage('en');
    });
    return;
  }
  language = chosen;
  words = applyWords(language);
  // The words held back for a browser in Russian are in: the page is shown.
  document.documentElement.classList.remove('words-pending');
  languageButton.lang = language === 'en' ? 'ru' : 'en';
  teacher?.setWords(words);
  lesson?.setWords(words);
  showKeyboardState();
  layOut();
}
languageButton.addEventListener('click', () => setLanguage(language === 'en' ? 'ru' : 'en'));

document.getElementById('again').addEventListener('click', () => {
  start();
  giveKeyboardBack(true);
});
document.getElementById('start-options').addEventListener('submit', event => {
  event.preventDefault();
  start();
});
window.addEventListener('resize', layOut);

// --- A link to a step: #item=5&step=12 (1 the first step). The page runs the program to the
// item, by its key as a typed one, and shows the step once the demonstration is there.

let linked = null;  // {item, step, pressed}: the step a link asks for, until it is shown

function linkAsked() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  const number = (name, low, high) => {
    const n = Number(fragment.get(name));
    return Number.isSafeInteger(n) && n >= low ? Math.min(n, high) : null;
  };
  // A step past the last is the last.
  const link = {item: number('item', 1, 5), step: number('step', 1, 1e9), pressed: false,
                predict: fragment.get('predict') === '1'};
  if (link.predict && view) lesson.setPredicting(true);
  if (link.item !== null && link.item > 5) link.item = null;
  return link.item === null && link.step === null ? null : link;
}

function followLink(thisRun) {
  if (!linked || linked.item === null) return;
  const later = key => setTimeout(() => { if (run === thisRun) press(key); });
  if (!linked.pressed) {
    linked.pressed = true;
    const digit = String(linked.item);
    later({code: `Digit${digit}`, typed: digit, modifiers: 0});
    return;
  }
  // A step after the demonstration's key: a key ends it, and the step is there.
  const shown = lesson.demonstration;
  if (shown?.item === linked.item && !shown.ended && linked.step > shown.steps.length && !linked.ending) {
    linked.ending = true;
    later({code: 'Space', typed: ' ', modifiers: 0});
    return;
  }
  lesson.openAt(linked.item, linked.step);
  linked = null;
}

window.addEventListener('hashchange', async () => {
  const link = linkAsked();
  if (!link) return;
  await loadView();
  // The demonstration shown, or one of the recording's: only the step changes.
  if (lesson.openAt(link.item, link.step) || lesson.mode === 'recording' || link.item === null) return;
  linked = link;
  start();
});

// --- A recording made elsewhere, shown instead of a run.

async function openRecording(text, name) {
  leaveRun();
  linked = null;
  endedBox.hidden = true;
  messages.textContent = '';
  savePicture.hidden = true;
  document.body.dataset.state = 'opening';
  delete document.body.dataset.recording;
  try {
    await loadView();
    const trace = await text;
    const recording = new view.TraceReader({keepAll: true});
    recording.feed(trace);
    recording.finish();
    teacher.reset();
    lesson.openRecording(recording, name);
    const link = linkAsked();
    if (link) lesson.openAt(link.item, link.step);
    document.body.dataset.state = 'recording';
  } catch (e) {
    // Whatever the file, the page ends with a word, and with the program.
    start();
    messages.textContent = words.recordingFailed(name, e?.message || e);
    document.body.dataset.recording = 'failed';
  }
}

const recordingFile = document.getElementById('recording-file');
recordingFile.addEventListener('change', () => {
  const file = recordingFile.files[0];
  if (file) openRecording(file.text(), file.name);
});

// A recording by its address, on this page's own site only.
function recordingAsked(address) {
  let url;
  try {
    url = new URL(address, location.href);
  } catch (e) {
    url = null;
  }
  if (!url || url.origin !== location.origin || location.origin === 'null') return false;
  const last = url.pathname.split('/').pop() || url.pathname;
  let name;
  try {
    name = decodeURIComponent(last);
  } catch (e) {
    name = last;  // a % that starts no escape is itself
  }
  openRecording(fetch(url).then(r => (r.ok ? r.text() : Promise.reject(new Error(r.status)))), name);
  return true;
}

const asked = new URLSearchParams(location.search);
if (['vga', 'ega', 'none'].includes(asked.get('adapter'))) adapterChoice.value = asked.get('adapter');
if (asked.get('driver') === 'absent') driverChoice.checked = false;
setLanguage(browserLanguage());
if (!(asked.has('recording') && recordingAsked(asked.get('recording')))) {
  linked = linkAsked();
  start();
  if (asked.has('recording')) messages.textContent = words.recordingElsewhere;
}

// The page's tests and its benchmark look inside through this, and only they: the run now.
window.cpointPage = {get run() { return run; }};
