"""Builds, renders and reads Ardour sessions headless: the pieces trial.py's measurements share.

A session is described by a plain dict:
    {"name": "case", "length": samples,
     "tracks": [{"name": "T", "audio": [floats], "position": 0,
                 "plugins": [{"name": "Halvoro Tom", "params": [("Sync", 1.0)]}],
                 "output": "master" or a bus name, "mute": False}],
     "buses": [{"name": "Bus", "channels": 2, "plugins": [...], "output": "master"}]}
Parameter values are normalised (0..1), as Ardour hands VST3 parameters to a plug-in; a title
that occurs twice is named "Title#2" for the second.
"""
import array
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SUPERCLOCK = 282240000  # Ardour 7's superclock ticks per second (the session's TempoMap says so)


def write_wav(path, channels, rate=RATE):
    """32-bit float WAV; channels is a list of equally long sequences."""
    n = len(channels[0])
    nch = len(channels)
    data = array.array("f", [0.0]) * (n * nch)
    for c, ch in enumerate(channels):
        data[c::nch] = array.array("f", ch)
    if sys.byteorder != "little":
        data.byteswap()
    raw = data.tobytes()
    fmt = struct.pack("<HHIIHH", 3, nch, rate, rate * 4 * nch, 4 * nch, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(raw)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(raw)) + raw)


