"""Checks tessane-cli against independent readers on JPEG and GIF files it did not make.

For every file found (and, built from it, the same file with a phone video
appended, with a second picture appended, or with bytes after a GIF's trailer):
  * show     - comment and pixel size agree with the other readers;
  * set      - succeeds, the new comment is the only change (one comment block
               replaced or inserted, every other byte the same, appended data
               untouched), the other readers see the new comment and decode
               the same pixels;
  * restore  - setting the old comment back (or clearing when there was none)
               gives the file back byte for byte;
  * clear    - removes exactly one comment block or nothing, and the comment
               then shown is the one the other readers see.
Prints a summary and every disagreement with its reason; exits 1 when any
disagreement is not explained by a documented rule of the plug-ins.
Run through scripts/check-real-files.sh, which installs the readers.
"""

import argparse
import base64
import collections
import hashlib
import io
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageSequence

MAX_FILE = 8 << 20  # larger files are left out: the run stays short
SET_TEXT = "Tessane check \u00e9\u00e8 \u5199\u771f\r\nsecond line".encode("utf-8")

GIFLIB_READER = r"""
#include <gif_lib.h>
#include <stdio.h>
/* Prints the logical screen size, then each comment extension's data as hex. */
int main(int argc, char **argv) {
    int error = 0;
    GifFileType *gif = DGifOpenFileName(argv[1], &error);
    if (!gif) { printf("open-error %d\n", error); return 1; }
    int slurp = DGifSlurp(gif);
    printf("size %d %d slurp %d\n", gif->SWidth, gif->SHeight, slurp);
    for (int i = 0; i <= gif->ImageCount; ++i) {
        int count = i < gif->ImageCount ? gif->SavedImages[i].ExtensionBlockCount : gif->ExtensionBlockCount;
        ExtensionBlock *blocks = i < gif->ImageCount ? gif->SavedImages[i].ExtensionBlocks : gif->ExtensionBlocks;
        int inComment = 0;
        for (int j = 0; j < count; ++j) {
            ExtensionBlock *b = &blocks[j];
            if (b->Function == COMMENT_EXT_FUNC_CODE) { printf("comment "); inComment = 1; }
            else if (b->Function != CONTINUE_EXT_FUNC_CODE) { if (inComment) printf("\n"); inComment = 0; continue; }
            if (!inComment) continue;
            for (int k = 0; k < b->ByteCount; ++k) printf("%02x", b->Bytes[k]);
            if (j + 1 == count || blocks[j + 1].Function != CONTINUE_EXT_FUNC_CODE) { printf("\n"); inComment = 0; }
        }
    }
    DGifCloseFile(gif, &error);
    return 0;
}
"""


class Tally:
    """Counts agreements and disagreements per check; keeps the reasons."""

    def __init__(self):
        self.counts = collections.defaultdict(lambda: collections.Counter())
        self.notes = []

    def agree(self, check):
        self.counts[check]["agree"] += 1

    def explained(self, check, name, reason):
        self.counts[check]["explained"] += 1
        self.notes.append(("explained", check, name, reason))

    def fault(self, check, name, reason):
        self.counts[check]["FAULT"] += 1
        self.notes.append(("FAULT", check, name, reason))

    def faults(self):
        return sum(c["FAULT"] for c in self.counts.values())


# ---- Tools ---------------------------------------------------------------------


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


class Cli:
    def __init__(self, program):
        self.program = program

    def show(self, paths):
        """path -> (ok, comment bytes, (w, h)) for each path, one run for all."""
        result = {}
        for start in range(0, len(paths), 200):
            batch = paths[start:start + 200]
            out = run([self.program, "show", "--json", "--by-content"] + batch).stdout
            for entry in json.loads(out)["files"]:
                if not entry["ok"]:
                    result[entry["file"]] = (False, entry.get("code"), None)
                    continue
                if "commentBase64" in entry:
                    comment = base64.b64decode(entry["commentBase64"])
                else:
                    comment = entry["comment"].encode("utf-8")
                m = re.search(r"Pixel Size : (\d+) x (\d+)", entry["description"])
                result[entry["file"]] = (True, comment, (int(m.group(1)), int(m.group(2))))
        return result

    def set(self, path, text):
        with tempfile.NamedTemporaryFile() as f:
            f.write(text)
            f.flush()
            r = run([self.program, "set", "--no-backup", "--by-content", "--text-file", f.name, path])
        return r.returncode, r.stderr.decode("utf-8", "replace").strip()

    def clear(self, path):
        r = run([self.program, "clear", "--no-backup", "--by-content", path])
        return r.returncode, r.stderr.decode("utf-8", "replace").strip()


