#!/usr/bin/env python3
"""Measures the suite in Ardour 7.3, headless. See README.md beside this file.

    trial.py probe   --out DIR [--probe PROBE_DIR]       how Ardour labels blocks (label probe)
    trial.py sync    --out DIR --bundles BUNDLE_DIR      followers' Sync moves against the snare hub
    trial.py bdthru  --out DIR --bundles BUNDLE_DIR      the drum bus's BD Thru with the kick
    trial.py all     --out DIR --bundles BUNDLE_DIR [--probe PROBE_DIR]

Each writes OUT/<command>.md (the tables) and OUT/<command>.json (every number).
"""
import argparse
import json
import itertools
import math
import operator
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rig  # noqa: E402

RATE = rig.RATE
PERIOD = RATE // 2  # 120 bpm
FIRST_HIT = RATE // 2
PROBE = "Halvoro Label Probe"
PROBE_MAX_LATENCY = 8192
PROBE_MAX_ID = 99
DEFAULT_PROBE_DIR = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build-trial", "tools", "ardour-trial",
    "halvo_label_probe_artefacts", "Release", "VST3"))


# ---------------------------------------------------------------------------------------------
# Signals

def drum_hit(kind, seed, n=12000):
    """A drum-like hit: decaying noise and a decaying tone; each seed gives its own noise."""
    rnd = random.Random(seed)
    tone, tone_decay, noise_amp, noise_decay = {
        "snare": (190.0, 0.060, 0.55, 0.045),
        "kick": (55.0, 0.180, 0.25, 0.008),
    }[kind]
    out = []
    for i in range(n):
        t = i / RATE
        x = 0.5 * math.sin(2 * math.pi * tone * t) * math.exp(-t / tone_decay)
        x += noise_amp * (rnd.random() * 2 - 1) * math.exp(-t / noise_decay)
        out.append(x)
    return out


def hit_times(length, first=FIRST_HIT, tail=RATE):
    return list(range(first, length - tail, PERIOD))


def hits_track(length, times, kind, delay=0, polarity=1.0, seed=0):
    """Hits at times + delay (the same noise for the same seed and hit index)."""
    out = [0.0] * length
    for k, t in enumerate(times):
        h = drum_hit(kind, seed * 1000 + k)
        start = t + delay
        for i, v in enumerate(h):
            if 0 <= start + i < length:
                out[start + i] += polarity * v
    return out


def impulses_track(length, at):
    out = [0.0] * length
    for s in at:
        out[s] = 1.0
    return out


def probe_plugin(latency, pid):
    return {"name": PROBE, "params": [("Latency", latency / PROBE_MAX_LATENCY), ("Id", pid / PROBE_MAX_ID)]}


def mono(channels):
    if len(channels) == 1:
        return list(channels[0])
    return [sum(v) for v in zip(*channels)]


def latencies(lines):
    """{route: {plug-in: latency}} from the fill log's lines ("name #2" for a second of a name)."""
    out = {}
    for l in lines:
        if l.startswith("TRIAL plugin-latency|"):
            _, route, _, plugin, lat = l.split("|")
            key, k = plugin, 1
            while key in out.get(route, {}):
                k += 1
                key = "%s #%d" % (plugin, k)
            out.setdefault(route, {})[key] = int(lat)
    return out


def write_report(out, name, md, data):
    with open(os.path.join(out, name + ".md"), "w") as f:
        f.write(md)
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(data, f, indent=1)
    print(md)


# ---------------------------------------------------------------------------------------------
# Probe: how Ardour labels blocks

def probe_labels(logdir, pid, sent):
    """For every impulse the probe saw while rolling: its recording time and the label of its
    sample; and what the probe learnt of the host (latency at prepare, message thread).
    sent: the recording times of the impulses that can reach this probe."""
    path = os.path.join(logdir, "probe-%d.log" % pid)
    seen = []
    facts = {"latency_at_prepare": set(), "reported": set(), "blocks": 0, "message_seen_at_block": None,
             "block_sizes": set()}
    for header, rows in rig.read_probe_log(path):
        facts["latency_at_prepare"].add(int(header["latencyAtPrepare"]))
        for (pos, has, playing, n, idx, val, delay, reported, message) in rows:
            facts["blocks"] += 1
            facts["reported"].add(reported)
            if playing:
                facts["block_sizes"].add(n)
            if message and facts["message_seen_at_block"] is None:
                facts["message_seen_at_block"] = facts["blocks"]
            if playing and has and idx >= 0 and abs(val) > 0.2:
                seen.append((pos + idx, delay, reported, n))
    result = []
    for label, delay, reported, n in seen:
        # Which impulse this is: the nearest sent one (they are seconds apart, offsets are not).
        rec = min(sent, key=lambda s: abs(s - label))
        result.append({"recorded": rec, "label": label, "offset": label - rec, "delay": delay,
                       "reported": reported, "block": n})
    facts = {k: sorted(v) if isinstance(v, set) else v for k, v in facts.items()}
    return result, facts


