// marrowfell-wav: loudness of a recorded mix (a WAV file from OpenAL Soft's
// wave writer, 16-bit or float PCM, any channel count).
//
//   marrowfell-wav rms FILE                       RMS and peak of the whole file
//   marrowfell-wav rms FILE --at 1.5 --at 3.2 --window 0.1
//                                                 RMS of each window starting at the given seconds
//
// Prints JSON: {"seconds": .., "rms": .., "peak": .., "windows": [..]}, levels 0..1.
// Errors go to stderr with exit code 1.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Pcm {
  int rate = 0, channels = 0;
  std::vector<float> frames;  // mono: the mean of the channels
};

uint32_t U32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
         uint32_t(uint8_t(p[3])) << 24;
}
uint16_t U16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }

Pcm Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE"))
    throw std::runtime_error(path + " is not a WAV file");
  Pcm pcm;
  int format = 0, bits = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    size_t size = U32(&bytes[at + 4]);
    const char* body = &bytes[at + 8];
    if (id == "fmt " && size >= 16) {
      format = U16(body);
      pcm.channels = U16(body + 2);
      pcm.rate = int(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && size >= 26) format = U16(body + 24);  // the sub-format's first two bytes
    } else if (id == "data") {
      // A writer killed before closing leaves the size unset: read to the end.
      size_t avail = bytes.size() - (at + 8);
      if (size == 0 || size > avail) size = avail;
      if (pcm.channels <= 0 || !((format == 1 && bits == 16) || (format == 3 && bits == 32)))
        throw std::runtime_error(path + ": only 16-bit or float PCM is read (format " + std::to_string(format) + ", " +
                                 std::to_string(bits) + " bits)");
      const size_t bytesPerFrame = size_t(pcm.channels) * size_t(bits / 8);
      const size_t n = size / bytesPerFrame;
      pcm.frames.resize(n);
      for (size_t f = 0; f < n; ++f) {
        float sum = 0;
        for (int c = 0; c < pcm.channels; ++c) {
          const char* p = body + f * bytesPerFrame + size_t(c) * size_t(bits / 8);
          if (format == 1) {
            sum += float(int16_t(U16(p))) / 32768.f;
          } else {
            float v;
            std::memcpy(&v, p, 4);
            sum += v;
          }
        }
        pcm.frames[f] = sum / float(pcm.channels);
      }
      return pcm;
    }
    at += 8 + size + (size & 1);
  }
  throw std::runtime_error(path + " has no data chunk");
}

double Rms(const Pcm& pcm, size_t from, size_t to) {
  to = std::min(to, pcm.frames.size());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(pcm.frames[i]) * pcm.frames[i];
  return std::sqrt(sum / double(to - from));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Loudness of a recorded mix"};
  app.require_subcommand(1);
  auto* rms = app.add_subcommand("rms", "RMS and peak of a WAV file");
  std::string file;
  std::vector<double> at;
  double window = 0.1;
  rms->add_option("file", file, "WAV file")->required();
  rms->add_option("--at", at, "Start of a window, seconds (repeatable)");
  rms->add_option("--window", window, "Window length, seconds")->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);
  try {
    Pcm pcm = Read(file);
    float peak = 0;
    for (float v : pcm.frames) peak = std::max(peak, std::abs(v));
    nlohmann::json out = {{"seconds", double(pcm.frames.size()) / std::max(pcm.rate, 1)},
                          {"rms", Rms(pcm, 0, pcm.frames.size())},
                          {"peak", peak},
                          {"windows", nlohmann::json::array()}};
    for (double s : at) {
      size_t from = size_t(std::max(0.0, s) * pcm.rate);
      out["windows"].push_back(Rms(pcm, from, from + size_t(window * pcm.rate)));
    }
    std::cout << out.dump() << '\n';
  } catch (const std::exception& e) {
    std::cerr << "marrowfell-wav: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