def build_giflib_reader(work):
    source = os.path.join(work, "giflib_reader.c")
    program = os.path.join(work, "giflib_reader")
    with open(source, "w") as f:
        f.write(GIFLIB_READER)
    subprocess.run(["cc", "-O1", "-o", program, source, "-lgif"], check=True)
    return program


# ---- What the other readers see ----------------------------------------------------


def jpeg_family(data):
    """1 JFIF, 2 Exif, 0 when the first segment after SOI is neither."""
    if len(data) < 20 or data[:3] != b"\xff\xd8\xff":
        return 0
    if data[3] == 0xE0 and data[6:11] == b"JFIF\0":
        return 1
    if data[3] == 0xE1 and data[6:12] == b"Exif\0\0":
        return 2
    return 0


def pillow_jpeg(path):
    """(size, [COM texts before the first scan]) from Pillow, or None."""
    try:
        with Image.open(path) as im:
            return im.size, [v for k, v in im.applist if k == "COM"]
    except Exception:
        return None


def exiftool_jpeg(paths):
    """path -> (first comment or None, encoding process) from one exiftool run."""
    out = run(["exiftool", "-j", "-b", "-G1", "-Comment", "-EncodingProcess"] + paths).stdout
    result = {}
    for entry in json.loads(out or b"[]"):
        comment = entry.get("File:Comment")
        if isinstance(comment, str) and comment.startswith("base64:"):
            comment = base64.b64decode(comment[7:])
        elif comment is not None:
            comment = str(comment).encode("utf-8")
        result[entry["SourceFile"]] = (comment, entry.get("File:EncodingProcess", ""))
    return result


def jhead_comment(path):
    """The comment jhead saves out (its first COM segment), or None."""
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "comment")
        run(["jhead", "-cs", out, path])
        return open(out, "rb").read() if os.path.exists(out) else None


def exiv2_comment(path):
    """The comment exiv2 prints (its first COM segment), or None when it has none."""
    r = run(["exiv2", "-pc", path])
    return r.stdout[:-1] if r.returncode == 0 and r.stdout.endswith(b"\n") and r.stdout != b"\n" else None


def gif_oracles(giflib, path):
    """What giflib, Pillow and gifsicle see: size and comment lists."""
    facts = {}
    lines = run([giflib, path]).stdout.decode().splitlines()
    if lines and lines[0].startswith("size"):
        parts = lines[0].split()
        facts["giflib_size"] = (int(parts[1]), int(parts[2]))
        facts["giflib_comments"] = [bytes.fromhex(l.split(" ", 1)[1] if " " in l else "") for l in lines[1:]
                                    if l.startswith("comment")]
    try:
        with Image.open(path) as im:
            facts["pillow_size"] = im.size
            facts["pillow_comment"] = im.info.get("comment")
    except Exception as e:
        facts["pillow_error"] = str(e)
    info = run(["gifsicle", "--info", path]).stdout.decode("latin-1")
    facts["gifsicle_comments"] = [unescape_gifsicle(m) for m in re.findall(r"^ +(?:end )?comment (.*)$", info, re.M)]
    return facts


