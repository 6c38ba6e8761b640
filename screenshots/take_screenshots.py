#!/usr/bin/python3
"""Takes the README's two pictures again, from the builds of this tree:

  terminal-item3.png  the program in xterm under Xvfb, item 3's picture in half blocks
  page-item2.png      the web page in headless Chromium at item 2's last pixel: the corner of
                      the PC's screen with its three points, enlarged four times, beside where
                      the point lives and the line of the lesson being run

usage: screenshots/take_screenshots.py [terminal] [page]
Needs build-tests/cpoint-demo (cmake --preset tests) and build-web/page (./run-web builds it),
Xvfb, xterm, xdotool, ImageMagick, chromium, chromium-driver and python3-selenium.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(HERE)
PROGRAM = os.path.join(TREE, 'build-tests', 'cpoint-demo')
PAGE = os.path.join(TREE, 'build-web', 'page')


def wait_for(what, condition, limit_s=20):
    deadline = time.monotonic() + limit_s
    while not condition():
        if time.monotonic() > deadline:
            sys.exit(f'take_screenshots: no {what} within {limit_s} s')
        time.sleep(0.1)


def pixel(png, x, y):
    return subprocess.run(['convert', png, '-format', f'%[pixel:p{{{x},{y}}}]', 'info:'],
                          capture_output=True, text=True).stdout.strip()


def terminal():
    """xterm of 80 x 25 cells in DejaVu Sans Mono 12 on a display of its own; 3 typed once the
    menu is there; the window taken once item 3's picture is on it, the same twice running."""
    with tempfile.TemporaryDirectory() as temp:
        shutil.copy(os.path.join(TREE, 'build-tests', 'EGAVGA.BGI'), temp)
        display = ':93'
        env = dict(os.environ, DISPLAY=display)
        xvfb = subprocess.Popen(['Xvfb', display, '-screen', '0', '1024x768x24'],
                                stderr=subprocess.DEVNULL)
        try:
            wait_for('display', lambda: os.path.exists('/tmp/.X11-unix/X' + display[1:]))
            xterm = subprocess.Popen(
                ['xterm', '-geometry', '80x25', '-fa', 'DejaVu Sans Mono', '-fs', '12',
                 '-bg', 'black', '-fg', 'grey', '-e', 'env', 'TERM=xterm-256color',
                 'CPOINT_GRAPHICS=blocks', f'CPOINT_RECORD={temp}/rec', PROGRAM],
                cwd=temp, env=env)
            wait_for('menu', lambda: os.path.exists(f'{temp}/rec/0001.txt'))
            window = subprocess.run(['xdotool', 'search', '--class', 'xterm'], env=env,
                                    capture_output=True, text=True).stdout.split()[0]
            subprocess.run(['xdotool', 'mousemove', '--window', window, '100', '100'], env=env)
            subprocess.run(['xdotool', 'type', '3'], env=env)
            shot, last = f'{temp}/shot.png', ['']

            def shown():  # the picture there, the brown background, and drawn whole
                subprocess.run(['import', '-window', window, shot], env=env)
                with open(shot, 'rb') as f:
                    now = f.read()
                whole = now == last[0] and pixel(shot, 400, 250) != 'srgb(0,0,0)'
                last[0] = now
                return whole
            wait_for('picture', shown)
            shutil.copy(shot, os.path.join(HERE, 'terminal-item3.png'))
            subprocess.run(['xdotool', 'type', 'x6'], env=env)
            xterm.wait(10)
        finally:
            xvfb.terminate()


def page():
    """The page at 1600 x 860 CSS pixels (the PC's screen at its own size), one device pixel
    each; item 2 run from its keys; its step 16 (the third pixel drawn, the point still on the
    heap) shown."""
    sys.path.insert(0, os.path.join(TREE, 'tools'))
    import page_server
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    server, url = page_server.serve_in_background(PAGE)
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--window-size=1600,1000', '--lang=en-GB', '--no-sandbox']:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': 1600, 'height': 860, 'deviceScaleFactor': 1, 'mobile': False})
    try:
        def data(name):
            return browser.execute_script(f'return document.body.dataset.{name}')

        def rect(selector):
            return browser.execute_script(
                'const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                'return [r.left, r.top, r.right, r.bottom];', selector)
        browser.get(url)
        wait_for('first screen', lambda: int(data('keyWaits') or 0) >= 1)
        browser.find_element('id', 'screen').send_keys('2')
        wait_for('picture', lambda: int(data('keyWaits') or 0) >= 2)
        browser.execute_script('location.hash = "#item=2&step=16"')
        wait_for('step 16', lambda: data('lessonStep') == '16')
        time.sleep(0.5)  # the arrows are drawn after the boxes are laid out
        shot = browser.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
        screen, memory, source = rect('#screen'), rect('#memory'), rect('#source-lines')
    finally:
        browser.quit()
        server.shutdown()

    with tempfile.TemporaryDirectory() as temp:
        whole = f'{temp}/whole.png'
        with open(whole, 'wb') as f:
            f.write(base64.b64decode(shot['data']))
        # The screen's picture is 640 wide, centred in the canvas: its top left 130 pixels, four
        # times over; and the view from the step's line to the source's end, 520 pixels wide.
        left = screen[0] + (screen[2] - screen[0] - 640) / 2
        top = screen[1]
        points = f'{temp}/points.png'
        subprocess.run(['convert', whole, '-crop', f'130x130+{left:.0f}+{top:.0f}', '+repage',
                        '-filter', 'point', '-resize', '400%', points], check=True)
        view = f'{temp}/view.png'
        view_top = memory[1] - 95
        subprocess.run(['convert', whole, '-crop',
                        f'520x{source[3] - view_top:.0f}+{memory[0]:.0f}+{view_top:.0f}',
                        '+repage', view], check=True)
        background = pixel(whole, 4, 4)
        subprocess.run(['convert', '-background', background, points, '-size', '16x1',
                        f'xc:{background}', view, '-gravity', 'north', '+append',
                        os.path.join(HERE, 'page-item2.png')], check=True)


if __name__ == '__main__':
    for part in sys.argv[1:] or ['terminal', 'page']:
        {'terminal': terminal, 'page': page}[part]()
