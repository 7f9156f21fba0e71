"""The operator simulator as a child process, for the Python tests of tests/tools."""

import os
import subprocess
import sys
import tempfile
import time


def wait_until(predicate, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


class SimulatorProcess:
    """opsim.py with `arguments` as a child process that reports its port through a file and stops
    when its standard input closes. `port` is 0 when it did not start."""

    def __init__(self, opsim, arguments, env=None):
        self._dir = tempfile.TemporaryDirectory()
        port_file = os.path.join(self._dir.name, "port")
        command = [sys.executable, opsim] + list(arguments) + ["--port-file", port_file, "--exit-on-stdin-eof"]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        wait_until(lambda: os.path.exists(port_file) or self.process.poll() is not None)
        self.port = 0
        if os.path.exists(port_file):
            with open(port_file) as file:
                self.port = int(file.read())

    def close(self):
        """Stops the process; its exit status and what it wrote to stderr."""
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        errors = self.process.stderr.read().decode("utf-8", "replace")
        self.process.stderr.close()
        self._dir.cleanup()
        return self.process.returncode, errors

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)