def unescape_gifsicle(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in "01234567":
                j = i + 1
                while j < len(text) and j < i + 4 and text[j] in "01234567":
                    j += 1
                out.append(int(text[i + 1:j], 8))
                i = j
                continue
            out += {"n": b"\n", "r": b"\r", "t": b"\t"}.get(n, n.encode("latin-1"))
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


def cut_short(kind, giflib, path):
    """Whether a found file ends before its image does (Pillow cannot decode a
    JPEG, giflib finds no GIF trailer). Bytes appended to such a file continue
    its structure, so no reader can tell them from the image: no appended
    cases are built from it."""
    if kind == "jpeg":
        return pixels(path) is None
    return " slurp 1" not in run([giflib, path]).stdout.decode().split("\n")[0]


def pixels(path):
    """Every frame's decoded pixels, or None when the file does not decode."""
    try:
        with Image.open(path) as im:
            return hashlib.sha1(b"".join(f.convert("RGBA").tobytes() for f in ImageSequence.Iterator(im))).digest()
    except Exception:
        return None


# ---- The shape of a change ------------------------------------------------------


def jpeg_block(text):
    return b"\xff\xfe" + (len(text) + 2).to_bytes(2, "big") + text if text else b""


def gif_block(text):
    if not text:
        return b""
    pieces = [text[i:i + 254] for i in range(0, len(text), 254)]
    return b"\x21\xfe" + b"".join(bytes([len(p)]) + p for p in pieces) + b"\x00"


def is_single_block(kind, removed):
    """Whether removed is exactly one comment segment / extension (or nothing)."""
    if not removed:
        return True
    if kind == "jpeg":
        return removed[:2] == b"\xff\xfe" and len(removed) >= 4 and int.from_bytes(removed[2:4], "big") + 2 == len(removed)
    if removed[:2] != b"\x21\xfe":
        return False
    q = 2
    while q < len(removed):
        n = removed[q]
        q += 1 + n
        if n == 0:
            return q == len(removed)
    return False


def change_is_one_block(kind, old, new, block, keep_tail):
    """Whether new is old with one comment block (or nothing) at some place P
    replaced by block, P lying before the last keep_tail bytes of old."""
    extra = len(old) - (len(new) - len(block))
    if extra < 0:
        return False
    start = 0
    while True:
        p = new.find(block, start) if block else start
        if p < 0 or p > len(new):
            return False
        if (new[:p] == old[:p] and new[p + len(block):] == old[p + extra:]
                and is_single_block(kind, old[p:p + extra]) and p + extra <= len(old) - keep_tail):
            return True
        start = p + 1


# ---- One file ------------------------------------------------------------------------


class Checker:
    def __init__(self, cli, giflib, tally, work):
        self.cli = cli
        self.giflib = giflib
        self.tally = tally
        self.work = work
        self.short = set()  # found files that end before their image does

    def expected_jpeg(self, path, data, exif):
        """The comment and size the plug-in should show, and why when a reader differs."""
        pil = pillow_jpeg(path)
        return pil, exif.get(path, (None, ""))

    def check_show(self, kind, name, shown, truth):
        ok, comment, size = shown
        if not ok:
            if truth.get("handled", True):
                self.tally.fault("show", name, f"refused (code {comment})")
            else:
                self.tally.agree("show-refusal")
            return False
        if not truth.get("handled", True):
            self.tally.fault("show-refusal", name, "shown although its first segment is not JFIF or Exif")
            return True
        for reader, (their_comment, why) in truth["comments"].items():
            if their_comment is None:
                continue
            if their_comment == comment:
                self.tally.agree(f"comment:{reader}")
            elif why:
                self.tally.explained(f"comment:{reader}", name, why)
            else:
                self.tally.fault(f"comment:{reader}", name, f"we {comment[:40]!r}, they {their_comment[:40]!r}")
        for reader, (their_size, why) in truth["sizes"].items():
            if their_size is None:
                continue
            if tuple(their_size) == size:
                self.tally.agree(f"size:{reader}")
            elif why:
                self.tally.explained(f"size:{reader}", name, why)
            else:
                self.tally.fault(f"size:{reader}", name, f"we {size}, they {their_size}")
        return True

    def jpeg_truth(self, path, data, exif):
        handled = jpeg_family(data) != 0
        pil = pillow_jpeg(path)
        comments, sizes = {}, {}
        ex_comment, process = exif.get(path, (None, ""))
        pil_coms = pil[1] if pil else None
        several = pil_coms is not None and len(pil_coms) > 1
        if pil:
            last = pil_coms[-1] if pil_coms else b""
            comments["pillow(last COM before the scan)"] = (last, "")
            sf_ok = process.startswith("Baseline") or process.startswith("Progressive")
            sizes["pillow"] = (pil[0], "" if sf_ok else f"frame '{process}': only SOF0/SOF2 give the size")
        comments["exiftool(first COM)"] = (ex_comment if ex_comment is not None else b"",
                                           "several COM segments: exiftool shows the first, the last counts" if several else "")
        jh = jhead_comment(path)
        comments["jhead(first COM)"] = (jh if jh is not None else b"",
                                        "several COM segments: jhead shows the first" if several else "")
        ev = exiv2_comment(path)
        comments["exiv2(first COM)"] = (ev if ev is not None else b"",
                                        "several COM segments: exiv2 shows the first" if several else "")
        return {"handled": handled, "comments": comments, "sizes": sizes}

    def gif_truth(self, path, data):
        facts = gif_oracles(self.giflib, path)
        is87 = data[3:6] == b"87a"
        comments, sizes = {}, {}
        why87 = "GIF87a: its comment extensions are not read" if is87 else ""
        if "giflib_comments" in facts:
            gl = facts["giflib_comments"]
            comments["giflib(last)"] = (b"" if is87 else (gl[-1] if gl else b""), "")
            if is87 and gl:
                comments["giflib(last)"] = (gl[-1], why87)
            sizes["giflib"] = (facts["giflib_size"], "")
        if "pillow_size" in facts:
            pc = facts["pillow_comment"] or b""
            several = len(facts.get("giflib_comments", [])) > 1
            comments["pillow"] = (pc, why87 or ("several comment extensions: Pillow keeps another" if several else ""))
            sizes["pillow"] = (facts["pillow_size"], "")
        gs = facts["gifsicle_comments"]
        comments["gifsicle(last)"] = (gs[-1] if gs else b"", why87)
        return {"handled": True, "comments": comments, "sizes": sizes}

    def truth(self, kind, path, data, exif):
        return self.jpeg_truth(path, data, exif) if kind == "jpeg" else self.gif_truth(path, data)

    def round_trips(self, kind, name, path, original, shown_comment, keep_tail):
        block = (jpeg_block if kind == "jpeg" else gif_block)(SET_TEXT)
        base = bytearray(original)
        if kind == "gif" and base[3:6] == b"87a":
            base[4] = ord("9")  # written back as GIF89a
        base = bytes(base)
        before_pixels = pixels(path) if len(original) < MAX_FILE else None

        code, err = self.cli.set(path, SET_TEXT)
        new = open(path, "rb").read()
        if code != 0:
            self.tally.fault("set", name, f"exit {code}: {err}")
            return
        if not change_is_one_block(kind, base, new, block, keep_tail):
            self.tally.fault("set", name, "more changed than one comment block, or appended bytes touched")
        else:
            self.tally.agree("set")
        self.check_readers_see(kind, name, path, SET_TEXT)
        if before_pixels is not None:
            after = pixels(path)
            (self.tally.agree if after == before_pixels else lambda c: self.tally.fault(c, name, "pixels differ"))("set-pixels")

        # Back to the old comment: the file comes back byte for byte.
        if shown_comment and b"\0" not in shown_comment:
            code, err = self.cli.set(path, shown_comment)
        else:
            code, err = self.cli.clear(path)
        restored = open(path, "rb").read()
        if code == 0 and restored == base:
            self.tally.agree("restore")
        elif shown_comment and b"\0" in shown_comment:
            self.tally.explained("restore", name, "its comment holds a zero byte, which a set cannot give back")
        else:
            self.tally.fault("restore", name, f"exit {code} {err}; bytes {'same' if restored == base else 'differ'}")
        with open(path, "wb") as f:
            f.write(original)

    def check_readers_see(self, kind, name, path, text):
        if kind == "jpeg":
            pil = pillow_jpeg(path)
            coms = pil[1] if pil else []
            seen = {"pillow": coms[-1] if coms else None, "exiftool": exiftool_jpeg([path]).get(path, (None,))[0],
                    "jhead": jhead_comment(path), "exiv2": exiv2_comment(path)}
            several = len(coms) > 1
        else:
            facts = gif_oracles(self.giflib, path)
            gl = facts.get("giflib_comments") or [None]
            gs = facts["gifsicle_comments"] or [None]
            seen = {"giflib": gl[-1], "pillow": facts.get("pillow_comment"), "gifsicle": gs[-1]}
            several = len(facts.get("giflib_comments") or []) > 1
        for reader, value in seen.items():
            check = f"set-read-by:{reader}"
            if value == text:
                self.tally.agree(check)
            elif several and reader in ("exiftool", "jhead", "exiv2", "pillow"):
                self.tally.explained(check, name, f"several comments: {reader} shows another one")
            elif name in self.short:
                self.tally.explained(check, name, f"the file is cut short: {reader} cannot read it, before or after")
            elif kind == "gif" and reader == "pillow":
                self.tally.explained(check, name, "Pillow reads only comments before an image, not one before the trailer")
            else:
                self.tally.fault(check, name, f"{reader} reads {value!r:.60}")

    def clear_check(self, kind, name, path, original, keep_tail, exif_free=False):
        base = bytearray(original)
        if kind == "gif" and base[3:6] == b"87a":
            base[4] = ord("9")
        code, err = self.cli.clear(path)
        new = open(path, "rb").read()
        if code != 0:
            self.tally.fault("clear", name, f"exit {code}: {err}")
        elif not change_is_one_block(kind, bytes(base), new, b"", keep_tail):
            self.tally.fault("clear", name, "more removed than one comment block")
        else:
            self.tally.agree("clear")
            shown = self.cli.show([path])[path]
            truth = self.truth(kind, path, new, exiftool_jpeg([path]) if kind == "jpeg" else {})
            self.check_show(kind, name + " (cleared)", shown, truth)
        with open(path, "wb") as f:
            f.write(original)


# ---- Files ---------------------------------------------------------------------------


def find_files(roots):
    seen = set()
    for root in roots:
        for directory, _, names in os.walk(root):
            for n in sorted(names):
                if not n.lower().endswith((".jpg", ".jpeg", ".jpe", ".gif")):
                    continue
                path = os.path.join(directory, n)
                try:
                    if not os.path.isfile(path) or os.path.getsize(path) > MAX_FILE:
                        continue
                    data = open(path, "rb").read()
                except OSError:
                    continue
                kind = "jpeg" if data[:2] == b"\xff\xd8" else "gif" if data[:4] == b"GIF8" else None
                digest = hashlib.sha1(data).digest()
                if kind and digest not in seen:
                    seen.add(digest)
                    yield kind, path, data


def video_like_bytes(seed):
    """The start of an MP4 file as a phone appends it: boxes, then data that
    holds COM, SOF0, SOI and EOI patterns."""
    rng = random.Random(seed)
    body = bytearray(rng.getrandbits(8) for _ in range(64 << 10))
    for pattern in (b"\xff\xfe\x00\x10not my comment", b"\xff\xc0\x00\x11\x08\x10\x00\x20\x00\x03",
                    b"\xff\xd8\xff\xe0\x00\x10JFIF\0", b"\xff\xd9"):
        for _ in range(8):
            at = rng.randrange(len(body) - len(pattern))
            body[at:at + len(pattern)] = pattern
    return b"\0\0\0\x18ftypmp42\0\0\0\0isommp42" + len(body).to_bytes(4, "big") + b"mdat" + bytes(body)


def with_earlier_comment(kind, data):
    """data with one more comment block put where a comment may go before any
    it holds: after a JPEG's first segment, after a GIF's global colour table."""
    if kind == "jpeg":
        at = 4 + int.from_bytes(data[4:6], "big")
        block = jpeg_block(b"earlier comment")
    else:
        at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
        block = gif_block(b"earlier comment")
    return data[:at] + block + data[at:] if at <= len(data) else None


GIF_TAIL = b"\x21\xfe\x05after\x00\x3b\x00\x00junk\x0a"  # 15 bytes after the trailer


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", required=True, help="the tessane-cli program")
    parser.add_argument("--limit", type=int, default=0, help="check at most this many files of each kind")
    parser.add_argument("roots", nargs="*", default=["/usr/share", "/usr/lib"])
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tsn-real-")
    try:
        tally = Tally()
        checker = Checker(Cli(os.path.abspath(args.cli)), build_giflib_reader(work), tally, work)
        files = list(find_files(args.roots))
        by_kind = collections.defaultdict(list)
        for kind, path, data in files:
            if not args.limit or len(by_kind[kind]) < args.limit:
                by_kind[kind].append((path, data))
        jpegs = by_kind["jpeg"]
        # (kind, name, bytes, derived): a derived case is a found file with bytes appended, which
        # must show what the found file shows; the others are their own truth.
        cases = []
        short = []
        for i, (path, data) in enumerate(jpegs):
            cases.append(("jpeg", path, data, False))
            if cut_short("jpeg", checker.giflib, path):
                short.append(path)
            elif jpeg_family(data):
                cases.append(("jpeg", path + " +video", data + video_like_bytes(i), True))
                other = jpegs[(i + 1) % len(jpegs)][1]
                cases.append(("jpeg", path + " +second picture", data + other, True))
                cases.append(("jpeg", path + " with an earlier comment", with_earlier_comment("jpeg", data), False))
        for path, data in by_kind["gif"]:
            cases.append(("gif", path, data, False))
            if cut_short("gif", checker.giflib, path):
                short.append(path)
            else:
                cases.append(("gif", path + " +bytes after trailer", data + GIF_TAIL, True))
                if data[3:6] == b"89a":
                    cases.append(("gif", path + " with an earlier comment", with_earlier_comment("gif", data), False))
        cases = [c for c in cases if c[2] is not None]
        checker.short = set(short)
        print(f"files: {len(jpegs)} JPEG, {len(by_kind['gif'])} GIF, of which {len(short)} end before their image "
              f"does (no appended cases); cases with appended data: {sum(1 for c in cases if c[3])}", flush=True)

        # Each case gets its own copy; the original is the truth for its derived cases.
        originals = {}
        paths = []
        for n, (kind, name, data, derived) in enumerate(cases):
            suffix = ".jpg" if kind == "jpeg" else ".gif"
            p = os.path.join(work, f"{n:05d}{suffix}")
            with open(p, "wb") as f:
                f.write(data)
            paths.append(p)
            if not derived:
                originals[name] = p
        shown = checker.cli.show(paths)
        exif = exiftool_jpeg([originals[c[1]] for c in cases if c[0] == "jpeg" and not c[3]])

        for (kind, name, data, _), p in zip(cases, paths):
            truth_path = originals[name.split(" +")[0]]
            source = open(truth_path, "rb").read()
            truth = checker.truth(kind, truth_path, source, exif)
            keep_tail = len(data) - len(source)
            if not checker.check_show(kind, name, shown[p], truth):
                continue
            checker.round_trips(kind, name, p, data, shown[p][1], keep_tail)
            checker.clear_check(kind, name, p, data, keep_tail)

        print("\ncheck                                   agree  explained  FAULT")
        for check in sorted(tally.counts):
            c = tally.counts[check]
            print(f"{check:40s}{c['agree']:6d}{c['explained']:11d}{c['FAULT']:7d}")
        print("\ndisagreements:")
        for kind, check, name, reason in tally.notes:
            print(f"  [{kind}] {check}: {name}: {reason}")
        print(f"\n{tally.faults()} unexplained disagreements")
        return 1 if tally.faults() else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
