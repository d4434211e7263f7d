#!/usr/bin/env bash
# Times TCABFile::ExtractAll (cab_extract_driver) against cabextract on the same 150 MB
# MSZIP cabinet, made here by gcab from semi-compressible data, alternating the two for
# RUNS rounds; prints both medians and their ratio, after checking that both extract the
# same files.
#   bench/cab/run.sh [BUILD_DIR] [RUNS]       (default: build, 7)
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-7}
DRIVER="$BUILD/bin/cab_extract_driver"
[ -x "$DRIVER" ] || { echo "build cab_extract_driver first: cmake --build $BUILD --target cab_extract_driver" >&2; exit 2; }
command -v gcab >/dev/null && command -v cabextract >/dev/null || { echo "gcab and cabextract are needed" >&2; exit 2; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korrix-bench-cab.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/src" <<'PY'
import os, random, sys
# Three 50 MB files: per 4 KiB, 1 KiB of random bytes and 3 KiB of repetitive text, so
# deflate neither stores nor crushes them; and a few small files.
root = sys.argv[1]
os.makedirs(os.path.join(root, "sub"))
rnd = random.Random(20240)
words = b"korrix tessaro cabinet skin bookmark carpeta piel instalando " * 64
for n in range(3):
    with open(os.path.join(root, "data%d.bin" % n), "wb") as f:
        for i in range(50 * 256):
            f.write(rnd.randbytes(1024))
            off = rnd.randrange(0, 1024)
            f.write(words[off:off + 3072])
for n in range(20):
    with open(os.path.join(root, "sub", "small%02d.txt" % n), "wb") as f:
        f.write(words[: 1000 + 97 * n])
PY
(cd "$WORK/src" && gcab -c -z "$WORK/bench.cab" data0.bin data1.bin data2.bin sub/*.txt)
echo "cabinet: $(du -m "$WORK/bench.cab" | cut -f1) MB compressed, $(du -sm "$WORK/src" | cut -f1) MB of files"

python3 - "$DRIVER" "$WORK" "$RUNS" <<'PY'
import os, shutil, statistics, subprocess, sys, time
driver, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cab = os.path.join(work, "bench.cab")
def timed(cmd, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t
ours_out, peer_out = os.path.join(work, "ours"), os.path.join(work, "peer")
ours, peer = [], []
for r in range(runs):
    peer.append(timed(["cabextract", "-q", "-d", peer_out, cab], peer_out))
    ours.append(timed([driver, cab, ours_out], ours_out))
subprocess.run(["diff", "-r", ours_out, peer_out], check=True)
mo, mp = statistics.median(ours), statistics.median(peer)
print("ExtractAll  median %.3f s   (runs: %s)" % (mo, " ".join("%.3f" % x for x in ours)))
print("cabextract  median %.3f s   (runs: %s)" % (mp, " ".join("%.3f" % x for x in peer)))
print("ratio ExtractAll / cabextract: %.3f (goal: at most 1.15)" % (mo / mp))
PY
