#!/usr/bin/env python3
"""Signals at the entry maker's password prompt, on a pseudo-terminal:
   checkPromptSignals.py <kemloMakeUserEntry> [<strace>]
Each case runs the tool in a process group of its own in the terminal's
foreground, waits for its prompt with echo off, then signals it. SIGINT
(Ctrl-C), SIGTERM and SIGHUP must end it by that signal with echo back on;
SIGTSTP (Ctrl-Z) must stop it with echo on, and once continued it must
prompt without echo again and make the entry. A signal ignored when the
tool started (SIGHUP under nohup) must stay ignored.
Given strace, one more case reads the order itself from the tool's system
calls, which no timing hides: each prompt, the one written again after
Ctrl-Z too, is written only once a call has turned echo off."""
import fcntl
import os
import pty
import re
import select
import signal
import sys
import termios
import threading
import time

TIMEOUT = 20.0
TOOL_ARGUMENTS = ["--iterations", "1000", "alice"]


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


def start(command, terminal, ignored=None):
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
        os.execv(command[0], command + TOOL_ARGUMENTS)
    try:
        os.setpgid(pid, pid)
    except PermissionError:  # the child has run already: its own setpgid did it, then it began the tool
        pass
    return pid


# In a session of its own holding the terminal, so that the tool's process
# group has a parent in the session and SIGTSTP may stop it.
def open_terminal():
    master, terminal = pty.openpty()
    os.setsid()
    fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
    assert echo_on(terminal)
    return master, terminal


def run_case(tool, number, how, ignored):
    master, terminal = open_terminal()
    pid = start([tool], terminal, ignored)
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


# strace's lines with every number raw (-X raw: the ioctl request and the
# termios flags as numbers, not names) and every string in hex (-xx), so
# that each line is one regular record: what the terminal saw, in order.
# The tool is traced from its parent (-DD: it keeps its pid and its stops
# show to us) and strace stays out of the terminal's foreground group.
STRACE_OPTIONS = ["-DD", "-f", "-qq", "-X", "raw", "-xx", "-s", "4096", "-e", "trace=ioctl,write", "-e", "signal=none"]
CALL = re.compile(r"(?:\d+ +)?(ioctl|write)\((\d+), (.*)\) += (-?\d+|\?)(?: .*)?")
SET_TERMINAL = re.compile(r"(0x[0-9a-f]+|\d+), \{.*\bc_lflag=(0x[0-9a-f]+|\d+)\b")
WRITE = re.compile(r'"((?:\\x[0-9a-f]{2})*)", (\d+)')
TERMINAL_SETS = {termios.TCSETS, termios.TCSETSW}
PROMPTS = (b"Password: ", b"Password again: ")


# Each prompt the tool wrote, with whether echo was on when it did: echo as
# the last successful TCSETS* on the terminal (its standard streams) left it.
def prompt_writes(trace):
    echo = True
    prompts = []
    for line in trace.splitlines():
        call = CALL.fullmatch(line)
        assert call, f"a trace line not read: {line!r}"
        name, fd, arguments, result = call.groups()
        if int(fd) > 2 or result in ("-1", "?"):  # not the terminal, or failed (restarted, it shows again)
            continue
        if name == "ioctl":
            request = SET_TERMINAL.match(arguments)
            number = int(request.group(1), 0) if request else None
            assert number != termios.TCSETSF, f"TCSETSF drops what was typed ahead: {line!r}"
            if number in TERMINAL_SETS:
                echo = bool(int(request.group(2), 0) & termios.ECHO)
            continue
        data = WRITE.match(arguments)
        assert data, f"a write not read: {line!r}"
        text = bytes.fromhex(data.group(1).replace("\\x", ""))
        prompts += [(prompt, echo) for prompt in PROMPTS if prompt in text]
    return prompts


def read_all(source, into):
    with os.fdopen(source, "rb") as stream:
        into.append(stream.read())


# Under strace, on the terminal: the first prompt, Ctrl-Z, SIGCONT, the
# prompt again, then the second. The trace comes through a pipe, read to
# its end: strace and the tool have both finished then.
def run_traced_case(tool, strace):
    master, terminal = open_terminal()
    source, sink = os.pipe()
    os.set_inheritable(sink, True)
    pid = start([strace, *STRACE_OPTIONS, "-o", f"/dev/fd/{sink}", "--", tool], terminal)
    os.close(sink)
    trace = []
    reader = threading.Thread(target=read_all, args=(source, trace))
    reader.start()
    seen = read_until(master, b"Password: ", b"")
    wait_for_echo(terminal, False)
    os.write(master, b"\x1a")
    _, status = os.waitpid(pid, os.WUNTRACED)
    assert os.WIFSTOPPED(status), f"traced: not stopped by Ctrl-Z: status {status:#x}"
    os.kill(pid, signal.SIGCONT)
    seen = read_until(master, b"Password: " * 2, seen)
    wait_for_echo(terminal, False)
    os.write(master, b"secret\n")
    seen = read_until(master, b"Password again: ", seen)
    os.write(master, b"secret\n")
    read_until(master, b"user alice pbkdf2-sha256$1000$", seen)
    _, status = os.waitpid(pid, 0)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"traced: status {status:#x}"
    reader.join(TIMEOUT)
    assert trace, "traced: the trace never ended"
    prompts = prompt_writes(trace[0].decode())
    assert [prompt for prompt, _ in prompts] == [PROMPTS[0], PROMPTS[0], PROMPTS[1]], f"traced: prompts {prompts}"
    loud = [f"{number + 1}, {prompt!r}" for number, (prompt, echo) in enumerate(prompts) if echo]
    assert not loud, f"traced: prompts written before echo went off: {'; '.join(loud)}"


def main(tool, strace=None):
    cases = [(signal.SIGINT.name, run_case, (tool, signal.SIGINT, b"\x03", None)),
             (signal.SIGTERM.name, run_case, (tool, signal.SIGTERM, None, None)),
             (signal.SIGHUP.name, run_case, (tool, signal.SIGHUP, None, None)),
             (signal.SIGTSTP.name, run_case, (tool, signal.SIGTSTP, b"\x1a", None)),
             (signal.SIGHUP.name + " ignored", run_case, (tool, signal.SIGHUP, None, signal.SIGHUP))]
    if strace:
        cases.append(("echo off before each prompt, traced", run_traced_case, (tool, strace)))
    failed = 0
    for name, run, arguments in cases:
        case = os.fork()
        if case == 0:
            try:
                run(*arguments)
            except AssertionError as problem:
                print(f"FAILED: {problem}", flush=True)
                os._exit(1)
            os._exit(0)
        _, status = os.waitpid(case, 0)
        ok = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
        print(f"{name}: {'ok' if ok else 'FAILED'}", flush=True)
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
