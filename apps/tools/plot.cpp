// marrowfell-plot: a frame-time graph from a --frame-times file.
//
//   marrowfell-plot FRAMES.csv OUT.png [--title TEXT]
//
// The "frame,ms" lines become one column per run of frames (its lowest and
// highest time, the highest marked, and the mean), on a log scale from 0.01 to 100 ms, with two
// lines across: 16.7 ms (60 fps here) and 16.7 / 9 ms (60 fps on a phone nine
// times slower). Prints the figures the picture shows.
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace {

constexpr double kFrameMs = 1000.0 / 60, kPhoneSlowdown = 9, kPhoneMs = kFrameMs / kPhoneSlowdown;
constexpr double kLogMin = -2, kLogMax = 2;  // 0.01 ms .. 100 ms
constexpr int kWidth = 1400, kHeight = 720, kLeft = 90, kRight = 40, kTop = 80, kBottom = 60;

struct Rgb {
  uint8_t r, g, b;
};

class Image {
 public:
  Image(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 3, 255) {}
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(size_t(y) * w_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, c);
  }
  void DashedH(int x0, int x1, int y, Rgb c) {
    for (int x = x0; x <= x1; ++x)
      if ((x / 6) % 3 != 2) Fill(x, y, x, y + 1, c);
  }
  // stb_easy_font's quads, scaled.
  void Text(int x, int y, const std::string& s, Rgb c, int scale = 2) {
    static char buf[64 * 1024];
    std::string copy = s;
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buf, sizeof buf);
    for (int q = 0; q < quads; ++q) {
      const float* v = reinterpret_cast<const float*>(buf + q * 64);
      const float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];  // vertices 0 and 2, 16 bytes each
      Fill(x + int(qx0 * scale), y + int(qy0 * scale), x + int(qx1 * scale) - 1, y + int(qy1 * scale) - 1, c);
    }
  }
  bool WritePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

int YOf(double ms) {
  const double l = std::clamp(std::log10(std::max(ms, 1e-6)), kLogMin, kLogMax);
  return kTop + int((kLogMax - l) / (kLogMax - kLogMin) * (kHeight - kTop - kBottom));
}

std::string Fixed(double v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

bool ReadFrameTimes(const std::string& path, std::vector<double>& ms, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line.rfind("frame", 0) == 0) continue;
    const auto comma = line.find(',');
    try {
      if (comma == std::string::npos) throw std::invalid_argument("no comma");
      ms.push_back(std::stod(line.substr(comma + 1)));
    } catch (const std::exception&) {
      error = path + ":" + std::to_string(lineNo) + ": expected \"frame,ms\", got \"" + line + "\"";
      return false;
    }
  }
  if (ms.empty()) {
    error = path + ": no frame times";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string csv, png, title = "frame times";
  CLI::App app{"Draw a frame-time graph (PNG) from a --frame-times file."};
  app.add_option("FRAMES", csv, "\"frame,ms\" lines")->required();
  app.add_option("OUT", png, "The PNG to write")->required();
  app.add_option("--title", title, "Text above the graph");
  CLI11_PARSE(app, argc, argv);

  std::vector<double> ms;
  std::string error;
  if (!ReadFrameTimes(csv, ms, error)) {
    std::fprintf(stderr, "marrowfell-plot: %s\n", error.c_str());
    return 1;
  }

  Image img(kWidth, kHeight);
  const int x0 = kLeft, x1 = kWidth - kRight, y0 = kTop, y1 = kHeight - kBottom;
  const Rgb axis{40, 40, 40}, grid{225, 225, 225}, spread{185, 205, 240}, peak{60, 100, 200}, mean{20, 30, 90};
  const Rgb red{210, 40, 40}, orange{230, 140, 0};

  // Decades and their halves, labelled on the left.
  for (int e = int(kLogMin); e <= int(kLogMax); ++e) {
    const double v = std::pow(10.0, e);
    img.Fill(x0, YOf(v), x1, YOf(v), grid);
    if (e < kLogMax) img.Fill(x0, YOf(5 * v), x1, YOf(5 * v), grid);
    img.Text(8, YOf(v) - 6, Fixed(v, e < 0 ? -e : 0) + " ms", axis);
  }

  // One column per pixel: the spread of its frames and their mean.
  const int cols = x1 - x0;
  const size_t n = ms.size();
  for (int c = 0; c < cols; ++c) {
    const size_t a = n * size_t(c) / size_t(cols), b = std::max(a + 1, n * size_t(c + 1) / size_t(cols));
    if (a >= n) break;
    double lo = ms[a], hi = ms[a], sum = 0;
    for (size_t i = a; i < std::min(b, n); ++i) lo = std::min(lo, ms[i]), hi = std::max(hi, ms[i]), sum += ms[i];
    img.Fill(x0 + c, YOf(hi), x0 + c, YOf(lo), spread);
    img.Fill(x0 + c, YOf(hi), x0 + c, YOf(hi) + 1, peak);
    const int ym = YOf(sum / double(std::min(b, n) - a));
    img.Fill(x0 + c, ym, x0 + c, ym + 1, mean);
  }

  img.DashedH(x0, x1, YOf(kFrameMs), red);
  img.Text(x1 - 330, YOf(kFrameMs) - 22, "16.7 ms: 60 fps on this machine", red);
  img.DashedH(x0, x1, YOf(kPhoneMs), orange);
  img.Text(x1 - 420, YOf(kPhoneMs) - 22, "1.85 ms: 60 fps on a phone 9x slower", orange);

  img.Fill(x0, y0, x0 + 1, y1, axis);
  img.Fill(x0, y1, x1, y1 + 1, axis);
  for (int k = 0; k <= 10; ++k) {
    const int x = x0 + (x1 - x0) * k / 10;
    img.Fill(x, y1, x, y1 + 6, axis);
    img.Text(x - (k == 10 ? 40 : 12), y1 + 12, std::to_string(n * size_t(k) / 10), axis);
  }
  img.Text(x0 + (x1 - x0) / 2 - 30, y1 + 36, "frame", axis);

  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  auto pct = [&](double p) { return sorted[std::min(n - 1, size_t(p * double(n - 1)))]; };
  double total = 0;
  for (double v : ms) total += v;
  const auto overPhone = std::count_if(ms.begin(), ms.end(), [](double v) { return v > kPhoneMs; });
  const auto overFrame = std::count_if(ms.begin(), ms.end(), [](double v) { return v > kFrameMs; });
  const std::string figures = std::to_string(n) + " frames, mean " + Fixed(total / double(n), 3) + " ms, median " +
                              Fixed(pct(0.5), 3) + " ms, p99 " + Fixed(pct(0.99), 3) + " ms, max " +
                              Fixed(sorted.back(), 2) + " ms; over 1.85 ms: " + std::to_string(overPhone) +
                              ", over 16.7 ms: " + std::to_string(overFrame);
  const std::string summary = title + ": " + figures;
  img.Text(x0, 10, title, axis, 3);
  img.Text(x0, 44, figures, axis);

  if (!img.WritePng(png)) {
    std::fprintf(stderr, "marrowfell-plot: cannot write %s\n", png.c_str());
    return 1;
  }
  std::printf("%s\n  graph: %s\n", summary.c_str(), png.c_str());
  return 0;
}
