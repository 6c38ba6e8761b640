#!/usr/bin/python3
"""The program on its web page, in headless Chromium: the canvas against the rasteriser's own
picture, the demonstrations by their keys, the error report, and the teacher's view.

usage: page_test.py PAGE_FOLDER MAIN_SCREEN_PICTURES_TOOL NATIVE_PROGRAM
"""
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PAGE_FOLDER, PICTURES_TOOL, NATIVE_PROGRAM = sys.argv[1], sys.argv[2], sys.argv[3]
TEXT_SIZE, CANVAS_SIZE = (720, 400), (720, 480)
BLACK, BROWN, GREEN, RED, MAGENTA = (0, 0, 0), (170, 85, 0), (0, 170, 0), (170, 0, 0), (170, 0, 170)

# Item 3's thirty pixels in plotting order: three a point, ten points.
ITEM_3_PIXELS = [p for i in range(10) for p in (
    (100 + 20 * i, 200 + 20 * i, 5), (110 + 20 * i, 210 + 20 * i, 2), (210 + 20 * i, 110 + 20 * i, 2))]
ITEM_1_PIXELS = [(20, 20, 4), (100, 100, 5), (110, 110, 5)]
COLOURS = {2: GREEN, 4: RED, 5: MAGENTA}

READ_CANVAS = """
const canvas = document.getElementById('screen');
const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let text = '';
for (let i = 0; i < bytes.length; i += 0x8000)
  text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
return [canvas.width, canvas.height, btoa(text)];
"""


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
    has its own), and the bytes of an array of pointers left out (a pointer is four bytes on the
    page, eight natively)."""
    events, names, getters = [], {}, []
    for line in trace.splitlines() + ['']:
        words = line.split()
        if words[:1] == ['begin']:
            names = {}
        words = [names.setdefault(w, f'@{len(names)}') if w.startswith('0x') else w for w in words]
        if words[:1] == ['new[]']:
            words[1] = 'BYTES'
        if words[:1] == ['cpoint'] and words[3:4] == ['=']:
            getters.append(' '.join(words))
            continue
        events += sorted(getters) + ([' '.join(words)] if words else [])
        getters = []
    return events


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
        handler = functools.partial(QuietHandler, directory=PAGE_FOLDER)
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = f'http://127.0.0.1:{cls.server.server_address[1]}/'
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        options.add_argument('--headless=new')
        options.add_argument('--window-size=1400,900')
        options.add_argument('--force-device-scale-factor=1')
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
        cls.browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()

    # --- The page and its keys.

    def open(self, query=''):
        self.browser.get(self.url + query)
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

    def wait_for_status(self):
        self.wait_until('the end', lambda: self.dataset('state') == 'ended')
        status = self.browser.find_element('id', 'status').text
        self.assertTrue(self.browser.find_element('id', 'ended').is_displayed())
        return int(status)

    def canvas(self):
        width, height, data = self.browser.execute_script(READ_CANVAS)
        return Canvas(width, height, base64.b64decode(data))

    def trace(self, kind=None):
        items = self.browser.find_elements('css selector', '#trace li')
        lines = [item.get_attribute('data-line') for item in items]
        return [line for line in lines if kind is None or line.startswith(kind + ' ')]

    def assert_picture(self, canvas, width, height, pixels):
        """The graphics picture: these pixels on brown, nothing else, black around it."""
        rows = canvas.picture(width, height)
        expected = {(x, y): COLOURS[c] for x, y, c in pixels if y < height}
        for y, row in enumerate(rows):
            for x in range(width):
                seen = tuple(row[x * 3:x * 3 + 3])
                self.assertEqual(seen, expected.get((x, y), BROWN), f'pixel ({x}, {y})')

    # --- The tests.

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

    def test_the_teachers_replay_plots_the_last_picture_in_order(self):
        self.open()
        self.press('3', 2)
        self.browser.find_element('id', 'replay-button').click()
        self.wait_until('the replay', lambda: 'pixel 2:' in self.browser.find_element(
            'id', 'replay-state').text, timeout_s=5)
        now = self.browser.find_elements('css selector', '#trace li.now')
        self.assertEqual([n.get_attribute('data-line') for n in now], ['pixel 110 210 2'])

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
        for waits, key in enumerate('1x2x3x4x5x', start=2):
            self.press(key, waits)
        page = self.browser.execute_script("return run.readRecording('trace.txt')")
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(os.path.join(os.path.dirname(NATIVE_PROGRAM), 'EGAVGA.BGI'), folder)
            recording = os.path.join(folder, 'rec')
            subprocess.run([NATIVE_PROGRAM], cwd=folder, input=b'1x2x3x4x5x', capture_output=True,
                           env=dict(os.environ, CPOINT_DISPLAY='none', CPOINT_RECORD=recording))
            with open(os.path.join(recording, 'trace.txt'), encoding='utf-8') as f:
                native = f.read()
        kinds = {line.split()[0] for line in page.splitlines()}
        self.assertLessEqual({'begin', 'end', 'line', 'new', 'new[]', 'delete', 'delete[]', 'cpoint'},
                             kinds)
        self.assertIn('\nnew[] 40 0x', page)  # ten pointers of four bytes
        self.assertEqual(lesson_events(page), lesson_events(native))

    def text_rows(self):
        """The text screen's rows as the recording's last text snapshot has them."""
        snapshot = self.browser.execute_script("""
            const names = run.module.FS.readdir('/recording').filter(n => n.endsWith('.txt') && n !== 'trace.txt');
            return run.readRecording(names.sort().pop());""")
        return [row.rstrip() for row in snapshot.split('\n')[2:27]]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
