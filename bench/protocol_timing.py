#!/usr/bin/env python3
"""Times the server as a client sees it: process start to the initialize reply, and the
round trip of tools/list on a running server. Prints medians. Usage: protocol_timing.py BINARY [RUNS]"""
import statistics
import subprocess
import sys
import time

INITIALIZE = b'{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}\n'
TOOLS_LIST = b'{"jsonrpc":"2.0","id":2,"method":"tools/list"}\n'


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    start_times, list_times = [], []
    for _ in range(runs):
        t0 = time.perf_counter()
        p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        p.stdin.write(INITIALIZE)
        p.stdin.flush()
        p.stdout.readline()
        start_times.append(time.perf_counter() - t0)
        for _ in range(20):
            t1 = time.perf_counter()
            p.stdin.write(TOOLS_LIST)
            p.stdin.flush()
            p.stdout.readline()
            list_times.append(time.perf_counter() - t1)
        p.stdin.close()
        p.wait()
    print(f"start to initialize reply: median {statistics.median(start_times) * 1e3:.2f} ms over {runs} runs")
    print(f"tools/list round trip:     median {statistics.median(list_times) * 1e3:.3f} ms over {len(list_times)} calls")


if __name__ == "__main__":
    main()
