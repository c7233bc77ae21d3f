#!/usr/bin/python3
"""Synthesises the module's sound effects and music.

Usage: gen_sounds.py [OUT_DIR]   (default: assets/sounds of this repository)

Effects are WAV, mono, 22050 Hz, 16-bit; music and jingles are Ogg Vorbis,
stereo, 44100 Hz, encoded with oggenc (vorbis-tools). Every sound is built
from sine partials and seeded noise, so a rerun writes the same files.
Each one is scaled to its own peak level below full scale: nothing clips.
Needs Debian's python3-numpy and vorbis-tools.
"""

import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np

FX_RATE = 22050
MUSIC_RATE = 44100


# ---- signal primitives --------------------------------------------------------------------

def samples(duration, rate):
    # Rounded, so that a length in samples turned into seconds and back stays the same.
    return int(round(duration * rate))


def times(duration, rate):
    return np.arange(samples(duration, rate)) / rate


def decay(duration, tau, rate, attack=0.002):
    """Exponential decay with time constant `tau` seconds after a short linear attack.

    The last 5 ms fall to zero, so a decay cut short by its length never clicks.
    """
    t = times(duration, rate)
    end = np.clip((duration - t) / 0.005, 0, 1)
    return np.minimum(t / attack, 1.0) * np.exp(-t / tau) * end


def adsr(duration, rate, attack=0.01, decay_s=0.1, sustain=0.7, release=0.08):
    """Envelope of a held note of `duration` seconds; the release follows the hold."""
    t = times(duration + release, rate)
    env = np.where(t < attack, t / attack,
                   sustain + (1 - sustain) * np.exp(-(t - attack) / decay_s))
    tail = t > duration
    env[tail] *= np.maximum(0.0, 1 - (t[tail] - duration) / release)
    return env


def tone(freq, duration, rate, partials=((1, 1.0),)):
    """Sum of sine partials (multiple of the pitch, amplitude); `freq` may be a curve."""
    n = samples(duration, rate)
    f = np.broadcast_to(np.asarray(freq, dtype=float), (n,))
    phase = 2 * np.pi * np.cumsum(f) / rate
    out = np.zeros(n)
    for multiple, amp in partials:
        if np.max(f) * multiple < rate * 0.45:  # keep every partial below Nyquist
            out += amp * np.sin(multiple * phase)
    return out


def shaped(freq, env, rate, partials=((1, 1.0),)):
    """A tone exactly as long as its envelope."""
    return tone(freq, len(env) / rate, rate, partials) * env


def glide(start, end, duration, rate, tau):
    """Pitch curve moving exponentially from `start` to `end` Hz."""
    t = times(duration, rate)
    return end + (start - end) * np.exp(-t / tau)


def band(signal, rate, low, high):
    """Zero-phase band filter with soft (one-octave) skirts; low=0 or high=None widen it."""
    spectrum = np.fft.rfft(signal)
    f = np.fft.rfftfreq(len(signal), 1 / rate)
    gain = np.ones_like(f)
    if low:
        gain *= 1 / (1 + (low / np.maximum(f, 1e-3)) ** 4)
    if high:
        gain *= 1 / (1 + (f / high) ** 4)
    return np.fft.irfft(spectrum * gain, len(signal))


def saw_partials(count, rolloff=1.0):
    return tuple((n, 1 / n ** rolloff) for n in range(1, count + 1))


def square_partials(count):
    return tuple((n, 1 / n) for n in range(1, 2 * count, 2))


def place(buffer, sound, start, gain=1.0):
    """Adds `sound` into `buffer` from sample `start`, cutting what does not fit."""
    start = int(start)
    if start >= len(buffer):
        return
    end = min(len(buffer), start + len(sound))
    buffer[start:end] += gain * sound[: end - start]


def silence(duration, rate):
    return np.zeros(samples(duration, rate))


class Rng:
    """Seeded noise so that every run writes identical files."""

    def __init__(self, seed):
        self.gen = np.random.default_rng(seed)

    def noise(self, duration, rate):
        return self.gen.uniform(-1, 1, samples(duration, rate))

    def uniform(self, low, high, size=None):
        return self.gen.uniform(low, high, size)


