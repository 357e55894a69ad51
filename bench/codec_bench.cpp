// Speed of the codec core on generated data, one class of input at a time.
//
//   tools/bench-codec.sh            (or: build/native/bench/codec_bench)
//
// Each class is reported as a median over several repetitions:
//   Encode/<class>        the encoder (EncodeDataBlock), bytes of input per second
//   Decode/<class>        DecodeTokens followed by ByteSum, bytes of content per second
//   ChunkedDecode/<class> the chunked decoder over the same stream, each chunk summed
//                         as it is handed out (what an unpack to disk does), per second
//   LiteralScan/<class>   the exhaustive reference scan on the first 128 KiB of the class
// and, at the end, one line per class with the encoder's speed divided by the
// literal scan's (both are per-byte speeds, so the smaller slice is a fair measure).
//
// Classes: text, binary, random, run (one byte), period (short periods 2..20 in
// blocks), mixed (blocks of all the kinds, as a packed folder would hold).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/byte_sum.h"
#include "core/chunked_token_decoder.h"
#include "core/data_block.h"
#include "core/token_decoder.h"
#include "corpus.h"
#include "literal_scan_encoder.h"

namespace {

using support::corpus::Bytes;

constexpr std::size_t kClassSize = 2u << 20;
constexpr std::size_t kMixedSize = 4u << 20;
constexpr std::size_t kScanSlice = 128u << 10;

Bytes PeriodBlocks(std::size_t size) {
    Bytes out;
    out.reserve(size);
    for (std::size_t period = 2; out.size() < size; period = period == 20 ? 2 : period + 1) {
        const Bytes block =
            support::corpus::Periodic(std::min<std::size_t>(size - out.size(), 64u << 10), period,
                                      static_cast<std::uint32_t>(period));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

struct InputClass {
    const char* name;
    Bytes content;
};

const std::vector<InputClass>& Classes() {
    static const std::vector<InputClass> classes = {
        {"text", support::corpus::Text(kClassSize, 11)},
        {"binary", support::corpus::BinaryLike(kClassSize, 12)},
        {"random", support::corpus::Random(kClassSize, 13)},
        {"run", support::corpus::Run(kClassSize, 0x41)},
        {"period", PeriodBlocks(kClassSize)},
        {"mixed", support::corpus::Mixed(kMixedSize, 7)},
    };
    return classes;
}

void BM_Encode(benchmark::State& state, const InputClass* in) {
    std::size_t outSize = 0;
    for (auto _ : state) {
        const Bytes block = core::EncodeDataBlock(in->content);
        outSize = block.size();
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->content.size()));
    state.counters["ratio"] =
        static_cast<double>(outSize) / static_cast<double>(in->content.size());
}

void BM_Decode(benchmark::State& state, const InputClass* in) {
    const Bytes block = core::EncodeDataBlock(in->content);
    const std::span<const std::uint8_t> stream(block.data(), block.size() - core::kChecksumSize);
    Bytes out;
    for (auto _ : state) {
        const auto result = core::DecodeTokens(stream, in->content.size(), out);
        benchmark::DoNotOptimize(result);
        const std::uint32_t sum = core::ByteSum(out);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->content.size()));
}

void BM_ChunkedDecode(benchmark::State& state, const InputClass* in) {
    const Bytes block = core::EncodeDataBlock(in->content);
    const std::span<const std::uint8_t> stream(block.data(), block.size() - core::kChecksumSize);
    core::ChunkedTokenDecoder decoder;
    for (auto _ : state) {
        decoder.start(in->content.size());
        std::span<const std::uint8_t> rest = stream;
        while (!decoder.done() && decoder.status() == core::DecodeStatus::Ok) {
            rest = rest.subspan(decoder.decode(rest));
            if (decoder.outputReady())
                benchmark::DoNotOptimize(decoder.takeOutput().data());
        }
        const std::uint32_t sum = decoder.sum();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in->content.size()));
}

void BM_LiteralScan(benchmark::State& state, const InputClass* in) {
    const std::span<const std::uint8_t> slice(in->content.data(),
                                              std::min(kScanSlice, in->content.size()));
    for (auto _ : state) {
        const Bytes block = support::oracle::EncodeDataBlock(slice);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slice.size()));
}

// Collects the medians as they are reported and prints the ratio lines at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;  // "Encode/text"
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                medians_[name.substr(slash + 1)][name.substr(0, slash)] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %12s %12s %12s %14s %14s %8s\n", "class", "encode MB/s", "scan MB/s",
                    "enc/scan", "decode MB/s", "chunked MB/s", "ch/dec");
        for (const auto& [cls, kinds] : medians_) {
            auto get = [&](const char* kind) {
                const auto it = kinds.find(kind);
                return it == kinds.end() ? 0.0 : it->second / 1e6;
            };
            const double enc = get("Encode"), scan = get("LiteralScan"), dec = get("Decode");
            const double chunked = get("ChunkedDecode");
            std::printf("%-8s %12.1f %12.2f %12.1f %14.1f %14.1f %8.3f\n", cls.c_str(), enc, scan,
                        scan > 0 ? enc / scan : 0.0, dec, chunked, dec > 0 ? chunked / dec : 0.0);
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> medians_;
};

void RegisterAll() {
    for (const InputClass& in : Classes()) {
        const std::string name = in.name;
        benchmark::RegisterBenchmark(("Encode/" + name).c_str(), BM_Encode, &in)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode/" + name).c_str(), BM_Decode, &in)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ChunkedDecode/" + name).c_str(), BM_ChunkedDecode, &in)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LiteralScan/" + name).c_str(), BM_LiteralScan, &in)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    // Repetitions with only the aggregates shown, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, aggregates.data());
    args.insert(args.begin() + 1, reps.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
