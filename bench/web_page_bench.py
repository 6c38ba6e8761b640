#!/usr/bin/python3
"""The web page's figures: the size of what it loads (each file, and all of them, as this server
sends them: whole, uncompressed; and beside it what gzip -9 would make of them) and the time from
asking for the page to its first screen, in headless Chromium.

usage: bench/web_page_bench.py [PAGE_FOLDER [LOADS]]   (default build-web/page, 20 loads)

The last line is for the benchmark's table:
`figures PROGRAM_SENT ALL_SENT PROGRAM_GZIP ALL_GZIP MEDIAN_MS`.
"""
import functools
import gzip
import http.server
import os
import statistics
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

folder = sys.argv[1] if len(sys.argv) > 1 else 'build-web/page'
loads = int(sys.argv[2]) if len(sys.argv) > 2 else 20

# What the page loads: the program, the page's own files and the driver file.
PROGRAM = ['cpoint-demo.wasm', 'cpoint-demo.js']
PAGE = ['index.html', 'page.css', 'pc.js', 'teacher.js', 'page.js', 'EGAVGA.BGI']

def sizes(names):
    raw = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(folder, n), 'rb').read(), 9)) for n in names)
    return raw, packed

print(f"{'what the page loads':<40} {'sent':>9} {'gzip -9':>9}")
for name in PROGRAM + PAGE:
    raw, packed = sizes([name])
    print(f'{name:<40} {raw:>9} {packed:>9}')
for label, names in [('the program (WebAssembly + JavaScript)', PROGRAM), ('everything', PROGRAM + PAGE)]:
    raw, packed = sizes(names)
    print(f'{label:<40} {raw:>9} {packed:>9}')

class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=folder))
threading.Thread(target=server.serve_forever, daemon=True).start()
options = webdriver.ChromeOptions()
options.binary_location = '/usr/bin/chromium'
options.add_argument('--headless=new')
options.add_argument('--window-size=1400,900')
if os.geteuid() == 0:
    options.add_argument('--no-sandbox')
browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
times = []
try:
    for i in range(loads + 1):  # the first load fills the caches and is not counted
        browser.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        browser.get(f'http://127.0.0.1:{server.server_address[1]}/?load={i}')
        deadline = time.monotonic() + 10
        while not browser.execute_script('return document.body.dataset.firstScreenMs'):
            if time.monotonic() > deadline:
                sys.exit('the page showed no first screen within 10 s')
            time.sleep(0.005)
        if i > 0:
            times.append(int(browser.execute_script('return document.body.dataset.firstScreenMs')))
finally:
    browser.quit()
    server.shutdown()
print(f'\nfrom asking for the page to its first screen, {loads} loads from 127.0.0.1, no cache:')
print(f'  median {statistics.median(times)} ms, fastest {min(times)} ms, slowest {max(times)} ms')
program, everything = sizes(PROGRAM), sizes(PROGRAM + PAGE)
print(f'figures {program[0]} {everything[0]} {program[1]} {everything[1]} {statistics.median(times)}')
