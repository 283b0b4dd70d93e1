// Speed of the JSON document wrapper on a 1 MB document: loading it whole,
// and writing it back as text.

#include <benchmark/benchmark.h>

#include <string>

#include "json/json_document.h"

namespace {

using namespace tessel;

// About 1 MB of release records: strings with escapes, numbers whose text
// must be kept, booleans, nested objects and arrays.
std::string OneMegabyteDocument() {
  std::string text = "{\"LastUpdate\":\"2023-11-14T22:13:20Z\",\"Releases\":[";
  for (int i = 0; text.size() < 1024 * 1024; ++i) {
    if (i > 0) text += ',';
    const std::string n = std::to_string(i);
    text += "{\"ID\":" + n + ",\"Name\":\"Tessel release " + n + " \\u00e9\\n\",\"Size\":1" + n + ".50" +
            ",\"Stable\":" + (i % 2 ? "true" : "false") +
            ",\"Date\":\"20230501\",\"FileInfo\":{\"ProductVersion\":\"1." + n + "\",\"Hashes\":[" + n + ",-" + n +
            ".25e3,null]}}";
  }
  return text + "]}";
}

void BM_LoadDocument(benchmark::State& state) {
  const std::string text = OneMegabyteDocument();
  for (auto _ : state) {
    TJSON doc(text);
    benchmark::DoNotOptimize(doc.IsValid());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_WriteDocument(benchmark::State& state) {
  const TJSON doc(OneMegabyteDocument());
  for (auto _ : state) {
    std::string text = doc.JSON();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);

}  // namespace
