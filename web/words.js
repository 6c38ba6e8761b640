// The page's own words in English and in Russian. The PC's screen is not among them: it shows
// what the program prints, as it is. The page starts in the browser's language when it is one of
// these, else in English; the language button switches. English is here; another language's
// words are in a module of their own (words_ru.js), fetched when the page first needs them, so
// that a page in English fetches none of them before its first screen.

export const kLanguages = ['en', 'ru'];

export const kWords = {
  en: {
    title: 'cpoint: a pixel with a position and a colour',
    intro: 'A small teaching program of a 16-bit PC, here in the browser. 1 to 5 run a ' +
           'demonstration, any key returns to the menu, 6 ends the program.',
    fromDisk: 'Opened from disk, this page cannot load its program: open cpoint-demo.html, in ' +
              'the same folder, instead (it runs from disk), or serve this folder (./run-web).',
    otherLanguage: 'По-русски',
    otherLanguageLabel: 'Показать страницу по-русски',
    pcLabel: 'The PC',
    screenLabel: "The PC's screen",
    keyboardPc: "The PC has the keyboard. Tab and Shift+Tab are its keys too; to leave the " +
                'screen from the keyboard, hold Esc for a second.',
    keyboardPage: "The PC does not have the keyboard: click the screen, or Tab to it, to give " +
                  'it back.',
    fullScreen: 'Full screen',
    showKeys: 'Keys on the screen',
    keysLabel: "The PC's keys",
    anyKey: 'any key',
    ended: 'The program ended with exit status',
    again: 'Start again',
    adapter: 'Graphics adapter',
    adapterVga: 'VGA, 640 × 480',
    adapterEga: 'EGA, 640 × 350',
    adapterNone: 'none',
    driver: 'driver file EGAVGA.BGI in the current folder',
    restart: 'Start again with these',
    formsTitle: 'Five ways to hold points',
    item: 'item', declaration: 'declaration', holds: 'what it holds',
    form1: "one object, in the function's own (automatic) storage",
    form2: 'a pointer to one object on the heap, deleted before the key wait',
    form3: 'an array of ten objects, in automatic storage',
    form4: 'an array of ten pointers, each to an object on the heap, made one at a time',
    form5: 'a pointer to a heap array of ten pointers, each to an object on the heap',
    formsNote: 'Items 1 and 2 plot three pixels, items 3 to 5 the same thirty. A tap on a row ' +
               'presses its number.',
    glossTitle: "The menu's words",
    glossIntro: 'The menu is written in Russian words in Latin letters. What they say:',
    onScreen: 'on the screen', meaning: 'meaning',
    gloss1: 'laboratory work', gloss2: 'Task: implement the class cpoint.', gloss3: 'exit',
    glossNames: 'The program\'s names come from the same words: <code>vivod</code> is ' +
                '"output", <code>sluchai</code> "case", <code>drawlinia</code> "draw a line", ' +
                '<code>chislo</code> "number".',
    teacherTitle: 'What the program did',
    teacherIntro: 'Where each demonstration begins and ends, what it makes and deletes on the ' +
                  'heap, the calls of the members of <code>cpoint</code>, every mode change, ' +
                  '<code>setbkcolor</code>, <code>putpixel</code> and key, in the order they ' +
                  'happened.',
    savePicture: 'Save the last picture (PNG)',
    lessonTitle: 'Where each point lives',
    lessonIntro: 'The last demonstration step by step: its function\'s own (automatic) storage ' +
                 'and the heap, each object with its address and members, each pointer as an ' +
                 'arrow to what it points at, and the line of the source being run. At a step ' +
                 'the PC\'s screen shows the picture as it was then; a key on the PC goes back ' +
                 'to the program.',
    stepperLabel: 'Steps of the demonstration',
    stepFirst: '⏮ First', stepBack: '◀ Back', stepForward: 'Forward ▶', stepLast: 'Last ⏭',
    play: '▶ Play', pause: '⏸ Pause',
    speed: 'Speed',
    stepsPerSecond: n => (n === 1 ? '1 step a second' : `${n} steps a second`),
    stepSlider: 'Step',
    stepOf: (n, count) => `step ${n} of ${count}`,
    stepLink: 'Link to this step',
    memoryLabel: 'Memory at this step',
    openRecording: 'Open a recording (trace.txt):',
    demonstrationLabel: 'Demonstration of the recording',
    demonstrationNamed: (name, item, line) =>
      `${item ? `item ${item}: ` : ''}${name}, from line ${line}`,
    recordingShown: (name, count, lines) =>
      `The recording ${name}: ${lines} lines, ${count} demonstration${count === 1 ? '' : 's'}. ` +
      '"Start again with these" runs the program again.',
    recordingFailed: (name, why) => `The recording ${name} could not be read (${why}).`,
    linesPassedOver: (named, count) => 'Passed over, as the page cannot read them: ' +
      `${named.join('; ')}${count > named.length ? `; and ${count - named.length} more` : ''}.`,
    lineUnread: (n, text, why) => `line ${n} ("${text}": ${kWords.en.unreadWhy[why]})`,
    unreadWhy: {long: 'too long', unknown: 'not a line the page knows',
                shape: 'its words are not those of such a line',
                size: 'its size is not a whole number of its elements'},
    lineCut: (n, text) => `Line ${n} ("${text}") has no end of line: it was cut short, and is ` +
                          'passed over.',
    moreCells: (n, bytes) => `… and ${n} more (${bytes} bytes in all)`,
    moreBlocks: n => `… and ${n} more blocks`,
    recordingElsewhere: 'Only a recording on this page\'s own site can be opened by its address.',
    recordingWithout: 'This recording holds no demonstration.',
    noDemonstration: 'No demonstration yet: 1 to 5 on the PC runs one.',
    graphicsSession: 'a graphics mode',
    itemName: (name, item) => (item ? `${name} (item ${item})` : name),
    following: (name, item, count) => `${kWords.en.itemName(name, item)}: ${count} steps so ` +
                                      'far; the screen is the program\'s.',
    atStep: (name, item, n, count) => `${kWords.en.itemName(name, item)}: step ${n} of ${count}.`,
    stepPicture: (n, count, w, h, pixels) =>
      `Step ${n} of ${count}: the picture as it was, graphics mode ${w} × ${h}, ${pixels} ` +
      'pixels plotted.',
    stepText: (n, count) => `Step ${n} of ${count}: text mode, its screen not shown.`,
    notSet: 'not set',
    membersNotSet: 'x, y, color not set',
    pointerKind: {null: 'null', dangling: 'dangling: its object was deleted',
                  garbage: 'garbage: it points at nothing the lesson made'},
    legendLabel: 'What the styles of the memory mean',
    legendSample: {unset: 'not set', null: 'null', dangling: 'dangling', garbage: 'garbage',
                   deleted: 'deleted', mistake: 'mistake'},
    legend: {unset: 'nothing has written it since its storage began',
             null: 'a pointer that holds 0', dangling: 'a pointer to what the lesson deleted',
             garbage: 'a pointer to nothing the lesson made', deleted: 'given back by delete',
             mistake: 'a mistake of the lesson, named where it happened'},
    declaredAs: (declaration, bytes) => `${declaration}: ${bytes} bytes`,
    typeAndSize: (type, bytes) => `${type}, ${bytes} bytes`,
    bytes: n => `${n} bytes`,
    mistake: (kind, detail) => ({
      leak: 'leaked: nothing points here', 'double-delete': 'deleted twice',
      'wrong-delete': 'deleted with the wrong delete (delete for new[], or delete[] for new)',
      'deleted-object': `used after it was deleted${detail ? ` (${detail})` : ''}`,
      'not-from-new': 'deleted, but it did not come from new'}[kind] || kind),
    mistakeAtStep: text => `The lesson's mistake here: ${text}.`,
    unwatched: cause => `This build does not watch the lesson (${cause}): its memory cannot be ` +
                        'shown here, only the PC\'s steps.',
    getterOrder: (first, second) => `C++ leaves the order of these two calls to the compiler: ` +
                                    `here ${first}() runs before ${second}().`,
    // Every step in words (sentences.js).
    say: {
      members: (x, y, color) => `x ${x}, y ${y}, colour ${color}`,
      local: (name, bytes) => `${name} (${bytes} bytes)`,
      begins: (name, locals) => `${name}() begins` + (locals.length
        ? `: its locals ${locals.join(', ')} are made in its automatic storage.`
        : '.'),
      ends: name => `${name}() returns: its automatic storage is gone.`,
      noRoom: kind => `${kind} finds no room on the heap and gives 0.`,
      takes: (kind, bytes, address) => `${kind === 'new[]' ? 'new[]' : 'new'} takes ${bytes} bytes ` +
                                       `on the heap at ${address}.`,
      thenConstructs: (members, none) => (none ? 'Its constructor sets nothing: x, y and colour are not set.'
                                               : `The constructor sets ${members}.`),
      constructs: (call, name, members, none) => (none
        ? `${call} makes ${name} and sets nothing: its members are not set.`
        : `${call} makes ${name}: it sets ${members}.`),
      pointsNow: (name, address) => `${name} now points at it (${address}).`,
      nullNow: name => `${name} is now null.`,
      holdsNow: (name, value) => `${name} is now ${value}.`,
      notSetNow: name => `${name} is not set.`,
      moreChanged: n => `And ${n} more values changed.`,
      givesBack: (kind, address) => `${kind} gives the ${kind === 'delete[]' ? 'array' : 'object'} at ` +
                                    `${address} back to the heap.`,
      deleteMistaken: (kind, address) => `${kind} ${address} is a mistake: it gives nothing back.`,
      dangles: names => `${names.join(' and ')} still ${names.length === 1 ? 'holds' : 'hold'} its ` +
                        'address: it dangles.',
      setxy: (name, x, y) => `${name}.setxy(${x}, ${y}) sets x ${x}, y ${y}.`,
      setcolor: (name, color) => `${name}.setcolor(${color}) sets the colour to ${color}.`,
      draw: name => `${name}.draw() plots its pixel.`,
      swapxy: (name, members) => `${name}.swapxy() exchanges x and y: now ${members}.`,
      returns: (call, value) => `${call} returns ${value}.`,
      called: call => `${call} is called.`,
      pixel: (x, y, c, name) => `putpixel(${x}, ${y}, ${c}) plots a ${name} pixel at ${x}, ${y}.`,
      graphics: (w, h) => `initgraph starts graphics mode, ${w} × ${h} pixels.`,
      text: () => 'The PC is in text mode.',
      background: (c, name) => `setbkcolor(${c}) makes the background ${name}.`,
      key: key => `getch() waits for a key, and returns ${key}.`,
      error: c => `initgraph fails: graphresult() is ${c}.`,
    },
    stepWordsLabel: 'What this step does',
    // Predict, then step (questions.js).
    predict: 'Predict before each step',
    question: q => ({
      afterDelete: `After ${q.deleteKind} ${q.pointer}, what does ${q.pointer} hold?`,
      heapCount: 'How many blocks will the heap have given out after this step?',
      nextPixel: 'Where does the next pixel appear? Click on the PC\'s screen.',
      afterSwap: `What are ${q.object}'s x and y after swapxy()?`,
    }[q.about]),
    choice: (q, c) => ({
      afterDelete: {same: `the same address, ${c.value}`, null: '0, a null pointer',
                    garbage: 'a value no one set (garbage)'}[c.kind],
      heapCount: `${c.count}`,
      afterSwap: `x ${c.x}, y ${c.y}`,
    }[q.about]),
    right: 'Right.',
    wrong: answer => `Not quite: the answer is ${answer}.`,
    pixelAnswer: (x, y) => `the pixel at ${x}, ${y}`,
    tally: (right, asked) => `${right} of ${asked} right in this demonstration.`,
    // The five compared (compare.js).
    close: 'Close',
    otherLocals: 'its other locals',
    compareButton: 'Compare the five',
    compareTitle: 'The five compared',
    comparePicture: 'the picture drawn, before the deletes',
    compareEnd: 'at the end',
    compareCaption: {picture: 'The five when the picture is drawn, before the deletes',
                     end: 'The five at the end'},
    compareWhat: 'item',
    itemNumber: n => `item ${n}`,
    compareRow: {declaration: 'declaration', size: 'its size', others: 'its other locals',
                 lives: 'where its objects live',
                 heapBytes: 'taken from the heap', newDelete: 'new and delete'},
    objectsLive: (automatic, heap) => [automatic ? `${automatic} in the function's storage` : '',
                                       heap ? `${heap} on the heap` : ''].filter(Boolean).join(', ') ||
                                      'none alive',
    newsAndDeletes: (news, deletes) => `${news} new, ${deletes} delete`,
    notRunYet: 'not run yet',
    compareRunning: 'The page runs the items it has not seen yet.',
    // The handout (handout.js).
    handoutButton: 'Handout (print)',
    handoutTitle: (name, item) => `${name}()${item ? `, item ${item}` : ''}: where each point lives`,
    handoutSource: 'The source',
    handoutMoments: ['After its objects are made', 'After the picture', 'After the deletes'],
    handoutQuestions: 'Questions',
    memoryBeforeDemonstration: 'Memory is drawn here as a demonstration runs: 1 to 5 on the PC runs one.',
    memoryUnknown: 'The trace says nothing of memory here: its steps are the PC\'s.',
    automatic: name => (name ? `Automatic storage of ${name}()` : 'Automatic storage'),
    automaticGone: name => `Automatic storage of ${name}(), gone: it has returned`,
    heap: 'The heap',
    heapEmpty: 'nothing on it',
    membersUnknown: 'its members not in the trace',
    notConstructed: bytes => (bytes ? `${bytes} bytes, not constructed yet` : 'not constructed yet'),
    deleted: 'deleted',
    arrayOf: (bytes, address) => `new[] ${bytes} bytes at ${address}`,
    notShownYet: 'not written yet',
    pointsAt: address => `points at ${address}`,
    sourceTitle: 'The source',
    sourceUnknown: (file, line) => `${file}${line ? `, line ${line},` : ''} is not in the page.`,
    noSourceLine: 'The trace names no line of the source here.',
    extendedKey: name => (name ? `${name}, a key with no character: its scan code comes next`
                               : 'a key with no character: its scan code comes next'),
    scanCode: name => (name ? `the scan code of ${name}` : 'a scan code'),
    begins: (name, item) => `${name}() begins${item ? `: item ${item}` : ''}`,
    ends: name => `${name}() returns`,
    made: (kind, bytes, address) => (address === '0x0' ? `${kind} ${bytes} bytes: none left (0x0)`
                                                       : `${kind}: ${bytes} bytes on the heap at ${address}`),
    freed: (kind, address) => `${kind} ${address}`,
    constructs: (call, reach) => `${call} constructs ` + (
      reach.kind === 'name' ? reach.text : reach.kind === 'pointer' ? `*${reach.text}`
      : `the object at ${reach.text}${reach.heap ? ', on the heap' : ''}`),
    gives: (call, value) => `${call} returns ${value}`,
    lessonLines: n => `and ${n} lines about the points and the heap`,
    textMode: (c, r) => `text mode, ${c} × ${r} characters`,
    graphicsMode: (w, h) => `initgraph: graphics mode, ${w} × ${h} pixels`,
    initFailed: c => `initgraph failed: graphresult() is ${c}`,
    background: (c, name) => `setbkcolor(${c}): the background is ${name}`,
    returns: key => `getch() returns ${key}`,
    space: 'space',
    colors: ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
             'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta',
             'yellow', 'white'],
    morePixels: n => `and ${n} more putpixel calls`,
    graphicsScreen: (w, h, n) => `Graphics mode, ${w} × ${h}: ${n} pixels plotted on the ` +
                                 'background. Any key returns to the menu.',
    endedWith: s => `The program ended with exit status ${s}.`,
  },
};