def modes(duration, rate, partials):
    """Struck resonances: (frequency Hz, amplitude, decay tau s) each."""
    out = silence(duration, rate)
    for freq, amp, tau in partials:
        out += amp * tone(freq, duration, rate) * decay(duration, tau, rate, attack=0.0005)
    return out


def burst(rng, duration, rate, low, high, tau):
    return band(rng.noise(duration, rate), rate, low, high) * decay(duration, tau, rate, 0.0005)


# ---- cricket effects ----------------------------------------------------------------------

def bat_hit(r):
    rng = Rng(11)
    d = 0.35
    wood = modes(d, r, [(880, 1.0, 0.035), (1540, 0.7, 0.025), (2650, 0.35, 0.014),
                        (260, 0.5, 0.03)])
    crack = burst(rng, d, r, 2000, 8000, 0.004)
    return wood + 1.6 * crack


def bounce_ground(r, pitch=140, level=1.0, seed=21):
    rng = Rng(seed)
    d = 0.3
    thud = tone(glide(pitch, pitch * 0.62, d, r, 0.05), d, r) * decay(d, 0.07, r)
    click = burst(rng, d, r, 300, 2500, 0.008)
    return level * (thud + 0.5 * click)


def bounce_pad(r, pitch, seed):
    """A springy pad: a thud with a wobbling 'boing' on top."""
    d = 0.55
    t = times(d, r)
    wobble = 1 + 0.06 * np.sin(2 * np.pi * 11 * t) * np.exp(-t / 0.2)
    f = glide(pitch * 1.5, pitch, d, r, 0.03) * wobble
    out = 0.8 * tone(f, d, r, ((1, 1.0), (2, 0.25), (3, 0.08))) * decay(d, 0.16, r, 0.003)
    place(out, bounce_ground(r, 120, seed=seed), 0, 0.6)
    return out


def stumps(r, seed):
    """Ball into the stumps: a wooden knock, then the bails clattering away."""
    rng = Rng(seed)
    d = 0.9
    knock_f = rng.uniform(0.93, 1.07)
    out = modes(d, r, [(620 * knock_f, 1.0, 0.07), (980 * knock_f, 0.7, 0.05),
                       (1510 * knock_f, 0.4, 0.035), (190, 0.6, 0.05)])
    out += 1.2 * burst(rng, d, r, 800, 6000, 0.006)
    t0 = 0.05
    for _ in range(4):
        t0 += rng.uniform(0.05, 0.14)
        f = rng.uniform(1800, 3200)
        bail = modes(0.2, r, [(f, 1.0, 0.02), (f * 1.6, 0.5, 0.012)])
        bail += 0.6 * burst(rng, 0.2, r, 2500, 9000, 0.003)
        place(out, bail, t0 * r, rng.uniform(0.25, 0.5))
    return out


def catch(r):
    """Leather into both palms, then the crowd rising."""
    rng = Rng(31)
    d = 1.6
    out = silence(d, r)
    slap = burst(rng, 0.25, r, 150, 1800, 0.02) + 0.8 * modes(0.25, r, [(150, 1.0, 0.04)])
    place(out, slap, 0)
    roar = crowd_roar(rng, 1.4, r) * np.sin(np.linspace(0, np.pi, samples(1.4, r))) ** 2
    place(out, roar, 0.1 * r, 0.35)
    return out


def clap_bank(rng, rate, count=10):
    """Single hand claps of a few colours, used to build applause."""
    bank = []
    for _ in range(count):
        lo = rng.uniform(700, 1200)
        clap = burst(rng, 0.05, rate, lo, lo * rng.uniform(2.5, 4), rng.uniform(0.004, 0.009))
        bank.append(clap / np.max(np.abs(clap)))
    return bank