def run_probe(out, probe_dir):
    r = rig.Rig(os.path.join(out, "work-probe"), [probe_dir])
    length = RATE * 6
    # Each track's impulses sit at their own times, at several places within a block.
    imp = {
        "P0": [RATE + 11, 3 * RATE + 1000],
        "P1": [RATE + 24000 + 137, 3 * RATE + 24000 + 517],
        "P2": [2 * RATE + 777, 4 * RATE + 1023],
    }
    L = {"P0": 0, "P1": 300, "P2": 1000, "Bus": 700, "A": 300, "B": 500}
    pid = {"P0": 10, "P1": 11, "P2": 12, "Bus": 20, "A": 13, "B": 14}
    imp["A"] = imp["B"] = imp["P2"]

    def track(name, output="master"):
        return {"name": name, "audio": impulses_track(length, imp[name]),
                "plugins": [probe_plugin(L[name], pid[name])], "output": output}

    bus = {"name": "Bus", "channels": 2, "plugins": [probe_plugin(L["Bus"], pid["Bus"])]}
    cases = [
        ("a", "tracks of latency 0, 300 and 1000 to the master",
         {"tracks": [track("P0"), track("P1"), track("P2")]}, ["P0", "P1", "P2"]),
        ("b", "a track of latency 300 into a bus of latency 700; a track of latency 0 to the master",
         {"tracks": [track("P1", "Bus"), track("P0")], "buses": [bus]}, ["P1", "Bus", "P0"]),
        ("c", "tracks of latency 300 and 1000 into a bus of latency 700; a track of latency 0 to the master",
         {"tracks": [track("P1", "Bus"), track("P2", "Bus"), track("P0")], "buses": [bus]},
         ["P1", "P2", "Bus", "P0"]),
        ("d", "one track with two probes in a row, A (latency 300) then B (500); a track of latency 0",
         {"tracks": [{"name": "P2", "audio": impulses_track(length, imp["P2"]), "output": "master",
                      "plugins": [probe_plugin(L["A"], pid["A"]), probe_plugin(L["B"], pid["B"])]},
                     track("P0")]}, ["A", "B", "P0"]),
    ]
    data, md = {}, ["# How Ardour 7.3 labels blocks (label probe, 48 kHz, dummy backend)\n",
                    "offset = label of the impulse's sample (position + index in block) - the sample of the",
                    "recording that holds it. Latencies: P0 0, P1 300, P2 1000, bus probe 700,",
                    "A 300 and B 500 (in a row on one track). Route latencies as Ardour reports them below.\n"]
    for key, title, parts, probes in cases:
        desc = dict(parts, name="probe-" + key, length=length)
        sess, lines = r.build(desc)
        logdir = os.path.join(out, "probe-logs", key)
        rate, ch = r.export(sess, os.path.join(out, "probe-%s.wav" % key), logdir)
        master = mono(ch)
        sent_all = sorted(s for t in desc["tracks"] for s in imp[t["name"]])
        # A probe hears the impulses of its own track, or of every track a bus takes.
        case = {"title": title, "probes": {}, "master": []}
        md.append("## (%s) %s\n" % (key, title))
        md.append("| probe | its latency | recorded at | label | offset | offsets seen |")
        md.append("|---|---|---|---|---|---|")
        for name in probes:
            sent = imp[name] if name != "Bus" else sorted(s for t in desc["tracks"] if t["output"] == "Bus"
                                                              for s in imp[t["name"]])
            seen, facts = probe_labels(logdir, pid[name], sent)
            case["probes"][name] = {"latency": L[name], "seen": seen, "host": facts}
            offsets = sorted({s["offset"] for s in seen})
            for s in seen:
                md.append("| %s | %d | %d | %d | %+d | %s |" % (name, L[name], s["recorded"], s["label"],
                                                                 s["offset"], offsets))
        # Where the master output holds each impulse (Ardour's compensation).
        for s in sent_all:
            lo, hi = max(0, s - 3000), min(len(master), s + 3000)
            at = max(range(lo, hi), key=lambda i: abs(master[i]))
            case["master"].append({"recorded": s, "output": at, "shift": at - s})
        md.append("\nMaster output: each impulse lands at its recording time %s." %
                  ", ".join("%+d" % m["shift"] for m in case["master"]))
        md.append("Route latencies in the session: %s" % latencies(lines))
        md.append("What the probes saw of the host: %s\n" % "; ".join(
            "%s: latency at prepare %s, reported %s, rolling block sizes %s, message thread ran by block %s of %d"
            % (n, p["host"]["latency_at_prepare"], p["host"]["reported"], p["host"]["block_sizes"],
               p["host"]["message_seen_at_block"], p["host"]["blocks"]) for n, p in case["probes"].items()))
        data[key] = case
    data["exports"] = r.exports
    md.append(export_summary(r))
    write_report(out, "probe", "\n".join(md) + "\n", data)


