// The benchmark executable's main: Google Benchmark's own flags, with a
// reporter around the chosen one that adds the ratio counters of the
// relations to each line and prints the summary ratios at the end.
// With --benchmark_repetitions=N the summary ratios take each benchmark at
// its fastest repetition (see RatioReporter::best_); the aggregates-only
// flags hide the repetitions from the reporter, and with them the summary.
// One flag of its own: --u8_iterations=N runs every benchmark exactly N
// iterations, once (for instruction counts under callgrind, where the
// timed search for an iteration count would only add noise).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

struct Relation {
  std::string name, baseline, counter;
};
struct Summary {
  std::string label, name, baseline;
};
std::vector<Relation>& relations() {
  static std::vector<Relation> r;
  return r;
}
std::vector<Summary>& summaries() {
  static std::vector<Summary> s;
  return s;
}

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

  bool ReportContext(const Context& context) override {
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto pps = run.counters.find(kPixelsPerSecond);
      if (pps == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;  // as registered
      rate_[name] = pps->second.value;
      const auto seen = best_.emplace(name, pps->second.value);
      if (!seen.second) {  // a repetition
        repeated_ = true;
        seen.first->second = std::max(seen.first->second, pps->second.value);
      }
      for (const Relation& r : relations()) {
        if (r.name != name) continue;
        const auto base = rate_.find(r.baseline);
        if (base != rate_.end() && base->second > 0) run.counters[r.counter] = pps->second.value / base->second;
      }
    }
    inner_->ReportRuns(shown);
  }

  void Finalize() override {
    inner_->Finalize();
    // Console output keeps the summary on stdout; JSON output stays parseable.
    std::ostream& out = console_ ? GetOutputStream() : GetErrorStream();
    bool header = false;
    for (const Summary& s : summaries()) {
      const auto a = best_.find(s.name), b = best_.find(s.baseline);
      if (a == best_.end() || b == best_.end() || b->second <= 0) continue;
      if (!header)
        out << "\nRatios in this run (pixels per second of the first over the second"
            << (repeated_ ? ", each at its fastest repetition" : "") << "):\n";
      header = true;
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%6.2f", a->second / b->second);
      out << ratio << "  " << s.label << "\n";
    }
  }

  bool console_ = true;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  std::map<std::string, double> rate_;  // the latest run of each benchmark
  // The fastest run of each: on a shared machine other work only ever slows
  // a run down, so over interleaved repetitions the fastest is the steadiest
  // measure of a benchmark's own speed. Without repetitions it is the one run.
  std::map<std::string, double> best_;
  bool repeated_ = false;  // some benchmark ran more than once
};

// The value of --name=value among the arguments, or "".
std::string flag(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string v;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) v = argv[i] + prefix.size();
  return v;
}

}  // namespace

void relate(const std::string& name, const std::string& baseline, const std::string& counter) {
  relations().push_back({name, baseline, counter});
}
void summarize(const std::string& label, const std::string& name, const std::string& baseline) {
  summaries().push_back({label, name, baseline});
}

}  // namespace bench

int main(int argc, char** argv) {
  // Google Benchmark takes its flags out of argv: read the reporter's first.
  const std::string format = bench::flag(argc, argv, "benchmark_format");
  const std::string color = bench::flag(argc, argv, "benchmark_color");
  const std::string tabular = bench::flag(argc, argv, "benchmark_counters_tabular");
  const std::string iterations = bench::flag(argc, argv, "u8_iterations");
  argc = static_cast<int>(std::remove_if(argv + 1, argv + argc,
                                         [](const char* a) { return std::strncmp(a, "--u8_iterations=", 16) == 0; }) -
                          argv);
  if (!iterations.empty()) {
    const long n = std::strtol(iterations.c_str(), nullptr, 10);
    if (n < 1) {
      std::fprintf(stderr, "--u8_iterations=%s: a count of 1 or more\n", iterations.c_str());
      return 1;
    }
    for (benchmark::internal::Benchmark* b : bench::registered()) b->Iterations(n);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // Load the library before the first benchmark, not inside its timing.
  for (host::Build b : host::kBuilds) {
    host::transposed_table(b);
    host::plain_table(b);
  }

  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (format == "json") {
    inner = std::make_unique<benchmark::JSONReporter>();
  } else if (!format.empty() && format != "console") {
    std::fprintf(stderr, "--benchmark_format=%s: this executable reports as console or json\n", format.c_str());
    return 1;
  } else {
    const bool colour = color == "true" || ((color.empty() || color == "auto") && isatty(STDOUT_FILENO));
    int opts = colour ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
    if (tabular == "true") opts |= benchmark::ConsoleReporter::OO_Tabular;
    inner = std::make_unique<benchmark::ConsoleReporter>(static_cast<benchmark::ConsoleReporter::OutputOptions>(opts));
  }
  bench::RatioReporter reporter(std::move(inner));
  reporter.console_ = format != "json";
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