def claps(rng, duration, rate, per_second, shape):
    """Applause: random claps whose density follows `shape` (a 0..1 curve over time)."""
    bank = clap_bank(rng, rate)
    out = silence(duration + 0.1, rate)
    count = int(per_second * duration)
    starts = np.sort(rng.uniform(0, duration, count))
    for s in starts:
        density = np.interp(s / duration, np.linspace(0, 1, len(shape)), shape)
        if rng.uniform(0, 1) < density:
            place(out, bank[int(rng.uniform(0, len(bank)))], s * rate, rng.uniform(0.3, 1.0))
    return out[: samples(duration, rate)]


def crowd_roar(rng, duration, rate):
    """Many voices at once: band-limited noise with a slowly moving level."""
    n = samples(duration, rate)
    roar = band(rng.noise(duration, rate), rate, 250, 1500)
    wobble = band(rng.noise(duration, rate), rate, 0, 3)
    wobble = 1 + 0.4 * wobble / (np.max(np.abs(wobble)) + 1e-9)
    return roar[:n] * wobble[:n]


def cheer_voice(rng, duration, rate):
    """One 'woo!': a voiced glide through an 'oo' formant."""
    f0 = rng.uniform(280, 520)
    t = times(duration, rate)
    f = f0 * (1 + 0.35 * np.minimum(t / (duration * 0.4), 1)) * (1 + 0.01 * np.sin(30 * t))
    voice = tone(f, duration, rate, saw_partials(12, 1.2))
    voice = band(voice, rate, 250, 900 + 700 * rng.uniform(0, 1))
    return voice * np.sin(np.pi * t / duration) ** 1.5


def applause(r, duration, seed, cheer=0.0):
    rng = Rng(seed)
    shape = [0.2, 1.0, 1.0, 0.9, 0.6, 0.25, 0.05]
    out = claps(rng, duration, r, 110, shape)
    out += 0.08 * crowd_roar(rng, duration, r) * np.interp(
        times(duration, r) / duration, np.linspace(0, 1, len(shape)), shape)
    if cheer:
        for _ in range(int(duration * 3)):
            v = cheer_voice(rng, rng.uniform(0.5, 0.9), r)
            place(out, v, rng.uniform(0, duration * 0.6) * r, cheer * rng.uniform(0.3, 1))
    fade = np.minimum(1, (duration - times(duration, r)) / 0.4)
    return out * fade


def crowd_cheer(r):
    rng = Rng(41)
    d = 3.0
    t = times(d, r)
    swell = np.minimum(t / 0.25, 1) * np.minimum(1, (d - t) / 1.2)
    out = 0.6 * crowd_roar(rng, d, r) * swell
    out += 0.6 * claps(rng, d, r, 80, [0.1, 0.8, 1, 0.7, 0.2])
    for _ in range(10):
        v = cheer_voice(rng, rng.uniform(0.5, 1.0), r)
        place(out, v, rng.uniform(0.05, 1.4) * r, rng.uniform(0.2, 0.5))
    return out


def crowd_ambience(r):
    """A loopable stadium murmur with scattered claps."""
    rng = Rng(51)
    d, overlap = 8.0, 0.5
    murmur = crowd_roar(rng, d + overlap, r) * 0.5
    murmur += 0.15 * band(rng.noise(d + overlap, r), r, 2000, 5000)
    murmur += 0.25 * claps(rng, d + overlap, r, 12, [1.0])
    return make_loop(murmur, samples(overlap, r))


def make_loop(sound, overlap):
    """Cross-fades the last `overlap` samples into the start so the end meets the start."""
    body, tail = sound[:-overlap].copy(), sound[-overlap:]
    ramp = np.linspace(0, 1, overlap)
    body[:overlap] = body[:overlap] * ramp + tail * (1 - ramp)
    return body


