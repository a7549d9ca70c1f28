/*
 * Runs the shared defaults tests against the simulated store, with outside writes made through
 * setExternally().
 */
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "support/DefaultsConformance.h"

namespace nokto::test {
namespace {
namespace sim_defaults_conformance_test {

struct SimDefaultsBackend {
    SimRunLoop loop;
    SimDefaults defaults{loop};

    Defaults& store() { return defaults; }
    void writeFromOutside(const std::string& key, const Value& value) { defaults.setExternally(key, value); }
    // Queued work is run until none is due, then the condition is tested once; no real time is
    // waited.
    bool waitUntil(const std::function<bool()>& done) {
        loop.runUntilIdle();
        return done();
    }
    void settle() { loop.runUntilIdle(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, DefaultsConformance, SimDefaultsBackend);

} // namespace
} // anonymous namespace
} // namespace nokto::test
