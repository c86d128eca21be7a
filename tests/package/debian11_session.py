#!/usr/bin/env python3
"""The portable binary inside a Debian 11 root (scripts/debian-root.sh), as a user of that
system runs it: it asks for no glibc symbol version above 2.31, the root's loader finds every
library it asks for in the root and no other, and an MCP session on an Xvfb of this machine
(the X connection goes by its abstract socket, which a chroot does not hide) takes a
screenshot, clicks and types Korean into the probe window, which reports what arrived. The
binary runs through chroot, or, when it is of another architecture than this machine, under
qemu-user with the root as its library prefix.
Usage: debian11_session.py ROOT BINARY PROBE VERSION"""

import base64
import json
import os
import platform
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
GLIBC_AT_MOST = (2, 31)
# readelf's names of the machines, by the names of platform.machine() and of qemu-user.
MACHINES = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}


def check(condition, what):
    if not condition:
        sys.exit(f"Debian 11 session: {what}")


def readelf(*arguments):
    return subprocess.run(["readelf", "-W", *arguments], capture_output=True, text=True, check=True).stdout


def highest_glibc(binary):
    versions = {tuple(int(part) for part in found.split("."))
                for found in re.findall(r"@GLIBC_([0-9.]+)", readelf("--dyn-syms", binary))}
    return max(versions)


def runners(root, binary, env):
    """(argv prefix that runs `binary` in the root, the argv that lists what it loads there)."""
    machine = MACHINES[re.search(r"Machine:\s*(.*)", readelf("-h", binary)).group(1).strip()]
    if machine != platform.machine():
        qemu = shutil.which(f"qemu-{machine}-static")
        check(qemu, f"no qemu-{machine}-static on PATH for a binary of {machine}")
        loader = re.search(r"Requesting program interpreter: (.*)]", readelf("-l", binary)).group(1)
        return [qemu, "-L", root, binary], [qemu, "-L", root, f"{root}{loader}", "--list", binary]
    stage = Path(tempfile.mkdtemp(prefix="zelvan-check-", dir=Path(root) / "tmp"))
    shutil.copy2(binary, stage / "zelvan-desktop")
    inside = f"/{stage.relative_to(root)}/zelvan-desktop"
    chroot = shutil.which("chroot")
    check(chroot, "no chroot on PATH")
    # chroot needs root: through sudo unless this is root.
    as_root = [] if os.geteuid() == 0 else ["sudo", f"--preserve-env={','.join(env)}"]
    return [*as_root, chroot, root, inside], [*as_root, chroot, root, "ldd", inside]


def main():
    root, binary, probe_binary, version = sys.argv[1:5]
    highest = highest_glibc(binary)
    check(highest <= GLIBC_AT_MOST, f"the binary asks for glibc {'.'.join(map(str, highest))}")
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    run, list_loaded = runners(root, binary, {**env, "DISPLAY": ""})
    try:
        line = subprocess.run([*run, "--version"], env=env, capture_output=True, text=True, timeout=30)
        check(line.returncode == 0 and line.stdout == f"zelvan-desktop {version}\n",
              f"--version gave {line.returncode}: {line.stdout!r} {line.stderr!r}")
        loaded = subprocess.run(list_loaded, env=env, capture_output=True, text=True, timeout=30, check=True).stdout
        names = [entry.split()[0].rsplit("/", 1)[-1] for entry in loaded.splitlines() if entry.strip()]
        check("not found" not in loaded, f"the root lacks a library:\n{loaded}")
        check(all(ALLOWED.match(name) for name in names), f"the binary loads more than glibc and Wayland:\n{loaded}")

        with XServer("1280x800") as x, \
                Probe(probe_binary, x, title="debian 11 probe", geometry="1280x800+0+0", focus=True) as probe:
            server = InstalledServer(run[0], {**env, "DISPLAY": x.display}, arguments=run[1:])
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
        if "zelvan-check-" in run[-1]:
            shutil.rmtree(Path(root + run[-1]).parent, ignore_errors=True)
    print(f"Debian 11 root: {version} asks for glibc {'.'.join(map(str, highest))} at most, loads "
          f"{', '.join(names)}; screenshot, click and Korean typing arrived")


if __name__ == "__main__":
    main()