def brass(freq, duration, rate, brightness=5, release=0.12, wah=False):
    """A horn note whose tone opens with its swell; `wah` opens and closes it like a mute."""
    env = adsr(duration, rate, attack=0.04, decay_s=0.2, sustain=0.8, release=release)
    n = len(env)
    t = times(n / rate, rate)
    f = freq * (1 + 0.004 * np.sin(2 * np.pi * 5.5 * t) * np.minimum(t / 0.2, 1))
    phase = 2 * np.pi * np.cumsum(f) / rate
    opening = env * np.sin(np.pi * t / t[-1]) ** 0.7 if wah else env
    out = np.zeros(n)
    for k in range(1, 24):
        if freq * k > 5000:
            break
        out += np.exp(-k / (1 + brightness * opening)) * np.sin(k * phase) / k
    return out * env


def boundary(r):
    """The stadium's 'da-da-daa' for a boundary."""
    out = silence(1.6, r)
    for start, dur, notes in ((0.0, 0.12, (392.0,)), (0.16, 0.12, (392.0,)),
                              (0.32, 0.9, (523.3, 659.3, 784.0))):
        for f in notes:
            place(out, brass(f, dur, r), start * r, 0.6)
    return out


# ---- coins, buttons, countdown ------------------------------------------------------------

def coin(r):
    out = silence(0.45, r)
    place(out, shaped(987.8, adsr(0.06, r, 0.002, 0.05, 0.8, 0.01), r, square_partials(3)), 0)
    place(out, tone(1318.5, 0.38, r, square_partials(3)) * decay(0.38, 0.12, r), 0.07 * r)
    return band(out, r, 0, 5000)


def ting(freq, rate):
    d = 0.4
    return modes(d, rate, [(freq, 1.0, 0.12), (freq * 2.76, 0.35, 0.05), (freq * 5.4, 0.15, 0.02)])


def coins_collect(r):
    """Coins pouring into the purse (stakes and winnings)."""
    rng = Rng(61)
    out = silence(1.0, r)
    scale = [1568.0, 1760.0, 2093.0, 2349.3, 2637.0]
    t = 0.0
    for _ in range(9):
        place(out, ting(scale[int(rng.uniform(0, len(scale)))], r), t * r, rng.uniform(0.5, 1))
        t += rng.uniform(0.05, 0.08)
    return out


def button_click(r):
    d = 0.06
    pop = tone(glide(900, 420, d, r, 0.01), d, r) * decay(d, 0.012, r, 0.0008)
    return pop + 0.3 * burst(Rng(71), d, r, 2000, 8000, 0.002)


def countdown_beep(r, freq=880.0, duration=0.16):
    env = adsr(duration, r, attack=0.004, decay_s=0.08, sustain=0.6, release=0.03)
    return shaped(freq, env, r, ((1, 1.0), (2, 0.2), (3, 0.05)))


# ---- Tambola and team-battle effects ------------------------------------------------------

def tambola_mark(r):
    d = 0.7
    return modes(d, r, [(1568.0, 1.0, 0.25), (3136.0, 0.3, 0.12), (4233.6, 0.2, 0.06),
                        (6586.0, 0.08, 0.03)])


def puck_hit(r):
    return (modes(0.15, r, [(2200, 1.0, 0.012), (3500, 0.6, 0.008), (600, 0.4, 0.015)])
            + 0.7 * burst(Rng(81), 0.15, r, 3000, 9000, 0.002))


def goal(r):
    """Arena horn with the crowd going up."""
    rng = Rng(91)
    out = silence(2.2, r)
    for f in (220.0, 277.2, 329.6):
        place(out, brass(f, 1.0, r, brightness=14), 0, 0.5)
    t = times(2.2, r)
    out += 0.35 * crowd_roar(rng, 2.2, r) * np.minimum(t / 0.3, 1) * np.minimum(1, (2.2 - t) / 0.8)
    return out


def kick(r):
    return (modes(0.2, r, [(520, 1.0, 0.03), (1150, 0.5, 0.018), (140, 0.7, 0.04)])
            + 0.5 * burst(Rng(101), 0.2, r, 1000, 5000, 0.003))


def grab(r, freq):
    d = 0.3
    f = glide(freq * 0.75, freq, d, r, 0.015)
    blip = tone(f, d, r, ((1, 1.0), (2, 0.3), (3, 0.1))) * decay(d, 0.09, r)
    return blip + 0.4 * ting(freq * 2, r)[: len(blip)]


