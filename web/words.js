// The page's own words in English and in Russian. The PC's screen is not among them: it shows
// what the program prints, as it is. The page starts in the browser's language when it is one of
// these, else in English; the language button switches.
'use strict';

const kWords = {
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
    pointsAtNothing: 'points at nothing alive',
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
  ru: {
    title: 'cpoint: пиксель с координатами и цветом',
    intro: 'Небольшая учебная программа для 16-разрядного ПК, здесь в браузере. Клавиши 1–5 ' +
           'запускают примеры, любая клавиша возвращает в меню, 6 завершает программу.',
    fromDisk: 'Открытая с диска, эта страница не может загрузить программу: откройте ' +
              'cpoint-demo.html из той же папки (он работает с диска) или раздайте эту папку ' +
              'веб-сервером (./run-web).',
    otherLanguage: 'In English',
    otherLanguageLabel: 'Show the page in English',
    pcLabel: 'ПК',
    screenLabel: 'Экран ПК',
    keyboardPc: 'Клавиатура у ПК. Tab и Shift+Tab — тоже его клавиши; чтобы уйти с экрана ' +
                'клавиатурой, удерживайте Esc секунду.',
    keyboardPage: 'Клавиатура не у ПК: щёлкните по экрану или перейдите на него клавишей Tab, ' +
                  'чтобы вернуть её.',
    fullScreen: 'Во весь экран',
    showKeys: 'Клавиши на экране',
    keysLabel: 'Клавиши ПК',
    anyKey: 'любая клавиша',
    ended: 'Программа завершилась с кодом',
    again: 'Запустить снова',
    adapter: 'Видеоадаптер',
    adapterVga: 'VGA, 640 × 480',
    adapterEga: 'EGA, 640 × 350',
    adapterNone: 'нет',
    driver: 'файл драйвера EGAVGA.BGI в текущей папке',
    restart: 'Запустить снова с этими настройками',
    formsTitle: 'Пять способов хранить точки',
    item: 'пункт', declaration: 'объявление', holds: 'что хранит',
    form1: 'один объект в собственной (автоматической) памяти функции',
    form2: 'указатель на один объект в куче, удаляемый до ожидания клавиши',
    form3: 'массив из десяти объектов в автоматической памяти',
    form4: 'массив из десяти указателей, каждый на объект в куче, создаваемые по одному',
    form5: 'указатель на массив из десяти указателей в куче, каждый на объект в куче',
    formsNote: 'Пункты 1 и 2 рисуют три пикселя, пункты 3–5 — одни и те же тридцать. ' +
               'Нажатие на строку нажимает её цифру.',
    glossTitle: 'Слова меню',
    glossIntro: 'Меню написано русскими словами латинскими буквами:',
    onScreen: 'на экране', meaning: 'по-русски',
    gloss1: 'Лабораторная работа', gloss2: 'Задание: реализовать класс cpoint.', gloss3: 'Выход',
    glossNames: 'Имена в программе — из тех же слов: <code>vivod</code> — «вывод», ' +
                '<code>sluchai</code> — «случай», <code>drawlinia</code> — «нарисовать линию», ' +
                '<code>chislo</code> — «число».',
    teacherTitle: 'Что сделала программа',
    teacherIntro: 'Где начинается и кончается каждый пример, что он создаёт и удаляет в куче, ' +
                  'вызовы членов <code>cpoint</code>, каждая смена режима, ' +
                  '<code>setbkcolor</code>, <code>putpixel</code> и клавиша — в том порядке, в ' +
                  'каком они были.',
    savePicture: 'Сохранить последнюю картинку (PNG)',
    lessonTitle: 'Где живёт каждая точка',
    lessonIntro: 'Последний пример по шагам: собственная (автоматическая) память его функции и ' +
                 'куча, каждый объект с адресом и членами, каждый указатель — стрелкой к тому, ' +
                 'на что он указывает, и выполняемая строка исходного текста. На шаге экран ПК ' +
                 'показывает картинку, какой она была тогда; клавиша на ПК возвращает к программе.',
    stepperLabel: 'Шаги примера',
    stepFirst: '⏮ В начало', stepBack: '◀ Назад', stepForward: 'Вперёд ▶', stepLast: 'В конец ⏭',
    play: '▶ Пуск', pause: '⏸ Пауза',
    speed: 'Скорость',
    stepsPerSecond: n => `шагов в секунду: ${n}`,
    stepSlider: 'Шаг',
    stepOf: (n, count) => `шаг ${n} из ${count}`,
    stepLink: 'Ссылка на этот шаг',
    memoryLabel: 'Память на этом шаге',
    openRecording: 'Открыть запись (trace.txt):',
    demonstrationLabel: 'Пример из записи',
    demonstrationNamed: (name, item, line) =>
      `${item ? `пункт ${item}: ` : ''}${name}, со строки ${line}`,
    recordingShown: (name, count, lines) =>
      `Запись ${name}: строк ${lines}, примеров ${count}. «Запустить снова с этими ` +
      'настройками» снова запускает программу.',
    recordingFailed: (name, why) => `Запись ${name} не удалось прочитать (${why}).`,
    recordingElsewhere: 'По адресу можно открыть только запись с сайта этой страницы.',
    recordingWithout: 'В этой записи нет ни одного примера.',
    noDemonstration: 'Примеров ещё не было: клавиши 1–5 на ПК запускают пример.',
    graphicsSession: 'графический режим',
    itemName: (name, item) => (item ? `${name} (пункт ${item})` : name),
    following: (name, item, count) => `${kWords.ru.itemName(name, item)}: пока шагов ${count}; ` +
                                      'экран показывает программу.',
    atStep: (name, item, n, count) => `${kWords.ru.itemName(name, item)}: шаг ${n} из ${count}.`,
    stepPicture: (n, count, w, h, pixels) =>
      `Шаг ${n} из ${count}: картинка, какой она была, графический режим ${w} × ${h}, ` +
      `нарисовано пикселей: ${pixels}.`,
    stepText: (n, count) => `Шаг ${n} из ${count}: текстовый режим, его экран не показан.`,
    memoryUnknown: 'Здесь запись ничего не говорит о памяти: её шаги — события ПК.',
    automatic: name => (name ? `Автоматическая память ${name}()` : 'Автоматическая память'),
    automaticGone: name => `Автоматическая память ${name}() освобождена: функция вернулась`,
    heap: 'Куча',
    heapEmpty: 'в ней ничего нет',
    membersUnknown: 'членов нет в записи',
    notConstructed: bytes => (bytes ? `${bytes} байт, ещё не сконструирован` : 'ещё не сконструирован'),
    deleted: 'удалён',
    arrayOf: (bytes, address) => `new[] ${bytes} байт по адресу ${address}`,
    notShownYet: 'ещё не записано',
    pointsAt: address => `указывает на ${address}`,
    pointsAtNothing: 'не указывает ни на что живое',
    sourceTitle: 'Исходный текст',
    sourceUnknown: (file, line) => `${file}${line ? `, строки ${line},` : ''} нет на странице.`,
    noSourceLine: 'Здесь запись не называет строк исходного текста.',
    extendedKey: name => (name ? `${name}, клавиша без символа: следом её скан-код`
                               : 'клавиша без символа: следом её скан-код'),
    scanCode: name => (name ? `скан-код ${name}` : 'скан-код'),
    begins: (name, item) => `начинается ${name}()${item ? `: пункт ${item}` : ''}`,
    ends: name => `${name}() возвращается`,
    made: (kind, bytes, address) => (address === '0x0' ? `${kind} ${bytes} байт: места нет (0x0)`
                                                       : `${kind}: ${bytes} байт в куче по адресу ${address}`),
    freed: (kind, address) => `${kind} ${address}`,
    constructs: (call, reach) => `${call} создаёт ` + (
      reach.kind === 'name' ? reach.text : reach.kind === 'pointer' ? `*${reach.text}`
      : `объект по адресу ${reach.text}${reach.heap ? ' в куче' : ''}`),
    gives: (call, value) => `${call} возвращает ${value}`,
    lessonLines: n => `и строк о точках и куче: ${n}`,
    textMode: (c, r) => `текстовый режим, ${c} × ${r} символов`,
    graphicsMode: (w, h) => `initgraph: графический режим, ${w} × ${h} пикселей`,
    initFailed: c => `initgraph не удался: graphresult() равно ${c}`,
    background: (c, name) => `setbkcolor(${c}): фон ${name}`,
    returns: key => `getch() возвращает ${key}`,
    space: 'пробел',
    colors: ['чёрный', 'синий', 'зелёный', 'бирюзовый', 'красный', 'пурпурный', 'коричневый',
             'светло-серый', 'тёмно-серый', 'голубой', 'светло-зелёный', 'светло-бирюзовый',
             'светло-красный', 'светло-пурпурный', 'жёлтый', 'белый'],
    morePixels: n => `и ещё вызовов putpixel: ${n}`,
    graphicsScreen: (w, h, n) => `Графический режим, ${w} × ${h}: на фоне нарисовано ` +
                                 `пикселей: ${n}. Любая клавиша возвращает в меню.`,
    endedWith: s => `Программа завершилась с кодом ${s}.`,
  },
};

// The page's language: 'en' or 'ru'.
function browserLanguage() {
  for (const tag of navigator.languages || [navigator.language || 'en']) {
    const language = tag.toLowerCase().split('-')[0];
    if (language in kWords) return language;
  }
  return 'en';
}

// Puts the words of `language` into the page: an element's text (data-words, which may hold
// markup of this table's own), its label (data-words-label), and the page's language.
function applyWords(language) {
  const words = kWords[language];
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('[data-words]'))
    element.innerHTML = words[element.dataset.words];
  for (const element of document.querySelectorAll('[data-words-label]'))
    element.setAttribute('aria-label', words[element.dataset.wordsLabel]);
  return words;
}
