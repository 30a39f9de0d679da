# The target behind the tunnel in the end-to-end tests: python3's http.server for the folder
# given (GET), plus PUT, which reads the whole body and answers with its SHA-256, pausing once
# for PAUSE seconds after PAUSE_AFTER bytes (a target that stops reading for a while). The
# backlog is large, so many connections at once are all accepted. Prints its port when ready.
import functools
import hashlib
import http.server
import sys
import time

folder, pause_after, pause = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def do_PUT(self):
        left = int(self.headers.get("Content-Length", "0"))
        digest = hashlib.sha256()
        seen = 0
        paused = False
        while left > 0:
            chunk = self.rfile.read(min(left, 65536))
            if not chunk:
                break
            digest.update(chunk)
            left -= len(chunk)
            seen += len(chunk)
            if not paused and pause > 0 and seen >= pause_after:
                paused = True
                time.sleep(pause)
        body = (digest.hexdigest() + " " + str(seen) + "\n").encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = 512
    daemon_threads = True


server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
print(server.server_address[1], flush=True)
server.serve_forever()