def grab_wicket(r):
    env = adsr(0.55, r, 0.01, 0.3, 0.7, 0.15)
    d = len(env) / r
    t = times(d, r)
    f = glide(420, 140, d, r, 0.25) * (1 + 0.03 * np.sin(2 * np.pi * 9 * t))
    out = tone(f, d, r, saw_partials(8, 1.3)) * env
    place(out, stumps(r, 7), 0, 0.5)
    return out


def ring_bell(r):
    """A ring bell struck three times."""
    out = silence(2.2, r)
    strike = modes(2.0, r, [(760, 1.0, 0.6), (1520, 0.4, 0.35), (2098, 0.5, 0.25),
                            (4104, 0.2, 0.1), (6787, 0.08, 0.05)])
    for i in range(3):
        place(out, strike, i * 0.22 * r, 0.7)
    return out


def bump(r, pitch, seed):
    rng = Rng(seed)
    d = 0.3
    thud = tone(glide(pitch * 1.6, pitch, d, r, 0.03), d, r) * decay(d, 0.06, r)
    return thud + 0.6 * burst(rng, d, r, 80, 900, 0.02)


# ---- music --------------------------------------------------------------------------------

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """'C5', 'F#4', 'Bb3' to a MIDI note number."""
    semis = NOTE_INDEX[name[0]]
    rest = name[1:]
    if rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + semis


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


CHORDS = {"C": ("C", "E", "G"), "G": ("G", "B", "D"), "Am": ("A", "C", "E"),
          "F": ("F", "A", "C"), "G7": ("G", "B", "F"), "Dm": ("D", "F", "A")}


def chord_notes(name, octave):
    """The chord's notes stacked upwards from its root in the given octave."""
    root = midi(f"{CHORDS[name][0]}{octave}")
    return [m + 12 if m < root else m for m in (midi(f"{n}{octave}") for n in CHORDS[name])]


class Track:
    """A stereo mix in which notes are placed at beat positions."""

    def __init__(self, bpm, beats, rate=MUSIC_RATE, tail=2.0):
        self.rate, self.beat = rate, 60.0 / bpm
        self.length = samples(beats * self.beat, rate)
        self.mix = np.zeros((2, self.length + samples(tail, rate)))

    def add(self, sound, beat, gain=1.0, pan=0.0):
        """`pan` from -1 (left) to 1 (right), constant power."""
        angle = (pan + 1) * np.pi / 4
        place(self.mix[0], sound, beat * self.beat * self.rate, gain * np.cos(angle))
        place(self.mix[1], sound, beat * self.beat * self.rate, gain * np.sin(angle))

    def looped(self):
        """Folds the tail that rings past the end back onto the start."""
        out = self.mix[:, : self.length].copy()
        tail = self.mix[:, self.length:]
        out[:, : tail.shape[1]] += tail[:, : self.length]
        return out

    def once(self):
        return self.mix


def pluck(freq, duration, rate):
    d = duration + 0.6
    env = decay(d, 0.35, rate, 0.004)
    bright = decay(d, 0.08, rate, 0.004)
    return (tone(freq, d, rate) * env
            + tone(freq * 2, d, rate) * 0.35 * bright
            + tone(freq * 3, d, rate) * 0.15 * bright)


def lead(freq, duration, rate):
    env = adsr(duration, rate, 0.012, 0.15, 0.75, 0.07)
    t = times(len(env) / rate, rate)
    vib = 1 + 0.005 * np.sin(2 * np.pi * 5.5 * t) * np.clip((t - 0.15) / 0.2, 0, 1)
    return band(tone(freq * vib, len(env) / rate, rate, square_partials(6)), rate, 0, 5000) * env


def bass(freq, duration, rate):
    env = adsr(duration, rate, 0.005, 0.12, 0.65, 0.04)
    return np.tanh(1.5 * shaped(freq, np.ones_like(env), rate, ((1, 1.0), (2, 0.35), (3, 0.1)))) * env


