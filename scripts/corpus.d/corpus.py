#!/usr/bin/env python3
"""The differential test of the archive command on archives other programs made.

Subcommands (scripts/corpus runs them; see its --help):
  sources                   print deb-src entries derived from the machine's apt sources
  collect CACHE             find the archives in CACHE/x, decode uuencoded ones, write the manifest
  compare CACHE BUILD ...   run the command, its tools and the independent readers, compare
  reader KIND FILE          (internal) one of Python's readers on one archive, as JSON

Every run of a program goes through run(): its own session, TZ=UTC, a memory bound (RLIMIT_DATA,
which the Java VM of jlha tolerates where RLIMIT_AS does not), a file size bound (RLIMIT_FSIZE),
a time limit (timeout -k) and a disk budget for its output folder, watched while it runs.
"""

import binascii
import bz2
import calendar
import collections
import concurrent.futures
import fnmatch
import glob
import gzip
import hashlib
import io
import json
import lzma
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Format names of the manifest, and the add-on type each one goes to.
ADDON = {"tar": "tar", "gz": "gzip", "xz": "xz", "bz2": "bzip2", "zst": "zstd", "zip": "zip",
         "rar": "rar", "7z": "7zip", "arj": "arj", "lzh": "lha"}
FORMATS = ["rar", "7z", "zip", "arj", "lzh", "tar", "gz", "xz", "bz2", "zst"]
EXTENSIONS = {".rar": "rar", ".7z": "7z", ".zip": "zip", ".zipx": "zip", ".jar": "zip",
              ".arj": "arj", ".lzh": "lzh", ".lha": "lzh", ".tar": "tar", ".gz": "gz",
              ".tgz": "gz", ".xz": "xz", ".txz": "xz", ".bz2": "bz2", ".tbz": "bz2",
              ".tbz2": "bz2", ".zst": "zst", ".tzst": "zst", ".exe": None, ".sfx": None}
# What the listing of each format keeps of a member's time, in seconds (see the report's notes).
PRECISION = {"rar": 60, "7z": 1, "zip": 60, "arj": 60, "lzh": 86400, "tar": 60,
             "gz": 60, "xz": 60, "bz2": 60, "zst": 60}
CLASSES = ["add-on wrong", "tool wrong or limited", "prescribed", "reader differs by design"]


# ---------------------------------------------------------------------------------------------
# Running programs under bounds

class Limits:
    memory = 2 << 30        # RLIMIT_DATA of every run
    file_size = 2 << 30     # RLIMIT_FSIZE of every run
    disk = 2 << 30          # what one run may write into its folder
    seconds = 120           # per run; timeout -k sends KILL 5 seconds after TERM


def limit_child():
    os.setsid()
    for res, value in ((resource.RLIMIT_DATA, Limits.memory),
                       (resource.RLIMIT_FSIZE, Limits.file_size),
                       (resource.RLIMIT_CORE, 0)):
        resource.setrlimit(res, (value, value))


def disk_usage(top):
    total = 0
    for dirpath, dirnames, filenames in os.walk(top):
        for name in dirnames + filenames:
            try:
                total += os.lstat(os.path.join(dirpath, name)).st_blocks * 512
            except OSError:
                pass
    return total


RUNNING = set()  # the process groups of the runs in progress
RUNNING_LOCK = threading.Lock()
STOP = threading.Event()  # set on a signal: no new run starts


def end_all(signum, frame):
    """On a signal: end every run in progress (each has its own session), then leave through the
    normal clean-up."""
    STOP.set()
    with RUNNING_LOCK:
        for pid in list(RUNNING):
            try:
                os.killpg(pid, signal.SIGKILL)
            except OSError:
                pass
    raise SystemExit(128 + signum)


def end_all_quietly():
    try:
        end_all(0, None)
    except SystemExit:
        pass


class Run:
    def __init__(self, rc, out, err, note=""):
        self.rc, self.out, self.err, self.note = rc, out, err, note

    @property
    def ok(self):
        return self.rc == 0


def run(argv, env, cwd=None, watch=None, stdin=subprocess.DEVNULL, seconds=None):
    """Runs argv bounded; watch is a folder whose size may not pass the disk budget."""
    seconds = seconds or Limits.seconds
    if STOP.is_set():
        return Run(130, b"", b"", "stopped")
    full = ["timeout", "-k", "5", str(seconds)] + argv
    out_f = tempfile.TemporaryFile()
    err_f = tempfile.TemporaryFile()
    try:
        proc = subprocess.Popen(full, stdin=stdin, stdout=out_f, stderr=err_f, cwd=cwd, env=env,
                                preexec_fn=limit_child)
    except OSError as e:
        return Run(127, b"", str(e).encode(), "not started")
    with RUNNING_LOCK:
        RUNNING.add(proc.pid)
        if STOP.is_set():
            os.killpg(proc.pid, signal.SIGKILL)
    note = ""
    start = time.monotonic()
    while True:
        try:
            proc.wait(timeout=0.2 if watch else seconds + 10)
            break
        except subprocess.TimeoutExpired:
            pass
        if watch and disk_usage(watch) > Limits.disk:
            note = "disk budget exceeded"
            os.killpg(proc.pid, signal.SIGKILL)
        elif time.monotonic() - start > seconds + 10:
            note = "time limit"
            os.killpg(proc.pid, signal.SIGKILL)
    try:  # whatever the program left running in its session
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass
    with RUNNING_LOCK:
        RUNNING.discard(proc.pid)
    rc = proc.returncode
    if rc == 124 or rc == 137 or rc == -9:
        note = note or "time limit"
    elif rc == 153 or rc == -signal.SIGXFSZ:
        note = note or "file size limit"
    out_f.seek(0)
    err_f.seek(0)
    out = out_f.read(64 << 20)
    err = err_f.read(1 << 20)
    out_f.close()
    err_f.close()
    return Run(rc, out, err, note)


# ---------------------------------------------------------------------------------------------
# Gathering

