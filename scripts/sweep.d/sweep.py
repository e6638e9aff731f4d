#!/usr/bin/env python3
"""Signals at random moments over every changing operation of every archive format.

For each format and change, an archive made by the format's own tool is changed with the
archive command, which gets SIGTERM, SIGHUP, two SIGINTs or SIGKILL after a random delay. The
archive must then be byte for byte the original, or a whole archive that the bare tool tests
clean and that holds every original member with its bytes; no tool may be left running, nothing
may be left beside the archive, and what a killed command left is swept by the next start.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import threading
import time

# #pragma mark - formats

TAR_TEST = {
    ".tar": [],
    ".tar.gz": ["gzip", "-t"],
    ".tar.xz": ["xz", "-t"],
    ".tar.bz2": ["bzip2", "-t"],
    ".tar.zst": ["zstd", "-q", "-t"],
}
TAR_MAKE = {".tar": [], ".tar.gz": ["-z"], ".tar.xz": ["-J"], ".tar.bz2": ["-j"],
            ".tar.zst": ["--zstd"]}


class Format:
    def __init__(self, name, ext, ops, make, tests, extract, extract_cwd=False, tool_ok=None):
        self.name = name
        self.ext = ext
        self.ops = ops
        self.make = make            # (archive, names) -> argv, run in the tree
        self.tests = tests          # archive -> list of argv, each must exit 0
        self.extract = extract      # (archive, out) -> argv
        self.extract_cwd = extract_cwd  # run the extraction in the destination
        self.tool_ok = tool_ok or (lambda result: result.returncode == 0)


def tar_format(ext):
    def tests(archive):
        first = [TAR_TEST[ext] + [archive]] if TAR_TEST[ext] else []
        return first + [["tar", "-tf", archive]]
    return Format(ext.lstrip("."), ext, ["add", "delete", "create"],
                  lambda archive, names: ["tar"] + TAR_MAKE[ext] + ["-cf", archive, "--"] + names,
                  tests, lambda archive, out: ["tar", "-xf", archive, "-C", out])


def jlha_ok(result):
    # jlha exits 0 whatever happened: its complaints are the proof.
    text = result.stdout + result.stderr
    return result.returncode == 0 and not any(
        word in text for word in (b"SEVERE", b"Exception", b"rror", b"CRC"))


FORMATS = {f.name: f for f in [
    tar_format(".tar"), tar_format(".tar.gz"), tar_format(".tar.xz"), tar_format(".tar.bz2"),
    tar_format(".tar.zst"),
    Format("zip", ".zip", ["add", "delete", "comment", "create"],
           lambda archive, names: ["zip", "-q", "-r", "-nw", archive, "--"] + names,
           lambda archive: [["unzip", "-tqq", archive]],
           lambda archive, out: ["unzip", "-qq", "-o", archive, "-d", out]),
    # The rar add-on deletes no members; the arj add-on writes no comments.
    Format("rar", ".rar", ["add", "comment", "create"],
           lambda archive, names: ["rar", "a", "-r", "-idq", archive],
           lambda archive: [["unrar", "t", "-idq", archive]],
           lambda archive, out: ["unrar", "x", "-idq", "-o+", archive, out + "/"]),
    Format("7z", ".7z", ["add", "delete", "create"],
           lambda archive, names: ["7za", "a", "-bd", "-r", "-spd", archive, "--"] + names,
           lambda archive: [["7za", "t", "-bd", archive]],
           lambda archive, out: ["7za", "x", "-bd", "-y", "-o" + out, archive]),
    Format("arj", ".arj", ["add", "delete", "create"],
           lambda archive, names: ["arj", "a", "-r", "-y", archive],
           lambda archive: [["arj", "t", "-y", archive]],
           lambda archive, out: ["arj", "x", "-y", archive, out + "/"]),
    Format("lzh", ".lzh", ["add", "delete", "create"],
           lambda archive, names: ["lha", "aq", archive] + names,
           lambda archive: [["lha", "t", archive]],
           lambda archive, out: ["lha", "xq", archive], extract_cwd=True, tool_ok=jlha_ok),
]}
ALIASES = {"gz": "tar.gz", "xz": "tar.xz", "bz2": "tar.bz2", "zst": "tar.zst", "zstd": "tar.zst",
           "tgz": "tar.gz", "7zip": "7z", "lha": "lzh"}
OPS = ["add", "delete", "comment", "create"]
SIGNALS = {"term": [signal.SIGTERM], "hup": [signal.SIGHUP], "int2": [signal.SIGINT, signal.SIGINT],
           "kill": [signal.SIGKILL], "int": [signal.SIGINT]}
DEFAULT_SIGNALS = ["term", "hup", "int2", "kill"]
TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8")

# #pragma mark - the trees


def tree_names(ascii_only):
    """Relative paths and sizes of the files of the original tree and of what is added."""
    odd = "ünïcödé ñame.bin" if not ascii_only else "unicode name.bin"
    # Latin-1 only: jlha writes other names as question marks.
    deep = "ñ folder à" if not ascii_only else "n folder a"
    original = [
        ("plain.bin", 700_000), ("with blank.dat", 400_000), ("it's \"quoted\".txt", 300_000),
        ("$HOME and $(x).bin", 250_000), ("star*and*more.bin", 200_000), (odd, 350_000),
        ("sub dir/inner file.bin", 500_000), ("sub dir/deeper/$cost*.log", 300_000),
        (deep + "/é.dat", 150_000), (deep + "/text.txt", 400_000), ("small", 10),
    ]
    added = [("new one.bin", 600_000), ("n$e*w 'd'/ç.dat" if not ascii_only else "n$e*w 'd'/c.dat",
                                       300_000), ("sub dir/added.txt", 200_000)]
    return original, added


def fill(rng, size):
    # Half random bytes, half a text that compresses, so that each compressor has work to do.
    noise = rng.randbytes(size // 2)
    words = [rng.choice(["archive", "member", "signal", "tool", "bytes", "folder"])
             for _ in range(size // 12 + 1)]
    text = " ".join(words).encode()[: size - len(noise)]
    return noise + text


def write_tree(root, files, rng):
    digests = {}
    for path, size in files:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        data = fill(rng, size)
        with open(full, "wb") as out:
            out.write(data)
        digests[path] = hashlib.sha256(data).hexdigest()
    return digests


def top_names(files):
    return sorted({path.split("/")[0] for path, _ in files})


def digest_tree(root):
    digests = {}
    for folder, _, leaves in os.walk(root):
        for leaf in leaves:
            full = os.path.join(folder, leaf)
            if os.path.islink(full) or not os.path.isfile(full):
                digests[os.path.relpath(full, root)] = "not a regular file"
                continue
            with open(full, "rb") as source:
                digests[os.path.relpath(full, root)] = hashlib.sha256(source.read()).hexdigest()
    return digests

# #pragma mark - running things


def run_tool(argv, cwd=None, seconds=120):
    try:
        return subprocess.run(argv, cwd=cwd, env=TOOL_ENV, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired as expired:
        return subprocess.CompletedProcess(argv, 124, expired.stdout or b"",
                                           (expired.stderr or b"") + b"timed out")


def marked_processes(mark):
    """Every process whose environment carries the run's mark: the command and all it started."""
    needle = ("SWEEP_MARK=" + mark).encode() + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if needle in environ.read() + b"\0":
                    with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                        found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(
                            errors="replace").strip()))
        except OSError:
            pass
    return found


