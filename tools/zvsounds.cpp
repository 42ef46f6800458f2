// zvsounds: synthesises the sample disc's sounds and writes them as .ozd files into a disc
// folder, with the worlds' rank-up name lists. Run at build time; every sound is made from the
// code below (tones, sweeps, chords, noise bursts; voice lines are vowel-like sweeps), so no
// sound file is kept in the sources.
//
//   zvsounds <disc folder>
//
// It writes:
//   sound/effects/NAME.ozd            the effects the rule scripts, the well, the landing bounce
//                                     and the front end play, and the worlds' rank-up sounds;
//                                     PCMB and GADP, mono and stereo, 22,050 and 32,000 Hz
//   sound/dialogue/english/NAME.ozd   the voice lines
//   sound/music/BGM01.ozd ... BGM13   the music, PCMB 24,000 Hz stereo 16-bit, 8 to 12 s each
//   world/FOLDER/rankup.txt           ten rank-up names a world (CR LF lines); the major ones
//                                     (lines 2, 4 and 6) are streamed like the music and made in
//                                     its format
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "sound_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- A small synthesiser ----------------------------------------------------------------------

enum class Wave { Sine, Triangle, Square, Saw, Noise, Bell };

// One sounding event: a wave gliding from f0 to f1 (exponentially), with a linear attack and an
// exponential decay, at a pan from -1 (left) to 1 (right).
struct Note {
    double start = 0.0;      // seconds
    double length = 0.1;     // seconds
    double f0 = 440.0, f1 = 440.0;
    Wave wave = Wave::Sine;
    double amplitude = 0.5;
    double pan = 0.0;
    double attack = 0.005;   // seconds
    double decay = 0.0;      // time constant of the fall in seconds; 0: held to the end
    double vibrato = 0.0;    // depth as a fraction of the frequency, at 5.5 Hz
    double cutoff = 0.0;     // noise only: one-pole low-pass in Hz (0: white)
};