def export_summary(r):
    tries = [o for _, outs in r.exports for o in outs]
    hung = sum(1 for o in tries if o[0] == "hung")
    failed = sum(1 for o in tries if o[0] not in ("ok", "hung"))
    return "Exports: %d renders, %d attempts, %d hung (killed at %d s), %d failed otherwise.\n" % (
        len(r.exports), len(tries), hung, r.export_timeout, failed)


# ---------------------------------------------------------------------------------------------
# Sync: how far a follower moves against the snare hub

SYNC_CASES = [
    # (key, follower host name, its mic's delay against the snare's (+ = late), inverted)
    ("tom-30-late", "Halvoro Tom", 30, False),
    ("overhead-30-late", "Halvoro Overhead/Room", 30, False),
    ("kick-100-late", "Halvoro Kick", 100, False),
    ("kick-17-early-inverted", "Halvoro Kick", -17, True),
    ("snare-bottom-30-late-inverted", "Halvoro Snare Bottom", 30, True),
]


def hit_moves(ref, x, times, search=400, before=128, window=2048):
    """Per hit: how far x is moved against ref (samples, + = later) and its polarity: the lag of
    the largest normalised cross-correlation within +-search around each hit time of ref. The
    whole range is searched: a hit's tone correlates well a few samples off its true lag too."""
    res = []
    for t in times:
        start = t - before
        if start - search < 0 or start + window + search > min(len(ref), len(x)):
            res.append(None)
            continue
        a = ref[start:start + window]
        ea = sum(map(operator.mul, a, a))
        seg = x[start - search:start + window + search]
        if ea < 1e-12:
            res.append(None)
            continue
        # Running energy of the sliding window of x.
        sq = list(itertools.accumulate(map(operator.mul, seg, seg), initial=0.0))
        best = None
        for k in range(2 * search + 1):
            eb = sq[k + window] - sq[k]
            if eb < 1e-12:
                continue
            c = sum(map(operator.mul, a, seg[k:k + window]))
            ncc = c / math.sqrt(ea * eb)
            if best is None or abs(ncc) > abs(best[1]):
                best = (k - search, ncc)
        res.append({"hit": t, "move": best[0], "ncc": round(best[1], 4)} if best else None)
    return res


