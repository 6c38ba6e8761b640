#!/usr/bin/python3
"""The program on its web page, in headless Chromium: the canvas against the rasteriser's own
picture, the demonstrations by their keys, the error report, the teacher's view; the lesson's
view (memory, source line and trace at a step, stepping, links to a step, a recording opened);
the page at the sizes a class meets it (phones, a tablet, a projector), its keys on the screen,
the keyboard's way in and out, full screen, the page in one file from disk, what the server
sends, its accessibility, its two languages, and a long session that stays the same size.

usage: page_test.py PAGE_FOLDER MAIN_SCREEN_PICTURES_TOOL AXE_CORE_SCRIPT NATIVE_PROGRAM
    RECORDINGS_FOLDER

The recordings are served beside the page, under recordings/.
"""
import base64
import gzip
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
sys.path.insert(0, os.path.join(TREE, 'tools'))
sys.path.insert(0, os.path.join(TREE, 'tests', 'lesson'))
import page_server  # noqa: E402
import page_keys  # noqa: E402
import lesson_model  # noqa: E402

PAGE_FOLDER, PICTURES_TOOL, AXE_CORE, NATIVE_PROGRAM, RECORDINGS = sys.argv[1:6]
# Where to write the screenshots of the page's closing notes, when they are asked for.
SCREENSHOTS = os.environ.get('CPOINT_SCREENSHOTS')
TEXT_SIZE, CANVAS_SIZE = (720, 400), (720, 480)
BLACK, BROWN, GREEN, RED, MAGENTA = (0, 0, 0), (170, 85, 0), (0, 170, 0), (170, 0, 0), (170, 0, 170)

# Item 3's thirty pixels in plotting order: three a point, ten points.
ITEM_3_PIXELS = [p for i in range(10) for p in (
    (100 + 20 * i, 200 + 20 * i, 5), (110 + 20 * i, 210 + 20 * i, 2), (210 + 20 * i, 110 + 20 * i, 2))]
ITEM_1_PIXELS = [(20, 20, 4), (100, 100, 5), (110, 110, 5)]
COLOURS = {2: GREEN, 4: RED, 5: MAGENTA}
MENU_ROWS = ['  Laboratornaya rabota   2', '    Zadanie: Realizovat class cpoint.']

# The sizes a class meets the page at: CSS pixels, device pixels a CSS pixel, touch, and the
# scale the screen must get there (a 320-pixel phone holds no whole scale of the 720-pixel
# text screen: its screen scrolls sideways in its frame at 1).
SIZES = [
    ((320, 568), 2, True, 1), ((390, 844), 3, True, 1), ((768, 1024), 2, True, 2),
    ((1024, 768), 1, False, 1), ((1366, 768), 1, False, 1), ((1920, 1080), 1, False, 2),
]
DESKTOP = ((1400, 900), 1, False)

READ_CANVAS = """
const canvas = document.getElementById('screen');
const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let text = '';
for (let i = 0; i < bytes.length; i += 0x8000)
  text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
return [canvas.width, canvas.height, btoa(text)];
"""

# The screen's rectangle as it shows (its frame may clip it), and every rectangle of text or of a
# control on the page, in CSS pixels.
LAYOUT = """
const screen = document.getElementById('screen');
const frame = document.getElementById('screen-frame').getBoundingClientRect();
const own = screen.getBoundingClientRect();
const shown = {left: Math.max(own.left, frame.left), top: Math.max(own.top, frame.top),
               right: Math.min(own.right, frame.right), bottom: Math.min(own.bottom, frame.bottom)};
const others = [];
// What of a rectangle is seen: a box that scrolls its contents shows them only within itself.
const seenOf = (r, element) => {
  let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
  for (let e = element; e && e !== document.body; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const box = e.getBoundingClientRect();
    [left, top] = [Math.max(left, box.left), Math.max(top, box.top)];
    [right, bottom] = [Math.min(right, box.right), Math.min(bottom, box.bottom)];
  }
  return right > left && bottom > top ? [left, top, right, bottom] : null;
};
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  if (!node.textContent.trim() || node.parentElement.closest('.visually-hidden, #screen-marks')) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  for (const r of range.getClientRects()) {
    const seen = seenOf(r, node.parentElement);
    if (seen) others.push([node.textContent.trim().slice(0, 30), ...seen]);
  }
}
for (const e of document.querySelectorAll('button, select, input, table, #trace')) {
  const r = e.getBoundingClientRect();
  if (r.width > 0) others.push([e.id || e.tagName, r.left, r.top, r.right, r.bottom]);
}
return {shown, own: [own.width, own.height], device: [screen.width, screen.height],
        ratio: devicePixelRatio, others, scale: +document.body.dataset.scale,
        pageWidth: document.documentElement.scrollWidth, viewWidth: innerWidth,
        keysShown: document.getElementById('keys').getClientRects().length > 0};
"""


# What the page holds: its file system's bytes, its elements, its JavaScript heap after a
# collection is asked for separately.
HOLDINGS = """
const run = cpointPage.run;
let bytes = 0, files = 0;
const walk = path => {
  for (const name of run.module.FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const full = path === '/' ? '/' + name : path + '/' + name;
    if (full === '/dev' || full === '/proc') continue;
    const stat = run.module.FS.stat(full);
    if (run.module.FS.isDir(stat.mode)) walk(full);
    else { bytes += stat.size; files += 1; }
  }
};
walk('/');
return {bytes, files, elements: document.getElementsByTagName('*').length,
        recording: run.module.FS.readdir('/recording').filter(n => n !== '.' && n !== '..')};
"""