def kick_drum(rate):
    d = 0.35
    return tone(glide(160, 48, d, rate, 0.04), d, rate) * decay(d, 0.14, rate, 0.001)


def clap_drum(rng, rate):
    d = 0.25
    out = silence(d, rate)
    for offset in (0.0, 0.01, 0.021):
        place(out, burst(rng, 0.2, rate, 900, 5000, 0.006), offset * rate, 0.6)
    place(out, burst(rng, 0.25, rate, 900, 4000, 0.06), 0.021 * rate, 0.5)
    return out


def hat(rng, rate):
    return burst(rng, 0.12, rate, 7000, None, 0.025)


def dhol(rng, rate, low):
    """The two heads of a dhol: a bending bass 'dhum' and a sharp 'tak'."""
    if low:
        d = 0.4
        return tone(glide(75, 105, d, rate, 0.12), d, rate) * decay(d, 0.16, rate, 0.002)
    d = 0.15
    return (modes(d, rate, [(420, 1.0, 0.04), (690, 0.5, 0.025)])
            + 0.6 * burst(rng, d, rate, 1500, 6000, 0.01))


def melody_events(bars):
    """Bars of eight eighth-note tokens: a note name starts a note, '-' holds it, '.' rests."""
    events, beat, sounding = [], 0.0, False
    for bar in bars:
        for token in bar.split():
            if token == "-":
                if sounding:
                    events[-1][1] += 0.5
            elif token == ".":
                sounding = False
            else:
                events.append([beat, 0.5, token])
                sounding = True
            beat += 0.5
    return events


def arrange(track, progression, melody, rng, *, bass_octave=2, chord_octave=4,
            dhol_from=0, lead_gain=0.30):
    r = track.rate
    kick_s, clap_s = kick_drum(r), clap_drum(rng, r)
    for bar, name in enumerate(progression):
        b0 = bar * 4
        root = midi(f"{CHORDS[name][0]}{bass_octave}")
        fifth = root + 7
        for beat, dur, note in ((0, 0.9, root), (1.5, 0.45, root + 12), (2, 0.9, fifth),
                                (3, 0.45, root), (3.5, 0.45, root + 12)):
            track.add(bass(hz(note), dur * track.beat, r), b0 + beat, 0.34)
        for n in chord_notes(name, chord_octave):
            track.add(pluck(hz(n), 1.5 * track.beat, r), b0, 0.07, pan=-0.3)
            for off in (0.5, 1.5, 2.5, 3.5):
                track.add(pluck(hz(n), 0.2 * track.beat, r), b0 + off, 0.06, pan=0.35)
        for beat in (0, 2) + ((2.5,) if bar % 2 else ()):
            track.add(kick_s, b0 + beat, 0.55)
        for beat in (1, 3):
            track.add(clap_s, b0 + beat, 0.3)
        for i in range(8):
            track.add(hat(rng, r), b0 + i * 0.5, 0.08 if i % 2 == 0 else 0.13, pan=0.25)
        if bar >= dhol_from:
            for beat, low in ((0, True), (0.75, False), (1.5, True), (2.5, False),
                              (3, True), (3.5, False)):
                track.add(dhol(rng, r, low), b0 + beat, 0.3 if low else 0.14, pan=-0.2)
    for beat, dur, name in melody_events(melody):
        track.add(lead(hz(midi(name)), dur * track.beat * 0.92, r), beat, lead_gain, pan=0.1)


MENU_MELODY = [
    "E5 - G5 - C6 - B5 G5", "A5 - G5 - D5 - - .", "C5 E5 A5 - G5 - E5 -", "F5 - E5 - D5 - C5 .",
    "G5 - G5 A5 G5 - E5 -", "D5 - G5 - B5 - A5 G5", "A5 - C6 - B5 - A5 -", "G5 - F5 - E5 - D5 -",
    "E5 - G5 - C6 - B5 G5", "A5 - G5 - D5 - - .", "C5 E5 A5 - G5 - E5 -", "F5 - A5 - G5 - - -",
]
MENU_CHORDS = ["C", "G", "Am", "F", "C", "G", "Am", "G", "C", "G", "Am", "G7"]

