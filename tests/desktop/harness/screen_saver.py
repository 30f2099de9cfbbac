"""A screen saver on the private desktop's session bus: org.freedesktop.ScreenSaver answering GetActive as
the test turns it on and off. It is served by a process of its own, so that a program asking it never
waits on a test that is itself waiting for that program."""
import subprocess
import sys

from harness.desktop import end_process_group

_SERVICE = r'''
import sys
from gi.repository import Gio, GLib

NODE = Gio.DBusNodeInfo.new_for_xml(
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='GetActive'><arg type='b' direction='out'/></method>"
    "</interface></node>")
active = [False]
loop = GLib.MainLoop()


def call(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_value(GLib.Variant("(b)", (active[0],)))


def read(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    active[0] = line.strip() == "on"
    print("set", flush=True)
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/freedesktop/ScreenSaver", NODE.interfaces[0], call)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                               lambda *_: print("ready", flush=True), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  read)
loop.run()
'''


class ScreenSaver:
    """Off until turned on; ended with the test."""

    def __init__(self):
        self._process = subprocess.Popen([sys.executable, "-c", _SERVICE], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, text=True, start_new_session=True)
        self._expect("ready")

    def _expect(self, answer):
        line = self._process.stdout.readline().strip()
        if line != answer:
            raise RuntimeError(f"the test screen saver answered {line!r} for {answer!r}")

    def set_running(self, running):
        self._process.stdin.write("on\n" if running else "off\n")
        self._process.stdin.flush()
        self._expect("set")

    def end(self):
        self._process.stdin.close()
        end_process_group(self._process)