def read_wav(path):
    """(rate, [channel arrays]) of a float or 16/24/32-bit PCM WAV."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:4] == b"RIFF" and blob[8:12] == b"WAVE", path
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    tag, nch, rate, _, _, bits = fmt
    if tag == 3 and bits == 32:
        samples = array.array("f")
        samples.frombytes(data[:len(data) // 4 * 4])
        if sys.byteorder != "little":
            samples.byteswap()
    elif tag == 1 and bits in (16, 32):
        samples = array.array("h" if bits == 16 else "i")
        samples.frombytes(data[:len(data) // (bits // 8) * (bits // 8)])
        scale = 1.0 / (1 << (bits - 1))
        samples = array.array("f", (s * scale for s in samples))
    elif tag == 1 and bits == 24:
        samples = array.array("f", (int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0
                                    for i in range(0, len(data) - 2, 3)))
    else:
        raise ValueError("unsupported WAV format %r in %s" % (fmt, path))
    return rate, [samples[c::nch] for c in range(nch)]


def lua_literal(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return repr(v)
    if isinstance(v, str):
        return '"' + v.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(v, dict):
        return "{" + ", ".join("[%s] = %s" % (lua_literal(k), lua_literal(x)) for k, x in v.items()) + "}"
    if isinstance(v, (list, tuple)):
        return "{" + ", ".join(lua_literal(x) for x in v) + "}"
    raise TypeError(type(v))


class Rig:
    """One set of bundles (plus the probe) and a work folder. Ardour's plug-in cache and
    configuration live in the work folder, so runs with other bundles never mix."""

    def __init__(self, work, bundle_dirs, export_timeout=120, export_tries=6, log=print):
        self.work = os.path.abspath(work)
        self.bundle_dirs = [os.path.abspath(d) for d in bundle_dirs]
        self.export_timeout = export_timeout
        self.export_tries = export_tries
        self.log = log
        self.exports = []  # (session, attempts, seconds of each attempt, outcome of each)
        os.makedirs(self.work, exist_ok=True)
        self.xdg = os.path.join(self.work, "xdg")
        self.env = dict(os.environ)
        self.env.update({
            "XDG_CACHE_HOME": os.path.join(self.xdg, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.xdg, "config"),
            "XDG_DATA_HOME": os.path.join(self.xdg, "data"),
            "VST3_PATH": ":".join(self.bundle_dirs),
        })
        self.env.pop("HALVO_PROBE_LOG_DIR", None)
        for k in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            os.makedirs(self.env[k], exist_ok=True)
        self.scan()

    def scan(self):
        # Ardour takes a bundle whose file is not older than its cache entry for one changed since
        # the scan and leaves it out: bundles copied a moment ago must age past the second first.
        time.sleep(1.1)
        env = dict(self.env)
        env["LD_LIBRARY_PATH"] = "/usr/lib/ardour7" + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
        for d in self.bundle_dirs:
            for b in sorted(os.listdir(d)):
                if b.endswith(".vst3"):
                    r = subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", os.path.join(d, b)],
                                       env=env, capture_output=True, text=True, timeout=120)
                    if "Found Plugin" not in r.stdout + r.stderr:
                        raise RuntimeError("scanner found nothing in %s:\n%s%s" % (b, r.stdout, r.stderr))

    def _run(self, args, env, timeout, logfile):
        """Runs args in its own process group; returns (returncode or None on time-out, pid)."""
        with open(logfile, "a") as out:
            p = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 cwd=self.work, start_new_session=True)
            try:
                rc = p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
                rc = None
        self._clean_shm(p.pid)
        return rc, p.pid

    @staticmethod
    def _clean_shm(pid):
        # The suite's link segment is named after the host's process id; a killed host never
        # unlinks it. Only this process's objects are touched.
        for name in os.listdir("/dev/shm"):
            if name.startswith("halvo-") and name.endswith("-%d" % pid):
                try:
                    os.unlink(os.path.join("/dev/shm", name))
                except OSError:
                    pass

    def lua(self, script, env_extra, logfile, timeout=180, tries=3):
        env = dict(self.env)
        env.update(env_extra)
        for attempt in range(tries):
            rc, _ = self._run(["ardour7-lua", os.path.join(HERE, "lua", script)], env, timeout, logfile)
            with open(logfile) as f:
                text = f.read()
            ok_line = {"create.lua": "TRIAL created", "fill.lua": "TRIAL filled"}[script]
            if ok_line in text.split("=== attempt")[-1]:
                return text
            with open(logfile, "a") as f:
                f.write("\n=== attempt %d failed (rc %s)\n" % (attempt + 2, rc))
        raise RuntimeError("%s failed, see %s" % (script, logfile))

    def build(self, desc):
        """Creates the session of desc under work/sessions/<name>; returns its folder."""
        name = desc["name"]
        sess = os.path.join(self.work, "sessions", name)
        if os.path.exists(sess):
            shutil.rmtree(sess)
        os.makedirs(os.path.dirname(sess), exist_ok=True)
        logfile = os.path.join(self.work, "sessions", name + ".log")
        if os.path.exists(logfile):
            os.unlink(logfile)
        self.lua("create.lua", {"HALVO_TRIAL_DIR": sess, "HALVO_TRIAL_NAME": name,
                                "HALVO_TRIAL_RATE": str(RATE)}, logfile)
        region_ids = self._add_regions(sess, name, desc)
        lua_desc = {
            "dir": sess, "name": name, "range": [0, desc["length"]],
            "buses": [{k: v for k, v in b.items()} for b in desc.get("buses", [])],
            "tracks": [],
        }
        for t, rid in zip(desc["tracks"], region_ids):
            lt = {k: v for k, v in t.items() if k != "audio"}
            lt["region_id"] = rid
            lua_desc["tracks"].append(lt)
        for part in lua_desc["buses"] + lua_desc["tracks"]:
            part["plugins"] = [{"name": p["name"], "params": [list(pv) for pv in p.get("params", [])]}
                               for p in part.get("plugins", [])]
        desc_file = os.path.join(self.work, "sessions", name + ".desc.lua")
        with open(desc_file, "w") as f:
            f.write("return " + lua_literal(lua_desc) + "\n")
        text = self.lua("fill.lua", {"HALVO_TRIAL_DESC": desc_file}, logfile)
        self._set_range(sess, name, 0, desc["length"])
        self._set_mutes(sess, name, [t["name"] for t in desc["tracks"] if t.get("mute")])
        return sess, [l for l in text.splitlines() if l.startswith("TRIAL")]

    def _add_regions(self, sess, name, desc):
        """Writes each track's audio into the session's audio folder and a <Source> and a whole-file
        <Region> for it into the .ardour file (there is no headless import)."""
        path = os.path.join(sess, name + ".ardour")
        tree = ET.parse(path)
        root = tree.getroot()
        sources, regions = root.find("Sources"), root.find("Regions")
        audio_dir = os.path.join(sess, "interchange", name, "audiofiles")
        next_id = max(int(root.get("id-counter")), 1000) + 1000
        ids = []
        for t in desc["tracks"]:
            fname = t["name"].replace("/", "-").replace(" ", "_") + ".wav"
            write_wav(os.path.join(audio_dir, fname), [t["audio"]])
            sid, rid = next_id, next_id + 1
            next_id += 2
            ET.SubElement(sources, "Source", {
                "name": fname, "type": "audio", "flags": "", "id": str(sid), "channel": "0"})
            n = len(t["audio"])
            # Ardour 7 writes a length as "a<superclocks>@<position>"; further attributes (even
            # ones it writes itself) made its loader fail, so the region keeps to these.
            ET.SubElement(regions, "Region", {
                "name": fname[:-4], "type": "audio", "id": str(rid), "whole-file": "1",
                "source-0": str(sid), "master-source-0": str(sid), "channels": "1", "start": "a0",
                "length": "a%d@a0" % (n * (SUPERCLOCK // RATE))})
            ids.append(str(rid))
        root.set("id-counter", str(next_id + 1))
        tree.write(path, encoding="UTF-8", xml_declaration=True)
        return ids

    @staticmethod
    def _set_range(sess, name, start, end):
        path = os.path.join(sess, name + ".ardour")
        tree = ET.parse(path)
        root = tree.getroot()
        locs = root.find("Locations")
        for old in locs.findall("Location"):
            if "IsSessionRange" in old.get("flags", ""):
                locs.remove(old)
        next_id = int(root.get("id-counter")) + 1
        ET.SubElement(locs, "Location", {
            "id": str(next_id), "name": "session", "start": "a%d" % (start * (SUPERCLOCK // RATE)),
            "end": "a%d" % (end * (SUPERCLOCK // RATE)), "flags": "IsSessionRange", "locked": "0",
            "timestamp": str(int(time.time())), "cue": "0"})
        root.set("id-counter", str(next_id + 1))
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    @staticmethod
    def _set_mutes(sess, name, muted):
        """A mute set from Lua reaches the saved session only once the engine's thread has taken it,
        which it now and then has not when the session is saved: the file is made to say so."""
        path = os.path.join(sess, name + ".ardour")
        tree = ET.parse(path)
        for route in tree.getroot().iter("Route"):
            if route.get("name") in muted:
                for c in route.iter("Controllable"):
                    if c.get("name") == "mute":
                        c.set("value", "1")
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    def export(self, sess, out_wav, probe_log_dir=None):
        """Renders the session range of sess to a float WAV, under a time-out, retrying."""
        name = os.path.basename(sess)
        env = dict(self.env)
        if probe_log_dir:
            env["HALVO_PROBE_LOG_DIR"] = probe_log_dir
        logfile = out_wav + ".log"
        if os.path.exists(logfile):
            os.unlink(logfile)
        outcomes = []
        for attempt in range(self.export_tries):
            if probe_log_dir:
                shutil.rmtree(probe_log_dir, ignore_errors=True)
                os.makedirs(probe_log_dir)
            if os.path.exists(out_wav):
                os.unlink(out_wav)
            with open(logfile, "a") as f:
                f.write("=== attempt %d\n" % (attempt + 1))
            t0 = time.time()
            rc, pid = self._run(["ardour7-export", "-b", "float", "-o", out_wav, sess, name], env,
                                self.export_timeout, logfile)
            secs = time.time() - t0
            ok = rc == 0 and os.path.exists(out_wav) and os.path.getsize(out_wav) > 44
            outcomes.append(("ok" if ok else "hung" if rc is None else "rc %s" % rc, round(secs, 1)))
            if ok:
                break
            self.log("  export of %s: attempt %d %s after %.0f s, retrying" % (name, attempt + 1, outcomes[-1][0], secs))
        self.exports.append((name, outcomes))
        if outcomes[-1][0] != "ok":
            raise RuntimeError("export of %s failed %d times, see %s" % (name, len(outcomes), logfile))
        return read_wav(out_wav)


def read_probe_log(path):
    """Every chunk a probe wrote:
    [(header dict, [(pos, hasPos, playing, n, peakIndex, peakValue, delay, reportedLatency,
                     messageSeen)])]."""
    chunks = []
    with open(path) as f:
        for line in f:
            if line.startswith("# prepare"):
                w = line.split()
                chunks.append(({w[i]: w[i + 1] for i in range(1, len(w) - 1, 2)}, []))
            elif line.startswith("#") or not chunks:
                continue
            else:
                w = line.split()
                chunks[-1][1].append((int(w[0]), int(w[1]), int(w[2]), int(w[3]), int(w[4]), float(w[5]),
                                      int(w[6]), int(w[7]), int(w[8])))
    return chunks