// The page's language: 'en' or 'ru'.
export function browserLanguage() {
  for (const tag of navigator.languages || [navigator.language || 'en']) {
    const language = tag.toLowerCase().split('-')[0];
    if (kLanguages.includes(language)) return language;
  }
  return 'en';
}

// The other languages' modules. In the page in one file they are inside it, there at once.
const kMoreWords = {ru: () => import('./words_ru.js')};

// Resolves once the words of `language` are in kWords.
const wordsLoading = {};
export function wordsLoaded(language) {
  if (kWords[language]) return Promise.resolve();
  wordsLoading[language] ??= kMoreWords[language]().then(
    module => { kWords[language] = module.default; },
    e => {
      delete wordsLoading[language];
      throw new Error(`words_${language}.js could not be loaded (${e.message || e})`);
    });
  return wordsLoading[language];
}

// Puts the words of `language` into the page: an element's text (data-words, which may hold
// markup of this table's own), its label (data-words-label), the tab's title and the page's
// language.
export function applyWords(language) {
  const words = kWords[language];
  document.documentElement.lang = language;
  document.title = words.title;
  for (const element of document.querySelectorAll('[data-words]'))
    element.innerHTML = words[element.dataset.words];
  for (const element of document.querySelectorAll('[data-words-label]'))
    element.setAttribute('aria-label', words[element.dataset.wordsLabel]);
  return words;
}