GAME_MELODY = [
    "A5 - C6 - E6 - D6 C6", "C6 - A5 - F5 - - .", "G5 - C6 - E6 - D6 C6", "D6 - B5 - G5 - - .",
    "E6 - E6 D6 C6 - A5 -", "F6 - E6 - C6 - A5 -", "G5 A5 C6 - E6 - G6 -", "F6 - E6 - D6 - B5 -",
]
GAME_CHORDS = ["Am", "F", "C", "G", "Am", "F", "C", "G"]


def menu_music():
    track = Track(bpm=120, beats=4 * len(MENU_CHORDS))
    arrange(track, MENU_CHORDS, MENU_MELODY, Rng(201), dhol_from=4)
    return track.looped()


def game_music():
    track = Track(bpm=132, beats=4 * len(GAME_CHORDS))
    arrange(track, GAME_CHORDS, GAME_MELODY, Rng(202), bass_octave=2, chord_octave=4,
            lead_gain=0.22)
    return track.looped()


def win_jingle():
    rng = Rng(203)
    track = Track(bpm=150, beats=8, tail=1.5)
    r = track.rate
    for beat, dur, name in melody_events(["C5 E5 G5 C6 - G5 C6 -", "- - - - . . . ."]):
        track.add(brass(hz(midi(name)), dur * track.beat * 0.9, r, release=0.5), beat, 0.35)
        track.add(pluck(hz(midi(name)), 0.3, r), beat, 0.12, pan=0.3)
    for n in ("C4", "E4", "G4", "C5"):
        track.add(brass(hz(midi(n)), 4 * track.beat, r, brightness=4, release=0.6), 3.0, 0.16,
                  pan=-0.2)
    track.add(bass(hz(midi("C2")), 5 * track.beat, r), 3.0, 0.4)
    for beat in (0, 1, 2, 2.5):
        track.add(dhol(rng, r, beat % 1 == 0), beat, 0.3)
    track.add(kick_drum(r), 3.0, 0.6)
    cymbal = burst(rng, 2.6, r, 5000, None, 0.45)
    track.add(cymbal, 3.0, 0.12, pan=0.2)
    for i, n in enumerate(("C6", "E6", "G6", "C7", "E7")):
        track.add(ting(hz(midi(n)), r), 3.5 + i * 0.25, 0.1, pan=0.5 - i * 0.25)
    return fade_out(trimmed(track.once(), r), r, 0.4)


def lose_jingle():
    """The trombone's 'wah wah wah waaah'."""
    track = Track(bpm=100, beats=6, tail=0.5)
    r = track.rate
    for beat, dur, name in ((0, 0.8, "G4"), (1, 0.8, "F#4"), (2, 0.8, "F4"), (3, 2.6, "E4")):
        sound = brass(hz(midi(name)), dur * track.beat, r, brightness=8, release=0.2, wah=True)
        if dur > 1:
            t = times(len(sound) / r, r)
            sound *= 1 + 0.25 * np.sin(2 * np.pi * 6 * t) * np.clip((t - 0.3) / 0.3, 0, 1)
        track.add(sound, beat, 0.4)
        track.add(bass(hz(midi(name) - 24), dur * track.beat, r), beat, 0.25)
    return fade_out(trimmed(track.once(), r), r, 0.5)


def trimmed(sound, rate):
    """Drops the silence after the last audible sample (below -80 dB of the peak)."""
    level = np.max(np.abs(np.atleast_2d(sound)), axis=0)
    last = np.nonzero(level > np.max(level) * 1e-4)[0][-1]
    return sound[..., : last + samples(0.02, rate)]


def fade_out(sound, rate, seconds):
    n = samples(seconds, rate)
    sound = sound.copy()
    sound[..., -n:] *= np.linspace(1, 0, n)
    return sound


# ---- output -------------------------------------------------------------------------------