def settled(moves):
    """The move and polarity the last half of the hits agree on (most common), with its count."""
    tail = [m for m in moves[len(moves) // 2:] if m]
    if not tail:
        return None
    counts = {}
    for m in tail:
        key = (m["move"], 1 if m["ncc"] >= 0 else -1)
        counts[key] = counts.get(key, 0) + 1
    (move, pol), n = max(counts.items(), key=lambda kv: kv[1])
    return {"move": move, "polarity": pol, "agree": n, "of": len(tail)}


# Every processing stage switched off, so a follower's output is its (aligned) input and lines up
# with the dry track to the sample. "Sync" and the Snare Bottom's "Polarity" stay as they are.
NEUTRAL = {
    "Halvoro Tom": ["EQ", "Gate", "Comp", "Transient", "Room", "Limiter", "Nevada", "Stick", "America"],
    "Halvoro Overhead/Room": ["EQ", "Kansas", "Grit", "Glue", "Duck", "Hit", "Mono Low", "Center", "Satellite",
                              "Limiter", "Rockies", "Mississippi", "Blue Ridge", "Harsh", "America"],
    "Halvoro Kick": ["EQ", "Gate", "Comp", "Transient", "Room", "Satellite", "Limiter", "Texas", "Click",
                     "America", "Blast"],
    "Halvoro Snare Bottom": ["EQ", "Tube", "Gate", "Comp", "Snap", "Limiter", "Overhead", "Air", "Honk"],
}


# Stages that have no switch, at their mildest (normalised values).
NEUTRAL_VALUES = {
    "Halvoro Snare Bottom": [("Cut", 0.0)],  # its high-pass, at 60 Hz
}


def neutral_params(plugin):
    return [(title + "!switch", 0.0) for title in NEUTRAL.get(plugin, [])] + NEUTRAL_VALUES.get(plugin, [])


def run_sync(out, bundles, cases=None, as_shipped=False):
    r = rig.Rig(os.path.join(out, "work-sync"), [bundles])
    length = RATE * 14
    times = hit_times(length)
    snare_audio = hits_track(length, times, "snare", seed=1)
    settings = "as shipped (defaults)" if as_shipped else "every processing stage off (neutral)"
    data, md = {}, ["# Followers' Sync against the snare hub in Ardour 7.3 (48 kHz, 1024)\n",
                    "Two mono tracks fed the same 120 bpm hits: \"Halvoro Snare\" (Sync on, the hub; track",
                    "muted so the render holds the follower alone) and the follower, whose hits are its",
                    "delay later (negative: earlier), inverted where said. Follower settings: %s." % settings,
                    "Rendered with the follower's Sync off and on. Each render is compared hit by hit with",
                    "the follower's dry track (normalised cross-correlation, +-400 samples): off = where the",
                    "Sync-off output sits (0: Ardour's compensation is exact), on = where the Sync-on output",
                    "sits, move = on - off. \"direct\" compares the two renders with each other. Values are",
                    "those most of the second half of the hits agree on.\n",
                    "| case | follower latency | snare latency | right move | measured move | polarity | off | on "
                    "| direct | hits agreeing | verdict |",
                    "|---|---|---|---|---|---|---|---|---|---|---|"]
    notes = []
    for key, follower, delay, inverted in SYNC_CASES:
        if cases and key not in cases:
            continue
        pol = -1.0 if inverted else 1.0
        follower_audio = hits_track(length, times, "snare", delay=delay, polarity=pol, seed=1)
        renders, lat = {}, {}
        for sync in (0, 1):
            params = ([] if as_shipped else neutral_params(follower)) + [("Sync", float(sync))]
            desc = {"name": "sync-%s-%s" % (key, "on" if sync else "off"), "length": length, "tracks": [
                {"name": "Snare", "audio": snare_audio, "mute": True,
                 "plugins": [{"name": "Halvoro Snare", "params": [("Sync", 1.0)]}]},
                {"name": "Follower", "audio": follower_audio,
                 "plugins": [{"name": follower, "params": params}]},
            ]}
            sess, lines = r.build(desc)
            lat = latencies(lines)
            _, ch = r.export(sess, os.path.join(out, desc["name"] + ".wav"))
            renders[sync] = mono(ch)
        at = [t + delay for t in times]
        per = {"off": hit_moves(follower_audio, renders[0], at), "on": hit_moves(follower_audio, renders[1], at),
               "direct": hit_moves(renders[0], renders[1], at)}
        st = {k: settled(v) for k, v in per.items()}
        f_lat = lat.get("Follower", {}).get(follower)
        s_lat = lat.get("Snare", {}).get("Halvoro Snare")
        right = -delay
        # The snare bottom never flips polarity itself: its "Polarity" switch (on by default) does.
        right_pol = -1 if inverted and follower != "Halvoro Snare Bottom" else 1
        data[key] = {"follower": follower, "delay": delay, "inverted": inverted, "right_move": right,
                     "right_polarity": right_pol, "follower_latency": f_lat, "snare_latency": s_lat,
                     "settled": st, "per_hit": per}
        if st["off"] and st["on"]:
            move = st["on"]["move"] - st["off"]["move"]
            flip = st["on"]["polarity"] * st["off"]["polarity"]
            ok = move == right and flip == right_pol
            data[key]["move"], data[key]["polarity"], data[key]["right"] = move, flip, ok
            md.append("| %s | %s | %s | %+d%s | %+d | %s | %+d%s | %+d%s | %+d%s | %d of %d | %s |" % (
                key, f_lat, s_lat, right, " and flipped" if right_pol < 0 else "", move,
                "flipped" if flip < 0 else "not flipped",
                st["off"]["move"], "" if st["off"]["polarity"] > 0 else " inv",
                st["on"]["move"], "" if st["on"]["polarity"] > 0 else " inv",
                st["direct"]["move"] if st["direct"] else 0,
                "" if not st["direct"] or st["direct"]["polarity"] > 0 else " inv",
                st["on"]["agree"], st["on"]["of"],
                "right" if ok else "WRONG" if min(st["on"]["agree"], st["off"]["agree"]) * 4 >= st["on"]["of"] * 3
                else "unclear (hits disagree)"))
        else:
            md.append("| %s | %s | %s | %+d | no hits found | | | | | | |" % (key, f_lat, s_lat, right))
        notes.append("%s, per hit, Sync on against the dry track (move/ncc): %s" % (key, " ".join(
            "%+d/%.2f" % (m["move"], m["ncc"]) if m else "-" for m in per["on"])))
    md.append("")
    md.extend(n + "\n" for n in notes)
    data["exports"] = r.exports
    md.append(export_summary(r))
    write_report(out, "sync-shipped" if as_shipped else "sync", "\n".join(md) + "\n", data)


# ---------------------------------------------------------------------------------------------
# BD Thru: does the drum bus take the kick out and add it back untouched?

def level_db(x):
    e = sum(v * v for v in x) / max(1, len(x))
    return 10 * math.log10(e) if e > 0 else -200.0


def run_bdthru(out, bundles):
    r = rig.Rig(os.path.join(out, "work-bdthru"), [bundles])
    length = RATE * 14
    kick_times = hit_times(length)
    snare_times = [t + PERIOD // 2 for t in kick_times]
    kick_audio = hits_track(length, kick_times, "kick", seed=2)
    snare_audio = hits_track(length, snare_times, "snare", seed=3)
    bus_low = 0.0  # "Level" -24 dB, the bottom of its range
    # Everything after the kick comes back (Floor, Mono Low) and the input trim off, the ceiling at 0 dB, so
    # a kick BD Thru brings back whole has the reference's level and shape.
    neutral_bus = [("Input", 24.0 / 36.0), ("Floor!switch", 0.0), ("Mono Low!switch", 0.0), ("Tame!switch", 0.0), ("Loud!switch", 0.0),
                   ("America!switch", 0.0), ("Ceiling", 1.0)]
    choice = {"Off": 0.0, "Full": 1.0}

    def desc(name, bd, kick_to):
        return {"name": name, "length": length,
                "buses": [{"name": "Drums", "channels": 2, "plugins": [
                    {"name": "Halvoro Drum Bus", "params": [("Level", bus_low), ("BD Thru", choice[bd])] + neutral_bus}]}],
                "tracks": [
                    {"name": "Kick", "audio": kick_audio, "output": kick_to,
                     "plugins": [{"name": "Halvoro Kick", "params": neutral_params("Halvoro Kick") + [("Sync", 0.0)]}]},
                    {"name": "Snare", "audio": snare_audio, "output": "Drums",
                     "plugins": [{"name": "Halvoro Snare", "params": [("Sync", 1.0)]}]},
                ]}

    renders, lat = {}, {}
    for key, bd, kick_to in (("off", "Off", "Drums"), ("full", "Full", "Drums"), ("ref", "Off", "master")):
        d = desc("bdthru-" + key, bd, kick_to)
        sess, lines = r.build(d)
        lat[key] = latencies(lines)
        _, ch = r.export(sess, os.path.join(out, d["name"] + ".wav"))
        renders[key] = mono(ch)

    win = 4096

    def levels(x, times, shift=0):
        return [level_db(x[t + shift - 64:t + shift - 64 + win]) for t in times]

    def avg(v):
        return sum(v) / len(v)

    skip = 2  # the first hits, while the kick's channel is claimed and the bus latches
    kt, st = kick_times[skip:], snare_times[skip:]
    # Where the bus's output sits with BD Thru on against off: its snare hits, which BD Thru leaves alone.
    shift_hits = hit_moves(renders["off"], renders["full"], st, search=4000)
    shift = settled(shift_hits)
    sh = shift["move"] if shift else 0
    lv = {k: {"kick": levels(x, kt), "snare": levels(x, st)} for k, x in renders.items()}
    lv["full shifted"] = {"kick": levels(renders["full"], kt, sh), "snare": levels(renders["full"], st, sh)}
    # What BD Thru changed beyond that shift: full read back by the shift, less off.
    a, b = renders["off"], renders["full"]
    lo, hi = kt[0] - 64, min(len(a), len(b) - sh) if sh >= 0 else len(a)
    diff = [b[i + sh] - a[i] for i in range(max(lo, -sh), hi)]
    residual = level_db(diff) - level_db(a[max(lo, -sh):hi])
    # Against the reference: where full's kick hits sit, and what is left of full less the
    # reference once BD Thru has had 6 s to lock and engage.
    ref_hits = hit_moves(renders["ref"], renders["full"], kt, search=4000)
    ref_shift = settled(ref_hits)
    rs = ref_shift["move"] if ref_shift else 0
    c = renders["ref"]
    lo, hi = 6 * RATE, min(len(c), len(b) - rs) if rs >= 0 else len(c)
    against_ref = level_db([b[i + rs] - c[i] for i in range(max(lo, -rs), hi)]) - level_db(c[max(lo, -rs):hi])
    data = {"latencies": lat, "levels": lv, "bus_shift": shift_hits, "bus_shift_settled": shift,
            "residual_full_vs_off_db": residual, "ref_shift": ref_hits, "ref_shift_settled": ref_shift,
            "full_vs_ref_db": against_ref, "exports": r.exports}
    md = ["# Drum bus BD Thru in Ardour 7.3 (48 kHz, 1024)\n",
          "Kick track (\"Halvoro Kick\", Sync off, publishing its output) and snare track (\"Halvoro Snare\")",
          "on alternate 8ths at 120 bpm, into a bus with \"Halvoro Drum Bus\" at Level -24 dB.",
          "Renders: off = both into the bus, BD Thru Off; full = both into the bus, BD Thru Full;",
          "ref = the kick straight to the master (untouched, full level), snare into the bus, BD Thru Off.",
          "With BD Thru working, full's kick hits have ref's level and shape while its snare hits stay down.",
          "Levels: mean energy (dB) of %d samples from each hit, hits %d.. (first %d skipped).\n" % (win, skip, skip),
          "| render | kick hits (dB) | snare hits (dB) |", "|---|---|---|"]
    for k in ("ref", "off", "full", "full shifted"):
        md.append("| %s | %.1f | %.1f |" % (k if k != "full shifted" else "full, read %+d later" % sh,
                                            avg(lv[k]["kick"]), avg(lv[k]["snare"])))
    md.append("")
    md.append("Drum Bus latency as Ardour reports it after the session was filled: Off %s, Full %s." % (
        lat["off"].get("Drums", {}).get("Halvoro Drum Bus"), lat["full"].get("Drums", {}).get("Halvoro Drum Bus")))
    if shift:
        md.append("The bus's output with BD Thru Full against Off (snare hits): %+d samples, ncc %.2f, "
                  "%d of %d hits agreeing." % (sh, shift_hits[-1]["ncc"] if shift_hits[-1] else 0,
                                               shift["agree"], shift["of"]))
    md.append("Full read %+d samples later, less off, from the first counted kick hit on: %.1f dB against off "
              "(below -100: BD Thru changed nothing but the time)." % (sh, residual))
    md.append("Full read %+d samples later (where its kick hits meet ref's), less ref, from 6 s on: %.1f dB "
              "against ref (far below 0: the kick came back whole and the rest stayed down)." % (rs, against_ref))
    md.append("")
    md.append(export_summary(r))
    write_report(out, "bdthru", "\n".join(md) + "\n", data)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("command", choices=["probe", "sync", "bdthru", "all"])
    ap.add_argument("--out", required=True, help="folder for sessions, renders and reports")
    ap.add_argument("--bundles", help="folder holding the suite's .vst3 bundles")
    ap.add_argument("--probe", default=DEFAULT_PROBE_DIR, help="folder holding the label probe's bundle")
    ap.add_argument("--case", action="append", help="sync: run only these cases (by key)")
    ap.add_argument("--as-shipped", action="store_true",
                    help="sync: keep the followers' default settings instead of switching their stages off")
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    if args.command in ("sync", "bdthru", "all") and not args.bundles:
        ap.error("--bundles is needed")
    if args.command in ("probe", "all"):
        run_probe(out, os.path.abspath(args.probe))
    if args.command in ("sync", "all"):
        run_sync(out, os.path.abspath(args.bundles), args.case, args.as_shipped)
    if args.command in ("bdthru", "all"):
        run_bdthru(out, os.path.abspath(args.bundles))


if __name__ == "__main__":
    main()