def folder_state(folder):
    state = []
    for leaf in sorted(os.listdir(folder)):
        try:
            info = os.lstat(os.path.join(folder, leaf))
            state.append((leaf, info.st_ino, info.st_size, info.st_mtime_ns))
        except OSError:
            pass
    return state


def first_change(folder, proc, deadline):
    """The moment the archive's folder first differs (a new file, the archive written)."""
    before = folder_state(folder)
    while proc.poll() is None and time.monotonic() < deadline:
        if folder_state(folder) != before:
            break
        time.sleep(0.0002)
    return time.monotonic()


def child_of(pid, seconds=5.0):
    """The process that timeout started."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
                ids = children.read().split()
            if ids:
                return int(ids[0])
        except OSError:
            return None
        time.sleep(0.0005)
    return None


def bare_check(fmt, archive, out, expected):
    """Tests the archive with the bare tool, extracts it and compares. Returns (whole, problems,
    digests): whole means it tests clean and extracts; problems name what differs from expected."""
    for argv in fmt.tests(archive):
        result = run_tool(argv)
        if not fmt.tool_ok(result):
            text = (result.stdout + result.stderr).decode(errors="replace").strip().splitlines()
            return False, ["%s: exit %d: %s" % (argv[0], result.returncode,
                                                 " / ".join(text[-3:]))], {}
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    result = run_tool(fmt.extract(archive, out), cwd=out if fmt.extract_cwd else None)
    if not fmt.tool_ok(result):
        text = (result.stdout + result.stderr).decode(errors="replace").strip().splitlines()
        return False, ["extract: exit %d: %s" % (result.returncode, " / ".join(text[-3:]))], {}
    digests = digest_tree(out)
    shutil.rmtree(out, ignore_errors=True)
    problems = []
    for path, digest in sorted(expected.items()):
        if path not in digests:
            problems.append("member missing: " + path)
        elif digests[path] != digest:
            problems.append("member changed: " + path)
    return True, problems, digests


def same_bytes(a, b):
    try:
        if os.path.getsize(a) != os.path.getsize(b):
            return False
        with open(a, "rb") as one, open(b, "rb") as two:
            while True:
                x = one.read(1 << 20)
                if x != two.read(1 << 20):
                    return False
                if not x:
                    return True
    except OSError:
        return False

# #pragma mark - the sweep


class Sweep:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.command = os.path.join(self.build, "bin", "archive")
        self.addons = os.path.join(self.build, "addons")
        self.work = args.work
        self.seed = args.seed
        self.lock = threading.Lock()
        self.results = []
        self.durations = {}
        self.marks = 0
        self.stopping = False

    def rng(self, *parts):
        return random.Random("/".join(str(p) for p in (self.seed,) + parts))

    def prepare(self):
        original, added = tree_names(self.args.ascii)
        self.tree = os.path.join(self.work, "tree")
        self.added_tree = os.path.join(self.work, "added")
        self.original = write_tree(self.tree, original, self.rng("tree"))
        self.added = write_tree(self.added_tree, added, self.rng("added"))
        self.top = top_names(original)
        self.added_top = top_names(added)
        self.files = sorted(self.original)
        self.masters = {}
        for name in self.args.formats:
            fmt = FORMATS[name]
            master = os.path.join(self.work, "masters", "original" + fmt.ext)
            os.makedirs(os.path.dirname(master), exist_ok=True)
            result = run_tool(fmt.make(master, list(self.top)), cwd=self.tree)
            if not fmt.tool_ok(result) or not os.path.exists(master):
                raise SystemExit("sweep: %s could not make the %s archive: %s" % (
                    fmt.make(master, [])[0], name, (result.stdout + result.stderr).decode(
                        errors="replace")[-400:]))
            whole, problems, _ = bare_check(fmt, master, master + ".out", self.original)
            if not whole or problems:
                raise SystemExit("sweep: the %s archive made by its tool does not check: %s" % (
                    name, "; ".join(problems)))
            self.masters[name] = master

    def next_mark(self):
        with self.lock:
            self.marks += 1
            return "%d-%d" % (os.getpid(), self.marks)

    def change_args(self, fmt, op, archive, rng):
        """The archive command's arguments for the change, and what the archive holds after it."""
        if op == "add":
            expected = dict(self.original)
            expected.update(self.added)
            return ["add", archive, "-C", self.added_tree] + self.added_top, expected
        if op == "delete":
            gone = rng.sample(self.files, rng.choice([1, 2, 3]))
            expected = {p: d for p, d in self.original.items() if p not in gone}
            return ["delete", archive] + gone, expected
        if op == "comment":
            text = "a comment set at %d, with 'quotes', $ and *" % rng.randrange(1 << 30)
            return ["comment", archive, "--set", text], dict(self.original)
        return ["create", archive, "-C", self.tree] + self.top, dict(self.original)

    def run_case(self, name, op, sig, index, repeat=0):
        fmt = FORMATS[name]
        rng = self.rng(name, op, sig, index)
        link = {"always": True, "never": False}.get(self.args.links, rng.random() < 0.5)
        link = link and op != "create"
        fraction = rng.uniform(0.0, 1.1)
        gap = rng.uniform(0.0, 0.15)
        at_change = {"random": False, "change": True}.get(self.args.moment, rng.random() < 0.25)
        at_change = at_change and sig != "none" and self.args.delay is None
        case = os.path.join(self.work, "runs", "%s-%s-%s-%d-%d" % (name, op, sig, index, repeat))
        shutil.rmtree(case, ignore_errors=True)
        folder, temp, links = (os.path.join(case, part) for part in ("archive", "tmp", "links"))
        for part in (folder, temp, links):
            os.makedirs(part)
        archive = os.path.join(folder, ("new" if op == "create" else "original") + fmt.ext)
        second = os.path.join(links, "second" + fmt.ext)
        if op != "create":
            shutil.copyfile(self.masters[name], archive)
            os.chmod(archive, 0o640)
            if link:
                os.link(archive, second)
        argv, expected = self.change_args(fmt, op, archive, rng)
        mark = self.next_mark()
        env = dict(os.environ, TMPDIR=temp, SWEEP_MARK=mark,
                   XDG_CACHE_HOME=os.path.join(self.work, "cache"))
        env.pop("LC_ALL", None)
        limit = self.args.seconds
        full = ["timeout", "-k", "5", str(limit), self.command, "--addons", self.addons] + argv + [
            "--no-progress"]

        if sig == "none":
            delay = None
        elif self.args.delay is not None:
            delay = self.args.delay
        else:
            delay = fraction * self.durations[(name, op)]
        log = open(os.path.join(case, "output"), "wb")
        started = time.monotonic()
        proc = subprocess.Popen(full, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                start_new_session=True)
        target = child_of(proc.pid)
        late = False
        if at_change:
            delay = first_change(folder, proc, started + limit) - started
        if delay is not None:
            wait = started + delay - time.monotonic()
            ended = False
            if wait > 0 and not at_change:
                pidfd = os.pidfd_open(proc.pid)
                ended = bool(select.select([pidfd], [], [], wait)[0])
                os.close(pidfd)
            late = proc.poll() is not None or target is None
            if late and ended and not at_change:
                # Done before the signal: the change is quicker than measured.
                with self.lock:
                    self.durations[(name, op)] = min(self.durations[(name, op)],
                                                     time.monotonic() - started)
            for count, number in enumerate(SIGNALS[sig]):
                if count:
                    time.sleep(gap)
                if proc.poll() is None and target is not None:
                    try:
                        os.kill(target, number)
                    except ProcessLookupError:
                        pass
        try:
            status = proc.wait(timeout=limit + 10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            status = proc.wait()
        took = time.monotonic() - started
        log.close()
        with open(os.path.join(case, "output"), "rb") as text:
            output = text.read().decode(errors="replace").strip()
        if sig == "none":
            with self.lock:
                self.durations[(name, op)] = min(took, self.durations.get((name, op), took))

        problems = {"lost": [], "strays": [], "other": []}
        if status in (124, 137) or status == -signal.SIGKILL and sig != "kill":
            problems["other"].append("hung: still running after %d s (exit %d)" % (limit, status))
        succeeded = status == 0
        if sig == "none" and not succeeded:
            problems["other"].append("failed without a signal (exit %d)" % status)

        # Tools left running, a second after the command ended.
        time.sleep(1.0)
        left = marked_processes(mark)
        if left:
            problems["strays"].append("left running: " + "; ".join(
                "%d %s" % (pid, line[:120]) for pid, line in left))
            for pid, _ in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

        def beside():
            return sorted(set(os.listdir(folder)) - {os.path.basename(archive)})

        if sig == "kill":
            before = beside() + ["TMPDIR/" + e for e in sorted(os.listdir(temp))]
            swept = subprocess.run([self.command, "--addons", self.addons, "formats"], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            if swept.returncode != 0:
                problems["other"].append("archive formats exited %d" % swept.returncode)
            after = beside() + ["TMPDIR/" + e for e in sorted(os.listdir(temp))]
            if after:
                problems["strays"].append("not swept by the next start: %s (left by the kill: %s)"
                                          % (", ".join(self.describe(folder, archive, after)),
                                             ", ".join(before)))
        else:
            after = beside() + ["TMPDIR/" + e for e in sorted(os.listdir(temp))]
            if after:
                problems["strays"].append("left after the command: " + ", ".join(after))

        # The archive itself.
        state = self.judge(fmt, op, archive, expected, succeeded, problems, case)
        if link and os.path.exists(archive):
            here, there = os.stat(archive), os.stat(second)
            if (here.st_dev, here.st_ino) != (there.st_dev, there.st_ino):
                problems["lost"].append("the second hard link names another file (%d bytes)"
                                        % there.st_size)
        if op != "create" and os.path.exists(archive) and \
                os.stat(archive).st_mode & 0o7777 != 0o640:
            problems["other"].append("mode %o, was 640" % (os.stat(archive).st_mode & 0o7777))

        result = {
            "format": name, "op": op, "signal": sig, "index": index, "delay": delay,
            "link": link, "late": late, "at_change": at_change, "status": status, "state": state,
            "took": took,
            "problems": problems, "output": output[-600:], "folder": case,
        }
        failed = any(problems.values())
        if not failed and not self.args.keep:
            shutil.rmtree(case, ignore_errors=True)
        with self.lock:
            self.results.append(result)
            if self.args.verbose or failed:
                print("%-8s %-7s %-5s #%d %s %s %.3f/%.3f s %s%s" % (
                    name, op, sig, index, "FAIL" if failed else "ok  ", state,
                    delay if delay is not None else 0, took, "late " if late else "",
                    "; ".join(p for kind in problems.values() for p in kind)[:300]),
                    file=sys.stderr, flush=True)
        return result

    def describe(self, folder, archive, leaves):
        """Each file left beside the archive with its size, and whether it is a copy of it."""
        told = []
        for leaf in leaves:
            path = os.path.join(folder, leaf)
            if leaf.startswith("TMPDIR/") or not os.path.isfile(path):
                told.append(leaf)
                continue
            copy = " = the archive" if same_bytes(path, archive) else ""
            told.append("%s (%d bytes%s)" % (leaf, os.path.getsize(path), copy))
        return told

    def judge(self, fmt, op, archive, expected, succeeded, problems, case):
        """kept: byte for byte the original; changed: the whole changed archive; else lost."""
        out = os.path.join(case, "out")
        if op == "create":
            if not os.path.exists(archive):
                if succeeded:
                    problems["other"].append("reported success, but no archive")
                return "none"
            whole, missing, _ = bare_check(fmt, archive, out, expected)
            if not whole or missing:
                problems["lost"].append("a %s under the archive's name: %s" % (
                    "half file" if not whole else "short archive", "; ".join(missing[:4])))
                return "lost"
            return "changed"
        if not os.path.exists(archive):
            problems["lost"].append("the archive is gone")
            return "lost"
        master = self.masters[fmt.name]
        if same_bytes(archive, master):
            if succeeded:
                problems["other"].append("reported success, but the archive is unchanged")
            return "kept"
        whole, missing, digests = bare_check(fmt, archive, out, expected)
        kept_originals = {p: d for p, d in self.original.items() if p in expected}
        lost = [p for p in missing if p.split(": ", 1)[-1] in kept_originals] if whole else missing
        if not whole or lost:
            problems["lost"].append("%d bytes, was %d: %s" % (
                os.path.getsize(archive), os.path.getsize(master), "; ".join(lost[:4])))
            return "lost"
        half = list(missing)
        if op == "delete":
            half += ["still there: " + p for p in self.original
                     if p not in expected and p in digests]
        if half:
            problems["other"].append("half a change: " + "; ".join(half[:4]))
        return "changed"

    def go(self):
        cases = []
        for name in self.args.formats:
            for op in FORMATS[name].ops:
                if op in self.args.ops:
                    cases.append((name, op))
        if not cases:
            raise SystemExit("sweep: no format has the operations asked for")
        pool = concurrent.futures.ThreadPoolExecutor(self.args.jobs)
        # Each change without a signal: it must work, and its shortest time spreads the signals.
        list(pool.map(lambda c: self.run_case(*c), [(name, op, "none", i) for name, op in cases
                                                     for i in range(3)]))
        runs = [(name, op, sig, i, again) for name, op in cases for sig in self.args.signals
                for i in (range(self.args.runs) if self.args.run is None else [self.args.run])
                for again in range(self.args.repeat)]
        random.Random(self.seed).shuffle(runs)
        started = time.monotonic()
        futures = [pool.submit(self.run_case, *r) for r in runs]
        try:
            for done, _ in enumerate(concurrent.futures.as_completed(futures), 1):
                if done % 25 == 0 and not self.args.verbose:
                    print("sweep: %d of %d runs (%.0f s)" % (done, len(runs),
                                                             time.monotonic() - started),
                          file=sys.stderr, flush=True)
        except KeyboardInterrupt:
            for f in futures:
                f.cancel()
            pool.shutdown(wait=True)
            raise
        pool.shutdown()

    def report(self):
        print()
        print("seed %s, build %s" % (self.seed, self.build))
        print("%-8s %-8s %-5s %5s %6s %7s %5s %6s %5s %5s %6s" % (
            "format", "change", "sig", "runs", "whole", "changed", "lost", "strays", "other",
            "late", "secs"))
        rows = {}
        for r in self.results:
            rows.setdefault((r["format"], r["op"], r["signal"]), []).append(r)
        order = list(FORMATS)
        sigs = ["none"] + list(SIGNALS)
        for key in sorted(rows, key=lambda k: (order.index(k[0]), OPS.index(k[1]),
                                                sigs.index(k[2]))):
            group = rows[key]
            whole = sum(1 for r in group if r["state"] in ("kept", "changed", "none")
                        and not r["problems"]["lost"])
            changed = sum(1 for r in group if r["state"] == "changed")
            print("%-8s %-8s %-5s %5d %6d %7d %5d %6d %5d %5d %6.2f" % (
                key[0], key[1], "-" if key[2] == "none" else key[2], len(group), whole, changed,
                sum(1 for r in group if r["problems"]["lost"]),
                sum(1 for r in group if r["problems"]["strays"]),
                sum(1 for r in group if r["problems"]["other"]),
                sum(1 for r in group if r["late"]),
                sum(r["took"] for r in group) / len(group)))
        print("whole: the original or a whole changed archive (changed: the latter), or for "
              "create none or a whole one; lost: damaged, a member lost or changed, the second "
              "link cut off, a half new archive; strays: tools left running, files left beside "
              "the archive or in TMPDIR (after kill: once the next start swept); other: a hang, "
              "half a change, success claimed for nothing, mode changed; late: the command ended "
              "before the signal; secs: mean time of a run; sig -: no signal")
        failures = [r for r in self.results if any(r["problems"].values())]
        print()
        print("%d runs, %d failed" % (len(self.results), len(failures)))
        for r in sorted(failures, key=lambda r: (order.index(r["format"]), OPS.index(r["op"]),
                                                 sigs.index(r["signal"]), r["index"])):
            print()
            print("FAIL %s %s %s run %d: exit %d, %s%s" % (
                r["format"], r["op"], r["signal"], r["index"], r["status"],
                "with a second hard link, " if r["link"] else "",
                "no signal" if r["delay"] is None else "signal after %.3f s%s%s" % (
                    r["delay"], " (after the command ended)" if r["late"] else "",
                    ", as the archive's folder first changed" if r["at_change"] else "")))
            for kind in ("lost", "strays", "other"):
                for text in r["problems"][kind]:
                    print("  %s: %s" % (kind, text))
            if r["output"]:
                print("  the command said: " + r["output"].replace("\n", " | ")[:400])
            repro = ["scripts/sweep", "--build", self.build, "--seed", str(self.seed),
                     "--formats", r["format"], "--ops", r["op"]]
            if r["signal"] != "none":
                repro += ["--signals", r["signal"], "--run", str(r["index"])]
                repro += ["--moment", "change"] if r["at_change"] else ["--delay",
                                                                        "%.3f" % r["delay"]]
            else:
                repro += ["--signals", "term", "--runs", "0"]
            if self.args.links != "random":
                repro += ["--links", self.args.links]
            if self.args.ascii:
                repro.append("--ascii")
            print("  again: " + " ".join(repro))
            print("  kept in: " + r["folder"])
        return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(prog="scripts/sweep", description=__doc__.split("\n")[0])
    parser.add_argument("--formats", nargs="+", default=list(FORMATS),
                        help="formats: %s (default: all)" % " ".join(FORMATS))
    parser.add_argument("--ops", nargs="+", default=OPS, help="changes: %s (default: all the "
                        "format has)" % " ".join(OPS))
    parser.add_argument("--signals", nargs="+", default=DEFAULT_SIGNALS,
                        help="signals: %s (default: %s)" % (" ".join(SIGNALS),
                                                            " ".join(DEFAULT_SIGNALS)))
    parser.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", "6")),
                        help="runs per format, change and signal (default: $RUNS, else 6)")
    parser.add_argument("--run", type=int, help="only this run of each case (with its "
                        "delay and choices, from the seed)")
    parser.add_argument("--delay", type=float, help="the signal after this many seconds")
    parser.add_argument("--repeat", type=int, default=1, help="each run this many times (with "
                        "--run and --delay: to catch a moment again)")
    parser.add_argument("--seed", default=None, help="seed (default: a random one, printed)")
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", default=os.path.join(top, "build"),
                        help="build folder (default: build/ of this tree)")
    parser.add_argument("--jobs", type=int, default=6, help="runs at once (default: 6)")
    parser.add_argument("--seconds", type=int, default=60, help="time limit of each run")
    parser.add_argument("--links", choices=["random", "always", "never"], default="random",
                        help="a second hard link to the archive (default: in half the runs)")
    parser.add_argument("--moment", choices=["mixed", "random", "change"], default="mixed",
                        help="when the signal comes: after a random delay, as soon as the "
                        "archive or its folder changes, or either (a quarter of the runs at the "
                        "change; default)")
    parser.add_argument("--ascii", action="store_true", help="no names beyond ASCII")
    parser.add_argument("--work", help="working folder (default: a new one in $TMPDIR, "
                        "removed unless a run failed or --keep)")
    parser.add_argument("--keep", action="store_true", help="keep every run's folder")
    parser.add_argument("-v", "--verbose", action="store_true", help="a line per run")
    args = parser.parse_args()
    args.formats = [ALIASES.get(f.lstrip("."), f.lstrip(".")) for f in args.formats]
    for f in args.formats:
        if f not in FORMATS:
            parser.error("unknown format %s" % f)
    for o in args.ops:
        if o not in OPS:
            parser.error("unknown change %s" % o)
    for s in args.signals:
        if s not in SIGNALS:
            parser.error("unknown signal %s" % s)
    if args.seed is None:
        args.seed = str(random.SystemRandom().randrange(10 ** 9))
    print("sweep: seed %s" % args.seed, file=sys.stderr, flush=True)
    if not os.access(os.path.join(args.build, "bin", "archive"), os.X_OK):
        raise SystemExit("sweep: no %s/bin/archive (build first)" % args.build)
    # Signals the sweep was started with ignored would stay ignored in the command.
    for number in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
        if signal.getsignal(number) == signal.SIG_IGN:
            signal.signal(number, signal.default_int_handler)
    made = args.work is None
    if made:
        import tempfile
        args.work = tempfile.mkdtemp(prefix="sweep-")
    os.makedirs(args.work, exist_ok=True)
    args.work = os.path.abspath(args.work)
    sweep = Sweep(args)
    begun = time.monotonic()
    sweep.prepare()
    sweep.go()
    status = sweep.report()
    print("\n%.0f s; work folder %s%s" % (time.monotonic() - begun, args.work,
                                         "" if status or args.keep or not made else " (removed)"))
    if made and not status and not args.keep:
        shutil.rmtree(args.work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