def scaled(sound, peak_db):
    """Scales to the given peak in dBFS, removing any DC first."""
    sound = sound - np.mean(sound, axis=-1, keepdims=True)
    peak = np.max(np.abs(sound))
    return sound * (10 ** (peak_db / 20) / peak)


def pcm16(sound):
    return np.round(np.clip(sound, -1, 1) * 32767).astype("<i2")


def write_wav(path, sound, rate):
    channels = 1 if sound.ndim == 1 else sound.shape[0]
    frames = pcm16(sound if sound.ndim == 1 else sound.T.reshape(-1))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.tobytes())


def write_ogg(path, sound, rate):
    with tempfile.TemporaryDirectory() as tmp:
        raw = Path(tmp) / "music.wav"
        write_wav(raw, sound, rate)
        # A fixed stream serial keeps the file identical from run to run.
        subprocess.run(["oggenc", "--quiet", "-q", "3", "--serial", "1", "-o", str(path),
                        str(raw)], check=True)


# name: (builder taking the sample rate, peak level in dBFS)
EFFECTS = {
    "bat_hit": (bat_hit, -1),
    "bounce_ground": (bounce_ground, -2),
    "bounce_pad_1": (lambda r: bounce_pad(r, 330.0, 22), -2),
    "bounce_pad_2": (lambda r: bounce_pad(r, 440.0, 23), -2),
    "bounce_pad_3": (lambda r: bounce_pad(r, 554.4, 24), -2),
    "bounce_soft": (lambda r: bounce_ground(r, 110, seed=25), -8),
    "stumps_1": (lambda r: stumps(r, 1), -1),
    "stumps_2": (lambda r: stumps(r, 2), -1),
    "stumps_3": (lambda r: stumps(r, 3), -1),
    "catch": (catch, -1),
    "applause_short": (lambda r: applause(r, 2.0, 301), -3),
    "applause_medium": (lambda r: applause(r, 2.8, 302), -3),
    "applause_big": (lambda r: applause(r, 4.5, 303, cheer=0.25), -2),
    "crowd_cheer": (crowd_cheer, -2),
    "crowd_ambience": (crowd_ambience, -9),
    "boundary": (boundary, -2),
    "coin": (coin, -6),
    "coins_collect": (coins_collect, -4),
    "button_click": (button_click, -6),
    "countdown_beep": (countdown_beep, -8),
    "countdown_go": (lambda r: countdown_beep(r, 1318.5, 0.45), -7),
    "tambola_mark": (tambola_mark, -5),
    "puck_hit": (puck_hit, -2),
    "goal": (goal, -1),
    "kick": (kick, -2),
    **{f"grab_{i + 1}": ((lambda f: lambda r: grab(r, f))(hz(midi(n))), -4)
       for i, n in enumerate(("C5", "D5", "E5", "G5", "A5", "C6", "D6", "E6"))},
    "grab_wicket": (grab_wicket, -5),
    "ring_bell": (ring_bell, -2),
    "bump_1": (lambda r: bump(r, 95.0, 401), -2),
    "bump_2": (lambda r: bump(r, 115.0, 402), -2),
    "bump_3": (lambda r: bump(r, 135.0, 403), -2),
}

# Loops end where they start: no trimming or fading at their ends.
LOOPED = {"crowd_ambience"}

MUSIC = {
    "music_menu": (menu_music, -1.5),
    "music_game": (game_music, -1.5),
    "jingle_win": (win_jingle, -1),
    "jingle_lose": (lose_jingle, -5),
}


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2] / "assets/sounds"
    out.mkdir(parents=True, exist_ok=True)
    for name, (build, peak_db) in EFFECTS.items():
        sound = build(FX_RATE)
        if name not in LOOPED:
            sound = fade_out(trimmed(sound, FX_RATE), FX_RATE, 0.01)
        write_wav(out / f"{name}.wav", scaled(sound, peak_db), FX_RATE)
    for name, (build, peak_db) in MUSIC.items():
        write_ogg(out / f"{name}.ogg", scaled(build(), peak_db), MUSIC_RATE)
    print(f"wrote {len(EFFECTS)} effects and {len(MUSIC)} music files to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
