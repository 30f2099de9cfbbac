"""A private desktop for one test process: an X server, a window manager, a session bus and the
accessibility bus. Every process it starts is ended by its id (with the processes it started)."""
import os
import shutil
import signal
import subprocess
import time

AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def missing_tools():
    tools = ["Xvfb", "openbox", "dbus-daemon", AT_SPI_LAUNCHER]
    return [tool for tool in tools if shutil.which(tool) is None]


class Desktop:
    def __init__(self, log_folder):
        self._log_folder = log_folder
        self._processes = []
        self.env = {}

    def _start(self, name, argv, **kwargs):
        log = open(self._log_folder / f"{name}.log", "wb")
        process = subprocess.Popen(argv, stdout=kwargs.pop("stdout", log), stderr=log, start_new_session=True,
                                   env={**os.environ, **self.env}, **kwargs)
        log.close()
        self._processes.append(process)
        return process

    def start(self):
        read_end, write_end = os.pipe()
        self._start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"

        bus = self._start("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._start("openbox", ["openbox", "--sm-disable"])
        self._start("at-spi", [AT_SPI_LAUNCHER, "--launch-immediately"])
        self._wait_for_accessibility_bus()
        os.environ.update(self.env)

    def _wait_for_accessibility_bus(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                     "org.a11y.Bus.GetAddress"], env={**os.environ, **self.env},
                                    capture_output=True)
            if answer.returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("the accessibility bus did not start")

    def stop(self):
        for process in reversed(self._processes):
            end_process_group(process)
        self._processes.clear()


def end_process_group(process, grace=5):
    """Ends a process started in a session of its own, and what it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
