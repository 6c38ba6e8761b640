#!/usr/bin/python3
"""Serves the web page's folder on 127.0.0.1, as any static server would, with one thing more: a
file that has its gzip beside it (NAME.gz, which the web build writes) goes out as that gzip with
`Content-Encoding: gzip` to a browser that accepts it. run-web, the page's test and its benchmark
all serve the page through this.

usage: page_server.py FOLDER PORT     serve until Ctrl+C
       page_server.py --check PORT    only say whether PORT on 127.0.0.1 can be served on
"""
import functools
import http.server
import os
import socket
import sys
import threading

HOST = '127.0.0.1'


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.html': 'text/html; charset=utf-8', '.css': 'text/css'}
    quiet = False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?')[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        accepted = self.headers.get('Accept-Encoding', '')
        if 'gzip' not in accepted or not os.path.isfile(path) or not os.path.isfile(packed):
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
    def handle_error(self, request, client_address):
        # A browser that goes away in the middle of a file is nothing to report.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def make_server(folder, port=0, quiet=True):
    """A server of FOLDER on 127.0.0.1 (port 0: any free one), not yet serving."""
    handler = type('Handler', (PageHandler,), {'quiet': quiet})
    return PageServer((HOST, port), functools.partial(handler, directory=folder))


def serve_in_background(folder):
    """Starts serving FOLDER on a free port; returns the server and the page's address."""
    server = make_server(folder)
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
