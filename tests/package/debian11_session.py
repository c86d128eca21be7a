#!/usr/bin/env python3
"""The portable binary inside a Debian 11 root (scripts/debian-root.sh), as a user of that
system runs it: the root's loader finds every library it asks for in the root and no other,
and an MCP session through chroot on an Xvfb of this machine (the X connection goes by its
abstract socket, which a chroot does not hide) takes a screenshot, clicks and types Korean
into the probe window, which reports what arrived.
Usage: debian11_session.py ROOT BINARY PROBE VERSION"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from installed_session import InstalledServer  # noqa: E402
from xsession import Probe, XServer, decode_png  # noqa: E402

# glibc's own libraries, and the Wayland client libraries with libffi, which libwayland-client
# loads: everything else the binary holds.
ALLOWED = re.compile(r"^(linux-vdso|ld-linux-x86-64|ld-linux-aarch64|libc|libm|libpthread|libdl|librt"
                     r"|libwayland-client|libxkbcommon|libffi)\.so")
TEXT = "안녕하세요, 세계"


def check(condition, what):
    if not condition:
        sys.exit(f"Debian 11 session: {what}")


def main():
    root, binary, probe_binary, version = sys.argv[1:5]
    stage = Path(tempfile.mkdtemp(prefix="zelvan-check-", dir=Path(root) / "tmp"))
    try:
        shutil.copy2(binary, stage / "zelvan-desktop")
        inside = f"/{stage.relative_to(root)}/zelvan-desktop"
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
        chroot = shutil.which("chroot")
        check(chroot, "no chroot on PATH")
        # chroot needs root: through sudo unless this is root.
        as_root = [] if os.geteuid() == 0 else ["sudo", "--preserve-env=DISPLAY,PATH,LC_ALL"]

        line = subprocess.run([*as_root, chroot, root, inside, "--version"], env=env, capture_output=True,
                              text=True, timeout=10)
        check(line.returncode == 0 and line.stdout == f"zelvan-desktop {version}\n",
              f"--version gave {line.returncode}: {line.stdout!r} {line.stderr!r}")
        loaded = subprocess.run([*as_root, chroot, root, "ldd", inside], env=env, capture_output=True, text=True,
                                timeout=10, check=True).stdout
        names = [entry.split()[0].rsplit("/", 1)[-1] for entry in loaded.splitlines() if entry.strip()]
        check("not found" not in loaded, f"the root lacks a library:\n{loaded}")
        check(all(ALLOWED.match(name) for name in names), f"the binary loads more than glibc and Wayland:\n{loaded}")

        with XServer("1280x800") as x, \
                Probe(probe_binary, x, title="debian 11 probe", geometry="1280x800+0+0", focus=True) as probe:
            command = [*as_root, chroot, root, inside]
            server = InstalledServer(command[0], {**env, "DISPLAY": x.display}, arguments=command[1:])
            try:
                init = server.first_replies["initialize"]["result"]
                check(init["serverInfo"] == {"name": "zelvan-desktop", "version": version},
                      f"initialize answered {init}")

                failed, content = server.call("screenshot")
                check(not failed, f"screenshot failed: {content}")
                width, height, _ = decode_png(base64.b64decode(content[0]["data"]))
                info = json.loads(content[1]["text"])
                check((width, height) == (info["width"], info["height"]) == (1280, 800),
                      f"screenshot of {width} x {height} described as {info}")

                reply = server.text("click", x=640, y=400)
                check(reply == "clicked left at screen (640, 400)", f"click replied {reply!r}")
                buttons = [(e["type"], e["button"], e["root_x"], e["root_y"])
                           for e in probe.received("button_press", "button_release")]
                check(buttons == [("button_press", 1, 640, 400), ("button_release", 1, 640, 400)],
                      f"the probe saw {buttons}")

                reply = server.text("type", text=TEXT)
                check(reply == f"typed {len(TEXT)} characters", f"type replied {reply!r}")
                typed = "".join(e["text"] for e in probe.received("key_press"))
                check(typed == TEXT, f"the probe received {typed!r}")

                status = server.finish()
                check(status == 0, f"exit status {status} at the end of input")
            finally:
                server.stop()
    finally:
        shutil.rmtree(stage, ignore_errors=True)
    print(f"Debian 11 root: {version} loads {', '.join(names)}; screenshot, click and Korean typing arrived")


if __name__ == "__main__":
    main()
