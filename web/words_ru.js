// The page's own words in Russian (words.js has the English and says how the page chooses).

const ru = {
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
  linesPassedOver: (named, count) => 'Пропущены, так как страница не может их прочитать: ' +
    `${named.join('; ')}${count > named.length ? `; и ещё ${count - named.length}` : ''}.`,
  lineUnread: (n, text, why) => `строка ${n} («${text}»: ${ru.unreadWhy[why]})`,
  unreadWhy: {long: 'слишком длинная', unknown: 'такой строки страница не знает',
              shape: 'её слова не те, что у такой строки',
              size: 'её размер не делится на число элементов'},
  lineCut: (n, text) => `Строка ${n} («${text}») без конца строки: она оборвана и пропущена.`,
  moreCells: (n, bytes) => `… и ещё ${n} (всего ${bytes} байт)`,
  moreBlocks: n => `… и ещё блоков: ${n}`,
  recordingElsewhere: 'По адресу можно открыть только запись с сайта этой страницы.',
  recordingWithout: 'В этой записи нет ни одного примера.',
  noDemonstration: 'Примеров ещё не было: клавиши 1–5 на ПК запускают пример.',
  graphicsSession: 'графический режим',
  itemName: (name, item) => (item ? `${name} (пункт ${item})` : name),
  following: (name, item, count) => `${ru.itemName(name, item)}: пока шагов ${count}; ` +
                                    'экран показывает программу.',
  atStep: (name, item, n, count) => `${ru.itemName(name, item)}: шаг ${n} из ${count}.`,
  stepPicture: (n, count, w, h, pixels) =>
    `Шаг ${n} из ${count}: картинка, какой она была, графический режим ${w} × ${h}, ` +
    `нарисовано пикселей: ${pixels}.`,
  stepText: (n, count) => `Шаг ${n} из ${count}: текстовый режим, его экран не показан.`,
  notSet: 'не задано',
  membersNotSet: 'x, y, color не заданы',
  pointerKind: {null: 'null', dangling: 'висячий: его объект удалён',
                garbage: 'мусор: указывает на то, чего урок не создавал'},
  legendLabel: 'Что означают обозначения памяти',
  legendSample: {unset: 'не задано', null: 'null', dangling: 'висячий', garbage: 'мусор',
                 deleted: 'удалён', mistake: 'ошибка'},
  legend: {unset: 'ничто не записывало сюда с тех пор, как появилась эта память',
           null: 'указатель, равный 0', dangling: 'указатель на то, что урок удалил',
           garbage: 'указатель на то, чего урок не создавал', deleted: 'возвращено через delete',
           mistake: 'ошибка урока, названная там, где она случилась'},
  declaration: (declaration, bytes) => `${declaration}: ${bytes} байт`,
  typeAndSize: (type, bytes) => `${type}, ${bytes} байт`,
  bytes: n => `${n} байт`,
  mistake: (kind, detail) => ({
    leak: 'утечка: на это ничто не указывает', 'double-delete': 'удалено дважды',
    'wrong-delete': 'удалено не тем delete (delete для new[] или delete[] для new)',
    'deleted-object': `использовано после удаления${detail ? ` (${detail})` : ''}`,
    'not-from-new': 'удалено, но получено не от new'}[kind] || kind),
  mistakeAtStep: text => `Ошибка урока здесь: ${text}.`,
  unwatched: cause => `Эта сборка не следит за уроком (${cause}): его память здесь показать ` +
                      'нельзя, только шаги ПК.',
  getterOrder: (first, second) => 'Порядок этих двух вызовов C++ оставляет компилятору: ' +
                                  `здесь ${first}() выполняется раньше ${second}().`,
  memoryBeforeDemonstration: 'Память показывается здесь, пока идёт пример: клавиши 1–5 на ПК запускают его.',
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
};

export default ru;
