// make_sounds: synthesises the game's three sound cues as WAV files.
//
//   cmake --build build/tools --target make_sounds
//   build/tools/tools/make_sounds/make_sounds assets/sounds
//
// Writes sound1.wav (explosion, 0.90 s), sound2.wav (bonus picked up, 0.80 s) and sound3.wav
// (a player's death, 0.70 s) into the folder given (default: the current one): PCM, 16-bit,
// stereo, 44,100 Hz, with the plain 44-byte header. The noise comes from a fixed seed, so the
// files come out the same on every run. Each sound is scaled so that its loudest sample sits
// a little below full scale, and fades to zero at its end so that a cut-off never clicks.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double twoPi = 2.0 * std::numbers::pi;

struct Frame {
    double left = 0;
    double right = 0;
};
using Sound = std::vector<Frame>;

// A small xorshift generator: the same noise on every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t state_;
};

Sound blank(double seconds) {
    return Sound(static_cast<std::size_t>(std::lround(seconds * sampleRate)));
}

// A short linear fade at both ends, so the sound starts and stops on zero.
void softEdges(Sound& s, double fadeInSeconds, double fadeOutSeconds) {
    const auto in = static_cast<std::size_t>(fadeInSeconds * sampleRate);
    const auto out = static_cast<std::size_t>(fadeOutSeconds * sampleRate);
    for (std::size_t i = 0; i < in && i < s.size(); ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(in);
        s[i].left *= g;
        s[i].right *= g;
    }
    for (std::size_t i = 0; i < out && i < s.size(); ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(out);
        s[s.size() - 1 - i].left *= g;
        s[s.size() - 1 - i].right *= g;
    }
}

// Scales the sound so that its loudest sample reaches peakDb (dB below full scale).
void normalise(Sound& s, double peakDb) {
    double peak = 0;
    for (const Frame& f : s)
        peak = std::max({peak, std::abs(f.left), std::abs(f.right)});
    if (peak <= 0)
        return;
    const double gain = std::pow(10.0, peakDb / 20.0) / peak;
    for (Frame& f : s) {
        f.left *= gain;
        f.right *= gain;
    }
}

// Cue 1: a burst of noise that darkens as it dies away, over a thump whose pitch drops.
Sound explosion() {
    Sound s = blank(0.90);
    Noise common(0x51A7B00Du), leftOnly(0x0BADCAFEu), rightOnly(0x2545F491u);
    double lowL = 0, lowR = 0; // one-pole low-pass state per side
    double thumpPhase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // The filter closes from about 4 kHz to 250 Hz: a crack first, then a rumble.
        const double cutoff = 250.0 + 3800.0 * std::exp(-t / 0.12);
        const double a = 1.0 - std::exp(-twoPi * cutoff / sampleRate);
        const double c = common.next();
        lowL += a * (0.75 * c + 0.25 * leftOnly.next() - lowL);
        lowR += a * (0.75 * c + 0.25 * rightOnly.next() - lowR);
        const double noiseEnv = std::exp(-t / 0.22) * (1.0 - std::exp(-t / 0.003));
        // The rumble needs more gain as the filter closes, or it would vanish.
        const double noiseGain = 1.0 + 2.5 * (1.0 - std::exp(-t / 0.15));

        const double thumpFreq = 38.0 + 85.0 * std::exp(-t / 0.08);
        thumpPhase += twoPi * thumpFreq / sampleRate;
        const double thump = std::sin(thumpPhase) * std::exp(-t / 0.18);

        s[i].left = noiseEnv * noiseGain * lowL + 0.7 * thump;
        s[i].right = noiseEnv * noiseGain * lowR + 0.7 * thump;
    }
    // A gentle saturation: the burst sounds fuller and its loudest moments are rounded off.
    normalise(s, 0.0);
    for (Frame& f : s) {
        f.left = std::tanh(2.0 * f.left);
        f.right = std::tanh(2.0 * f.right);
    }
    softEdges(s, 0.001, 0.05);
    normalise(s, -1.5);
    return s;
}

