// Runs the benchmarks and prints (in CPU time, steadier on a shared machine; wall-clock time for
// the benchmarks that measure it, those that wait on a server), for each pair named
// BM_<Case>_<Side> and BM_<Case>_Raw..., the ratio of the library's time to the raw baseline's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // A benchmark that waits on a server is judged by the wall clock.
      const std::string name = run.benchmark_name();
      const bool real = name.find("/real_time") != std::string::npos;
      times_[name] = real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
  }

  void PrintRatios() const {
    std::map<std::string, std::pair<double, double>> cases;  // case -> (ours, raw)
    for (const auto& [name, time] : times_) {
      std::string n = name.rfind("BM_", 0) == 0 ? name.substr(3) : name;
      size_t cut = n.rfind('_', n.find('/'));  // in the name, not in "/real_time"
      if (cut == std::string::npos) continue;
      std::string key = n.substr(0, cut);
      std::string side = n.substr(cut + 1);
      size_t slash = side.find('/');  // arguments follow the side
      std::string args = slash == std::string::npos ? "" : side.substr(slash);
      side = side.substr(0, slash);
      auto& pair = cases[key + args];
      (side.rfind("Raw", 0) == 0 ? pair.second : pair.first) = time;
    }
    std::printf("\nratio (library / raw baseline)\n");
    for (const auto& [key, pair] : cases)
      if (pair.first > 0 && pair.second > 0)
        std::printf("  %-40s %6.2f x\n", key.c_str(), pair.first / pair.second);
    PrintGrowth();
  }

  // For a benchmark run at several database sizes (its last argument), the time at
  // each size over the time at the smallest: the cost must follow the examinee's own
  // rows, not the size of the tables.
  void PrintGrowth() const {
    std::map<std::string, std::map<long, double>> sizes;  // name -> size -> time
    for (const auto& [name, time] : times_) {
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      try {
        sizes[name.substr(0, slash)][std::stol(name.substr(slash + 1))] = time;
      } catch (const std::exception&) {
      }
    }
    bool header = false;
    for (const auto& [name, bySize] : sizes) {
      if (bySize.size() < 2 || bySize.begin()->first < 1000) continue;  // not a size series
      if (!header) std::printf("\ngrowth (time at a size / time at the smallest size)\n");
      header = true;
      const auto& [smallest, base] = *bySize.begin();
      for (const auto& [size, time] : bySize)
        if (size != smallest && base > 0)
          std::printf("  %-32s %8ld / %-8ld %6.2f x\n", name.c_str(), size, smallest, time / base);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