def decode_png(data):
    """The pixels of an 8-bit RGB or RGBA PNG without interlace, as Chromium's screenshots are."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    channels = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * channels
    rgba, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + left) & 255
            elif kind == 2: line[i] = (line[i] + up) & 255
            elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        for x in range(width):
            rgba += line[x * channels:x * channels + 3] + b'\xff'
    return width, height, bytes(rgba)


class Canvas:
    """The canvas's pixels as read back, seen at the PC's own pixel size."""

    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba
        self.scale = width // CANVAS_SIZE[0]

    def at(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.rgba[i:i + 3])

    def picture(self, width, height):
        """The picture of a mode as the canvas shows it, one sample a picture pixel: centred, at
        the canvas's scale, a 350-line mode in the same 4:3 frame as a 480-line one."""
        shown_height = width * 3 // 4 if height == 350 else height
        place_width, place_height = width * self.scale, shown_height * self.scale
        left, top = (self.width - place_width) // 2, (self.height - place_height) // 2
        first = lambda i, size, place: -(-i * place // size)  # the first canvas pixel of pixel i
        rows = []
        for y in range(height):
            row = bytearray()
            for x in range(width):
                row += bytes(self.at(left + first(x, width, place_width),
                                     top + first(y, height, place_height)))
            rows.append(bytes(row))
        return rows

    def colours_outside(self, left, top, width, height):
        """Every colour of the canvas outside the rectangle."""
        found = set()
        for y in range(self.height):
            for x in range(self.width):
                if not (left <= x < left + width and top <= y < top + height):
                    found.add(self.at(x, y))
        return found


def lesson_events(trace):
    """A trace as two builds of the program can agree on it: each address named by the order it
    first appears in in its demonstration, the getters of one line in one order (each compiler
    has its own), and the bytes of a pointer and of an array of pointers left out (a pointer is
    four bytes on the page, eight natively). What the lesson's storage holds is not an event of
    its own: each event comes with the values written so far for each number and pointer there,
    and how many times each was written (what one held before the lesson gave it a value differs
    from build to build)."""
    events, names, getters, held = [], {}, [], {}

    def named(word, naming=True):
        if not word.startswith('0x') or word == '0x0':
            return word
        address, bracket, rest = word.partition('[')
        if address not in names:
            if not naming:
                return '?'  # a value no event of the lesson has named: what was there before
            names[address] = f'@{len(names)}'
        return names[address] + bracket + rest

    for line in trace.splitlines() + ['']:
        words = line.split()
        if words[:1] == ['begin']:
            names, held = {}, {}
        if words[:1] == ['holds']:
            slot, value = named(words[1], naming=False), named(words[2], naming=False)
            held[slot] = (value, held.get(slot, (None, 0))[1] + 1)
            continue
        words = [named(w) for w in words]
        if words[:1] == ['new[]']:
            words[1] = 'BYTES'
        if words[:1] == ['variable'] and '*' in words[2]:
            words[-1] = 'BYTES'
        if words[:1] == ['cpoint'] and words[3:4] == ['=']:
            getters.append(' '.join(words))
            continue
        events += [(g, dict(held)) for g in sorted(getters)]
        if words:
            events.append((' '.join(words), dict(held)))
        getters = []
    return events


def demonstration(recording, name):
    """A demonstration of a recording as the view steps through it: its lines from begin to end,
    the lines that are steps, and the source line last named before each step."""
    kinds = {'begin', 'end', 'new', 'new[]', 'delete', 'delete[]', 'cpoint', 'pixel', 'key',
             'graphics', 'text', 'bkcolor', 'error'}
    with open(os.path.join(RECORDINGS, recording)) as f:
        lines = f.read().splitlines()
    lines = lines[lines.index(f'begin {name}'):lines.index(f'end {name}') + 1]
    steps, line_before, source = [], [], None
    for line in lines:
        if line.startswith('line '):
            source = int(line.split()[2])
        elif line.split()[0] in kinds:
            steps.append(line)
            line_before.append(source)
    return {'lines': lines, 'steps': steps, 'line_before': line_before}


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    magic, width, height, _, pixels = data.split(maxsplit=4)
    assert magic == b'P6'
    width, height = int(width), int(height)
    return [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]



class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The site: the page's folder as it is, and the recordings beside it.
        cls.site = tempfile.TemporaryDirectory()
        for name in os.listdir(PAGE_FOLDER):
            os.symlink(os.path.join(os.path.abspath(PAGE_FOLDER), name), os.path.join(cls.site.name, name))
        os.symlink(os.path.abspath(RECORDINGS), os.path.join(cls.site.name, 'recordings'))
        # Recordings too long to keep in the tree, written here (write_generated).
        os.mkdir(os.path.join(cls.site.name, 'generated'))
        cls.server, cls.url = page_server.serve_in_background(cls.site.name)
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        options.add_argument('--headless=new')
        options.add_argument('--window-size=1400,900')
        options.add_argument('--force-device-scale-factor=1')
        options.add_argument('--screen-info={1920x1080}')  # a projector's, for full screen
        options.add_argument('--lang=en-GB')
        options.add_argument('--allow-file-access-from-files')
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
        cls.browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.site.cleanup()

    def tearDown(self):
        self.browser.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        self.browser.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
        self.browser.execute_cdp_cmd('Network.setUserAgentOverride',
                                     {'userAgent': self.user_agent(), 'acceptLanguage': 'en-GB'})

    # --- The page and its keys.

    def user_agent(self):
        return self.browser.execute_script('return navigator.userAgent')

    def emulate(self, size, ratio, touch):
        """The page as a device of this size shows it: CSS pixels, device pixels a CSS pixel,
        and a touch screen (with no pointer that hovers) or a mouse."""
        width, height = size
        self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': touch})
        self.browser.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                     {'enabled': touch, 'maxTouchPoints': 5})

    def tap(self, selector):
        """A finger on the element's middle, and off again, once it is scrolled into view."""
        x, y = self.browser.execute_script(
            'const e = document.querySelector(arguments[0]);'
            'e.scrollIntoView({block: "nearest"});'
            'const r = e.getBoundingClientRect();'
            'return [r.left + r.width / 2, r.top + r.height / 2];', selector)
        self.browser.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
        self.browser.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def open(self, query='', url=None):
        self.browser.get((url or self.url) + query)
        self.wait_for_key_waits(1)
        self.screen = self.browser.find_element('id', 'screen')

    def dataset(self, name):
        return self.browser.execute_script(f'return document.body.dataset.{name}')

    def wait_until(self, what, condition, timeout_s=10):
        deadline = time.monotonic() + timeout_s
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f'the page did not get there: {what}')
            time.sleep(0.02)

    def wait_for_key_waits(self, count):
        self.wait_until(f'{count} key waits', lambda: int(self.dataset('keyWaits') or 0) >= count)

    def press(self, key, key_waits_after):
        if key == 'Alt+N':
            ActionChains(self.browser).key_down(Keys.ALT).send_keys('n').key_up(Keys.ALT).perform()
        else:
            self.screen.send_keys(key)
        self.wait_for_key_waits(key_waits_after)

    def type_to_focus(self, key):
        """A key typed wherever the focus is, as a person at the keyboard types it."""
        ActionChains(self.browser).send_keys(key).perform()

    def focused(self):
        return self.browser.execute_script('return document.activeElement.id')

    def wait_for_status(self):
        self.wait_until('the end', lambda: self.dataset('state') == 'ended')
        status = self.browser.find_element('id', 'status').text
        self.assertTrue(self.browser.find_element('id', 'ended').is_displayed())
        return int(status)

    def canvas(self):
        width, height, data = self.browser.execute_script(READ_CANVAS)
        return Canvas(width, height, base64.b64decode(data))

    def screenshot_of(self, selector):
        """An element as the browser shows it, cut from a screenshot of the page (PNG)."""
        r = self.browser.execute_script(
            "const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'nearest'});"
            "const r = e.getBoundingClientRect();"
            "return [r.left + scrollX, r.top + scrollY, r.width, r.height];", selector)
        shot = self.browser.execute_cdp_cmd('Page.captureScreenshot', {
            'format': 'png', 'clip': {'x': r[0], 'y': r[1], 'width': r[2], 'height': r[3],
                                      'scale': 1}})
        return base64.b64decode(shot['data'])

    def screenshot_of_screen(self):
        """The PC's screen as the browser shows it, its own device pixels cut from a
        screenshot of the page."""
        self.browser.execute_script("document.getElementById('screen').scrollIntoView()")
        return Canvas(*decode_png(self.screenshot_of('#screen')))

    def trace(self, kind=None):
        items = self.browser.find_elements('css selector', '#trace li')
        lines = [item.get_attribute('data-line') for item in items]
        return [line for line in lines if kind is None or line.startswith(kind + ' ')]

    def text_rows(self):
        """The text screen's rows as the recording's newest text snapshot has them."""
        snapshot = self.browser.execute_script('return cpointPage.run.newestTextScreen()')
        return [row.rstrip() for row in snapshot.split('\n')[2:27]]

    def assert_picture(self, canvas, width, height, pixels):
        """The graphics picture: these pixels on brown, nothing else, black around it."""
        rows = canvas.picture(width, height)
        expected = {(x, y): COLOURS[c] for x, y, c in pixels if y < height}
        for y, row in enumerate(rows):
            for x in range(width):
                seen = tuple(row[x * 3:x * 3 + 3])
                self.assertEqual(seen, expected.get((x, y), BROWN), f'pixel ({x}, {y})')

    # --- The program on the page.

    def test_the_canvas_shows_the_rasterisers_main_screen_exactly(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([PICTURES_TOOL, folder], check=True)
            shown = read_ppm(os.path.join(folder, 'main_screen_cursor_shown.ppm'))
            hidden = read_ppm(os.path.join(folder, 'main_screen_cursor_hidden.ppm'))
        self.open()
        canvas = self.canvas()
        self.assertEqual((canvas.width % CANVAS_SIZE[0], canvas.height % CANVAS_SIZE[1]), (0, 0))
        self.assertEqual(canvas.width // CANVAS_SIZE[0], canvas.height // CANVAS_SIZE[1])
        picture = canvas.picture(*TEXT_SIZE)
        self.assertIn(picture, (shown, hidden), 'the canvas is not the rasteriser\'s main screen')
        self.assertNotEqual(shown, hidden)
        # Every canvas pixel of a picture pixel shows it, and the bands above and below are black.
        s = canvas.scale
        top = (canvas.height - TEXT_SIZE[1] * s) // 2
        for y in range(0, TEXT_SIZE[1] * s, 7):
            for x in range(0, TEXT_SIZE[0] * s, 5):
                self.assertEqual(canvas.at(x, top + y), canvas.at(x - x % s, top + y - y % s))
        self.assertEqual(canvas.colours_outside(0, top, canvas.width, TEXT_SIZE[1] * s), {BLACK})

    def test_item_3_draws_thirty_points_on_brown_then_6_ends_with_status_0(self):
        self.open()
        self.press('3', 2)
        self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
        self.assertEqual(self.trace('pixel'), [f'pixel {x} {y} {c}' for x, y, c in ITEM_3_PIXELS])
        self.assertEqual(self.trace('graphics') + self.trace('bkcolor'),
                         ['graphics 640 480', 'bkcolor 6'])
        self.press('x', 3)
        self.press('6', 3)
        self.assertEqual(self.wait_for_status(), 0)
        self.assertEqual(self.trace('key'), ['key 51', 'key 120', 'key 54'])

    def test_ega_loses_the_five_pixels_below_its_last_row(self):
        self.open('?adapter=ega')
        self.press('3', 2)
        self.assert_picture(self.canvas(), 640, 350, ITEM_3_PIXELS)
        self.assertEqual(len(self.trace('pixel')), 30)  # all handed to putpixel, five clipped

    def test_alt_n_redraws_then_starts_item_1_and_f1_only_redraws(self):
        self.open()
        main_screen = self.text_rows()
        self.press(Keys.F1, 3)  # 0, then the scan code 59: two redraws
        self.assertEqual(self.trace('key'), ['key 0', 'key 59'])
        self.assertEqual(self.trace('graphics'), [])
        self.assertEqual(self.text_rows(), main_screen)
        self.press('Alt+N', 5)  # 0 redraws, then the scan code 49 is "1"
        self.assertEqual(self.trace('key')[2:], ['key 0', 'key 49'])
        self.assert_picture(self.canvas(), 640, 480, ITEM_1_PIXELS)
        # The list names the keys: a 0 and the scan code after it are one key, not a character.
        said = [item.text for item in self.browser.find_elements('css selector', '#trace li[data-kind="key"]')]
        self.assertEqual(said, [
            'getch() returns 0 (F1, a key with no character: its scan code comes next)',
            'getch() returns 59 (the scan code of F1)',
            'getch() returns 0 (Alt+N, a key with no character: its scan code comes next)',
            'getch() returns 49 (the scan code of Alt+N)'])

    def test_without_the_driver_file_the_report_then_status_1(self):
        cases = [('?driver=absent', 'Graphics error: Device driver file not found (EGAVGA.BGI)', -3),
                 ('?adapter=none', 'Graphics error: Graphics hardware not detected', -2)]
        for query, first_line, code in cases:
            with self.subTest(query):
                self.open(query)
                self.press('3', 2)
                self.assertEqual(self.trace('error'), [f'error {code}'])
                self.assertEqual(self.trace('graphics'), [])
                rows = self.text_rows()
                self.assertEqual(rows[8:10], [first_line, 'Press any key to halt:'])
                self.press('x', 2)
                self.assertEqual(self.wait_for_status(), 1)

    def test_start_again_runs_a_new_program(self):
        self.open()
        self.press('6', 1)
        self.assertEqual(self.wait_for_status(), 0)
        self.browser.find_element('id', 'again').click()
        self.wait_until('a new run', lambda: self.dataset('state') == 'running')
        self.assertEqual(self.trace(), ['text 80 25'])
        self.press('6', 1)
        self.assertEqual(self.wait_for_status(), 0)

    def test_the_recording_tells_where_each_point_lives_as_the_native_program_does(self):
        self.open()
        # The page takes the trace out of its file as it reads it: the test keeps all it takes.
        self.browser.execute_script("""
            window.wholeTrace = '';
            const run = cpointPage.run;
            const take = run.takeRecording.bind(run);
            run.takeRecording = () => { const t = take(); window.wholeTrace += t.trace; return t; };""")
        for waits, key in enumerate('1x2x3x4x5x', start=2):
            self.press(key, waits)
        page = self.browser.execute_script('return window.wholeTrace')
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(os.path.join(os.path.dirname(NATIVE_PROGRAM), 'EGAVGA.BGI'), folder)
            recording = os.path.join(folder, 'rec')
            subprocess.run([NATIVE_PROGRAM], cwd=folder, input=b'1x2x3x4x5x', capture_output=True,
                           env=dict(os.environ, CPOINT_DISPLAY='none', CPOINT_RECORD=recording))
            with open(os.path.join(recording, 'trace.txt'), encoding='utf-8') as f:
                native = f.read()
        kinds = {line.split()[0] for line in page.splitlines()}
        self.assertLessEqual({'begin', 'end', 'line', 'new', 'new[]', 'delete', 'delete[]', 'cpoint',
                              'variable', 'holds', 'members'}, kinds)
        self.assertIn('\nnew[] 40 0x', page)  # ten pointers of four bytes
        self.assertIn('\nvariable point4 cpoint*[10] 0x', page)
        # An automatic object is where its variable says: point1 is the object its constructor
        # is called on, point3 the first of ten, 6 bytes apart.
        for variable, count in (('point1', 1), ('point3', 10)):
            place = re.search(rf'^variable {variable} \S+ (0x[0-9a-f]+) ', page, re.M).group(1)
            after = page[page.index(f'variable {variable} '):]
            made = re.findall(r'^cpoint (0x[0-9a-f]+) cpoint\b', after, re.M)[:count]
            self.assertEqual([int(a, 16) for a in made],
                             [int(place, 16) + 6 * k for k in range(count)], variable)
        # The page's trace is kept from the first key on. The two agree on every event, and on
        # what each number and pointer holds once each build has seen the lesson change it.
        native = native[native.index('key 49'):]
        on_page, natively = lesson_events(page), lesson_events(native)
        self.assertEqual([e for e, _ in on_page], [e for e, _ in natively])
        compared = 0
        for (event, page_held), (_, native_held) in zip(on_page, natively):
            for slot in page_held.keys() & native_held.keys():
                if page_held[slot][1] > 1 and native_held[slot][1] > 1:
                    self.assertEqual(page_held[slot][0], native_held[slot][0], f'{slot} at {event}')
                    compared += 1
        self.assertGreater(compared, 0)
        # And the page's own recording is the lesson step by step, as the model of its
        # statements gives it, pointers of four bytes: every line, every value, what is unset.
        with open(os.path.join(TREE, 'src', 'demo.cpp'), encoding='utf-8') as f:
            expected = lesson_model.expected(f.read(), pointer_bytes=4, key=ord('x'))
        self.assertEqual(lesson_model.differences(expected, lesson_model.recorded(page)), [])

    # --- The lesson's view: where each point lives, at a step.

    def open_recording(self, name, fragment=''):
        self.browser.get(f'{self.url}?recording=recordings/{name}{fragment}')
        self.wait_until('the recording', lambda: self.dataset('state') == 'recording')
        self.screen = self.browser.find_element('id', 'screen')

    def go_to(self, fragment, item, step):
        self.browser.execute_script('location.hash = arguments[0]', fragment)
        self.wait_until(f'step {step} of item {item}', lambda: (
            self.dataset('lessonItem'), self.dataset('lessonStep')) == (str(item), str(step)))

    def shown(self):
        """What the view shows: the step's line in the trace list, the source line marked and
        its text, every object box (its address, and whether struck out) by region, every
        arrow (from the pointer's name to the address), and every cell of memory by its name."""
        return self.browser.execute_script("""
            const now = document.querySelector('#trace li.now');
            const line = document.querySelector('#source-lines li.now');
            const boxes = region => [...document.querySelectorAll(`#memory .${region} .object`)]
                .map(b => [b.dataset.address, b.classList.contains('deleted')]);
            return {trace: now && now.dataset.line,
                    sourceLine: line && +line.dataset.line, source: line && line.textContent,
                    automatic: boxes('automatic'), heap: boxes('heap'),
                    arrows: [...document.querySelectorAll('#memory svg path[data-from]')]
                        .map(p => [p.dataset.from, p.dataset.to]),
                    cells: Object.fromEntries([...document.querySelectorAll('#memory .value')]
                        .map(c => [c.dataset.name, c.dataset.value || null])),
                    held: document.body.dataset.lessonHeld === 'true'};""")

    # --- Hostile recordings: the page stays up, draws a bounded picture, says what it passed
    # over, and ends with a word.

    def write_generated(self, name, lines):
        with open(os.path.join(self.site.name, 'generated', name), 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')

    def open_hostile(self, path):
        """Opens a recording by its address and goes to its last step; returns how many
        elements the page then has and what its memory and recording's state say."""
        self.browser.get(f'{self.url}?recording={path}')
        self.wait_until(f'{path} opened', lambda: self.dataset('state') == 'recording', timeout_s=60)
        self.browser.find_element('id', 'step-last').click()
        self.wait_until(f'{path} at its last step',
                        lambda: self.dataset('lessonStep') == self.dataset('lessonSteps'), timeout_s=60)
        return self.browser.execute_script("""
            return {elements: document.getElementsByTagName('*').length,
                    memory: document.getElementById('memory').textContent,
                    state: document.getElementById('recording-state').textContent,
                    steps: +document.body.dataset.lessonSteps};""")

    def test_a_recording_of_any_size_is_drawn_as_its_first_cells_and_a_summary(self):
        for name, summary in [
                ('holds-huge-index.txt', '… and 2999999985 more (40 bytes in all)'),
                ('new-huge-array.txt', '… and 19999999984 more (80000000000 bytes in all)'),
                ('new-honest-million.txt', '… and 999984 more (4000000 bytes in all)'),
                ('variable-huge.txt', '… and 399999984 more (1600000000 bytes in all)')]:
            with self.subTest(name):
                seen = self.open_hostile(f'recordings/hostile/{name}')
                self.assertIn(summary, seen['memory'])
                self.assertLess(seen['elements'], 600)

    def test_a_line_the_page_cannot_read_is_named_and_passed_over(self):
        seen = self.open_hostile('recordings/hostile/bad-lines.txt')
        for number, why in [(3, 'its size is not a whole number of its elements'),
                            (5, 'not a line the page knows'), (6, 'its words are not those'),
                            (7, 'its words are not those'), (8, 'its words are not those'),
                            (9, 'its words are not those'), (10, 'too long')]:
            self.assertRegex(seen['state'], rf'line {number} \("[^"]*": {why}')
        self.assertEqual(seen['steps'], 2)  # begin and end: every other line passed over
        # `new six` among item 2's lines: the rest of item 2 is read, its object made and deleted.
        seen = self.open_hostile('recordings/hostile/new-six.txt')
        self.assertIn('line 4 ("new six 0x5000"', seen['state'])
        self.assertEqual(seen['steps'], 5)
        # The last line cut short, as a full disk leaves it: named, and no call that never was.
        seen = self.open_hostile('recordings/hostile/cut-last-line.txt')
        self.assertIn('Line 8 ("cpoint 0x50") has no end of line', seen['state'])
        self.assertEqual(seen['steps'], 3)
        self.assertNotIn('cpoint 0x50', self.trace())

    def test_a_long_recording_opens_and_steps_without_overflowing(self):
        # 250 000 pixels in one demonstration, a demonstration of 90 000 lines whose blocks are
        # made and given back at new addresses, and a session of 1500 demonstrations.
        self.write_generated('pixels.txt', ['begin sluchai3', 'graphics 640 480'] + [
            f'pixel {i % 640} {i // 640 % 480} 2' for i in range(250000)] + ['end sluchai3'])
        lines = ['begin sluchai4', 'variable point4 cpoint*[10] 0x5000 40']
        for k in range(10000):
            a = hex(0x100000 + 16 * k)
            lines += ['line demo.cpp 100', f'new 6 {a}', f'cpoint {a} cpoint 1 2 3',
                      f'members {a} 1 2 3', f'holds point4[{k % 10}] {a}', f'cpoint {a} draw',
                      'pixel 1 2 3', f'delete {a}']
        self.write_generated('blocks.txt', lines + ['end sluchai4'])
        with open(os.path.join(RECORDINGS, 'page-items-1-to-5.txt'), encoding='utf-8') as f:
            session = f.read().splitlines()
        self.write_generated('session.txt', session * 300)
        for name, steps in [('pixels.txt', 250003), ('blocks.txt', 50002), ('session.txt', None)]:
            with self.subTest(name):
                seen = self.open_hostile(f'generated/{name}')
                if steps:
                    self.assertEqual(seen['steps'], steps)
                self.assertLess(seen['elements'], 2500)
                self.browser.find_element('id', 'step-back').click()
                self.wait_until('a step back', lambda: int(self.dataset('lessonStep')) == seen['steps'] - 1)
        self.assertIn('1500 demonstrations', seen['state'])

    def test_a_recording_address_that_needs_escaping_opens_and_a_missing_one_starts_the_program(self):
        self.open_recording('hostile/100%25.txt')
        self.assertIn('The recording 100%.txt', self.browser.find_element('id', 'recording-state').text)
        self.browser.get(f'{self.url}?recording=recordings/missing.txt')
        self.wait_for_key_waits(1)
        self.screen = self.browser.find_element('id', 'screen')
        self.wait_until('the word', lambda: 'missing.txt could not be read' in
                        self.browser.find_element('id', 'messages').text)
        self.assertEqual(self.dataset('recording'), 'failed')
        self.press('3', 2)  # the program runs
        self.assertEqual(self.trace('bkcolor'), ['bkcolor 6'])

    def assert_item_4_at(self, made, last_line, step_line):
        """Item 4 after its loop: ten heap boxes at the addresses new gave, live, each pointed
        at from point4[i]; the source line the one of the last call; the step's line marked."""
        shown = self.shown()
        self.assertEqual(shown['heap'], [[a, False] for a in made])
        self.assertEqual(sorted(shown['arrows']), sorted([f'point4[{i}]', a] for i, a in enumerate(made)))
        self.assertEqual(shown['automatic'], [])
        self.assertEqual(shown['sourceLine'], last_line)
        self.assertIn('point4[i]->draw();', shown['source'])
        self.assertEqual(shown['trace'], step_line)

    def test_a_recording_shows_where_each_point_lives_in_item_4(self):
        # Natively and on the page: 8-byte and 4-byte pointers, garbage before each is set.
        for name in ['native-items-1-to-5.txt', 'page-items-1-to-5.txt']:
            with self.subTest(name):
                item_4 = demonstration(name, 'sluchai4')
                made = [line.split()[2] for line in item_4['steps'] if line.startswith('new ')]
                first_delete = next(i for i, l in enumerate(item_4['steps']) if l.startswith('delete'))
                self.open_recording(name, f'#item=4&step={first_delete}')
                self.assertEqual(self.dataset('lessonStep'), str(first_delete))
                self.assert_item_4_at(made, item_4['line_before'][first_delete - 1],
                                      item_4['steps'][first_delete - 1])
                # A step on: the first object deleted, struck out, its pointer's value shown as
                # it is; the screen the thirty pixels exactly, in the PC's palette.
                self.browser.find_element('id', 'step-forward').click()
                shown = self.shown()
                self.assertEqual(shown['heap'], [[a, i == 0] for i, a in enumerate(made)])
                self.assertNotIn(['point4[0]', made[0]], shown['arrows'])
                self.assertEqual(shown['cells']['point4[0]'], made[0])
                self.assertEqual(len(shown['arrows']), 9)
                self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
                # Before the loop the pointers hold what was in memory: shown, with no arrow.
                self.go_to('#item=4&step=4', 4, 4)  # the first new: its 6 bytes not constructed yet
                shown = self.shown()
                self.assertEqual(shown['arrows'], [])
                self.assertEqual(shown['heap'], [[made[0], False]])
                garbage = [l.split()[2] for l in item_4['lines'] if l.startswith('holds point4[')][:10]
                self.assertEqual([shown['cells'][f'point4[{i}]'] for i in range(10)], garbage)
                # At its end every object is struck out and the function's storage is gone.
                self.browser.find_element('id', 'step-last').click()
                shown = self.shown()
                self.assertEqual(shown['heap'], [[a, True] for a in made])
                self.assertEqual(shown['arrows'], [])
                self.assertEqual(shown['trace'], 'end sluchai4')
                self.assertTrue(self.browser.find_element('css selector', '#memory .automatic.gone'))
                # Natively item 4 ends with F1: its 0 is named by the 59 the menu takes after it.
                if name.startswith('native'):
                    key = self.browser.find_element('css selector', '#trace li[data-line="key 0"]')
                    self.assertIn('(F1,', key.text)

    def test_stepping_moves_screen_memory_source_and_trace_together(self):
        item_4 = demonstration('native-items-1-to-5.txt', 'sluchai4')
        # The third point's first setcolor, then its setxy, its draw and the pixel.
        address = [l.split()[2] for l in item_4['steps'] if l.startswith('new ')][2]
        first = item_4['steps'].index(f'cpoint {address} setcolor 5') + 1
        self.open_recording('native-items-1-to-5.txt', f'#item=4&step={first}')
        parts = ['#screen', '#memory', '#source-lines', '#trace']
        seen = lambda: {part: self.screenshot_of(part) for part in parts}
        before = seen()
        for _ in range(3):
            self.browser.find_element('id', 'step-forward').click()
        self.assertEqual(self.dataset('lessonStep'), str(first + 3))
        after = seen()
        for part in parts:
            self.assertNotEqual(after[part], before[part], f'{part} did not move with the step')
        self.assertEqual(self.shown()['trace'], item_4['steps'][first + 2])
        self.assertTrue(item_4['steps'][first + 2].startswith('pixel'))
        for _ in range(3):
            self.browser.find_element('id', 'step-back').click()
        self.assertEqual(self.dataset('lessonStep'), str(first))
        again = seen()
        for part in parts:
            self.assertEqual(again[part], before[part], f'{part} is not as it was at the step')

    def test_a_link_opens_at_its_item_and_step(self):
        # A recording, then another step of it through the address.
        item_5 = demonstration('native-items-1-to-5.txt', 'sluchai5')
        self.open_recording('native-items-1-to-5.txt', '#item=5&step=12')
        shown = self.shown()
        self.assertEqual((self.dataset('lessonItem'), self.dataset('lessonStep')), ('5', '12'))
        self.assertEqual(shown['trace'], item_5['steps'][11])
        array = next(l.split()[2] for l in item_5['steps'] if l.startswith('new[]'))
        made = [l.split()[2] for l in item_5['steps'][:12] if l.startswith('new ')]
        self.assertEqual(len(made), 4)  # the fourth just constructed, not yet pointed at
        self.assertEqual(sorted(shown['arrows']), sorted(
            [['point5', array]] + [[f'point5[{j}]', made[j]] for j in range(3)]))
        self.assertTrue(self.browser.find_element('id', 'step-link').get_attribute('href')
                        .endswith('?recording=recordings/native-items-1-to-5.txt#item=5&step=12'))
        self.go_to('#item=2&step=3', 2, 3)
        self.assertEqual(self.shown()['trace'], demonstration('native-items-1-to-5.txt', 'sluchai2')['steps'][2])
        # A run: the page runs the program to the item by its key, then shows the step.
        self.browser.get(self.url + '#item=5&step=12')
        self.wait_until('step 12 of item 5', lambda: self.dataset('lessonStep') == '12')
        self.assertEqual(self.trace('key'), ['key 53'])
        self.assertEqual(self.dataset('lessonItem'), '5')
        lines = self.trace()
        first = next(i for i, l in enumerate(lines) if l in ('begin sluchai5', 'graphics 640 480'))
        self.assertEqual(self.shown()['trace'], lines[first + 11])
        self.assertTrue(self.shown()['held'])
        # A key on the PC gives the screen back to the program, which takes it.
        self.screen = self.browser.find_element('id', 'screen')
        self.press('x', 3)
        self.assertFalse(self.shown()['held'])
        self.assertEqual(self.trace('key'), ['key 53', 'key 120'])

    # --- What memory holds, true at every step: what is not a value named, types and sizes.

    def memory_at(self, recording, item, step):
        self.open_recording(recording, f'&at={item}.{step}#item={item}&step={step}')
        return self.browser.execute_script("""
            const text = e => e ? e.textContent : null;
            return {
              cells: Object.fromEntries([...document.querySelectorAll('#memory .value')]
                .map(c => [c.dataset.name, [c.dataset.value ?? null, c.dataset.kind ?? null, c.textContent]])),
              boxes: Object.fromEntries([...document.querySelectorAll('#memory .object')]
                .map(b => [b.dataset.address, [[...b.querySelectorAll('.member')].map(text).join(' ') || null,
                                               b.dataset.mistake ?? null,
                                               text(b.querySelector('.size')), b.classList.contains('deleted'),
                                               [...b.querySelectorAll('.note.mistake')].map(text)]])),
              automatic: text(document.querySelector('#memory .automatic')),
              arrays: [...document.querySelectorAll('#memory .automatic .array')].map(a => a.dataset.address),
              memory: text(document.getElementById('memory')),
              state: text(document.getElementById('step-state')),
              legend: [...document.querySelectorAll('#memory-legend li')].map(l => l.dataset.kind),
              source: text(document.getElementById('source'))};""")

    def step_of(self, recording, name, line, nth=0):
        """The step (1 the first) of a demonstration's nth step line that starts with `line`."""
        steps = demonstration(recording, name)['steps']
        return [i for i, l in enumerate(steps) if l.startswith(line)][nth] + 1

    def test_what_is_not_a_value_is_named_and_each_thing_has_its_type_and_size(self):
        rec = 'page-unset-items-2-to-5.txt'
        # Item 3 just after its constructors: ten objects whose members nothing has set, i too.
        seen = self.memory_at(rec, 3, self.step_of(rec, 'sluchai3', 'graphics'))
        self.assertEqual(seen['cells']['i'][1:], ['unset', 'not set'])
        self.assertEqual({members for members, *_ in seen['boxes'].values()}, {'x, y, color not set'})
        self.assertEqual(len(seen['boxes']), 10)
        self.assertIn('cpoint point3[10]: 60 bytes', seen['automatic'])
        self.assertIn('int16_t, 2 bytes', seen['automatic'])
        self.assertEqual(seen['legend'], ['unset', 'null', 'dangling', 'garbage', 'deleted', 'mistake'])
        # After setcolor alone, the colour is set and x and y are not; at getch(), i is 10.
        seen = self.memory_at(rec, 3, self.step_of(rec, 'sluchai3', 'cpoint 0x501884 setcolor'))
        self.assertEqual(seen['boxes']['0x501884'][0], 'x not set y not set color 5')
        seen = self.memory_at(rec, 3, self.step_of(rec, 'sluchai3', 'key'))
        self.assertEqual(seen['cells']['i'][0], '10')
        # Item 4: point4, one automatic array block of ten pointers not set, then each made;
        # its objects after cpoint(xx, yy), the colour not set; i 10 at getch().
        seen = self.memory_at(rec, 4, self.step_of(rec, 'sluchai4', 'new'))
        self.assertEqual(seen['arrays'], ['0x501884'])
        self.assertIn('cpoint* point4[10]: 40 bytes', seen['automatic'])
        self.assertEqual([seen['cells'][f'point4[{k}]'][1] for k in range(10)], ['unset'] * 10)
        seen = self.memory_at(rec, 4, self.step_of(rec, 'sluchai4', 'cpoint 0x5018c0 cpoint'))
        self.assertEqual(seen['boxes']['0x5018c0'][0], 'x 2 y 20 color not set')
        self.assertEqual(seen['boxes']['0x5018c0'][2], '6 bytes')
        seen = self.memory_at(rec, 4, self.step_of(rec, 'sluchai4', 'key'))
        self.assertEqual(seen['cells']['i'][0], '10')
        # Every pointer to a deleted block is dangling, never garbage: item 4 after its deletes,
        # item 2 after delete point2 and at getch().
        self.assertEqual({seen['cells'][f'point4[{k}]'][1] for k in range(10)}, {'dangling'})
        for line in ['delete', 'key']:
            seen = self.memory_at(rec, 2, self.step_of(rec, 'sluchai2', line))
            self.assertEqual(seen['cells']['point2'][:2], ['0x501898', 'dangling'])
            self.assertIn('its object was deleted', seen['cells']['point2'][2])
        self.assertIn('cpoint*, 4 bytes', seen['automatic'])
        # Item 5: the heap array's cells not set before its loop; each new object's members too.
        seen = self.memory_at(rec, 5, self.step_of(rec, 'sluchai5', 'new 6'))
        self.assertEqual(seen['cells']['point5'][0], '0x501a00')
        self.assertEqual({seen['cells'][f'point5[{k}]'][1] for k in range(10)}, {'unset'})
        self.assertIn('cpoint**, 4 bytes', seen['automatic'])
        self.assertIn('new[] 40 bytes at 0x501a00', seen['memory'])
        # Null and garbage: point5 holding 0 before new[] and the leftovers in the array after it.
        old = 'page-items-1-to-5.txt'
        seen = self.memory_at(old, 5, self.step_of(old, 'sluchai5', 'new[]'))
        self.assertEqual(seen['cells']['point5'][:2], ['0x0', 'null'])
        seen = self.memory_at(old, 5, self.step_of(old, 'sluchai5', 'new 6'))
        self.assertEqual(seen['cells']['point5[0]'][:2], ['0x6e00d2', 'garbage'])
        self.assertEqual(seen['cells']['point5[3]'][:2], ['0x0', 'null'])

    def test_the_getters_order_is_said_at_their_step(self):
        for recording, first, second in [('page-items-1-to-5.txt', 'getx', 'gety'),
                                          ('native-items-1-to-5.txt', 'gety', 'getx')]:
            with self.subTest(recording):
                steps = demonstration(recording, 'sluchai1')['steps']
                step = next(i for i, l in enumerate(steps) if re.search(r' get[xy] =', l)) + 1
                self.assertRegex(steps[step - 1], f' {first} =')
                seen = self.memory_at(recording, 1, step)
                self.assertIn(f'here {first}() runs before {second}()', seen['state'])

    def test_a_teachers_mistakes_are_named_on_their_boxes_and_steps(self):
        rec = 'mistakes.txt'
        seen = self.memory_at(rec, 1, self.step_of(rec, 'sluchai1', 'delete', nth=1))
        self.assertIn('deleted twice', seen['state'])
        self.assertEqual(seen['boxes']['0x501898'][1:2], ['double-delete'])
        seen = self.memory_at(rec, 1, self.step_of(rec, 'sluchai1', 'cpoint 0x501898 draw'))
        self.assertIn('used after it was deleted (draw)', seen['boxes']['0x501898'][4])
        # A wrong delete gives nothing back: the array stays, and leaks when the lesson ends.
        seen = self.memory_at(rec, 1, self.step_of(rec, 'sluchai1', 'delete 0x5018c0'))
        self.assertIn('deleted with the wrong delete', seen['state'])
        self.assertEqual(seen['cells']['q'][1], 'live')
        seen = self.memory_at(rec, 1, self.step_of(rec, 'sluchai1', 'delete 0x501904'))
        self.assertIn('it did not come from new', seen['state'])
        self.assertEqual(seen['cells']['q'][1], 'garbage')
        seen = self.memory_at(rec, 1, self.step_of(rec, 'sluchai1', 'end'))
        self.assertEqual(seen['boxes']['0x501900'][4], ['leaked: nothing points here'])
        self.assertIn('leaked: nothing points here', seen['memory'])  # the array too
        self.assertEqual(seen['state'].count('leaked'), 2)
        # The source named by the lines is the lesson's own file.
        self.assertIn('mistakes.cpp', seen['source'])
        # A build that does not watch the lesson says so, and why, in place of memory.
        seen = self.memory_at('unwatched.txt', 1, 3)
        self.assertIn('This build does not watch the lesson (the program was built with -flto',
                      seen['memory'])

    def without_the_cursor(self):
        """The canvas's pixels but for the text screen's cursor, which blinks: its cell, at the
        start of row 9, where the main screen leaves it."""
        canvas = self.canvas()
        rgba = bytearray(canvas.rgba)
        cell_width, cell_height = 9 * canvas.scale, 16 * canvas.scale
        top = (canvas.height - TEXT_SIZE[1] * canvas.scale) // 2  # the text screen is centred
        for y in range(top + 8 * cell_height, top + 9 * cell_height):
            start = (y * canvas.width) * 4
            rgba[start:start + cell_width * 4] = bytes(cell_width * 4)
        return bytes(rgba)

    def test_the_first_step_shows_the_menu_and_a_link_past_the_key_opens_its_step(self):
        self.open()
        menu = self.without_the_cursor()
        self.press('1', 2)
        self.go_to('#item=1&step=1', 1, 1)
        self.assertEqual(self.without_the_cursor(), menu)
        self.press('x', 3)
        last = self.dataset('lessonSteps')
        # The last steps come after the demonstration's key: the link ends it with a key.
        for fragment in [f'#item=1&step={last}', '#item=1&step=1000001']:
            with self.subTest(fragment):
                self.browser.get(self.url + '?again=' + fragment[-3:] + fragment)
                self.wait_until(fragment, lambda: self.dataset('lessonStep') == last, timeout_s=20)
                self.assertEqual(self.dataset('lessonSteps'), last)
                self.assertEqual(self.shown()['trace'], 'end sluchai1')

    # --- Beyond watching: the five compared, predict then step, every step in words, a handout.

    def test_the_five_compared_from_real_runs_fit_a_projector(self):
        self.emulate((1024, 768), 1, False)
        self.open()
        self.browser.find_element('id', 'compare-button').click()
        # The page runs the five itself, each to its picture and back.
        self.wait_until('the five run', lambda: self.dataset('compared') == '1 2 3 4 5', timeout_s=30)
        self.wait_for_key_waits(11)
        row = lambda name: [c.text for c in self.browser.find_elements(
            'css selector', f'#compare-table tr[data-row="{name}"] td')]
        self.assertEqual(row('declaration'), ['cpoint point1', 'cpoint* point2', 'cpoint point3[10]',
                                              'cpoint* point4[10]', 'cpoint** point5'])
        self.assertEqual(row('size'), ['6 bytes', '4 bytes', '60 bytes', '40 bytes', '4 bytes'])
        self.assertEqual(row('heapBytes'), ['0 bytes', '6 bytes', '0 bytes', '60 bytes', '100 bytes'])
        self.assertEqual(row('newDelete')[4], '11 new, 0 delete')
        self.browser.find_element('css selector', '#compare-moments button[data-moment="end"]').click()
        self.assertEqual(row('newDelete')[4], '11 new, 11 delete')
        self.assertTrue(self.in_view('#compare'))
        self.screenshot('page-compare-1024x768.png')

    def screenshot(self, name):
        if SCREENSHOTS:
            self.browser.save_screenshot(os.path.join(SCREENSHOTS, name))

    def predict_at(self, recording, fragment):
        self.open_recording(recording, f'&p={time.monotonic_ns()}{fragment}&predict=1')
        self.assertTrue(self.browser.find_element('id', 'predict').is_selected())
        self.browser.find_element('id', 'step-forward').click()
        self.wait_until('a question', lambda: self.dataset('question') is not None)
        choices = [b.text for b in self.browser.find_elements('css selector', '#question-choices button')]
        return self.browser.find_element('id', 'question-text').text, choices

    def test_predict_mode_asks_from_the_recording_and_scores_the_answer(self):
        rec = 'page-items-1-to-5.txt'
        steps = demonstration(rec, 'sluchai2')['steps']
        delete = next(i for i, l in enumerate(steps) if l.startswith('delete')) + 1
        address = steps[delete - 1].split()[1]
        for pick, said in [(0, 'Right.'), (2, 'Not quite: the answer is the same address')]:
            with self.subTest(pick=pick):
                text, choices = self.predict_at(rec, f'#item=2&step={delete - 1}')
                self.assertEqual(text, 'After delete point2, what does point2 hold?')
                self.assertEqual(choices[0], f'the same address, {address}')
                # The delete not yet shown: its object still alive, nothing dangling.
                self.assertEqual(self.dataset('lessonStep'), str(delete - 1))
                self.assertIn([address, False], self.shown()['heap'])
                self.browser.find_elements('css selector', '#question-choices button')[pick].click()
                self.wait_until('the answer', lambda: self.dataset('lessonStep') == str(delete))
                result = self.browser.find_element('id', 'question-result').text
                self.assertTrue(result.startswith(said), result)
                self.assertIn(f'{1 if pick == 0 else 0} of 1 right', result)
        self.screenshot('page-predict-answered.png')
        # Another lesson's recording: its own pointer and address, and its swap.
        text, choices = self.predict_at('other-lesson.txt', '#step=8')
        self.assertEqual(text, 'After delete[] row, what does row hold?')
        self.assertEqual(choices[0], 'the same address, 0x5018a0')
        text, choices = self.predict_at('other-lesson.txt', '#step=6')
        self.assertEqual((text, choices), ("What are row[2]'s x and y after swapxy()?", ['x 9, y 7', 'x 7, y 9']))
        # Where the next pixel appears: a click on the PC's screen at it.
        steps = demonstration(rec, 'sluchai3')['steps']
        pixel = next(i for i, l in enumerate(steps) if l.startswith('pixel'))
        text, _ = self.predict_at(rec, f'#item=3&step={pixel}')
        self.assertIn('Click on the PC', text)
        self.screenshot('page-predict-question.png')
        x, y = (int(v) for v in steps[pixel].split()[1:3])
        box = self.screen.rect
        scale = box['width'] / CANVAS_SIZE[0]
        ActionChains(self.browser).move_to_element_with_offset(
            self.screen, (40 + x + 0.5) * scale - box['width'] / 2, (y + 0.5) * scale - box['height'] / 2).click().perform()
        self.wait_until('the answer', lambda: self.dataset('answered') == 'right')

    def test_every_step_is_said_in_words_in_english_and_russian(self):
        sentences = """
            const slider = document.getElementById('step-slider');
            const said = [];
            for (let n = 1; n <= +slider.max; ++n) {
              slider.value = n;
              slider.dispatchEvent(new Event('input'));
              said.push([document.querySelector('#trace li.now')?.dataset.line ?? null,
                         document.getElementById('step-words').textContent]);
            }
            return said;"""
        for language in ['en', 'ru']:
            for item in range(1, 6):
                with self.subTest(language=language, item=item):
                    self.open_recording('page-items-1-to-5.txt', f'&lang={language}{item}#item={item}&step=1')
                    if self.browser.execute_script('return document.documentElement.lang') != language:
                        self.browser.find_element('id', 'language').click()
                        self.wait_until(language, lambda: self.browser.execute_script(
                            'return document.documentElement.lang') == language)
                    said = self.browser.execute_script(sentences)
                    self.assertEqual(len(said), len(demonstration('page-items-1-to-5.txt', f'sluchai{item}')['steps']))
                    self.assertTrue(all(text for _, text in said), [line for line, text in said if not text])
                    for line, text in said:
                        if line and line.startswith('new '):
                            _, size, address = line.split()
                            self.assertIn(f'{size} ', text)
                            self.assertIn(address, text)
                            if language == 'en':
                                self.assertIn(f'new takes {size} bytes on the heap at {address}', text)
        self.browser.find_element('id', 'language').click()

    def test_the_handout_prints_the_source_and_three_memory_pictures(self):
        self.open_recording('page-items-1-to-5.txt', '#item=5&step=20')
        self.browser.execute_script('window.print = () => {};'
                                    "document.getElementById('handout-button').click();")
        pdf = self.browser.execute_cdp_cmd('Page.printToPDF', {'printBackground': False})
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'handout.pdf')
            with open(path, 'wb') as f:
                f.write(base64.b64decode(pdf['data']))
            text = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True, text=True,
                                  check=True).stdout
        self.assertIn('sluchai5(), item 5: where each point lives', text)
        self.assertIn('point5 = new (std::nothrow) cpoint*[10];', text)
        for moment in ['After its objects are made', 'After the picture', 'After the deletes']:
            self.assertIn(moment, text)
        self.assertEqual(text.count('The heap'), 3)
        self.assertIn('Questions', text)
        self.assertIn('How many blocks will the heap have given out after this step?', text)
        self.assertNotIn('What the program did', text)  # the page's other parts are not printed

    def test_play_steps_at_its_speed_and_the_last_step_is_the_programs_screen(self):
        self.open()
        self.press('3', 2)
        Select(self.browser.find_element('id', 'step-speed')).select_by_value('60')
        self.browser.find_element('id', 'replay-button').click()
        self.wait_until('played', lambda: self.dataset('lessonPlaying') == 'false' and
                        self.dataset('lessonStep') == self.dataset('lessonSteps'))
        self.assertTrue(self.shown()['held'])
        self.browser.find_element('id', 'step-last').click()
        self.assertFalse(self.shown()['held'])
        self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)

    def test_the_live_trace_shows_item_4_as_a_recording_does(self):
        self.open()
        self.press('4', 2)
        if not self.browser.find_elements('css selector', '#memory [data-name="point4[0]"]'):
            self.skipTest("the program's trace has no `variable` lines yet: its half of the "
                          'lesson view (where each point lives) has not landed')
        lines = self.trace()
        steps = lines[lines.index('begin sluchai4'):]
        made = [l.split()[2] for l in steps if l.startswith('new ')]
        first_delete = next(i for i, l in enumerate(steps) if l.startswith('delete'))
        self.go_to(f'#item=4&step={first_delete}', 4, first_delete)
        self.assertEqual(len(made), 10)
        shown = self.shown()
        self.assert_item_4_at(made, shown['sourceLine'], steps[first_delete - 1])

    # --- The page where a class meets it.

    def test_at_every_size_the_screen_is_at_a_whole_scale_and_covers_nothing(self):
        for size, ratio, touch, scale in SIZES:
            with self.subTest(size=size, ratio=ratio, touch=touch):
                self.emulate(size, ratio, touch)
                self.open()
                self.press('3', 2)  # the teacher's list fills, the picture shows
                seen = self.browser.execute_script(LAYOUT)
                self.assertEqual(seen['scale'], scale)
                self.assertEqual(seen['device'], [720 * scale, 480 * scale])
                if self.dataset('fit') == 'whole':
                    self.assertEqual([round(v * seen['ratio']) for v in seen['own']], seen['device'])
                elif touch:  # a phone: as large as fits, at least its width less the margins
                    self.assertGreaterEqual(seen['own'][0], size[0] - 20)
                self.assertLessEqual(seen['pageWidth'], seen['viewWidth'], 'the page scrolls sideways')
                s = seen['shown']
                for what, left, top, right, bottom in seen['others']:
                    apart = right <= s['left'] or left >= s['right'] or bottom <= s['top'] or top >= s['bottom']
                    self.assertTrue(apart, f'{what!r} lies over the screen')
                self.assertEqual(seen['keysShown'], touch, 'keys on the screen where it is touched')

    # --- The classroom: the file handed out, the projector, the points, the arrows.

    def each_demonstration_seen(self):
        """Items 1 to 5 run by their keys; at each one's key wait: its steps, its object boxes
        and arrows, and the source line marked."""
        seen = []
        for waits, key in enumerate('12345', start=2):
            self.press(key, 2 * waits - 2)
            shown = self.shown()
            seen.append((key, self.dataset('lessonSteps'), len(shown['automatic']), len(shown['heap']),
                         len(shown['arrows']), shown['sourceLine'], shown['source']))
            self.press('x', 2 * waits - 1)
        return seen

    def test_the_page_in_one_file_is_index_html_in_every_respect(self):
        self.open()
        self.assertIn('as a demonstration runs', self.browser.find_element('id', 'memory').text)
        served = self.each_demonstration_seen()
        self.assertTrue(all(boxes or heap for _, _, boxes, heap, *_ in served), served)
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(os.path.join(PAGE_FOLDER, 'cpoint-demo.html'), folder)
            self.open(url='file://' + os.path.join(folder, 'cpoint-demo.html'))
            self.assertEqual(self.each_demonstration_seen(), served)

    def in_view(self, selector):
        return self.browser.execute_script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth &&
                   r.bottom <= innerHeight;""", selector)

    def test_a_projector_shows_screen_steps_memory_and_source_without_scrolling(self):
        for size in [(1024, 768), (1280, 720), (1366, 768)]:
            with self.subTest(size=size):
                self.emulate(size, 1, False)
                self.open_recording('page-items-1-to-5.txt', f'&width={size[0]}#item=5&step=110')
                self.assertEqual(self.dataset('layout'), 'presentation')
                for clicks in range(11):
                    for part in ['#screen', '#stepper', '#memory', '#source-lines li.now']:
                        self.assertTrue(self.in_view(part), f'{part} after {clicks} clicks')
                    self.assertEqual(self.browser.execute_script('return scrollY'), 0)
                    if clicks < 10:
                        self.browser.find_element('id', 'step-forward').click()
                self.assertEqual(self.dataset('lessonStep'), '120')
                self.assertGreaterEqual(self.browser.execute_script(
                    "return parseFloat(getComputedStyle(document.querySelector('#memory .value')).fontSize)"), 13)

    def test_no_arrow_crosses_the_text_of_a_box(self):
        crossing = """
            const texts = [];
            const walker = document.createTreeWalker(document.getElementById('memory'), NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
              if (!node.textContent.trim() || node.parentElement.closest('.visually-hidden')) continue;
              const range = document.createRange();
              range.selectNodeContents(node);
              for (const r of range.getClientRects()) texts.push([node.textContent, r]);
            }
            const found = [];
            for (const path of document.querySelectorAll('#memory svg path[data-from]')) {
              const matrix = path.getScreenCTM();
              const length = path.getTotalLength();
              for (let at = 0; at <= length; at += 2) {
                const p = path.getPointAtLength(at);
                const x = matrix.a * p.x + matrix.e, y = matrix.d * p.y + matrix.f;
                for (const [text, r] of texts)
                  if (x > r.left && x < r.right && y > r.top && y < r.bottom)
                    found.push([path.dataset.from, text]);
              }
            }
            return [document.querySelectorAll('#memory svg path[data-from]').length, found.slice(0, 5)];"""
        for width, ratio, touch in [(320, 2, True), (390, 3, True), (1024, 1, False), (1280, 1, False),
                                    (1920, 1, False)]:
            for item, step in [(4, 'before its deletes'), (5, 110)]:
                with self.subTest(width=width, item=item):
                    self.emulate((width, 900), ratio, touch)
                    if step != 110:
                        steps = demonstration('page-items-1-to-5.txt', f'sluchai{item}')['steps']
                        step = next(i for i, line in enumerate(steps) if line.startswith('delete'))
                    self.open_recording('page-items-1-to-5.txt', f'&width={width}#item={item}&step={step}')
                    arrows, found = self.browser.execute_script(crossing)
                    self.assertGreaterEqual(arrows, 10)
                    self.assertEqual(found, [])

    def test_each_point_is_marked_over_its_pixel_and_named_by_its_object(self):
        step = demonstration('page-items-1-to-5.txt', 'sluchai3')['steps'].index('key 32')
        self.open_recording('page-items-1-to-5.txt', f'#item=3&step={step}')  # the last pixel
        canvas = self.canvas()
        marks = self.browser.execute_script("""
            return [...document.querySelectorAll('#screen-marks g')].map(g => {
              const c = g.querySelector('circle');
              return [+g.dataset.x, +g.dataset.y, +c.getAttribute('cx'), +c.getAttribute('cy'),
                      g.dataset.owner, g.querySelector('text')?.textContent || null];
            });""")
        self.assertEqual([(x, y) for x, y, *_ in marks], [(x, y) for x, y, _ in ITEM_3_PIXELS])
        left = (CANVAS_SIZE[0] - 640) // 2
        for x, y, cx, cy, _, _ in marks:  # over the exact pixel, which keeps its colour
            self.assertEqual((cx, cy), (left + x + 0.5, y + 0.5))
        self.assert_picture(canvas, 640, 480, ITEM_3_PIXELS)
        self.assertEqual(marks[-1][5], 'point3[9]')
        # A box selected lights its object's three points.
        owner = marks[12][4]
        self.browser.find_element('css selector', f'#memory .object[data-address="{owner}"]').click()
        lit = self.browser.execute_script(
            "return [...document.querySelectorAll('#screen-marks g.lit')].map(g => [+g.dataset.x, +g.dataset.y])")
        self.assertEqual(lit, [[x, y] for x, y, _ in ITEM_3_PIXELS[12:15]])

    def test_zoom_keys_stay_the_browsers_and_each_step_is_announced(self):
        self.open()
        prevented = self.browser.execute_script("""
            return ['Minus', 'Equal', 'Digit0'].map(code => {
              const event = new KeyboardEvent('keydown', {code, key: code, ctrlKey: true,
                                                          bubbles: true, cancelable: true});
              document.getElementById('screen').dispatchEvent(event);
              return event.defaultPrevented;
            });""")
        self.assertEqual(prevented, [False, False, False])
        self.press('1', 2)
        said = self.browser.find_element('id', 'step-said')
        self.assertEqual(said.get_attribute('aria-live'), 'polite')
        self.browser.find_element('id', 'step-back').click()
        self.wait_until('the step said', lambda: said.get_attribute('textContent').startswith('step '))
        self.assertRegex(said.get_attribute('textContent'), r'^step \d+ of \d+: (point1\.|putpixel)')

    def test_the_keys_on_a_phones_screen_run_item_3_exactly(self):
        self.emulate((390, 844), 3, True)
        self.open()
        self.tap('#keys button[data-key="3"]')
        self.wait_for_key_waits(2)
        self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
        self.tap('#keys button[data-key="any"]')
        self.wait_for_key_waits(3)
        self.tap('#forms tr[data-item="1"]')
        self.wait_for_key_waits(4)
        self.assertEqual(self.trace('key'), ['key 51', 'key 32', 'key 49'])
        # After 6 the keys say the program has ended, and Start again is beside them.
        self.tap('#keys button[data-key="any"]')
        self.wait_for_key_waits(5)
        self.tap('#keys button[data-key="6"]')
        self.wait_for_status()
        self.assertTrue(all(not b.is_enabled() for b in self.browser.find_elements('css selector', '#keys button')))
        self.assertTrue(self.browser.find_element('id', 'again').is_displayed())

    def test_the_keyboard_goes_back_to_the_pc_and_out_by_esc_held(self):
        self.open()
        self.press('3', 2)
        self.press('x', 3)
        # A control used with the pointer gives the keyboard back to the PC.
        for control in ['show-keys', 'language', 'language', 'adapter', 'replay-button']:
            with self.subTest(control):
                self.browser.find_element('id', control).click()
                if control == 'adapter':
                    self.browser.find_element('id', control).click()  # closes the list again
                self.assertEqual(self.focused(), 'screen')
        self.assertEqual(self.dataset('keyboard'), 'pc')
        # Tab and Shift+Tab are the PC's keys.
        self.type_to_focus(Keys.TAB)
        self.wait_for_key_waits(4)
        ActionChains(self.browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.wait_for_key_waits(6)
        self.assertEqual(self.focused(), 'screen')
        self.assertEqual(self.trace('key')[2:], ['key 9', 'key 0', 'key 15'])
        # Esc let go at once is the PC's; held for a second, it leaves the screen for the controls.
        self.type_to_focus(Keys.ESCAPE)
        self.wait_for_key_waits(7)
        ActionChains(self.browser).key_down(Keys.ESCAPE).pause(1.3).key_up(Keys.ESCAPE).perform()
        self.assertEqual(self.focused(), 'full-screen')
        self.assertEqual(self.dataset('keyboard'), 'page')
        self.assertEqual(self.trace('key')[2:], ['key 9', 'key 0', 'key 15', 'key 27'])
        self.assertIn('hold Esc', self.browser.find_element('id', 'keyboard-pc').get_attribute('textContent'))
        self.assertIn('click the screen', self.browser.find_element('id', 'keyboard-state').text)
        # Keys the PC gives nothing for are the browser's; those it gives a code for are not.
        self.screen.click()
        for code, key, ctrl, prevented in [('Equal', '=', True, False), ('KeyR', 'r', True, True),
                                           ('F5', 'F5', False, True), ('ContextMenu', 'ContextMenu', False, False)]:
            with self.subTest(code):
                taken = self.browser.execute_script(
                    "return !document.getElementById('screen').dispatchEvent(new KeyboardEvent("
                    "'keydown', {code: arguments[0], key: arguments[1], ctrlKey: arguments[2], "
                    "cancelable: true, bubbles: true}));", code, key, ctrl)
                self.assertEqual(taken, prevented)

    def test_full_screen_fills_the_display_at_a_whole_scale(self):
        self.open()
        self.browser.find_element('id', 'full-screen').click()
        self.wait_until('full screen', lambda: self.browser.execute_script(
            'return document.fullscreenElement?.id') == 'screen-frame')
        frame = lambda: self.browser.execute_script(
            "const r = document.getElementById('screen-frame').getBoundingClientRect();"
            "return [r.width, r.height];")
        self.wait_until('the whole display', lambda: frame()[0] > 1400)
        width, height = frame()
        scale = min(int(width) // 720, int(height) // 480)
        self.assertGreaterEqual(scale, 2)
        self.wait_until('the screen at its scale', lambda: self.canvas().width == 720 * scale)
        self.assertEqual(self.focused(), 'screen')
        left, top = self.browser.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect(); return [r.left, r.top];")
        self.assertAlmostEqual(left, (width - 720 * scale) / 2, delta=1)
        self.assertAlmostEqual(top, (height - 480 * scale) / 2, delta=1)
        self.press('3', 2)
        self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
        self.browser.execute_script('document.exitFullscreen()')
        self.wait_until('the page again', lambda: self.browser.execute_script(
            'return document.fullscreenElement') is None)

    def assert_no_shared_globals(self):
        """The page's modules keep their names to themselves: the page's one handle for its
        tests is all that the window gains."""
        names = ['run', 'reader', 'words', 'kWords', 'PcRun', 'TraceReader', 'LessonView',
                 'TeacherView', 'kDefaultPalette', 'kLessonSources', 'createCpointDemo', 'Module']
        self.assertEqual(self.browser.execute_script(
            'return arguments[0].filter(n => n in window)', names), [])
        self.assertTrue(self.browser.execute_script('return "cpointPage" in window'))

    def test_the_page_in_one_file_runs_from_disk_and_index_says_what_to_do(self):
        with tempfile.TemporaryDirectory() as folder:
            # Alone in a folder: nothing beside it to fetch.
            shutil.copy(os.path.join(PAGE_FOLDER, 'cpoint-demo.html'), folder)
            self.open(url='file://' + os.path.join(folder, 'cpoint-demo.html'))
            self.assert_no_shared_globals()
            self.screen = self.browser.find_element('id', 'screen')
            self.press('3', 2)
            self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
            # A recording chosen as a file, shown from the page's own copy of the source.
            self.browser.find_element('id', 'recording-file').send_keys(
                os.path.abspath(os.path.join(RECORDINGS, 'page-items-1-to-5.txt')))
            self.wait_until('the recording', lambda: self.dataset('state') == 'recording')
            key = demonstration('page-items-1-to-5.txt', 'sluchai3')['steps'].index('key 32') + 1
            self.go_to(f'#item=3&step={key}', 3, key)
            self.assert_picture(self.canvas(), 640, 480, ITEM_3_PIXELS)
            self.assertIn('point3[i].draw();', self.shown()['source'])
        self.browser.get('file://' + os.path.abspath(os.path.join(PAGE_FOLDER, 'index.html')))
        self.wait_until('the word from disk', lambda: self.dataset('state') == 'from disk')
        line = self.browser.find_element('id', 'from-disk')
        self.assertTrue(line.is_displayed())
        self.assertIn('cpoint-demo.html', line.text)

    def test_the_server_sends_gzip_and_the_page_asks_for_its_program_early(self):
        for name, kind in [('cpoint-demo.wasm', 'application/wasm'), ('page.js', 'text/javascript'),
                           ('', 'text/html; charset=utf-8')]:
            with self.subTest(name or 'index'):
                request = urllib.request.Request(self.url + name, headers={'Accept-Encoding': 'gzip'})
                with urllib.request.urlopen(request) as answer:
                    self.assertEqual(answer.headers['Content-Encoding'], 'gzip')
                    self.assertEqual(answer.headers['Content-Type'], kind)
                    body = gzip.decompress(answer.read())
                with open(os.path.join(PAGE_FOLDER, name or 'index.html'), 'rb') as f:
                    self.assertEqual(body, f.read())
        with urllib.request.urlopen(self.url + 'cpoint-demo.wasm') as answer:
            self.assertIsNone(answer.headers['Content-Encoding'])  # to a client that takes no gzip
        self.open()
        self.assert_no_shared_globals()
        loads = self.browser.execute_script(
            "return performance.getEntriesByType('resource').map(e => [e.name.split('/').pop(),"
            " e.initiatorType, e.encodedBodySize, e.decodedBodySize]);")
        by_name = {name: (initiator, encoded, decoded) for name, initiator, encoded, decoded in loads}
        for name in ['cpoint-demo.wasm', 'EGAVGA.BGI']:
            self.assertEqual(by_name[name][0], 'link', f'{name} is not asked for ahead')
        self.assertLess(by_name['cpoint-demo.wasm'][1], by_name['cpoint-demo.wasm'][2] / 2)
        self.assertEqual(len([n for n, *_ in loads if n == 'cpoint-demo.wasm']), 1)

    def test_run_web_says_in_one_line_that_its_port_cannot_be_used(self):
        run_web = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'run-web')
        with socket.socket() as taken:
            taken.bind(('127.0.0.1', 0))
            taken.listen()
            port = taken.getsockname()[1]
            for asked, said in [(str(port), f'port {port} on 127.0.0.1 cannot be used'),
                                ('80a', "'80a' is not a port number")]:
                with self.subTest(asked):
                    done = subprocess.run([run_web, asked], capture_output=True, text=True, timeout=30)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stdout, '')  # nothing built, nothing served
                    self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                    self.assertIn(said, done.stderr)

    # --- For everyone.

    def test_axe_finds_nothing_and_the_screen_reads_as_text(self):
        with open(AXE_CORE, encoding='utf-8') as f:
            axe = f.read()
        # The page with a picture, and a recording at a step with boxes, arrows and the source.
        for (size, ratio, touch), recording in [(DESKTOP, False), (((390, 844), 3, True), False),
                                                (DESKTOP, True), (((1024, 768), 1, False), True),
                                                (((390, 844), 3, True), True)]:
            with self.subTest(size=size, recording=recording):
                self.emulate(size, ratio, touch)
                if recording:
                    self.open_recording('native-items-1-to-5.txt', '#item=5&step=40')
                else:
                    self.open()
                    self.press('3', 2)
                self.browser.execute_script(axe)
                found = self.browser.execute_async_script(
                    'const done = arguments[arguments.length - 1];'
                    'axe.run(document).then(r => done(r.violations.map(v => '
                    '[v.id, v.help, v.nodes.map(n => n.target.join(" ")).slice(0, 3)])));')
                self.assertEqual(found, [])
        self.emulate(*DESKTOP)
        self.open()
        described = self.browser.find_element('id', 'screen').get_attribute('aria-describedby')
        text = lambda: self.browser.find_element('id', described).get_attribute('textContent')
        self.assertEqual(text().split('\n')[:2], MENU_ROWS)
        self.press('3', 2)
        self.assertIn('640 × 480: 30 pixels', text())
        announced = self.browser.find_element('id', 'announcer')
        self.assertEqual(announced.get_attribute('aria-live'), 'polite')
        self.assertIn("getch() returns 51 '3'", announced.get_attribute('textContent'))
        self.assertIn('and 29 more putpixel calls', announced.get_attribute('textContent'))
        # The trace list takes the focus and scrolls from the keyboard.
        trace = self.browser.find_element('id', 'trace')
        self.browser.execute_script('arguments[0].scrollTop = 0; arguments[0].focus()', trace)
        self.type_to_focus(Keys.PAGE_DOWN)
        self.wait_until('the list scrolled', lambda: self.browser.execute_script(
            'return arguments[0].scrollTop', trace) > 0)

    def test_the_page_speaks_the_browsers_language_and_switches(self):
        # The words held back where the browser is in Russian, and put in at once.
        self.browser.execute_cdp_cmd('Network.setUserAgentOverride', {
            'userAgent': self.user_agent(), 'acceptLanguage': 'ru-RU,ru'})
        watcher = self.browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
            new MutationObserver(() => {
              if (document.body && !window.firstWords && getComputedStyle(document.body).visibility === 'visible')
                window.firstWords = document.querySelector('h1')?.textContent;
            }).observe(document, {subtree: true, childList: true, attributes: true});'''})
        self.open()
        self.browser.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', watcher)
        self.assertEqual(self.browser.execute_script('return window.firstWords'),
                         'cpoint: пиксель с координатами и цветом')
        cases = [('ru-RU,ru', 'ru', 'Пять способов хранить точки', 'Лабораторная работа'),
                 ('de-DE,de', 'en', 'Five ways to hold points', 'laboratory work')]
        for accepted, language, title, gloss in cases:
            with self.subTest(accepted):
                self.browser.execute_cdp_cmd('Network.setUserAgentOverride', {
                    'userAgent': self.user_agent(), 'acceptLanguage': accepted})
                self.open()
                # Another language's words are fetched when the page finds it needs them.
                self.wait_until(f'the page in {language}', lambda: self.browser.execute_script(
                    'return document.documentElement.lang') == language)
                self.assertEqual(self.browser.find_element('id', 'forms-title').text, title)
                self.assertIn(gloss, self.browser.find_element('id', 'gloss').text)
                self.assertEqual(self.browser.title, self.browser.find_element('tag name', 'h1').text)
                # Every word of the page is a text of the table, none missing.
                self.assertEqual(self.browser.execute_script(
                    "return [...document.querySelectorAll('[data-words]')].map(e => e.textContent)"
                    ".filter(t => !t.trim() || t.includes('=>') || t === 'undefined')"), [])
                # Until the Russian words are in, no words are shown: none in English.
                self.assertEqual(self.browser.execute_script(
                    "return document.documentElement.classList.contains('words-pending')"), False)
        # In Russian now, the button goes back to English, the teacher's lines with it.
        self.press('3', 2)
        self.browser.find_element('id', 'language').click()
        self.wait_until('the page in Russian', lambda: self.browser.execute_script(
            'return document.documentElement.lang') == 'ru')
        self.assertEqual(self.browser.find_element('id', 'forms-title').text, 'Пять способов хранить точки')
        self.assertIn('getch() возвращает 51', self.browser.find_element('id', 'trace').text)
        self.browser.find_element('id', 'language').click()
        self.assertEqual(self.browser.execute_script('return document.documentElement.lang'), 'en')
        self.assertIn("getch() returns 51 '3'", self.browser.find_element('id', 'trace').text)

    # --- A long session.

    def test_two_thousand_keys_leave_the_page_as_large_as_five_hundred(self):
        # By the 500th key the teacher's list is at its length and the page's code is compiled:
        # from there on nothing that the page holds may grow.
        self.open()
        self.browser.set_script_timeout(300)
        holdings = []
        for keys in (500, 1500):
            self.browser.execute_async_script(page_keys.SESSION, keys)
            self.browser.execute_cdp_cmd('HeapProfiler.collectGarbage', {})
            held = self.browser.execute_script(HOLDINGS)
            held['heap'] = self.browser.execute_cdp_cmd('Runtime.getHeapUsage', {})['usedSize']
            holdings.append(held)
        early, late = holdings
        self.assertEqual(self.dataset('keyWaits'), '2001')
        # The trace is taken out as it comes; one text screen and one picture stay.
        self.assertEqual(sorted(late['recording']), ['2000.png', '2001.txt', 'trace.txt'])
        self.assertEqual((late['bytes'], late['files'], late['elements']),
                         (early['bytes'], early['files'], early['elements']))
        self.assertLessEqual(late['heap'], early['heap'] * 1.2)
        self.assertEqual(len(self.trace()), 500)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
