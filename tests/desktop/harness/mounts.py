"""Small file systems for the tests of a full or a read-only disk. The tests run as a user who is not
root; scripts/test gives the file that mounts CAP_SYS_ADMIN in a mount namespace of its own, and mount(8)
refuses such a user, so the system calls are made here. The capability is kept out of the programs the
tests start: they run as the plain user they serve."""
import ctypes
import ctypes.util
import os

import pytest

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_MS_RDONLY = 1
_MS_REMOUNT = 32
_MNT_DETACH = 2
_PR_CAP_AMBIENT = 47
_PR_CAP_AMBIENT_CLEAR_ALL = 4


def keep_capabilities_from_programs():
    _libc.prctl(_PR_CAP_AMBIENT, _PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0)


def _call(result, what):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"{what}: {os.strerror(error)}")


def mount_tmpfs(folder, size):
    """Mounts a tmpfs of `size` bytes over `folder`; skips the test where this run may not mount (and fails
    where scripts/test said it may)."""
    options = f"size={size},mode=0700".encode()
    if _libc.mount(b"tmpfs", os.fsencode(folder), b"tmpfs", 0, options) != 0:
        why = os.strerror(ctypes.get_errno())
        if os.environ.get("KESTRUM_EXPECT_MOUNTS") == "1":
            pytest.fail(f"a tmpfs cannot be mounted over {folder}: {why}")
        pytest.skip(f"a tmpfs cannot be mounted here: {why}")


def remount_read_only(folder):
    _call(_libc.mount(b"tmpfs", os.fsencode(folder), b"tmpfs", _MS_REMOUNT | _MS_RDONLY, None), "remount")


def unmount(folder):
    _libc.umount2(os.fsencode(folder), _MNT_DETACH)