def deb_src_entries():
    """deb-src entries for the main component of every deb source the machine has."""
    entries = []
    parts = sorted(glob.glob("/etc/apt/sources.list.d/*.sources"))
    for path in parts:
        try:
            text = open(path, encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                m = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
                if m:
                    fields[m.group(1).lower()] = m.group(2).strip()
            if fields.get("enabled", "yes").lower() == "no":
                continue
            if "deb" not in fields.get("types", "").split():
                continue
            if "main" not in fields.get("components", "").split() or not fields.get("uris"):
                continue
            entry = ["Types: deb-src", "URIs: " + fields["uris"], "Suites: " + fields["suites"],
                     "Components: main"]
            if fields.get("signed-by"):
                entry.append("Signed-By: " + fields["signed-by"])
            entries.append("\n".join(entry))
    lists = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
    for path in lists:
        try:
            lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
        except OSError:
            continue
        for line in lines:
            line = line.split("#", 1)[0].strip()
            m = re.match(r"^deb\s+(\[[^]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
            if not m or "main" not in m.group(4).split():
                continue
            options = m.group(1) or ""
            signed = re.search(r"signed-by=(\S+?)\s*(\]|\s)", options)
            entry = ["Types: deb-src", "URIs: " + m.group(2), "Suites: " + m.group(3),
                     "Components: main"]
            if signed:
                entry.append("Signed-By: " + signed.group(1))
            entries.append("\n".join(entry))
    return "\n\n".join(entries) + "\n" if entries else ""


def sniff_bytes(head):
    if head.startswith(b"Rar!\x1a\x07"):
        return "rar"
    if head.startswith(b"7z\xbc\xaf\x27\x1c"):
        return "7z"
    if head.startswith(b"\x60\xea") and len(head) > 10:
        return "arj"
    if len(head) > 21 and head[2:4] == b"-l" and head[6:7] == b"-" and head[4:6].isalnum():
        return "lzh"
    if head[:4] in (b"PK\x03\x04", b"PK\x05\x06", b"PK\x07\x08") or head.startswith(b"PK00PK"):
        return "zip"
    if head.startswith(b"\x28\xb5\x2f\xfd"):
        return "zst"
    if len(head) >= 8 and head[0] & 0xf0 == 0x50 and head[1:4] == b"\x2a\x4d\x18":
        return "zst"  # a skippable frame first
    if head.startswith(b"\x1f\x8b"):
        return "gz"
    if head.startswith(b"\xfd7zXZ\x00"):
        return "xz"
    if head.startswith(b"BZh") and head[3:4] in b"123456789" and head[4:10] in (
            b"1AY&SY", b"\x17rE8P\x90"):
        return "bz2"
    if is_tar_header(head):
        return "tar"
    return None


def is_tar_header(head):
    if len(head) < 512:
        return False
    if head[257:262] == b"ustar":
        return True
    block = head[:512]
    try:
        stored = int(block[148:156].replace(b"\0", b" ").strip() or b"-1", 8)
    except ValueError:
        return False
    if stored <= 0 or block[0] == 0:
        return False
    total = sum(block[:148]) + 8 * 32 + sum(block[156:512])
    return stored == total


SFX_MARKS = [(b"Rar!\x1a\x07", "rar"), (b"7z\xbc\xaf\x27\x1c", "7z")]


def sniff_file(path):
    """(format, note) of a file by its content, or (None, "")."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None, ""
    kind = sniff_bytes(head)
    if kind:
        return kind, ""
    if head.startswith(b"MZ"):  # a self-extractor: an archive behind a DOS or Windows program
        with open(path, "rb") as f:
            data = f.read(4 << 20)
        for mark, kind in SFX_MARKS:
            if data.find(mark) > 0:
                return kind, "self-extractor"
        m = re.search(rb"..-lh[0-7d]-", data[2:])
        if m:
            return "lzh", "self-extractor"
        if data.rfind(b"PK\x05\x06") > 0 and data.rfind(b"PK\x05\x06") >= len(data) - 65557:
            return "zip", "self-extractor"
    return None, ""


def tar_inside(path, kind):
    """True when the compressed file holds a tar."""
    try:
        if kind == "gz":
            head = gzip.open(path).read(1024)
        elif kind == "xz":
            head = lzma.open(path).read(1024)
        elif kind == "bz2":
            head = bz2.open(path).read(1024)
        else:
            p = subprocess.run(["zstd", "-dcq", path], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=20, preexec_fn=limit_child)
            head = p.stdout[:1024]
    except Exception:
        return False
    return is_tar_header(head)


VOLUME_NAMES = [
    (re.compile(r"^(.*)\.part0*1\.rar$", re.I), "first"),
    (re.compile(r"^(.*)\.part\d+\.rar$", re.I), "next"),
    (re.compile(r"^(.*)\.r\d\d$", re.I), "next"),
    (re.compile(r"^(.*)\.7z\.0*1$", re.I), "first"),
    (re.compile(r"^(.*)\.7z\.\d+$", re.I), "next"),
    (re.compile(r"^(.*)\.z\d\d$", re.I), "next"),
    (re.compile(r"^(.*)\.a\d\d$", re.I), "next"),
]


def volume_role(name):
    for pattern, role in VOLUME_NAMES:
        if pattern.match(name):
            return role
    return ""


def uudecode(src, dst_dir):
    """Decodes a uuencoded file; returns the output path or None."""
    out = None
    name = None
    with open(src, "rb") as f:
        for line in f:
            if name is None:
                m = re.match(rb"^begin(?:-base64)? [0-7]+ (.+?)\s*$", line)
                if m:
                    name = os.path.basename(m.group(1).decode("utf-8", "replace"))
                    out = io.BytesIO()
                continue
            if line.strip() in (b"end", b"`"):
                if line.strip() == b"end":
                    break
                continue
            try:
                out.write(binascii.a2b_uu(line))
            except binascii.Error:
                try:  # some encoders write a few bytes more than the count says
                    nbytes = (((line[0] - 32) & 63) * 4 + 5) // 3
                    out.write(binascii.a2b_uu(line[:nbytes]))
                except (binascii.Error, IndexError):
                    pass
    if name is None:
        return None
    dst = os.path.join(dst_dir, os.path.basename(src)[:-3] or name)
    os.makedirs(dst_dir, exist_ok=True)
    with open(dst, "wb") as f:
        f.write(out.getvalue())
    return dst


def collect(cache):
    """Writes CACHE/manifest.tsv: id, format, kind, path (from CACHE), package, version,
    path inside the package, note."""
    rows = []
    xdir = os.path.join(cache, "x")
    skip_names = re.compile(r"\.(debian\.tar\..*|dsc|asc|orig\.tar\..*)$")
    for unpacked in sorted(os.listdir(xdir)):
        package, _, version = unpacked.partition("_")
        top = os.path.join(xdir, unpacked)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                inside = os.path.relpath(path, top)
                if os.path.islink(path) or not os.path.isfile(path) or skip_names.search(name):
                    continue
                note = ""
                if name.endswith(".uu"):
                    decoded_dir = os.path.join(cache, "uu", unpacked, os.path.dirname(inside))
                    decoded = uudecode(path, decoded_dir)
                    if not decoded:
                        continue
                    path = decoded
                    note = "uudecoded"
                kind, extra = sniff_file(path)
                ext = os.path.splitext(name[:-3] if name.endswith(".uu") else name)[1].lower()
                if not kind and EXTENSIONS.get(ext):
                    kind = EXTENSIONS[ext]
                    extra = "by name only"
                if not kind:
                    continue
                vname = os.path.basename(path)
                role = volume_role(vname)
                sub = ""
                if kind in ("gz", "xz", "bz2", "zst"):
                    sub = "tar" if tar_inside(path, kind) else "single"
                notes = [n for n in (note, extra, ("volume " + role) if role else "") if n]
                rows.append([kind, sub, os.path.relpath(path, cache), package, version, inside,
                             ",".join(notes)])
    with open(os.path.join(cache, "manifest.tsv"), "w", encoding="utf-8",
              errors="surrogateescape") as f:
        f.write("# id\tformat\tkind\tpath\tpackage\tversion\tinside\tnote\n")
        for i, row in enumerate(rows, 1):
            f.write("\t".join([str(i)] + row) + "\n")
    counts = collections.Counter(r[0] for r in rows)
    print("corpus: %d archives (%s)" % (len(rows), ", ".join(
        "%s %d" % (k, counts[k]) for k in FORMATS if counts[k])))


# ---------------------------------------------------------------------------------------------
# Views: what one program says of an archive

class View:
    """One program's account of an archive: whether it accepted it, its members
    (normalised name -> Member) and the extracted tree (path -> value)."""

    def __init__(self, name):
        self.name = name
        self.list_ok = None     # None: this program does not list
        self.test_ok = None
        self.extract_ok = None
        self.members = None     # list of Member
        self.tree = None
        self.notes = []

    @property
    def accepted(self):
        oks = [x for x in (self.list_ok, self.test_ok, self.extract_ok) if x is not None]
        return bool(oks) and all(oks)


class Member:
    __slots__ = ("name", "size", "folder", "mtime")

    def __init__(self, name, size, folder, mtime):
        self.name, self.size, self.folder, self.mtime = norm(name), size, bool(folder), mtime


def text(raw):
    if isinstance(raw, bytes):
        return raw.decode("utf-8", "replace")
    return raw.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def norm(name):
    # A byte that is not UTF-8 counts as one U+FFFD however a program shows it.
    name = re.sub("\ufffd+", "\ufffd", text(name))
    while name.startswith("./"):
        name = name[2:]
    name = name.lstrip("/")
    while name.endswith("/"):
        name = name[:-1]
    return "" if name == "." else name


def hash_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            h.update(block)
    return h.hexdigest()[:16]


def disk_tree(top):
    """path -> ('d',) | ('l', target) | ('f', size, hash) of an extracted folder."""
    tree = {}
    for dirpath, dirnames, filenames in os.walk(top):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            rel = norm(os.path.relpath(path, top).encode("utf-8", "surrogateescape"))
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                tree[rel] = ("l", text(os.fsencode(os.readlink(path))))
            elif stat.S_ISDIR(st.st_mode):
                tree[rel] = ("d",)
            elif stat.S_ISREG(st.st_mode):
                tree[rel] = ("f", st.st_size, hash_file(path))
            elif stat.S_ISCHR(st.st_mode) or stat.S_ISBLK(st.st_mode):
                tree[rel] = ("special", "device node, mode %o" % st.st_mode)
            else:
                tree[rel] = ("special", "world-writable" if st.st_mode & 0o002 else "")
        for name in list(dirnames):  # os.walk does not follow links; keep it that way
            if os.path.islink(os.path.join(dirpath, name)):
                dirnames.remove(name)
    return tree


def add_parents(tree):
    for path in list(tree):
        parts = path.split("/")
        for i in range(1, len(parts)):
            tree.setdefault("/".join(parts[:i]), ("d",))
    return tree


def rm_tree(path):
    for dirpath, dirnames, filenames in os.walk(path):
        for d in dirnames:  # tools may leave folders without write or search permission
            try:
                p = os.path.join(dirpath, d)
                if not os.path.islink(p):
                    os.chmod(p, 0o700)
            except OSError:
                pass
    shutil.rmtree(path, ignore_errors=True)


class Job:
    """The context of one archive: paths, environment, scratch folders."""

    def __init__(self, entry, opts):
        self.entry = entry
        self.path = os.path.join(opts.cache, entry["path"])
        self.fmt = entry["format"]
        self.kind = entry["kind"]
        self.opts = opts
        self.env = dict(opts.env)
        self.scratch = tempfile.mkdtemp(prefix="a%s-" % entry["id"], dir=opts.work)
        self.n = 0

    def folder(self):
        self.n += 1
        d = os.path.join(self.scratch, str(self.n))
        os.mkdir(d)
        return d

    def run(self, argv, **kw):
        return run(argv, self.env, **kw)

    def extract_tree(self, argv_for, view):
        """Runs an extraction into a fresh empty folder, hashes it, removes it."""
        d = self.folder()
        r = self.run(argv_for(d), watch=d)
        try:
            view.tree = disk_tree(d)
            view.unsafe = sorted("%s (%s)" % (p, value[1]) for p, value in view.tree.items()
                                 if value[0] == "special" and value[1])
        except OSError as e:
            view.tree = None
            view.notes.append("tree unreadable: %s" % e)
        rm_tree(d)
        if view.tree:  # the kind of a special file is compared, not its mode
            view.tree = {p: (("special", "device") if value[1].startswith("device")
                             else ("special",)) if value[0] == "special" else value
                         for p, value in view.tree.items()}
        if r.note:
            view.notes.append("extract: " + r.note)
        return r

    def close(self):
        rm_tree(self.scratch)


def first_err(r, n=3):
    lines = [l.strip() for l in text(r.err + b"\n" + r.out).splitlines()
             if re.search(r"error|fail|cannot|can't|unsupported|corrupt|not |unexpected|"
                          r"wrong|broken|skipp|crc|password|missing|unknown|invalid", l, re.I)]
    return "; ".join(lines[:n])[:300]


# -- the add-on, through the archive command ---------------------------------------------------

def addon_view(job):
    v = View("add-on")
    a = job.opts.archive
    r = job.run([a, "list", "--json", "--no-progress", job.path])
    v.list_ok = r.ok
    v.list_err = first_err(r) if not r.ok else ""
    try:
        entries = json.loads(text(r.out)) if r.out.strip() else []
        v.members = [Member(e["path"], e.get("size"), e.get("folder"), e.get("time"))
                     for e in entries]
    except (ValueError, KeyError, TypeError):
        v.members = None
        v.notes.append("list output is not JSON")
    if r.note:
        v.notes.append("list: " + r.note)
    if job.fmt != "tar":  # tar has no test
        t = job.run([a, "test", "--no-progress", job.path])
        v.test_ok = t.ok
        v.test_err = first_err(t) if not t.ok else ""
        if t.note:
            v.notes.append("test: " + t.note)
        if job.kind == "tar" and not t.ok and b"(anso)" in t.err:
            v.test_ok = None  # a compressed tar of a format without a test
    x = job.extract_tree(lambda d: [a, "extract", "--no-progress", job.path, "-C", d], v)
    v.extract_ok = x.ok
    v.stray = sorted(set(os.listdir(job.scratch)) - {str(i) for i in range(1, job.n + 1)})

    v.extract_err = first_err(x) if not x.ok else ""
    return v


# -- the tools the add-ons drive, run directly ------------------------------------------------

def parse_time(fields, fmt):
    try:
        return calendar.timegm(time.strptime(fields, fmt))
    except (ValueError, OverflowError):
        return None


def unrar_view(job):
    v = View("unrar")
    r = job.run(["unrar", "lta", "-v", "-p-", "-idc", job.path])  # -v: every volume
    v.list_ok = r.ok
    members = []
    cur = None
    for line in text(r.out).splitlines():
        m = re.match(r"^\s*([A-Za-z0-9 ]+?): (.*)$", line)
        if not m:
            continue
        key, value = m.group(1).strip(), m.group(2)
        if key == "Name":
            cur = {"name": value}
            members.append(cur)
        elif cur is not None:
            cur[key] = value
    v.members = []
    previous = None
    for c in members:
        if c.get("Type") == "Service" or not c["name"]:
            continue  # comments and other service blocks, and unreadable headers
        if previous is not None and c["name"] == previous.get("name") and \
                c.get("Size") == previous.get("Size"):
            continue  # the same member carried on into the next volume
        previous = c
        t = None
        if "mtime" in c:
            t = parse_time(c["mtime"][:19], "%Y-%m-%d %H:%M:%S")
        size = int(c["Size"]) if c.get("Size", "").isdigit() else None
        v.members.append(Member(c["name"], size, c.get("Type") == "Directory", t))
    v.test_ok = job.run(["unrar", "t", "-p-", "-idc", job.path]).ok
    x = job.extract_tree(lambda d: ["unrar", "x", "-p-", "-o+", "-idc", job.path, d + "/"], v)
    v.extract_ok = x.ok
    return v


def slt_members(out):
    members = []
    cur = None
    started = False
    for line in text(out).splitlines():
        if line.startswith("----------"):
            started = True
            continue
        if not started:
            continue
        if line.startswith("Path = "):
            cur = {"Path": line[7:]}
            members.append(cur)
        elif cur is not None and " = " in line:
            k, _, val = line.partition(" = ")
            cur[k] = val
    result = []
    for c in members:
        t = None
        if c.get("Modified"):
            t = parse_time(c["Modified"][:19], "%Y-%m-%d %H:%M:%S")
        size = int(c["Size"]) if c.get("Size", "").isdigit() else None
        folder = c.get("Folder") == "+" or c.get("Attributes", "").startswith("D")
        result.append(Member(c["Path"], size, folder, t))
    return result


def seven_view(job, program, name):
    v = View(name)
    r = job.run([program, "l", "-slt", "-p", "-sccUTF-8", job.path])
    v.list_ok = r.ok
    v.members = slt_members(r.out)
    v.test_ok = job.run([program, "t", "-p", job.path]).ok
    x = job.extract_tree(lambda d: [program, "x", "-p", "-y", "-o" + d, job.path], v)
    v.extract_ok = x.ok
    return v


def unzip_view(job):
    v = View("unzip")
    v.list_ok = job.run(["unzip", "-v", "-q", job.path]).rc in (0, 1)
    r = job.run(["zipinfo", "-T", job.path])
    v.members = []
    for line in text(r.out).splitlines():
        m = re.match(r"^([-dlrwxsStT?]{10}|[-dlrwxa ]{10})\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\S+\s+"
                     r"(\d{8}\.\d{6})\s(.*)$", line)
        if m:
            t = parse_time(m.group(3), "%Y%m%d.%H%M%S")
            v.members.append(Member(m.group(4), int(m.group(2)),
                                    m.group(4).endswith("/"), t))
    v.test_ok = job.run(["unzip", "-tq", job.path]).rc in (0, 1)
    x = job.extract_tree(lambda d: ["unzip", "-o", "-q", job.path, "-d", d], v)
    v.extract_ok = x.rc in (0, 1)
    return v


def tar_view(job, path=None):
    path = path or job.path
    v = View("tar")
    r = job.run(["tar", "-tv", "--full-time", "-f", path])
    v.list_ok = r.ok
    v.members = []
    for line in text(r.out).splitlines():
        m = re.match(r"^(\S)\S*\s+\S+\s+(\d+|\d+,\d+)\s+(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\s(.*)$",
                     line)
        if not m:
            continue
        name = m.group(4)
        if m.group(1) == "l":
            name = name.rsplit(" -> ", 1)[0]
        elif m.group(1) == "h":
            name = name.rsplit(" link to ", 1)[0]
        name = tar_unquote(name)
        size = int(m.group(2)) if m.group(2).isdigit() else 0
        v.members.append(Member(name, size, m.group(1) == "d",
                                parse_time(m.group(3), "%Y-%m-%d %H:%M:%S")))
    x = job.extract_tree(lambda d: ["tar", "-xf", path, "-C", d, "--no-same-owner"], v)
    v.extract_ok = x.ok
    return v


def tar_unquote(name):
    """GNU tar prints names C-quoted: octal escapes for bytes that are not printable."""
    raw = name.encode("utf-8", "surrogateescape")
    out = bytearray()
    i = 0
    simple = {b"\\": b"\\", b"n": b"\n", b"t": b"\t", b"r": b"\r", b"a": b"\a",
              b"b": b"\b", b"f": b"\f", b"v": b"\v", b"?": b"?"}
    while i < len(raw):
        c = raw[i:i + 1]
        if c == b"\\" and re.match(rb"[0-7]{3}", raw[i + 1:i + 4]):
            out.append(int(raw[i + 1:i + 4], 8) & 0xff)
            i += 4
        elif c == b"\\" and raw[i + 1:i + 2] in simple:
            out += simple[raw[i + 1:i + 2]]
            i += 2
        else:
            out += c
            i += 1
    return bytes(out)


MONTHS = {m: i for i, m in enumerate(
    "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split(), 1)}


def lha_members(out):
    members = []
    for line in text(out).splitlines():
        m = re.match(r"^(\[[^]]*\]|[-dlrwxsStT]{10})\s+(?:\S+/\S+\s+)?(\d+)\s+(\d+)\s+\S+\s+"
                     r"(-\S\S.-)\s+\S+\s+(\w{3}) ([ \d]\d) ( \d{4}|\d\d:\d\d) (.*)$", line)
        if not m:
            continue
        name = m.group(8)
        if m.group(1).startswith("l") and " -> " in name:
            name = name.split(" -> ", 1)[0]
        year = m.group(7).strip()
        t = None
        if ":" not in year and m.group(5) in MONTHS:
            try:
                t = calendar.timegm((int(year), MONTHS[m.group(5)], int(m.group(6)), 0, 0, 0))
            except (ValueError, OverflowError):
                t = None
        folder = m.group(4) == "-lhd-" or m.group(1).startswith("d") or name.endswith("/")
        members.append(Member(name, int(m.group(3)), folder, t))
    return members


# What lhasa and jlha print when they fail: both often exit 0 all the same.
LHA_COMPLAINTS = {"lhasa": re.compile(rb"error|fail", re.I),
                  "jlha": re.compile(rb"SEVERE|error|fail|Exception", re.I)}


def lha_view(job, program):
    complaint = LHA_COMPLAINTS[program]
    v = View(program)
    r = job.run([program, "v", job.path])
    v.list_ok = r.ok and not complaint.search(r.err)
    v.members = lha_members(r.out)
    t = job.run([program, "t", job.path])
    v.test_ok = t.ok and not complaint.search(t.out + t.err)
    x = job.extract_tree(lambda d: [program, "xfw=" + d, job.path], v)
    v.extract_ok = x.ok and not complaint.search(x.out + x.err)
    return v


def arj_view(job):
    v = View("arj")
    r = job.run(["arj", "v", job.path, "-jyv"])
    v.list_ok = r.ok
    v.members = []
    lines = text(r.out).splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"^\d{3}\) (.*)$", line)
        if not m or i + 1 >= len(lines):
            continue
        d = re.match(r"^\s*\d+\s+(\S+(?: \S+)?)\s+(\d+)\s+(\d+)\s+\S+\s+"
                     r"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d)\s*(\S*)", lines[i + 1])
        if not d:
            continue
        t = parse_time(d.group(4), "%y-%m-%d %H:%M:%S")
        attr = d.group(5)
        folder = attr.startswith("d") or m.group(1).endswith("/")
        v.members.append(Member(m.group(1), int(d.group(2)), folder, t))
    v.test_ok = job.run(["arj", "t", job.path, "-jyv", "-y"]).ok
    x = job.extract_tree(lambda d: ["arj", "x", job.path, d + "/", "-y", "-jyv"], v)
    v.extract_ok = x.ok
    return v


DECOMPRESSOR = {"gz": ["gzip", "-dc"], "xz": ["xz", "-dc"], "bz2": ["bzip2", "-dc"],
                "zst": ["zstd", "-dcq", "--no-progress"]}


def stem(path, fmt):
    base = os.path.basename(path)
    low = base.lower()
    for ext in (".tgz", ".taz", ".tbz2", ".tbz", ".txz", ".tzst"):
        if low.endswith(ext):
            return base[:-len(ext)] + ".tar"
    for ext in (".gz", ".xz", ".bz2", ".zst", ".z"):
        if low.endswith(ext):
            return base[:-len(ext)]
    return base


def single_tree(data_hash, size, name):
    return {norm(name): ("f", size, data_hash)}


def listed_size(job):
    """The uncompressed size as the compressor's own listing gives it (gzip -l, xz -l, zstd -lv),
    or None where it gives none; bzip2 has no listing."""
    if job.fmt == "gz":
        r = job.run(["gzip", "-lq", job.path])
        m = re.match(rb"^\s*\d+\s+(\d+)\s", r.out)
    elif job.fmt == "xz":
        r = job.run(["xz", "--robot", "-l", job.path])
        m = re.search(rb"^totals\t\d+\t\d+\t\d+\t(\d+)\t", r.out, re.M)
    elif job.fmt == "zst":  # zstd 1.5.4 -lv loops on some skippable frames: a short limit
        r = job.run(["zstd", "-lv", job.path], seconds=15)
        m = re.search(rb"Decompressed Size: .*?\((\d+) B\)", r.out)
    else:
        return None, True
    return (int(m.group(1)) if m else None), r.ok


def compressor_view(job):
    """The compressor run directly: gzip -dc and so on; the tar inside read by GNU tar."""
    tool = DECOMPRESSOR[job.fmt]
    # gzip's and xz's exit 2 is a warning (trailing data, an integrity check it cannot verify)
    warn = (0, 2) if job.fmt in ("gz", "xz") else (0,)
    v = View(tool[0])
    d = job.folder()
    out = os.path.join(d, "data")
    r = job.run(["sh", "-c", 'exec "$@" > "$0"', out] + tool + [job.path], watch=d)
    v.extract_ok = r.rc in warn
    if r.note:
        v.notes.append(r.note)
    t = job.run(tool[:1] + ["-t", "-q", job.path])
    v.test_ok = t.rc in warn
    if job.kind == "tar":
        inner = tar_view(job, out)
        v.members, v.tree = inner.members, inner.tree
        v.list_ok = inner.list_ok and v.extract_ok
        v.test_ok = v.test_ok and inner.list_ok
        v.extract_ok = v.extract_ok and inner.extract_ok
    else:
        size = os.path.getsize(out)
        name = stem(job.path, job.fmt)
        v.tree = single_tree(hash_file(out), size, name)
        listed, listed_ok = listed_size(job)
        v.members = [Member(name, size if job.fmt == "bz2" else listed, False, None)]
        v.list_ok = listed_ok
    rm_tree(d)
    return v


# -- independent readers -----------------------------------------------------------------------

def mtree_unvis(s):
    """mtree names are written with octal escapes for blanks and bytes that are not printable."""
    out = bytearray()
    i = 0
    b = s.encode("utf-8", "surrogateescape")
    while i < len(b):
        if b[i:i + 1] == b"\\" and re.match(rb"[0-7]{3}", b[i + 1:i + 4]):
            out.append(int(b[i + 1:i + 4], 8))
            i += 4
        elif b[i:i + 1] == b"\\" and i + 1 < len(b):
            out += {b"s": b" ", b"t": b"\t", b"n": b"\n"}.get(b[i + 1:i + 2], b[i + 1:i + 2])
            i += 2
        else:
            out.append(b[i])
            i += 1
    return bytes(out)


def bsdtar_view(job):
    v = View("bsdtar")
    r = job.run(["bsdtar", "-cf", "-", "--format=mtree",
                 "--options", "mtree:!all,type,size,time,link,sha256", "@" + job.path])
    v.list_ok = v.test_ok = v.extract_ok = r.ok
    if r.note:
        v.notes.append(r.note)
    v.members = []
    tree = {}
    for line in r.out.decode("utf-8", "surrogateescape").splitlines():
        if not line or line.startswith("#"):
            continue
        parts = line.split(" ")
        name = mtree_unvis(parts[0])
        kv = dict(p.split("=", 1) for p in parts[1:] if "=" in p)
        kind = kv.get("type", "file")
        t = None
        if "time" in kv:
            try:
                t = int(kv["time"].split(".")[0])
            except ValueError:
                t = None
        size = int(kv["size"]) if kv.get("size", "").isdigit() else 0
        v.members.append(Member(name, size if kind == "file" else None, kind == "dir", t))
        n = norm(name)
        if kind == "dir":
            tree[n] = ("d",)
        elif kind == "link":
            tree[n] = ("l", text(mtree_unvis(kv.get("link", ""))))
        elif kind == "file":
            digest = kv.get("sha256digest")
            if size and digest and digest.startswith("e3b0c44298fc1c14"):
                # the digest of no data: bsdtar read the header but could not decode the data
                v.notes.append("bsdtar: no data for %s" % text(name))
                v.extract_ok = v.test_ok = False
            tree[n] = ("f", size, digest[:16]) if digest else ("f", size, None)
        else:
            tree[n] = ("special", "device") if kind in ("char", "block") else ("special",)
    if job.fmt in ("gz", "xz", "bz2", "zst") and job.kind == "single":
        return bsdcat_view(job)
    v.tree = add_parents(tree)
    return v


def bsdcat_view(job):
    v = View("bsdcat")
    d = job.folder()
    out = os.path.join(d, "data")
    r = job.run(["sh", "-c", 'exec "$@" > "$0"', out, "bsdcat", job.path], watch=d)
    v.list_ok = v.test_ok = v.extract_ok = r.ok
    size = os.path.getsize(out)
    name = stem(job.path, job.fmt)
    v.members = [Member(name, size, False, None)]
    v.tree = single_tree(hash_file(out), size, name)
    if r.ok and size == os.path.getsize(job.path) and hash_file(out) == hash_file(job.path):
        # bsdcat copies what it does not recognise as compressed data unchanged
        v.list_ok = v.test_ok = v.extract_ok = False
        v.notes.append("data passed through unchanged")
    rm_tree(d)
    return v


def python_view(job, kind):
    v = View("python " + kind)
    r = job.run([sys.executable, os.path.abspath(__file__), "reader", kind, job.fmt, job.path,
                 str(Limits.disk)])
    try:
        data = json.loads(r.out.decode("utf-8", "surrogateescape"))
    except ValueError:
        data = {"ok": False, "error": r.note or text(r.err)[-200:]}
    v.list_ok = v.test_ok = v.extract_ok = bool(data.get("ok"))
    if not data.get("ok"):
        v.notes.append(str(data.get("error", ""))[:200])
    v.members = [Member(m[0], m[1], m[2], m[3]) for m in data.get("members", [])]
    tree = {}
    for path, value in data.get("tree", {}).items():
        tree[norm(path)] = tuple(value)
    v.tree = add_parents(tree) if data.get("ok") else None
    return v


class Digest:
    """Hashes what Python's readers decompress, within the disk budget of one run."""

    def __init__(self, budget):
        self.budget = budget

    def __call__(self, src):
        h = hashlib.sha256()
        size = 0
        first = b""
        while True:
            block = src.read(1 << 20)
            if not block:
                break
            if not size:
                first = block[:4096]
            size += len(block)
            self.budget -= len(block)
            if self.budget < 0:
                raise RuntimeError("disk budget exceeded")
            h.update(block)
        return size, h.hexdigest()[:16], first


def reader_main(kind, fmt, path, budget):
    """Python's own reader of one archive: names, sizes, folders, times and hashes."""
    digest = Digest(budget)
    members, tree = [], {}
    result = {"ok": True}
    try:
        if kind == "tarfile":
            with tarfile.open(path) as t:
                for e in t.getmembers():
                    name = e.name + ("/" if e.isdir() else "")
                    members.append([name, e.size if e.isreg() else 0, e.isdir(), int(e.mtime)])
                    if e.isdir():
                        tree[e.name] = ["d"]
                    elif e.issym():
                        tree[e.name] = ["l", e.linkname]
                    elif e.isreg() or e.islnk():  # a hard link holds its target's data
                        size, h, _ = digest(t.extractfile(e))
                        tree[e.name] = ["f", size, h]
                    else:
                        tree[e.name] = ["special", "device"] if e.ischr() or e.isblk() \
                            else ["special"]
        elif kind == "zipfile":
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    try:
                        t = calendar.timegm(tuple(info.date_time) + (0, 0, 0))
                    except (ValueError, OverflowError):
                        t = None
                    members.append([info.filename, info.file_size, info.is_dir(), t])
                    if info.is_dir():
                        tree[info.filename] = ["d"]
                        continue
                    with z.open(info) as src:
                        size, h, first = digest(src)
                    if stat.S_ISLNK(info.external_attr >> 16) and info.create_system == 3:
                        tree[info.filename] = ["l", first.decode("utf-8", "replace")]
                    else:
                        tree[info.filename] = ["f", size, h]
        elif kind == "stream":
            opener = {"gz": gzip.open, "xz": lzma.open, "bz2": bz2.open}[fmt]
            with opener(path) as src:
                size, h, _ = digest(src)
            name = stem(path, fmt)
            members.append([name, size, False, None])
            tree[name] = ["f", size, h]
    except Exception as e:  # any failure of the reader is its verdict on the archive
        result = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
    result["members"] = members
    result["tree"] = tree
    sys.stdout.write(json.dumps(result, ensure_ascii=True, default=str))


# ---------------------------------------------------------------------------------------------
# Comparing

def views_for(job):
    fmt = job.fmt
    tools, readers = [], []
    if fmt == "rar":
        tools = [unrar_view(job)]
        readers = [seven_view(job, "7z", "7z"), bsdtar_view(job)]
    elif fmt == "7z":
        tools = [seven_view(job, "7za", "7za")]
        readers = [seven_view(job, "7z", "7z"), bsdtar_view(job)]
    elif fmt == "zip":
        tools = [unzip_view(job)]
        if job.path.lower().endswith(".zip") and os.path.exists(job.path[:-4] + ".z01"):
            tools.append(seven_view(job, "7za", "7za"))  # unzip does not read split sets
        readers = [python_view(job, "zipfile"), bsdtar_view(job), seven_view(job, "7z", "7z")]
    elif fmt == "arj":
        tools = [arj_view(job)]
        readers = [seven_view(job, "7z", "7z")]
    elif fmt == "lzh":
        tools = [lha_view(job, "lhasa"), lha_view(job, "jlha")]
        readers = [bsdtar_view(job), seven_view(job, "7z", "7z")]
    elif fmt == "tar":
        tools = [tar_view(job)]
        readers = [python_view(job, "tarfile"), bsdtar_view(job), seven_view(job, "7z", "7z")]
    else:
        tools = [compressor_view(job)]
        if job.kind == "tar":
            readers = [python_view(job, "tarfile"), bsdtar_view(job)]
        else:
            readers = [bsdcat_view(job)]
            if fmt != "zst":
                readers.insert(0, python_view(job, "stream"))
    return tools, readers


def fold_for(fmt):
    """LHA programs differ by design in the case of names: MS-DOS archives hold upper-case
    names, which LHa for Unix and lhasa show in lower case; so lzh names are compared folded."""
    return str.lower if fmt == "lzh" else (lambda name: name)


def member_key(members, precision, fold):
    """Comparable forms of a listing: names (a multiset), and per name size, folder, time."""
    members = [m for m in members if m.name]  # a member without a name cannot be shown
    names = sorted(fold(m.name) for m in members)
    attrs = {}
    for m in members:
        t = None if m.mtime is None else int(m.mtime) // precision
        attrs[fold(m.name)] = (None if m.folder else m.size, m.folder, t)
    return names, attrs


def without_devices(trees):
    return {name: {p: v for p, v in tree.items() if tuple(v) != ("special", "device")}
            for name, tree in trees.items()}


def fold_tree(tree, fold):
    # the destination itself ("." or "./" in a tar) is no member of the tree
    return None if tree is None else {fold(p): v for p, v in tree.items() if p}


def short(value, limit=160):
    s = repr(value)
    return s if len(s) <= limit else s[:limit] + "..."


def tree_diff(a, b, n=3):
    diffs = []
    for k in sorted(set(a) | set(b)):
        if a.get(k) != b.get(k):
            diffs.append("%s: %s vs %s" % (k, short(a.get(k), 60), short(b.get(k), 60)))
            if len(diffs) >= n:
                break
    return "; ".join(diffs)


def judge(addon_value, tool_values, reader_values):
    """Class of one aspect, or None when it agrees.

    tool_values: {tool name: value} of the tools the add-on may drive (accepting or not);
    reader_values: {reader name: value} of the readers that accepted the archive."""
    if not tool_values:  # the tool's own listing could not be read: the readers decide
        if not reader_values or addon_value in reader_values.values():
            return None, ""
        return "add-on wrong", "the add-on differs from every reader (%s)" % ", ".join(
            reader_values)
    same_tool = [n for n, v in tool_values.items() if v == addon_value]
    same_reader = [n for n, v in reader_values.items() if v == addon_value]
    if reader_values and len(same_reader) * 2 > len(reader_values):
        return None, ""  # most readers agree (even where the tool does not)
    if same_tool and (same_reader or not reader_values):
        return None, ""
    counts = collections.Counter(repr(v) for v in reader_values.values())
    if counts:
        majority, n = counts.most_common(1)[0]
        right = [t for t, v in tool_values.items() if repr(v) == majority]
        if right and n * 2 > len(reader_values):
            return "add-on wrong", "%s gives the readers' answer (%s), the add-on another" % (
                right[0], ", ".join(reader_values))
    if same_tool:
        return "tool wrong or limited", "%s gives the add-on's answer, the readers (%s) another" % (
            same_tool[0], ", ".join(reader_values))
    return "add-on wrong", "the add-on differs from %s" % ", ".join(tool_values)


def reference(addon_value, tool_values, reader_values, cls):
    """The first other answer worth showing beside the add-on's."""
    order = [reader_values, tool_values] if cls != "add-on wrong" else [tool_values,
                                                                         reader_values]
    for values in order:
        for v in values.values():
            if v != addon_value:
                return v
    return addon_value


def compare_archive(entry, opts):
    job = Job(entry, opts)
    result = {"id": entry["id"], "format": job.fmt, "kind": job.kind, "path": entry["path"],
              "package": entry["package"], "version": entry["version"],
              "inside": entry["inside"], "note": entry["note"], "findings": [], "members": 0}
    try:
        addon = addon_view(job)
        tools, readers = views_for(job)
    except Exception:
        import traceback
        result["findings"].append(["add-on wrong", "harness", "the comparison failed: " +
                                   traceback.format_exc(limit=-2).replace("\n", " | ")])
        result["addon"] = {"list": None, "test": None, "extract": None}
        job.close()
        return result
    job.close()
    findings = result["findings"]
    with_tool = set()  # the aspects where the add-on gives one of its tools' answers
    accepting = [r for r in readers if r.accepted]
    result["readers"] = {r.name: ("accepts" if r.accepted else "rejects") for r in readers}
    result["tools"] = {t.name: {"list": t.list_ok, "test": t.test_ok, "extract": t.extract_ok}
                       for t in tools}
    result["addon"] = {"list": addon.list_ok, "test": addon.test_ok, "extract": addon.extract_ok,
                       "errors": [getattr(addon, k, "") for k in
                                  ("list_err", "test_err", "extract_err")]}
    result["notes"] = ["%s: %s" % (v.name, n) for v in [addon] + tools + readers
                       for n in v.notes if n]
    main_tool = tools[0]
    listing = next((t.members for t in tools if t.list_ok and t.members), None)
    result["members"] = len(listing or addon.members or [])

    # 1. Success and failure, operation by operation.
    for op in ("list", "test", "extract"):
        a = getattr(addon, op + "_ok")
        if a is None:
            continue
        tool_ok = {t.name: getattr(t, op + "_ok") for t in tools
                   if getattr(t, op + "_ok") is not None}
        if not tool_ok:
            continue
        reader_ok = {r.name: r.accepted for r in readers}
        if a and not any(tool_ok.values()):
            findings.append(["add-on wrong", op, "%s succeeds where %s fails (%s)" % (
                op, ", ".join(tool_ok), "readers: " + (", ".join(
                    "%s %s" % (n, "accepts" if ok else "rejects") for n, ok in
                    reader_ok.items()) or "none"))])
        elif (not a and op == "list" and job.kind == "single" and main_tool.list_ok and
              not main_tool.extract_ok):
            findings.append(["prescribed", op, "the listing fails on data that does not "
                             "decompress: the compressed-stream add-ons decompress the whole "
                             "file when they open it (to tell a compressed tar from a single "
                             "compressed file), while %s's own listing reads only the headers"
                             % main_tool.name])
        elif (not a and op == "extract" and any(tool_ok.values()) and not addon.list_ok and
              not any(t.list_ok for t in tools)):
            findings.append(["prescribed", op, "the command extracts an archive whose listing "
                             "fails as far as the tool reads it and exits 1 all the same"])
        elif not a and any(tool_ok.values()):
            err = result["addon"]["errors"][("list", "test", "extract").index(op)]
            findings.append(["add-on wrong", op, "%s fails where %s succeeds: %s" % (
                op, ", ".join(n for n, ok in tool_ok.items() if ok), err)])
        elif not a and accepting:
            findings.append(["tool wrong or limited", op, "%s fails and the add-on says so, "
                             "while %s accept" % (", ".join(tool_ok),
                                                  ", ".join(r.name for r in accepting))])

    # Extraction stays inside its folder and makes no device node or world-writable special.
    if getattr(addon, "unsafe", None):
        findings.append(["add-on wrong", "safety", "the extraction made %s" % short(
            addon.unsafe, 200)])
    if addon.stray:
        findings.append(["add-on wrong", "safety", "the extraction wrote outside its folder: %s"
                         % short(addon.stray)])

    # 2. The listing: names, then size, folder flag and time of each member.
    prec = PRECISION[job.fmt]
    fold = fold_for(job.fmt)
    if addon.members is not None and addon.members:
        a_names, a_attrs = member_key(addon.members, prec, fold)
        t_keys = {t.name: member_key(t.members, prec, fold) for t in tools if t.members}
        r_keys = {r.name: member_key(r.members, prec, fold) for r in accepting if r.members}
        cls, why = judge(a_names, {n: k[0] for n, k in t_keys.items()},
                         {n: k[0] for n, k in r_keys.items()})
        if cls and a_names in [k[0] for k in t_keys.values()]:
            with_tool.add("names")
        if cls:
            ref = reference(a_names, {n: k[0] for n, k in t_keys.items()},
                            {n: k[0] for n, k in r_keys.items()}, cls)
            missing = sorted(set(ref) - set(a_names))[:3]
            extra = sorted(set(a_names) - set(ref))[:3]
            findings.append([cls, "names", "%s; missing %s, extra %s" % (
                why, short(missing), short(extra))])
        for field, idx in (("size", 0), ("folder", 1), ("time", 2)):
            if field == "time" and job.kind == "single":
                continue  # the compressed-stream listing shows the file's own time
            common = [n for n in a_attrs if all(n in k[1] for k in t_keys.values())]
            bad = []
            cls_seen = collections.Counter()
            for n in common:
                av = a_attrs[n][idx]
                tv = {tn: k[1][n][idx] for tn, k in t_keys.items()}
                rv = {rn: k[1][n][idx] for rn, k in r_keys.items() if n in k[1]
                      and k[1][n][idx] is not None}
                cls, why = judge(av, tv, rv)
                if cls and av in tv.values():
                    with_tool.add(field)
                if cls:
                    cls_seen[cls] += 1
                    if len(bad) < 2:
                        bad.append("%s: add-on %s, tool %s, readers %s" % (
                            n, short(av, 40), short(tv, 60), short(rv, 80)))
            for cls, count in cls_seen.items():
                findings.append([cls, field, "%d member(s): %s" % (count, "; ".join(bad))])

    # 3. The extracted bytes.
    if addon.extract_ok and addon.tree is not None:
        t_trees = {t.name: fold_tree(t.tree, fold) for t in tools
                   if t.tree is not None and t.extract_ok}
        r_trees = {r.name: fold_tree(r.tree, fold) for r in accepting if r.tree is not None}
        if r_trees or t_trees:
            a_tree = fold_tree(addon.tree, fold)
            cls, why = judge(a_tree, t_trees, r_trees)
            if cls and not judge(a_tree, without_devices(t_trees), without_devices(r_trees))[0]:
                cls, why = "prescribed", ("extraction makes no device node (the listing shows "
                                          "the device members)")
            if cls:
                ref = reference(a_tree, t_trees, r_trees, cls)
                findings.append([cls, "extracted tree", "%s: %s" % (why, tree_diff(a_tree, ref))])
                if a_tree in t_trees.values():
                    with_tool.add("extracted tree")
    result["with_tool"] = sorted(with_tool)
    apply_decisions(result, opts.decisions)
    return result


def load_decisions(path):
    rules = []
    if not os.path.exists(path):
        return rules
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        parts = [p.strip() for p in line.split("|")]
        if len(parts) < 4:
            continue
        pattern, aspect, cls, reason = parts[0], parts[1], parts[2], "|".join(parts[3:])
        if cls not in CLASSES + ["agree"]:
            raise SystemExit("decisions.txt: unknown class %r in: %s" % (cls, line))
        rules.append((pattern, aspect, cls, reason))
    return rules


def apply_decisions(result, rules):
    where = result["path"]
    origin = "%s:%s" % (result["package"], result["inside"])
    fmt = "format=" + result["format"]
    for f in result["findings"]:
        for pattern, aspect, cls, reason in rules:
            if not (fnmatch.fnmatch(where, pattern) or fnmatch.fnmatch(origin, pattern) or
                    pattern == fmt or
                    fnmatch.fnmatch(os.path.basename(where), pattern)):
                continue
            if aspect not in ("*", f[1]):
                continue
            if len(f) > 3:
                break
            if cls == "reader differs by design" and f[0] != "tool wrong or limited" and \
                    f[1] not in result.get("with_tool", []):
                continue  # only where the add-on gives one of its tools' answers
            f.append("decided: " + reason)
            f[0] = cls
            break


def archive_class(result):
    classes = [f[0] for f in result["findings"] if f[0] != "agree"]
    for c in CLASSES:
        if c in classes:
            return c
    return "agree"


def compare(opts):
    entries = []
    with open(os.path.join(opts.cache, "manifest.tsv"), encoding="utf-8",
              errors="surrogateescape") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            e = dict(zip(["id", "format", "kind", "path", "package", "version", "inside",
                          "note"], fields))
            if "volume next" in e["note"]:
                continue  # read through the set's first volume
            if opts.formats and e["format"] not in opts.formats:
                continue
            if opts.only and not any(fnmatch.fnmatch(e["path"], p) or
                                     fnmatch.fnmatch(os.path.basename(e["path"]), p)
                                     for p in opts.only):
                continue
            entries.append(e)
    opts.decisions = load_decisions(os.path.join(HERE, "decisions.txt"))
    results = []
    start = time.monotonic()
    done = [0]
    lock = threading.Lock()

    def one(e):
        r = compare_archive(e, opts)
        with lock:
            done[0] += 1
            if sys.stderr.isatty():
                sys.stderr.write("\rcorpus: %d/%d archives" % (done[0], len(entries)))
                sys.stderr.flush()
        return r

    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        results = list(pool.map(one, entries))
    if sys.stderr.isatty():
        sys.stderr.write("\n")
    results.sort(key=lambda r: int(r["id"]))
    write_report(results, opts, time.monotonic() - start)


def write_report(results, opts, seconds):
    table = collections.OrderedDict()
    for fmt in FORMATS:
        rows = [r for r in results if r["format"] == fmt]
        if not rows:
            continue
        counts = collections.Counter(archive_class(r) for r in rows)
        table[fmt] = [len(rows), sum(r["members"] for r in rows), counts["agree"]] + [
            counts[c] for c in CLASSES]
    head = ["format", "archives", "members", "agree", "add-on wrong", "tool wrong/limited",
            "prescribed", "reader by design"]
    widths = [max(len(h), 6) for h in head]
    lines = ["  ".join(h.rjust(w) for h, w in zip(head, widths))]
    totals = [0] * 7
    for fmt, row in table.items():
        totals = [a + b for a, b in zip(totals, row)]
        lines.append("  ".join([fmt.rjust(widths[0])] + [str(x).rjust(w) for x, w in
                                                        zip(row, widths[1:])]))
    lines.append("  ".join(["all".rjust(widths[0])] + [str(x).rjust(w) for x, w in
                                                      zip(totals, widths[1:])]))
    summary = "\n".join(lines)
    report = os.path.join(opts.cache, "report.txt")
    with open(report, "w", encoding="utf-8", errors="replace") as f:
        f.write("archive corpus: %d archives in %.0f s, build %s\n" % (
            len(results), seconds, opts.build))
        f.write("limits of every run: %d s, data segment %d MiB, %d MiB written (and the "
                "largest file)\n\n" % (Limits.seconds, Limits.memory >> 20, Limits.disk >> 20))
        f.write(summary + "\n\n")
        f.write(NOTES)
        for cls in CLASSES:
            rows = [r for r in results if any(x[0] == cls for x in r["findings"])]
            f.write("\n== %s: %d archives\n" % (cls, len(rows)))
            for r in rows:
                f.write("\n%s (%s %s, %s%s)\n" % (r["path"], r["package"], r["version"],
                                                 r["inside"], (", " + r["note"]) if r["note"]
                                                 else ""))
                f.write("  add-on: list %s, test %s, extract %s; tools %s; readers %s\n" % (
                    r["addon"]["list"], r["addon"]["test"], r["addon"]["extract"],
                    json.dumps(r.get("tools")), json.dumps(r.get("readers"))))
                for finding in r["findings"]:
                    if finding[0] == cls:
                        f.write("  [%s] %s\n" % (finding[1], "\n      ".join(finding[2:])))
                for note in r.get("notes", [])[:4]:
                    f.write("  note: %s\n" % note)
        f.write("\n== agree\n")
        for r in results:
            if archive_class(r) == "agree":
                f.write("%s\n" % r["path"])
    with open(os.path.join(opts.cache, "results.json"), "w") as f:
        json.dump(results, f, indent=1, default=str)
    print(summary)
    print("corpus: %d archives in %.0f s; details in %s" % (len(results), seconds, report))


NOTES = """How to read this report
- Every archive is listed (archive list --json), tested (archive test) and extracted into an
  empty folder (archive extract -C) by the add-on the command chooses, and read by the add-on's
  own tool run directly and by independent readers (bsdtar, p7zip's 7z, lhasa, Python's tarfile,
  zipfile, gzip, lzma and bz2). The first class an archive has, in the order below, counts in the
  table; every finding is listed here.
- "archives" counts each archive once (a volume set through its first volume); "members" are
  those its tool lists (else the add-on); "agree" is an archive without any finding.
- An aspect agrees when the add-on gives what its tool gives and at least one accepting reader
  gives the same (or no reader accepts), or when the add-on gives what most accepting readers
  give even though its tool does not.
- Times are compared at the precision the add-on's listing keeps: 7z to the second; rar, zip,
  arj, tar and compressed tars to the minute (their listings print no seconds); lzh to the day
  (the listing takes the time of day from the archive file itself). Compressed single files show
  the file's own time, which is not compared. Every program runs with TZ=UTC: zip, rar 4, arj
  and LHA level 0/1 store local wall-clock times without a zone, and each program converts them
  with the zone of its own run, so under UTC each of them prints the stored value unchanged and
  a summer date is not an hour off (how the add-ons behave in zones with daylight saving is
  tested by the real-tool tests, not here).
- Classes: "add-on wrong": its own tool gives the readers' answer, or the add-on reports success
  where its tool fails (or fails where its tool succeeds). "tool wrong or limited": the add-on
  gives its tool's answer, the readers another. "prescribed": the add-ons' defined behaviour
  requires the difference. "reader differs by design": the readers present the archive in their
  own way. Hand-made decisions (scripts/corpus.d/decisions.txt) are marked "decided:".
"""


class Options:
    pass


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    cmd = argv[0]
    if cmd == "sources":
        sys.stdout.write(deb_src_entries())
        return 0
    if cmd == "collect":
        collect(argv[1])
        return 0
    if cmd == "reader":
        reader_main(argv[1], argv[2], argv[3], int(argv[4]))
        return 0
    if cmd == "compare":
        import argparse
        p = argparse.ArgumentParser(prog="corpus compare")
        p.add_argument("cache")
        p.add_argument("build")
        p.add_argument("--format", action="append", default=[])
        p.add_argument("--only", action="append", default=[])
        p.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
        p.add_argument("--seconds", type=int, default=Limits.seconds)
        p.add_argument("--memory-mib", type=int, default=Limits.memory >> 20)
        p.add_argument("--disk-mib", type=int, default=Limits.disk >> 20)
        a = p.parse_args(argv[1:])
        opts = Options()
        opts.cache = os.path.abspath(a.cache)
        opts.build = os.path.abspath(a.build)
        opts.archive = os.path.join(opts.build, "bin", "archive")
        opts.formats = [f.strip() for x in a.format for f in x.split(",")]
        for f in opts.formats:
            if f not in FORMATS:
                raise SystemExit("corpus: unknown format %s (one of %s)" % (f, " ".join(FORMATS)))
        opts.only = a.only
        opts.jobs = a.jobs
        Limits.seconds = a.seconds
        Limits.memory = a.memory_mib << 20
        Limits.disk = a.disk_mib << 20
        Limits.file_size = Limits.disk
        if not os.access(opts.archive, os.X_OK):
            raise SystemExit("corpus: no %s (build first, or give --build)" % opts.archive)
        opts.work = tempfile.mkdtemp(prefix="work-", dir=opts.cache)
        env = dict(os.environ)
        env.update({"TZ": "UTC", "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8",
                    "XDG_CACHE_HOME": os.path.join(opts.cache, "xdg")})
        env.pop("TERM", None)
        opts.env = env
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, end_all)
        try:
            compare(opts)
        finally:
            end_all_quietly()
            rm_tree(opts.work)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
