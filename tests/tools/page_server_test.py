#!/usr/bin/env python3
"""The page's server as a class meets it: thirty browsers connecting at once, clients that never
finish their request, and browsers that take gzip or refuse it."""
import gzip
import os
import socket
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

SERVER = sys.argv[1]
sys.dont_write_bytecode = True  # nothing left in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(SERVER)))
import page_server  # noqa: E402

PAGE = b'<!doctype html><title>cpoint</title>' + b' ' * 2000


def folder_with_page():
    folder = tempfile.TemporaryDirectory()
    with open(os.path.join(folder.name, 'index.html'), 'wb') as f:
        f.write(PAGE)
    with open(os.path.join(folder.name, 'index.html.gz'), 'wb') as f:
        f.write(gzip.compress(PAGE))
    return folder


def get(port, path='/', headers=None):
    request = urllib.request.Request(f'http://127.0.0.1:{port}{path}', headers=headers or {})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return answer.status, answer.headers.get('Content-Encoding'), answer.read()


def closed_by_server(connection, within_s):
    """Whether the server closes the connection within `within_s`, whatever it sent before."""
    connection.settimeout(within_s)
    try:
        while connection.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except TimeoutError:
        return False


class PageServerTest(unittest.TestCase):
    def setUp(self):
        self.folder = folder_with_page()
        self.servers = []

    def tearDown(self):
        for server, serving in self.servers:
            if serving:
                server.shutdown()
            server.server_close()
        self.folder.cleanup()

    def serve(self, **limits):
        server, url = page_server.serve_in_background(self.folder.name, **limits)
        self.servers.append((server, True))
        return server.server_address[1]

    def test_gzip_goes_to_a_browser_that_takes_it_and_to_no_other(self):
        port = self.serve()
        cases = [('gzip', True), ('GZIP', True), ('deflate, gzip;q=0.5', True), ('x-gzip', True),
                 ('*', True), ('gzip;q=1.0, br', True), ('gzip;q=0', False), ('gzip; q=0.0', False),
                 ('*;q=0', False), ('gzip;q=0, *', False), ('identity', False), ('br', False),
                 ('notgzip', False), ('', False)]
        for accept, packed in cases:
            with self.subTest(accept_encoding=accept):
                status, encoding, body = get(port, headers={'Accept-Encoding': accept})
                self.assertEqual(status, 200)
                self.assertEqual(encoding, 'gzip' if packed else None)
                self.assertEqual(gzip.decompress(body) if packed else body, PAGE)

    def test_a_class_of_thirty_connects_at_once_and_each_gets_the_page(self):
        # Every connection is made before the server takes any: they wait in its backlog, not in
        # their own retries (a full backlog drops a connection's first try; the next comes a
        # second later, the one after three).
        server = page_server.make_server(self.folder.name)
        self.servers.append((server, False))
        port = server.server_address[1]
        connections = []
        try:
            for _ in range(30):
                connections.append(socket.create_connection(('127.0.0.1', port), timeout=5))
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.servers[-1] = (server, True)
            for connection in connections:
                connection.sendall(b'GET / HTTP/1.0\r\n\r\n')
            for connection in connections:
                connection.settimeout(30)
                answer = b''
                while chunk := connection.recv(65536):
                    answer += chunk
                self.assertTrue(answer.startswith(b'HTTP/1.0 200'), answer[:80])
                self.assertTrue(answer.endswith(PAGE))
        finally:
            for connection in connections:
                connection.close()

    def test_a_request_that_does_not_arrive_in_time_lets_its_thread_go(self):
        limit_s, connections = 1, 4
        port = self.serve(request_within_s=limit_s, connections=connections)
        threads_before = threading.active_count()
        stalled = []
        try:
            # Three times as many stalled clients as there are threads, in three ways: silent, a
            # request line without its end of headers, and a byte now and then.
            for kind in range(3 * connections):
                connection = socket.create_connection(('127.0.0.1', port), timeout=5)
                if kind % 3 == 1:
                    connection.sendall(b'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n')
                stalled.append((kind % 3, connection))
            trickling = [c for kind, c in stalled if kind == 2]
            done = threading.Event()

            def trickle():
                for byte in b'GET / HTTP/1.0\r\nX-Slow: ' + b'x' * 1000:
                    for connection in trickling:
                        try:
                            connection.send(bytes([byte]))
                        except OSError:
                            pass
                    if done.wait(0.2):
                        return

            trickler = threading.Thread(target=trickle, daemon=True)
            trickler.start()
            # Meanwhile the threads stay within their bound, and a browser still gets its page
            # once the stalled clients before it have been let go.
            answer = {}
            browser = threading.Thread(target=lambda: answer.update(page=get(port)), daemon=True)
            browser.start()
            most_threads = 0
            while browser.is_alive():
                most_threads = max(most_threads, threading.active_count())
                browser.join(0.05)
            self.assertEqual(answer.get('page', (None, None, None))[2], PAGE)
            # The server's threads, the browser's, the trickler's and serve_forever's.
            self.assertLessEqual(most_threads - threads_before, connections + 2)
            deadline = time.monotonic() + 30
            kinds = ['silent', 'headers without their end', 'a byte a while']
            for kind, connection in stalled:
                with self.subTest(kind=kinds[kind]):
                    left_s = max(0.1, deadline - time.monotonic())
                    self.assertTrue(closed_by_server(connection, left_s), 'the connection was kept')
            done.set()
            trickler.join()
        finally:
            for _, connection in stalled:
                connection.close()


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
