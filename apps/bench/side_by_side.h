#pragma once
// Our layer and the bare library doing the same work, timed in the same
// iteration: the layer's time is the benchmark's own, and the two averages
// and their ratio are reported as counters, so the layer's cost shows on any
// machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace mf::bench {

class SideBySide {
 public:
  template <class Layer, class Bare>
  void Iteration(benchmark::State& state, Layer&& layer, Bare&& bare) {
    auto t0 = Clock::now();
    layer();
    auto t1 = Clock::now();
    bare();
    auto t2 = Clock::now();
    const double l = std::chrono::duration<double>(t1 - t0).count();
    layer_ += l;
    bare_ += std::chrono::duration<double>(t2 - t1).count();
    ++iterations_;
    state.SetIterationTime(l);
  }

  int64_t iterations() const { return iterations_; }

  void Report(benchmark::State& state) const {
    if (iterations_ == 0) return;
    state.counters["layer_ms"] = layer_ / static_cast<double>(iterations_) * 1e3;
    state.counters["bare_ms"] = bare_ / static_cast<double>(iterations_) * 1e3;
    state.counters["ratio"] = layer_ / bare_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  double layer_ = 0, bare_ = 0;
  int64_t iterations_ = 0;
};

}  // namespace mf::bench
