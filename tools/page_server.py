#!/usr/bin/python3
"""Serves the web page's folder on 127.0.0.1, as any static server would, with one thing more: a
file that has its gzip beside it (NAME.gz, which the web build writes) goes out as that gzip with
`Content-Encoding: gzip` to a browser that accepts it. run-web, the page's test and its benchmark
all serve the page through this.

A class opening the page together is served together: their connections wait in a backlog of
their own while at most CONNECTIONS are served at once, each by a thread of its own. A client
holds a thread only as long as it keeps to its part: its request arrives within REQUEST_WITHIN_S
of the thread taking it up, however slowly its bytes come, and an answer is given up when a piece
of it (as much as a file is copied at a time) is not taken within ANSWER_STALL_S.

usage: page_server.py FOLDER PORT     serve until Ctrl+C
       page_server.py --check PORT    only say whether PORT on 127.0.0.1 can be served on
"""
import functools
import http.server
import os
import socket
import sys
import threading
import time

HOST = '127.0.0.1'
# Thirty browsers opening the page at once, each with its few connections, wait to be served here,
# not in their own retries a second later.
BACKLOG = 256
CONNECTIONS = 64  # served at once, a thread each; those after them wait in the backlog
REQUEST_WITHIN_S = 10
ANSWER_STALL_S = 30


def accepts_gzip(accept_encoding):
    """Whether an Accept-Encoding header takes gzip: named (or x-gzip), or covered by `*`, with a
    quality above 0."""
    qualities = {}
    for entry in accept_encoding.split(','):
        coding, _, parameters = entry.partition(';')
        coding = coding.strip().lower()
        if not coding:
            continue
        quality = 1.0
        for parameter in parameters.split(';'):
            name, _, value = parameter.partition('=')
            if name.strip().lower() == 'q':
                try:
                    quality = float(value.strip())
                except ValueError:
                    quality = 0.0
        qualities[coding] = quality
    for coding in ('gzip', 'x-gzip', '*'):
        if coding in qualities:
            return qualities[coding] > 0
    return False


class RequestReader:
    """What a client sends, line by line, as the handler reads its request: each read waits only
    for what is left of the time the request has to arrive, so that a client sending nothing, or
    a byte now and then, cannot hold its thread past it."""

    def __init__(self, connection):
        self.connection = connection
        self.pending = b''
        self.deadline = time.monotonic()

    def readline(self, limit=-1):
        while b'\n' not in self.pending and (limit < 0 or len(self.pending) < limit):
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError('the request did not arrive in time')
            self.connection.settimeout(left)
            chunk = self.connection.recv(4096)
            if not chunk:
                break
            self.pending += chunk
        end = self.pending.find(b'\n') + 1 or len(self.pending)
        if limit >= 0:
            end = min(end, limit)
        line, self.pending = self.pending[:end], self.pending[end:]
        return line

    def close(self):
        pass


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.html': 'text/html; charset=utf-8', '.css': 'text/css'}
    quiet = False
    request_within_s = REQUEST_WITHIN_S

    def setup(self):
        super().setup()
        self.rfile = RequestReader(self.connection)

    def handle_one_request(self):
        self.rfile.deadline = time.monotonic() + self.request_within_s
        super().handle_one_request()

    def parse_request(self):
        parsed = super().parse_request()
        # The request is in: its answer goes out at the client's pace, within a limit of its own.
        self.connection.settimeout(ANSWER_STALL_S)
        return parsed

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?')[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        accepted = accepts_gzip(self.headers.get('Accept-Encoding', ''))
        if not accepted or not os.path.isfile(path) or not os.path.isfile(packed):
            return super().send_head()
        f = open(packed, 'rb')
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(size))
            self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Last-Modified', self.date_time_string(os.path.getmtime(packed)))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


class PageServer(http.server.ThreadingHTTPServer):
    request_queue_size = BACKLOG

    def __init__(self, address, handler, connections=CONNECTIONS):
        self.slots = threading.BoundedSemaphore(connections)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        # A connection waits here, and those after it in the backlog, until a thread is free.
        self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of a file is nothing to report.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def make_server(folder, port=0, quiet=True, request_within_s=REQUEST_WITHIN_S,
                connections=CONNECTIONS):
    """A server of FOLDER on 127.0.0.1 (port 0: any free one), not yet serving."""
    handler = type('Handler', (PageHandler,),
                   {'quiet': quiet, 'request_within_s': request_within_s})
    return PageServer((HOST, port), functools.partial(handler, directory=folder), connections)


def serve_in_background(folder, **limits):
    """Starts serving FOLDER on a free port; returns the server and the page's address. `limits`:
    request_within_s and connections, for a test that needs them small."""
    server = make_server(folder, **limits)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://{HOST}:{server.server_address[1]}/'


def port_problem(text):
    """Why PORT cannot be served on, in a few words, or None when it can."""
    if not text.isdigit() or not 1 <= int(text) <= 65535:
        return f'{text!r} is not a port number (1 to 65535)'
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind((HOST, int(text)))
        except OSError as e:
            return f'port {text} on {HOST} cannot be used ({e.strerror}): another server may hold it'
    return None


def main(argv):
    if len(argv) == 3 and argv[1] == '--check':
        problem = port_problem(argv[2])
        if problem:
            print(f'run-web: {problem}; pick another: ./run-web PORT', file=sys.stderr)
            return 1
        return 0
    if len(argv) != 3:
        print(__doc__.strip().split('\n\n')[-1], file=sys.stderr)
        return 2
    folder, port = argv[1], argv[2]
    problem = port_problem(port)
    if problem:
        print(f'run-web: {problem}; pick another: ./run-web PORT', file=sys.stderr)
        return 1
    server = make_server(folder, int(port), quiet=False)
    print(f'run-web: the page is on http://{HOST}:{port}/ (Ctrl+C stops it)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
