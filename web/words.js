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
    teacherIntro: 'Every mode change, <code>setbkcolor</code>, <code>putpixel</code> and key, in ' +
                  'the order they happened.',
    replay: 'Plot the last picture again, pixel by pixel',
    replayLabel: 'The last picture, plotted again',
    savePicture: 'Save the last picture (PNG)',
    pixelAt: (n, x, y, off) => `pixel ${n}: (${x}, ${y})${off ? ', off the screen' : ''}`,
    plotted: n => `${n} pixels plotted`,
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
    teacherIntro: 'Каждая смена режима, <code>setbkcolor</code>, <code>putpixel</code> и ' +
                  'клавиша — в том порядке, в каком они были.',
    replay: 'Нарисовать последнюю картинку заново, по пикселю',
    replayLabel: 'Последняя картинка, нарисованная заново',
    savePicture: 'Сохранить последнюю картинку (PNG)',
    pixelAt: (n, x, y, off) => `пиксель ${n}: (${x}, ${y})${off ? ', за пределами экрана' : ''}`,
    plotted: n => `нарисовано пикселей: ${n}`,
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
