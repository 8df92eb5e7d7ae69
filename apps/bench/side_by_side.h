#pragma once
// Our layer and the bare library doing the same work, timed in the same
// iteration. The layer's time is the benchmark's own; the counters give both
// averages and their ratio, so the layer's cost shows on any machine.
//
// The two sides take turns going first, so that neither always runs in the
// other's warm caches. The ratio is the median over kBlocks consecutive runs
// of iterations (each run's layer total over its bare total): a load spike on
// a shared machine moves one run's ratio, not the median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace mf::bench {

class SideBySide {
 public:
  static constexpr size_t kBlocks = 9;

  template <class Layer, class Bare>
  void Iteration(benchmark::State& state, Layer&& layer, Bare&& bare) {
    double l, b;
    if (samples_.size() % 2 == 0) {
      l = Seconds(layer);
      b = Seconds(bare);
    } else {
      b = Seconds(bare);
      l = Seconds(layer);
    }
    samples_.push_back({l, b});
    state.SetIterationTime(l);
  }

  int64_t iterations() const { return static_cast<int64_t>(samples_.size()); }

  void Report(benchmark::State& state) const {
    const size_t n = samples_.size();
    if (n == 0) return;
    double layer = 0, bare = 0;
    for (auto& s : samples_) {
      layer += s.layer;
      bare += s.bare;
    }
    state.counters["layer_ms"] = layer / static_cast<double>(n) * 1e3;
    state.counters["bare_ms"] = bare / static_cast<double>(n) * 1e3;
    const size_t blocks = std::min(kBlocks, n);
    std::vector<double> ratios;
    for (size_t k = 0; k < blocks; ++k) {
      double l = 0, b = 0;
      for (size_t i = k * n / blocks; i < (k + 1) * n / blocks; ++i) {
        l += samples_[i].layer;
        b += samples_[i].bare;
      }
      ratios.push_back(b > 0 ? l / b : 0);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_lo"] = ratios.front();
    state.counters["ratio_hi"] = ratios.back();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Sample {
    double layer, bare;
  };

  template <class F>
  static double Seconds(F& f) {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

  std::vector<Sample> samples_;
};

}  // namespace mf::bench
