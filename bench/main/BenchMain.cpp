// The main of every benchmark program: like the tests, the benchmarks run in a private home of their own, so
// that what they start (the GL driver with its shader cache, Qt with its own files) never writes into the home
// of whoever runs them.
#include "support/main/PrivateHome.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    const nokto::test::PrivateHome home;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