// Cue 2: five bell-like notes rising through a major chord, each ringing on under the next.
Sound bonusPickup() {
    Sound s = blank(0.80);
    // C6, E6, G6, C7, E7.
    const double notes[] = {1046.50, 1318.51, 1567.98, 2093.00, 2637.02};
    const double spacing = 0.075;
    for (int n = 0; n < 5; ++n) {
        const double start = n * spacing;
        // The notes step from left to right and back to the middle.
        const double pan = std::array<double, 5>{-0.35, -0.15, 0.15, 0.35, 0.0}[n];
        const double leftGain = std::sqrt(0.5 * (1.0 - pan));
        const double rightGain = std::sqrt(0.5 * (1.0 + pan));
        const double f = notes[n];
        const double ring = n == 4 ? 0.25 : 0.16; // the top note rings longest
        for (std::size_t i = static_cast<std::size_t>(start * sampleRate); i < s.size(); ++i) {
            const double t = static_cast<double>(i) / sampleRate - start;
            const double env = std::exp(-t / ring) * (1.0 - std::exp(-t / 0.004));
            // A bright partial an octave up and a faint inharmonic one give the bell colour.
            const double v = std::sin(twoPi * f * t) + 0.35 * std::sin(twoPi * 2.0 * f * t) +
                             0.12 * std::sin(twoPi * 2.76 * f * t) * std::exp(-t / 0.04);
            s[i].left += env * leftGain * v;
            s[i].right += env * rightGain * v;
        }
    }
    softEdges(s, 0.0, 0.06);
    normalise(s, -2.0);
    return s;
}

// Cue 3: a hollow tone that slides down two and a half octaves, wobbling as it falls.
Sound death() {
    Sound s = blank(0.70);
    double phaseL = 0, phaseR = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double base = 110.0 + 590.0 * std::exp(-t / 0.28);
        // The wobble quickens a little as the tone sinks.
        const double wobble = 1.0 + 0.07 * std::sin(twoPi * (7.0 * t + 4.0 * t * t));
        const double f = base * wobble;
        // A hair of detune between the sides widens the tone.
        phaseL += twoPi * f * 0.997 / sampleRate;
        phaseR += twoPi * f * 1.003 / sampleRate;
        auto voice = [](double p) {
            // The first odd harmonics of a square, rounded off: hollow but not harsh.
            return std::sin(p) + std::sin(3 * p) / 5.0 + std::sin(5 * p) / 14.0;
        };
        // Loud at first, sinking with the pitch, and a quicker fade over the last quarter.
        const double fall = 0.3 + 0.7 * std::exp(-t / 0.25);
        const double tail = t < 0.52 ? 1.0 : std::exp(-(t - 0.52) / 0.07);
        const double env = (1.0 - std::exp(-t / 0.01)) * fall * tail;
        s[i].left = env * voice(phaseL);
        s[i].right = env * voice(phaseR);
    }
    softEdges(s, 0.0, 0.04);
    // A steady tone sounds louder than a burst at the same peak: set it a little lower.
    normalise(s, -3.0);
    return s;
}

void putU16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

std::int16_t toSample(double v) {
    const double scaled = std::round(v * 32767.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32767.0, 32767.0));
}

// The whole file: RIFF header, 16-byte fmt chunk, data chunk, little-endian throughout.
std::vector<unsigned char> wavFile(const Sound& s) {
    constexpr std::uint16_t channels = 2, bits = 16;
    constexpr std::uint16_t blockAlign = channels * bits / 8;
    const auto dataSize = static_cast<std::uint32_t>(s.size() * blockAlign);
    std::vector<unsigned char> out;
    out.reserve(44 + dataSize);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putU32(out, 36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, channels);
    putU32(out, sampleRate);
    putU32(out, sampleRate * blockAlign);
    putU16(out, blockAlign);
    putU16(out, bits);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putU32(out, dataSize);
    for (const Frame& f : s) {
        putU16(out, static_cast<std::uint16_t>(toSample(f.left)));
        putU16(out, static_cast<std::uint16_t>(toSample(f.right)));
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu bytes, %.3f s\n", path.c_str(), bytes.size(),
                static_cast<double>(bytes.size() - 44) / (4.0 * sampleRate));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: make_sounds [output-folder]\n");
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: make_sounds [output-folder]\n");
        return 2;
    }
    std::string dir = argc == 2 ? argv[1] : ".";
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const bool ok = writeFile(dir + "sound1.wav", wavFile(explosion())) &&
                    writeFile(dir + "sound2.wav", wavFile(bonusPickup())) &&
                    writeFile(dir + "sound3.wav", wavFile(death()));
    return ok ? 0 : 1;
}
