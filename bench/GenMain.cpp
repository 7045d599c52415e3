// korva-gen DB [--persons N] [--visits V] [--results R] [--items I] [--seed S]:
// writes a generated examination database to DB and prints what it took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "bench/Generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s DB [--persons N] [--visits V] [--results R] [--items I] [--seed S]\n",
                 argv[0]);
    // Exit code 2 marks a usage error, and 1 a failed generation.
    return 2;
  }
  korva::bench::TGenParams params;
  // Options come in pairs from argv[2]. A non-numeric value reads as 0 through atoll, and for
  // persons, visits and results it then fails the positivity check.
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", option.c_str());
      return 2;
    }
    const long long value = std::atoll(argv[++i]);
    if (option == "--persons") params.persons = static_cast<int>(value);
    else if (option == "--visits") params.visits = static_cast<int>(value);
    else if (option == "--results") params.results = static_cast<int>(value);
    else if (option == "--items") params.items = static_cast<int>(value);
    else if (option == "--seed") params.seed = static_cast<std::uint64_t>(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  // Items are not checked here: too few of them make the layout throw inside GenerateDatabase,
  // which ends in exit code 1.
  if (params.persons < 1 || params.visits < 1 || params.results < 1) {
    std::fprintf(stderr, "persons, visits and results must be positive\n");
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    // Times only the generation call, including schema creation and all inserts.
    const long long rows = korva::bench::GenerateDatabase(argv[1], params);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // File size in MiB, read after generation has closed the database.
    const double mb = static_cast<double>(std::filesystem::file_size(argv[1])) / (1024.0 * 1024.0);
    std::printf("%s: %s, %lld result rows, %.1f s, %.1f MiB\n", argv[1], params.Text().c_str(),
                rows, seconds, mb);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