// The same pseudo-random noise on every run.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_State(seed * 2654435761u + 1u) {}
    double Next() {
        m_State = m_State * 1664525u + 1013904223u;
        return static_cast<double>(m_State >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t m_State;
};

class Mix {
public:
    Mix(unsigned int rate, double seconds)
        : m_Rate(rate), m_Left(static_cast<size_t>(seconds * rate)), m_Right(m_Left.size()) {}

    unsigned int Rate() const { return m_Rate; }
    double Seconds() const { return static_cast<double>(m_Left.size()) / m_Rate; }

    void Add(const Note& n, uint32_t seed = 1) {
        const size_t first = static_cast<size_t>(n.start * m_Rate);
        const size_t count = static_cast<size_t>(n.length * m_Rate);
        const double gainLeft = std::sqrt(0.5 * (1.0 - n.pan)), gainRight = std::sqrt(0.5 * (1.0 + n.pan));
        const double glide = count > 1 ? std::log(n.f1 / n.f0) / static_cast<double>(count) : 0.0;
        // Harmonics below the Nyquist frequency only.
        const double nyquist = 0.5 * m_Rate;
        Noise noise(seed);
        double phase = 0.0, low = 0.0;
        const double lowCoefficient = n.cutoff > 0.0 ? 1.0 - std::exp(-2.0 * kPi * n.cutoff / m_Rate) : 1.0;
        for (size_t i = 0; i < count && first + i < m_Left.size(); ++i) {
            const double t = static_cast<double>(i) / m_Rate;
            double f = n.f0 * std::exp(glide * static_cast<double>(i));
            if (n.vibrato > 0.0) f *= 1.0 + n.vibrato * std::sin(2.0 * kPi * 5.5 * t);
            phase += 2.0 * kPi * f / m_Rate;
            if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
            double v = 0.0;
            switch (n.wave) {
            case Wave::Sine:
                v = std::sin(phase);
                break;
            case Wave::Triangle:
                for (int k = 1; k <= 7 && k * f < nyquist; k += 2)
                    v += ((k / 2) % 2 ? -1.0 : 1.0) * std::sin(k * phase) / (k * k);
                v *= 8.0 / (kPi * kPi);
                break;
            case Wave::Square:
                for (int k = 1; k <= 9 && k * f < nyquist; k += 2) v += std::sin(k * phase) / k;
                v *= 4.0 / kPi;
                break;
            case Wave::Saw:
                for (int k = 1; k <= 8 && k * f < nyquist; ++k) v += ((k % 2) ? 1.0 : -1.0) * std::sin(k * phase) / k;
                v *= 2.0 / kPi;
                break;
            case Wave::Bell:
                v = std::sin(phase) + 0.5 * std::sin(2.76 * phase) + 0.25 * std::sin(5.4 * phase);
                v *= 0.55;
                break;
            case Wave::Noise:
                low += lowCoefficient * (noise.Next() - low);
                v = low;
                break;
            }
            double envelope = n.attack > 0.0 && t < n.attack ? t / n.attack : 1.0;
            if (n.decay > 0.0) envelope *= std::exp(-t / n.decay);
            // A short release at the end so that no note ends in a click.
            const double left = n.length - t;
            if (left < 0.01) envelope *= left / 0.01;
            v *= n.amplitude * envelope;
            m_Left[first + i] += static_cast<float>(v * gainLeft);
            m_Right[first + i] += static_cast<float>(v * gainRight);
        }
    }

    // Scales the loudest sample to `peak` of full scale and fades the last `fade` seconds out.
    zvtools::SoundData Render(unsigned int channels, double peak = 0.8, double fade = 0.02) const {
        float loudest = 0.0f;
        for (size_t i = 0; i < m_Left.size(); ++i) loudest = std::max({loudest, std::fabs(m_Left[i]), std::fabs(m_Right[i])});
        const double scale = loudest > 0.0f ? peak * 32767.0 / loudest : 0.0;
        const size_t fadeSamples = static_cast<size_t>(fade * m_Rate);
        zvtools::SoundData sound;
        sound.channels = channels;
        sound.bits = 16;
        sound.rate = m_Rate;
        sound.bytes.reserve(m_Left.size() * channels * 2);
        for (size_t i = 0; i < m_Left.size(); ++i) {
            double gain = scale;
            const size_t toEnd = m_Left.size() - i;
            if (toEnd < fadeSamples) gain *= static_cast<double>(toEnd) / static_cast<double>(fadeSamples);
            const double values[2] = {channels == 1 ? 0.5 * (m_Left[i] + m_Right[i]) : m_Left[i], m_Right[i]};
            for (unsigned int k = 0; k < channels; ++k) {
                const long v = std::lround(std::clamp(values[k] * gain, -32767.0, 32767.0));
                const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
                sound.bytes.push_back(static_cast<unsigned char>(u));
                sound.bytes.push_back(static_cast<unsigned char>(u >> 8));
            }
        }
        return sound;
    }

    std::vector<float>& Left() { return m_Left; }
    std::vector<float>& Right() { return m_Right; }

private:
    unsigned int m_Rate;
    std::vector<float> m_Left, m_Right;
};

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// ---- Effects --------------------------------------------------------------------------------------

struct Format {
    zvtools::OzdEncoding encoding;
    unsigned int channels;
    unsigned int rate;
};
// The effects take these in turn, so that every kind of file the clips read is on the disc.
constexpr Format kEffectFormats[] = {
    {zvtools::OzdEncoding::Pcmb, 1, 22050}, {zvtools::OzdEncoding::Gadp, 1, 32000},
    {zvtools::OzdEncoding::Pcmb, 2, 32000}, {zvtools::OzdEncoding::Gadp, 2, 22050},
    {zvtools::OzdEncoding::Pcmb, 1, 32000}, {zvtools::OzdEncoding::Gadp, 1, 22050},
    {zvtools::OzdEncoding::Pcmb, 2, 22050}, {zvtools::OzdEncoding::Gadp, 2, 32000},
};
// Streams trust one format and never read the header.
constexpr Format kStreamFormat = {zvtools::OzdEncoding::Pcmb, 2, 24000};

Note Tone(double start, double length, double f0, double f1, Wave wave, double amplitude, double pan = 0.0,
          double decay = 0.0) {
    Note n;
    n.start = start;
    n.length = length;
    n.f0 = f0;
    n.f1 = f1;
    n.wave = wave;
    n.amplitude = amplitude;
    n.pan = pan;
    n.decay = decay;
    return n;
}

Note Burst(double start, double length, double cutoff, double amplitude, double pan = 0.0, double decay = 0.0) {
    Note n = Tone(start, length, 1.0, 1.0, Wave::Noise, amplitude, pan, decay);
    n.cutoff = cutoff;
    n.attack = 0.001;
    return n;
}

// Notes of an arpeggio, one every `step` seconds.
void Arpeggio(Mix& mix, double start, double step, const std::vector<double>& notes, Wave wave, double amplitude,
              double length, double decay, double spread = 0.6) {
    for (size_t i = 0; i < notes.size(); ++i) {
        const double pan = notes.size() > 1 ? spread * (2.0 * static_cast<double>(i) / (notes.size() - 1) - 1.0) : 0.0;
        mix.Add(Tone(start + step * static_cast<double>(i), length, Midi(notes[i]), Midi(notes[i]), wave, amplitude, pan,
                     decay));
    }
}

// The recipe of each effect, by name.
void MakeEffect(const std::string& name, Mix& mix) {
    if (name == "FX_DROP") {
        mix.Add(Tone(0.0, 0.16, 900, 180, Wave::Triangle, 0.8, 0.0, 0.08));
        mix.Add(Burst(0.0, 0.05, 3000, 0.3));
    } else if (name == "FX_LOCK") {
        mix.Add(Tone(0.0, 0.09, 320, 300, Wave::Square, 0.5, 0.0, 0.03));
        mix.Add(Burst(0.0, 0.03, 5000, 0.4));
    } else if (name == "FX_ROTATE") {
        mix.Add(Tone(0.0, 0.06, 1400, 1900, Wave::Sine, 0.6, 0.0, 0.03));
    } else if (name == "FX_LINE1") {
        Arpeggio(mix, 0.0, 0.06, {72, 76, 79}, Wave::Square, 0.4, 0.2, 0.08);
    } else if (name == "FX_LINE4") {
        Arpeggio(mix, 0.0, 0.05, {72, 76, 79, 84, 88}, Wave::Square, 0.4, 0.35, 0.12);
        mix.Add(Tone(0.25, 0.5, Midi(84), Midi(84), Wave::Bell, 0.5, 0.0, 0.2));
    } else if (name == "FX_LEVELUP") {
        Arpeggio(mix, 0.0, 0.12, {67, 72, 76, 79}, Wave::Saw, 0.35, 0.4, 0.2);
        for (double note : {72.0, 76.0, 79.0}) mix.Add(Tone(0.5, 0.6, Midi(note), Midi(note), Wave::Saw, 0.25, 0.0, 0.3));
    } else if (name == "FX_WIN") {
        Arpeggio(mix, 0.0, 0.15, {60, 64, 67, 72, 76, 79}, Wave::Saw, 0.3, 0.5, 0.25);
        for (double note : {72.0, 76.0, 79.0, 84.0})
            mix.Add(Tone(0.9, 0.9, Midi(note), Midi(note), Wave::Square, 0.2, 0.0, 0.45));
    } else if (name == "FX_SPIN") {
        Note n = Tone(0.0, 0.3, 500, 1500, Wave::Triangle, 0.6, 0.0, 0.15);
        n.vibrato = 0.08;
        mix.Add(n);
    } else if (name == "FX_CHAIN") {
        Arpeggio(mix, 0.0, 0.07, {79, 83, 86, 91}, Wave::Bell, 0.5, 0.35, 0.12);
    } else if (name == "FX_LAND") {
        mix.Add(Tone(0.0, 0.12, 140, 60, Wave::Sine, 0.9, 0.0, 0.05));
        mix.Add(Burst(0.0, 0.06, 800, 0.5, 0.0, 0.02));
    } else if (name == "FX_STICK") {
        Note n = Tone(0.0, 0.18, 260, 520, Wave::Square, 0.4, 0.0, 0.08);
        n.vibrato = 0.15;
        mix.Add(n);
    } else if (name == "FX_GOLD") {
        for (double note : {76.0, 80.0, 83.0, 88.0}) mix.Add(Tone(0.0, 0.7, Midi(note), Midi(note), Wave::Bell, 0.3, 0.0, 0.3));
    } else if (name == "FX_SILVER") {
        for (double note : {69.0, 73.0, 76.0}) mix.Add(Tone(0.0, 0.6, Midi(note), Midi(note), Wave::Bell, 0.3, 0.0, 0.25));
    } else if (name == "FX_HOTLINE") {
        mix.Add(Burst(0.0, 0.4, 6000, 0.4, -0.3, 0.2));
        mix.Add(Tone(0.0, 0.4, 600, 1200, Wave::Saw, 0.3, 0.3, 0.2));
    } else if (name == "FX_FUSE") {
        mix.Add(Tone(0.0, 0.25, 200, 2400, Wave::Saw, 0.4, 0.0, 0.12));
        mix.Add(Burst(0.1, 0.15, 8000, 0.3, 0.0, 0.05));
    } else if (name == "FX_GARBAGE") {
        mix.Add(Burst(0.0, 0.35, 400, 0.8, 0.0, 0.15));
        mix.Add(Tone(0.0, 0.3, 90, 70, Wave::Triangle, 0.6, 0.0, 0.15));
    } else if (name == "FX_HOLD") {
        mix.Add(Tone(0.0, 0.1, 700, 900, Wave::Sine, 0.6, 0.0, 0.05));
        mix.Add(Tone(0.05, 0.08, 1050, 1050, Wave::Sine, 0.4, 0.0, 0.04));
    } else if (name == "FX_LCK01") {
        mix.Add(Burst(0.0, 0.04, 2500, 0.7, 0.0, 0.01));
        mix.Add(Tone(0.0, 0.05, 220, 200, Wave::Sine, 0.5, 0.0, 0.02));
    } else if (name == "MENU_GSL") {
        mix.Add(Tone(0.0, 0.12, 880, 880, Wave::Square, 0.35, 0.0, 0.05));
        mix.Add(Tone(0.06, 0.12, 1320, 1320, Wave::Square, 0.3, 0.0, 0.05));
    } else if (name == "MENU_GVT") {
        mix.Add(Tone(0.0, 0.05, 1800, 1800, Wave::Sine, 0.5, 0.0, 0.015));
    } else if (name == "SCROLL02") {
        mix.Add(Tone(0.0, 0.04, 2400, 2000, Wave::Triangle, 0.4, 0.0, 0.015));
    } else {
        mix.Add(Tone(0.0, 0.2, 660, 660, Wave::Sine, 0.5, 0.0, 0.1));
    }
}

double EffectLength(const std::string& name) {
    if (name == "FX_WIN") return 1.9;
    if (name == "FX_LEVELUP") return 1.2;
    if (name == "FX_GOLD" || name == "FX_SILVER" || name == "FX_LINE4") return 0.8;
    return 0.45;
}

// ---- Voice lines ----------------------------------------------------------------------------------

// Formant frequencies of a few vowels (first two).
struct Vowel {
    double f1, f2;
};
constexpr Vowel kA = {730, 1090}, kE = {530, 1840}, kI = {270, 2290}, kO = {570, 840}, kU = {300, 870};

// One syllable: a pulse of harmonics whose fundamental glides and whose formants move from one
// vowel to another.
struct Syllable {
    double start, length, pitch0, pitch1;
    Vowel from, to;
};

void AddVoice(Mix& mix, const std::vector<Syllable>& syllables) {
    const double rate = mix.Rate();
    for (const Syllable& s : syllables) {
        const size_t first = static_cast<size_t>(s.start * rate);
        const size_t count = static_cast<size_t>(s.length * rate);
        double phase = 0.0;
        for (size_t i = 0; i < count && first + i < mix.Left().size(); ++i) {
            const double x = static_cast<double>(i) / static_cast<double>(count);
            const double f0 = s.pitch0 + (s.pitch1 - s.pitch0) * x;
            const double f1 = s.from.f1 + (s.to.f1 - s.from.f1) * x;
            const double f2 = s.from.f2 + (s.to.f2 - s.from.f2) * x;
            phase += 2.0 * kPi * f0 / rate;
            if (phase > 2.0 * kPi) phase -= 2.0 * kPi;
            double v = 0.0;
            for (int k = 1; k * f0 < 0.45 * rate && k <= 40; ++k) {
                const double h = k * f0;
                const double a = std::exp(-std::pow((h - f1) / 120.0, 2)) + 0.6 * std::exp(-std::pow((h - f2) / 180.0, 2)) +
                                 0.3 * std::exp(-std::pow((h - 2600.0) / 300.0, 2));
                v += a * std::sin(k * phase) / std::sqrt(static_cast<double>(k));
            }
            const double envelope = std::sin(kPi * x);
            mix.Left()[first + i] += static_cast<float>(0.3 * v * envelope);
            mix.Right()[first + i] += static_cast<float>(0.3 * v * envelope);
        }
    }
}

void MakeVoice(const std::string& name, Mix& mix) {
    if (name == "VO_WONDR") {
        AddVoice(mix, {{0.05, 0.28, 150, 190, kU, kA}, {0.36, 0.2, 180, 160, kO, kE}, {0.6, 0.42, 170, 120, kU, kO}});
    } else {
        AddVoice(mix, {{0.05, 0.25, 200, 230, kE, kE}, {0.33, 0.22, 220, 190, kE, kI}, {0.58, 0.45, 190, 130, kE, kA}});
    }
}

// ---- Music ------------------------------------------------------------------------------------------

// Chords as semitones above the key's root.
const std::vector<std::vector<int>> kMajorProgression = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
const std::vector<std::vector<int>> kMinorProgression = {{0, 3, 7}, {8, 12, 15}, {3, 7, 10}, {10, 14, 17}};

// A loop of chords over a bass, an arpeggio and a beat, in the track's key and tempo.
void MakeTrack(int number, Mix& mix) {
    const double root = 45.0 + static_cast<double>((number * 5) % 12);
    const double beat = 60.0 / (96.0 + static_cast<double>((number * 7) % 40));
    const bool minor = number % 2 == 0;
    const auto& chords = minor ? kMinorProgression : kMajorProgression;
    const Wave leads[] = {Wave::Square, Wave::Triangle, Wave::Bell, Wave::Saw};
    const Wave lead = leads[number % 4];
    const int beats = static_cast<int>(mix.Seconds() / beat);
    for (int b = 0; b < beats; ++b) {
        const double t = b * beat;
        const std::vector<int>& chord = chords[static_cast<size_t>(b / 4) % chords.size()];
        if (b % 4 == 0) {
            // The pad holds the chord for the bar.
            for (int tone : chord)
                mix.Add(Tone(t, 4 * beat, Midi(root + 12 + tone), Midi(root + 12 + tone), Wave::Sine, 0.12,
                             tone % 2 ? 0.4 : -0.4));
        }
        mix.Add(Tone(t, beat * 0.9, Midi(root + chord[0]), Midi(root + chord[0]), Wave::Triangle, 0.45, 0.0, beat * 0.5));
        for (int half = 0; half < 2; ++half) {
            const int tone = chord[static_cast<size_t>(2 * b + half) % chord.size()] + (half ? 12 : 0);
            mix.Add(Tone(t + half * beat / 2, beat / 2, Midi(root + 24 + tone), Midi(root + 24 + tone), lead, 0.18,
                         half ? 0.5 : -0.5, beat * 0.3));
            // Off-beat hats.
            if (half) mix.Add(Burst(t + beat / 2, 0.05, 7000, 0.12, 0.2, 0.015), static_cast<uint32_t>(number * 1000 + b));
        }
        if (b % 2 == 0) mix.Add(Tone(t, 0.18, 120, 50, Wave::Sine, 0.6, 0.0, 0.07));
    }
}

double TrackLength(int number) { return 8.0 + static_cast<double>(number % 5); }

// ---- Rank-ups ---------------------------------------------------------------------------------------

struct World {
    const char* folder;
    const char* code;
    int key;  // MIDI note of the world's key
};
constexpr World kWorlds[] = {{"forstwld", "FOR", 62}, {"mtnwld", "MTN", 64}, {"oceanwld", "OCN", 60},
                             {"firewld", "FIR", 65}, {"cloudwld", "CLD", 67}, {"icewld", "ICE", 69}};
constexpr int kRankUpNames = 10;

std::string RankUpName(const World& world, int line) {
    char text[16];
    std::snprintf(text, sizeof text, "RU%s%02d", world.code, line);
    return text;
}

// Lines 2, 4 and 6 of the list hold the major rank-ups, which are streamed.
bool IsMajorLine(int line) { return line == 2 || line == 4 || line == 6; }

// A fanfare: swelling brass chords up the scale, a drum roll, then the held key chord.
void MakeFanfare(const World& world, int stage, Mix& mix) {
    const double key = world.key - 12 + stage;
    const int steps[] = {0, 5, 7, 0};
    for (int i = 0; i < 4; ++i) {
        const double t = 0.2 + 1.2 * i;
        for (int tone : {0, 4, 7, 12}) {
            Note n = Tone(t, 1.1, Midi(key + steps[i] + tone), Midi(key + steps[i] + tone), Wave::Saw, 0.15,
                          tone == 4 ? -0.5 : tone == 7 ? 0.5 : 0.0, 0.8);
            n.attack = 0.08;
            mix.Add(n);
        }
        mix.Add(Tone(t, 0.3, 110, 55, Wave::Sine, 0.5, 0.0, 0.1));
    }
    mix.Add(Burst(4.6, 0.8, 1500, 0.35, 0.0, 0.0), static_cast<uint32_t>(stage));
    for (int tone : {0, 4, 7, 12, 16}) {
        Note n = Tone(5.4, mix.Seconds() - 5.5, Midi(key + 12 + tone), Midi(key + 12 + tone), Wave::Square, 0.1,
                      (tone % 3 - 1) * 0.5, 1.5);
        n.attack = 0.05;
        n.vibrato = 0.004;
        mix.Add(n);
    }
    Arpeggio(mix, 5.4, 0.09, {key + 24, key + 28, key + 31, key + 36, key + 40}, Wave::Bell, 0.25, 0.8, 0.3);
}

// The minor rank-ups (lines 7 to 10) are chimes; lines 1, 3 and 5 short stingers.
void MakeRankUpEffect(const World& world, int line, Mix& mix) {
    const double key = world.key;
    if (line >= 7) {
        const int n = line - 7;
        Arpeggio(mix, 0.0, 0.08, {key + n, key + 4 + n, key + 7 + n, key + 12 + n}, Wave::Bell, 0.4, 0.5, 0.2);
    } else {
        mix.Add(Tone(0.0, 0.35, Midi(key + line), Midi(key + line + 12), Wave::Triangle, 0.5, 0.0, 0.15));
    }
}

// ---- Files ------------------------------------------------------------------------------------------

// Writes the file beside its name and renames it (a build running beside this one never reads
// a half-written file), making its folders first.
bool Store(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string error;
    return zvtools::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), &error);
}

