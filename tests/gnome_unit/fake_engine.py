#!/usr/bin/env python3
"""A stand-in for zelvan-desktop-ibus-engine that speaks its line protocol without IBus.

FAKE_ENGINE_LOG names a file that gets "start PID" and every request line; FAKE_ENGINE_MODE
picks the behaviour: "ok" answers ok, "no-ibus" fails at start, "refuse-switch" refuses each
switch, "die-on-commit" ends when a commit arrives (the first engine only, so that its
replacement behaves).
"""
import os
import sys

log_path = os.environ["FAKE_ENGINE_LOG"]
mode = os.environ.get("FAKE_ENGINE_MODE", "ok")
with open(log_path, "a", encoding="utf-8") as log:
    first = log.tell() == 0
    log.write(f"start {os.getpid()}\n")


def note(line):
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(line + "\n")


def reply(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


if mode == "no-ibus":
    reply("error IBus is not running here")
    sys.exit(1)
reply("ready")
for request in sys.stdin:
    request = request.rstrip("\n")
    note(request)
    if mode == "refuse-switch" and request == "switch":
        reply("error no focused text field")
    elif mode == "die-on-commit" and first and request.startswith("commit"):
        sys.exit(3)
    else:
        reply("ok")
note("end of input")
