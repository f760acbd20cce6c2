"""A process that can make no second thread, for the tests of the control
events' fallback: a seccomp filter, installed in the child just before it
runs the program, fails every clone that makes a thread (EAGAIN, as a thread
limit does) and answers clone3 with ENOSYS, so that the C library falls back
to clone; a new process (fork, posix_spawn) is still allowed. Linux x86-64.
"""
import ctypes
import errno
import struct

_PR_SET_NO_NEW_PRIVS = 38
_PR_SET_SECCOMP = 22
_SECCOMP_MODE_FILTER = 2
_AUDIT_ARCH_X86_64 = 0xC000003E
_NR_CLONE = 56
_NR_CLONE3 = 435
_CLONE_THREAD = 0x00010000
_RET_ALLOW = 0x7FFF0000
_RET_ERRNO = 0x00050000

# Offsets in struct seccomp_data: nr, arch, instruction pointer, args[6].
_NR, _ARCH, _ARG0_LOW = 0, 4, 16


def _insn(code, jt, jf, k):
    return struct.pack("HBBI", code, jt, jf, k)


_LD_W_ABS, _JEQ_K, _JSET_K, _RET_K = 0x20, 0x15, 0x45, 0x06
_FILTER = b"".join([
    _insn(_LD_W_ABS, 0, 0, _ARCH),
    _insn(_JEQ_K, 1, 0, _AUDIT_ARCH_X86_64),
    _insn(_RET_K, 0, 0, _RET_ALLOW),
    _insn(_LD_W_ABS, 0, 0, _NR),
    _insn(_JEQ_K, 0, 1, _NR_CLONE3),
    _insn(_RET_K, 0, 0, _RET_ERRNO | errno.ENOSYS),
    _insn(_JEQ_K, 0, 3, _NR_CLONE),
    _insn(_LD_W_ABS, 0, 0, _ARG0_LOW),
    _insn(_JSET_K, 0, 1, _CLONE_THREAD),
    _insn(_RET_K, 0, 0, _RET_ERRNO | errno.EAGAIN),
    _insn(_RET_K, 0, 0, _RET_ALLOW),
])


class _SockFprog(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]


def forbid_threads():
    """Called in the child (a preexec_fn): from here on, and in the program
    that it runs, no thread can be made."""
    libc = ctypes.CDLL(None, use_errno=True)
    code = ctypes.create_string_buffer(_FILTER, len(_FILTER))
    prog = _SockFprog(len(_FILTER) // 8, ctypes.cast(code, ctypes.c_void_p))
    if libc.prctl(_PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "PR_SET_NO_NEW_PRIVS")
    if libc.prctl(_PR_SET_SECCOMP, _SECCOMP_MODE_FILTER, ctypes.byref(prog), 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "PR_SET_SECCOMP")