bool WriteSound(const std::string& path, const Mix& mix, const Format& format, double peak = 0.8) {
    std::vector<unsigned char> file;
    std::string error;
    if (!zvtools::BuildOzd(mix.Render(format.channels, peak), format.encoding, &file, &error)) {
        std::fprintf(stderr, "zvsounds: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (!Store(path, file)) {
        std::fprintf(stderr, "zvsounds: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Every sound the rule scripts play, the well's hold, the landing bounce and the front end.
const char* const kEffects[] = {"FX_DROP",  "FX_LOCK",   "FX_ROTATE", "FX_LINE1",  "FX_LINE4", "FX_LEVELUP",
                                "FX_WIN",   "FX_SPIN",   "FX_CHAIN",  "FX_LAND",   "FX_STICK", "FX_GOLD",
                                "FX_SILVER", "FX_HOTLINE", "FX_FUSE",  "FX_GARBAGE", "FX_HOLD", "FX_LCK01",
                                "MENU_GSL", "MENU_GVT",  "SCROLL02"};
const char* const kVoices[] = {"VO_WONDR", "VO_EXLNT"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: zvsounds <disc folder>\n");
        return 2;
    }
    const std::string disc = argv[1];
    const std::string effects = disc + "/sound/effects/";
    bool ok = true;
    size_t formatIndex = 0;
    auto effectFormat = [&]() { return kEffectFormats[formatIndex++ % (sizeof kEffectFormats / sizeof kEffectFormats[0])]; };

    for (const char* name : kEffects) {
        const Format format = effectFormat();
        Mix mix(format.rate, EffectLength(name));
        MakeEffect(name, mix);
        ok = WriteSound(effects + name + ".ozd", mix, format) && ok;
    }
    for (const char* name : kVoices) {
        const Format format = {std::string(name) == "VO_WONDR" ? zvtools::OzdEncoding::Gadp : zvtools::OzdEncoding::Pcmb,
                               1, 22050};
        Mix mix(format.rate, 1.2);
        MakeVoice(name, mix);
        ok = WriteSound(disc + "/sound/dialogue/english/" + name + ".ozd", mix, format) && ok;
    }
    for (const World& world : kWorlds) {
        std::string list;
        int stage = 0;
        for (int line = 1; line <= kRankUpNames; ++line) {
            const std::string name = RankUpName(world, line);
            list += name + "\r\n";
            if (IsMajorLine(line)) {
                Mix mix(kStreamFormat.rate, 8.0 + stage);
                MakeFanfare(world, stage++, mix);
                ok = WriteSound(effects + name + ".ozd", mix, kStreamFormat, 0.7) && ok;
            } else {
                const Format format = effectFormat();
                Mix mix(format.rate, line >= 7 ? 0.9 : 0.45);
                MakeRankUpEffect(world, line, mix);
                ok = WriteSound(effects + name + ".ozd", mix, format) && ok;
            }
        }
        ok = Store(disc + "/world/" + world.folder + "/rankup.txt", std::vector<unsigned char>(list.begin(), list.end())) && ok;
    }
    // The music last: the build knows the disc's sounds are complete by its last track.
    for (int number = 1; number <= 13; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "/sound/music/BGM%02d.ozd", number);
        Mix mix(kStreamFormat.rate, TrackLength(number));
        MakeTrack(number, mix);
        ok = WriteSound(disc + name, mix, kStreamFormat, 0.6) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "zvsounds: cannot write the sounds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
