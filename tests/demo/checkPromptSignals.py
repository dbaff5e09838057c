#!/usr/bin/env python3
"""Signals at the entry maker's password prompt, on a pseudo-terminal:
   checkPromptSignals.py <kemloMakeUserEntry>
Each case runs the tool in a process group of its own in the terminal's
foreground, waits for its prompt with echo off, then signals it. SIGINT
(Ctrl-C), SIGTERM and SIGHUP must end it by that signal with echo back on;
SIGTSTP (Ctrl-Z) must stop it with echo on, and once continued it must
prompt without echo again and make the entry. A signal ignored when the
tool started (SIGHUP under nohup) must stay ignored."""
import fcntl
import os
import pty
import select
import signal
import sys
import termios
import time

TIMEOUT = 20.0


def echo_on(terminal):
    return bool(termios.tcgetattr(terminal)[3] & termios.ECHO)


def read_until(master, wanted, seen):
    deadline = time.monotonic() + TIMEOUT
    while wanted not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            raise AssertionError(f"no {wanted!r} after {seen!r}")
        seen += os.read(master, 4096)
    return seen


def wait_for_echo(terminal, wanted):
    deadline = time.monotonic() + TIMEOUT
    while echo_on(terminal) != wanted:
        if time.monotonic() > deadline:
            raise AssertionError(f"echo never {'on' if wanted else 'off'}")
        time.sleep(0.01)


def start(tool, terminal, ignored):
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        if ignored:
            signal.signal(ignored, signal.SIG_IGN)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(terminal, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        for fd in (0, 1, 2):
            os.dup2(terminal, fd)
        os.execv(tool, [tool, "--iterations", "1000", "alice"])
    os.setpgid(pid, pid)
    return pid


# In a session of its own holding the terminal, so that the tool's process
# group has a parent in the session and SIGTSTP may stop it.
def run_case(tool, number, how, ignored):
    master, terminal = pty.openpty()
    os.setsid()
    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
    assert echo_on(terminal)
    pid = start(tool, terminal, ignored)
    seen = read_until(master, b"Password: ", b"")
    wait_for_echo(terminal, False)
    if how:
        os.write(master, how)
    else:
        os.kill(pid, number)
    name = signal.Signals(number).name + (" ignored" if ignored else "")
    if ignored:
        time.sleep(0.2)
        assert os.waitpid(pid, os.WNOHANG | os.WUNTRACED) == (0, 0), f"{name}: the tool did not go on"
        assert not echo_on(terminal), f"{name}: echo on at the prompt"
    else:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if number != signal.SIGTSTP:
            assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == number, f"{name}: status {status:#x}"
            assert echo_on(terminal), f"{name}: echo left off"
            return
        assert os.WIFSTOPPED(status) and os.WSTOPSIG(status) == number, f"{name}: status {status:#x}"
        assert echo_on(terminal), f"{name}: echo off while stopped"
        os.kill(pid, signal.SIGCONT)
        wait_for_echo(terminal, False)
    os.write(master, b"secret\n")
    seen = read_until(master, b"Password again: ", seen)
    os.write(master, b"secret\n")
    seen = read_until(master, b"user alice pbkdf2-sha256$1000$", seen)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"{name}, continued: status {status:#x}"
    assert echo_on(terminal), f"{name}, continued: echo left off"
    assert b"secret" not in seen, f"{name}, continued: the password was echoed: {seen!r}"


def main(tool):
    cases = [(signal.SIGINT, b"\x03", None), (signal.SIGTERM, None, None), (signal.SIGHUP, None, None),
             (signal.SIGTSTP, b"\x1a", None), (signal.SIGHUP, None, signal.SIGHUP)]
    failed = 0
    for number, how, ignored in cases:
        case = os.fork()
        if case == 0:
            try:
                run_case(tool, number, how, ignored)
            except AssertionError as problem:
                print(f"FAILED: {problem}", flush=True)
                os._exit(1)
            os._exit(0)
        _, status = os.waitpid(case, 0)
        ok = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
        name = signal.Signals(number).name + (" ignored" if ignored else "")
        print(f"{name}: {'ok' if ok else 'FAILED'}", flush=True)
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
