#!/usr/bin/env python3
"""Writes the inputs the whole-process benchmarks run on.

  make_bench_files.py screen-tap FILE            a code header and one screen
  make_bench_files.py screens-tap FILE COUNT     COUNT screens, each after its own
                                                 code header; every tenth repeats an
                                                 earlier one, every 100th follows a
                                                 program header and a BASIC block
  make_bench_files.py tiny-tap FILE BYTES        blocks of one data byte, BYTES in all
  make_bench_files.py screen-files FOLDER COUNT  COUNT screen files of 6912 bytes
  make_bench_files.py screens-zip FILE COUNT     a ZIP of COUNT screen files, deflated;
                                                 10,000 make about 50 MB

Contents come from a fixed seed, so every run measures the same bytes.
"""
import random
import sys
import zipfile
from pathlib import Path

SCREEN = 6912


def xor_of(data: bytes, flag: int) -> int:
    # Folding the bytes as one big number halves its width a step at a time:
    # far faster in Python than a loop over the bytes.
    x = int.from_bytes(data, "little")
    width = len(data) * 8
    while width > 8:
        width = (width + 15) // 16 * 8
        x = (x >> width) ^ (x & ((1 << width) - 1))
    return (x ^ flag) & 0xFF


def block(flag: int, data: bytes) -> bytes:
    n = len(data) + 2
    return bytes([n & 0xFF, n >> 8, flag]) + data + bytes([xor_of(data, flag)])


def header(kind: int, name: str, length: int, p1: int, p2: int) -> bytes:
    text = name.encode("latin-1")[:10].ljust(10, b" ")
    return bytes([kind]) + text + length.to_bytes(2, "little") + p1.to_bytes(2, "little") + p2.to_bytes(2, "little")


def mixed_screen(rng: random.Random) -> bytes:
    # Pixels of every density and attributes of every colour: both pulse
    # lengths, FLASH in some cells, as real screens have.
    pixels = rng.randbytes(6144)
    attributes = bytes(rng.randrange(256) for _ in range(768))
    return pixels + attributes


def screen_tap(path: Path) -> None:
    # The same pattern bench/compare_tape2wav.sh always timed.
    data = bytes(((i * 37 + i // 7) % 256) if i < 6144 else 56 + i % 8 for i in range(SCREEN))
    path.write_bytes(block(0, header(3, "SCREEN$", SCREEN, 16384, 0)) + block(255, data))


def screens_tap(path: Path, count: int) -> None:
    rng = random.Random(14)
    kept = []
    with path.open("wb") as out:
        for i in range(count):
            if i % 100 == 99:
                out.write(block(0, header(0, f"LOADER{i}", 40, 10, 40)))
                out.write(block(255, rng.randbytes(40)))
            data = kept[rng.randrange(len(kept))] if i % 10 == 9 else mixed_screen(rng)
            if len(kept) < 64:
                kept.append(data)
            out.write(block(0, header(3, f"S{i:09d}", SCREEN, 16384, 0)))
            out.write(block(255, data))


def tiny_tap(path: Path, size: int) -> None:
    one = b"".join(block(255, bytes([b])) for b in range(256))
    with path.open("wb") as out:
        for _ in range(size // len(one)):
            out.write(one)


def screen_files(folder: Path, count: int) -> None:
    rng = random.Random(10)
    folder.mkdir(parents=True, exist_ok=True)
    for i in range(count):
        (folder / f"screen{i:05d}.scr").write_bytes(mixed_screen(rng))


def screens_zip(path: Path, count: int) -> None:
    rng = random.Random(25)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for i in range(count):
            # Busy pixels over a plain part, as a loading screen has: about 5 KB deflated.
            screen = rng.randbytes(4800) + bytes(1344) + bytes(rng.randrange(256) for _ in range(768))
            archive.writestr(f"screens/screen{i:05d}.scr", screen)


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    what, target = argv[1], Path(argv[2])
    if what == "screen-tap":
        screen_tap(target)
    elif what == "screens-tap":
        screens_tap(target, int(argv[3]))
    elif what == "tiny-tap":
        tiny_tap(target, int(argv[3]))
    elif what == "screen-files":
        screen_files(target, int(argv[3]))
    elif what == "screens-zip":
        screens_zip(target, int(argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
