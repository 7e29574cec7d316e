"""Whole-process timing for the comparisons with a peer program.

Our program and the peer take turns run by run, so that a busy moment of the machine falls
on both; every pair gives one ratio, ours / peer (below 1 means we are faster), and the
summary is the minimum, median and maximum of those ratios.
"""

import os
import statistics
import subprocess
import sys
import time


def timed(argv, cwd):
    """Wall time of one process from start to exit, and its peak memory in MiB."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed: %s" % (" ".join(argv), process.stderr.read().decode(errors="replace")))
    return elapsed, usage.ru_maxrss / 1024.0


class PairedRuns:
    """The runs of one comparison: (seconds, MiB) of ours and of the peer, pair by pair."""

    def __init__(self):
        self.ours = []
        self.peer = []

    def run_pair(self, ours_argv, peer_argv, cwd):
        self.ours.append(timed(ours_argv, cwd))
        self.peer.append(timed(peer_argv, cwd))
        return self.ours[-1], self.peer[-1]

    def ratios(self):
        return [o[0] / p[0] for o, p in zip(self.ours, self.peer)]

    @staticmethod
    def spread(values):
        return min(values), statistics.median(values), max(values)

    def seconds(self, side):
        return self.spread([run[0] for run in side])

    def peak_mib(self, side):
        return max(run[1] for run in side)


def format_spread(values, digits=3):
    return " / ".join("%.*f" % (digits, v) for v in values)


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return -1


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
