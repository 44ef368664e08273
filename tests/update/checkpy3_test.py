"""The update script as built, asked about a release feed that this test serves on 127.0.0.1.

Usage: checkpy3_test.py <the configured checkpy3.py>
"""

import http.server
import importlib.util
import os
import socket
import subprocess
import sys
import threading
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from quiet_clock import QuietClock  # noqa: E402

SCRIPT = sys.argv.pop(1)


def loadScript():
    location = importlib.util.spec_from_file_location("checkpy3", SCRIPT)
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


class FeedServer:
    """Serves `body` (bytes) at /feed with `status`: at once, after `silence` seconds, or
    trickled a byte every `trickle` seconds."""

    def __init__(self):
        self.body = b""
        self.status = 200
        self.silence = 0.0
        self.trickle = 0.0
        self.release = threading.Event()  # ends a wait early when the test is over
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                feed.release.wait(feed.silence)
                self.send_response(feed.status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(feed.body)))
                self.end_headers()
                if not feed.trickle:
                    self.wfile.write(feed.body)
                    return
                for byte in feed.body:
                    if feed.release.wait(feed.trickle):
                        return
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/feed" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


class CheckVersionTest(unittest.TestCase):
    def setUp(self):
        self.feed = FeedServer()
        self.addCleanup(self.feed.close)
        self.script = loadScript()
        self.script.FEED = self.feed.url

    def answer(self, body, name="brinx", version="1.0"):
        self.feed.body = body.encode("utf-8") if isinstance(body, str) else body
        return self.script.checkVersion(name, version)

    def test_a_newer_release_of_this_program_needs_an_update(self):
        for body in [
            "brinx 1.1\n",
            "brinx 2\n",
            "brinx 1.0.1\n",
            "# releases\n\ntallyvex 1.0\nbrinx 1.10\n",
            "brinx 1.0\r\nbrinx 1.2\r\n",
        ]:
            with self.subTest(body=body):
                self.assertEqual(self.answer(body), 1)

    def test_versions_compare_number_by_number(self):
        self.assertEqual(self.answer("brinx 1.10\n", version="1.9"), 1)
        self.assertEqual(self.answer("brinx 1.9\n", version="1.10"), 0)

    def test_the_same_or_an_older_release_or_another_program_needs_none(self):
        for body in [
            "brinx 1.0\n",
            "brinx 1\n",
            "brinx 1.0.0\n",
            "brinx 0.9\n",
            "tallyvex 9.0\n",
            "brinxx 9.0\nBrinx 9.0\n",
            "",
            "# nothing released yet\n",
        ]:
            with self.subTest(body=body):
                self.assertEqual(self.answer(body), 0)

    def test_a_garbled_feed_answers_0(self):
        for body in [
            "<html><body>Not found</body></html>",
            "brinx\n",
            "brinx 1.x\n",
            "brinx 2.0 beta\n",
            "brinx -2\n",
            "brinx 2..0\n",
            "brinx ２\n",
            "brinx 2.0\ngarbage\n",
            b"brinx 2.0\n\xff\xfe\n",
            b"brinx 2.0\n" + b"#" * (64 * 1024),
        ]:
            with self.subTest(body=body):
                self.assertEqual(self.answer(body), 0)

    def test_an_error_status_answers_0(self):
        self.feed.status = 404
        self.assertEqual(self.answer("brinx 2.0\n"), 0)

    def test_a_version_of_this_program_that_is_not_a_number_answers_0(self):
        self.assertEqual(self.answer("brinx 2.0\n", version="dev"), 0)

    def test_a_slow_feed_is_given_up_on_within_the_timeout(self):
        # Either feed would name a newer release after 20 seconds; the trickling one keeps every
        # single read short, so only a limit on the whole exchange stops it.
        for silence, trickle in [(20.0, 0.0), (0.0, 0.5)]:
            with self.subTest(silence=silence, trickle=trickle):
                self.feed.silence = silence
                self.feed.trickle = trickle
                clock = QuietClock()
                self.assertEqual(self.answer("brinx 2.0\n" + "#" * 30 + "\n"), 0)
                self.assertLess(clock.stop(), 10.0)

    def test_a_refused_connection_answers_0(self):
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            port = unused.getsockname()[1]
        self.script.FEED = "http://127.0.0.1:%d/feed" % port
        self.assertEqual(self.script.checkVersion("brinx", "1.0"), 0)

    def test_a_feed_address_that_is_not_one_answers_0(self):
        self.script.FEED = "not a feed"
        self.assertEqual(self.script.checkVersion("brinx", "1.0"), 0)


class NoFeedTest(unittest.TestCase):
    def test_no_feed_answers_0_without_touching_the_network(self):
        script = loadScript()
        script.FEED = ""
        opened = []
        original = urllib.request.urlopen
        urllib.request.urlopen = lambda *args, **kwargs: opened.append(args)
        self.addCleanup(setattr, urllib.request, "urlopen", original)
        self.assertEqual(script.checkVersion("brinx", "1.0"), 0)
        self.assertEqual(opened, [])

    def test_no_feed_imports_nothing_of_the_network(self):
        # The game waits for the script at every start: without a feed, importing and asking
        # loads none of the modules a feed needs (the interpreter's site folders, which may load
        # anything, are left out).
        probe = (
            "import sys; sys.path.insert(0, sys.argv[1]); import checkpy3; "
            "checkpy3.FEED = ''; answer = checkpy3.checkVersion('brinx', '1.0'); "
            "print(answer, sorted(name for name in ('threading', 'urllib.request', 'socket', "
            "'http.client', 'ssl') if name in sys.modules))"
        )
        output = subprocess.run(
            [sys.executable, "-I", "-S", "-c", probe, os.path.dirname(os.path.abspath(SCRIPT))],
            capture_output=True,
            text=True,
            check=True,
        ).stdout
        self.assertEqual(output, "0 []\n")


if __name__ == "__main__":
    unittest.main()
