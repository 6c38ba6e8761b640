#!/usr/bin/python3
"""The web page's figures: the size of what it loads (each file, and all of them as gzip sends
them), the time from asking for the page to its first screen in headless Chromium, from a server
on 127.0.0.1 and over a slow link (DevTools' network conditions: at least 150 ms from each
request to its response, once a request, and 1.5 Mbit/s down and up), and what a key costs early
and late in a long session.

usage: bench/web_page_bench.py [PAGE_FOLDER [LOADS]]   (default build-web/page, 20 loads)

The last line is for the benchmark's table:
`figures PROGRAM_GZIP ALL_GZIP MEDIAN_MS SLOW_MEDIAN_MS KEY_EARLY_MS KEY_LATE_MS SLOW_FASTEST_MS
SLOW_SLOWEST_MS`.
"""
import os
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
import page_server  # noqa: E402
import page_keys  # noqa: E402

folder = sys.argv[1] if len(sys.argv) > 1 else 'build-web/page'
loads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
slow_loads = max(1, loads // 2)
SLOW_LINK = {'latency': 150, 'download_throughput': 1_500_000 // 8,
             'upload_throughput': 1_500_000 // 8}
SESSION_KEYS, COUNTED_KEYS = 2000, 100

# What the page loads: the program, the page's own files and the driver file, each as the
# server sends it (its gzip). The program's JavaScript is bundled into page.js.
PROGRAM = ['cpoint-demo.wasm']
PAGE = ['index.html', 'page.css', 'page.js', 'view.js', 'words_ru.js', 'EGAVGA.BGI']


def sizes(names):
    raw = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
    packed = sum(os.path.getsize(os.path.join(folder, n + '.gz')) for n in names)
    return raw, packed


print(f"{'what the page loads':<40} {'bytes':>9} {'gzip -9':>9}")
for name in PROGRAM + PAGE + ['cpoint-demo.html']:
    raw, packed = sizes([name])
    print(f'{name:<40} {raw:>9} {packed:>9}')
for label, names in [('the program (WebAssembly)', PROGRAM), ('everything', PROGRAM + PAGE)]:
    raw, packed = sizes(names)
    print(f'{label:<40} {raw:>9} {packed:>9}')


def first_screen_ms(browser, url, i):
    browser.get(f'{url}?load={i}')
    deadline = time.monotonic() + 20
    while not browser.execute_script('return document.body.dataset.firstScreenMs'):
        if time.monotonic() > deadline:
            sys.exit('the page showed no first screen within 20 s')
        time.sleep(0.005)
    shown = int(browser.execute_script('return document.body.dataset.firstScreenMs'))
    # What the page loads after its first screen (the trace's list, the lesson's view) is let
    # finish: a load left behind would take the emulated link's bandwidth from the next one.
    while not browser.execute_script('return document.body.dataset.keyWaits'):
        if time.monotonic() > deadline:
            sys.exit('the page took no key wait within 20 s')
        time.sleep(0.005)
    return shown


server, url = page_server.serve_in_background(folder)
options = webdriver.ChromeOptions()
options.binary_location = '/usr/bin/chromium'
options.add_argument('--headless=new')
options.add_argument('--window-size=1400,900')
if os.geteuid() == 0:
    options.add_argument('--no-sandbox')
browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
try:
    browser.execute_cdp_cmd('Network.enable', {})
    browser.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    first_screen_ms(browser, url, 'warm')  # the first load fills the browser's own caches
    times = [first_screen_ms(browser, url, i) for i in range(loads)]
    browser.set_network_conditions(offline=False, **SLOW_LINK)
    slow_times = [first_screen_ms(browser, url, f'slow{i}') for i in range(slow_loads)]
    browser.delete_network_conditions()
    browser.get(url)
    browser.set_script_timeout(600)
    while not browser.execute_script('return document.body.dataset.keyWaits'):
        time.sleep(0.01)
    costs = browser.execute_async_script(page_keys.SESSION, SESSION_KEYS)
finally:
    browser.quit()
    server.shutdown()
# The keys go 3, x, 3, x: a picture and back again is one pair, the median pair of each hundred.
pairs = lambda keys: [keys[i] + keys[i + 1] for i in range(0, len(keys) - 1, 2)]
early = statistics.median(pairs(costs[:COUNTED_KEYS]))
late = statistics.median(pairs(costs[-COUNTED_KEYS:]))
print(f'\nfrom asking for the page to its first screen, {loads} loads from 127.0.0.1, no cache:')
print(f'  median {statistics.median(times)} ms, fastest {min(times)} ms, slowest {max(times)} ms')
print(f'the same, at least 150 ms from each request to its response, 1.5 Mbit/s, '
      f'{slow_loads} loads:')
print(f'  median {statistics.median(slow_times)} ms, fastest {min(slow_times)} ms, '
      f'slowest {max(slow_times)} ms')
print(f'3 then x, each from its press to the next key wait, in a session of {SESSION_KEYS} keys:')
print(f'  median of the first {COUNTED_KEYS} keys {early:.2f} ms, of the last {COUNTED_KEYS} {late:.2f} ms')
print(f'figures {sizes(PROGRAM)[1]} {sizes(PROGRAM + PAGE)[1]} {statistics.median(times)} '
      f'{statistics.median(slow_times)} {early:.3f} {late:.3f} '
      f'{min(slow_times)} {max(slow_times)}')
