/*
 * Typed GoogleTest suite that drives a settings store through four checks: values and their kinds
 * survive own and outside writes, own changes are announced later and once per burst, outside
 * changes are noticed, and unsubscribed handlers stay silent. Own writes are readable at once and
 * need only settle() for their notices; outside writes may arrive later, so the tests wait for
 * them. The fixture has to start with an empty store, since one check compares the full key list.
 */
#pragma once

// What every settings store must do alike, run against each backend. A backend's test instantiates
// `DefaultsConformance` with a fixture type that provides:
//   Defaults& store();
//   void writeFromOutside(const std::string& key, const Value& value); // as another process would
//   bool waitUntil(const std::function<bool()>& done);                 // runs the backend until `done`
//   void settle();                                                      // runs what is already due

#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nokto::test {

struct TypedValueCase {
    const char* label;
    Value value;
};

// Includes values that a lossy store would change: 9007199254740993 is 2^53 + 1 and would come
// back as 9007199254740992 through a double, and 2.0 could return as the integer 2.
inline std::vector<TypedValueCase> typedValueCases() {
    return {
        {"true", Value(true)},
        {"false", Value(false)},
        {"zero", Value(0)},
        {"negative integer", Value(-42)},
        {"large integer", Value(9007199254740993LL)},
        {"whole real", Value(2.0)},
        {"real", Value(0.25)},
        {"empty text", Value("")},
        {"text", Value("com.example.Editor\norg.example.Player")},
        {"unicode text", Value("pantalla \xc3\xb1 \xe2\x98\xbe")},
        {"data", Value(Value::Data{{0x00, 0xff, 0x10, 0x80, 0x7f}})},
        {"empty data", Value(Value::Data{})},
        {"null", Value::null()},
        {"array", Value(Value::Array{1, 2.5, "x", true})},
        {"object", Value(Value::Object{{"x", 1}, {"marks", Value::Array{Value::Object{{"id", "a"}}}}})},
    };
}

template <typename Fixture>
class DefaultsConformance : public ::testing::Test {
protected:
    Fixture backend;
};

TYPED_TEST_SUITE_P(DefaultsConformance);

TYPED_TEST_P(DefaultsConformance, KeepsEachValueWithItsType) {
    // The base class depends on the type parameter, so its member is found only through this->.
    auto& backend = this->backend;
    for (const auto& entry : typedValueCases()) {
        SCOPED_TRACE(entry.label);
        backend.store().set("own", entry.value);
        // The kind is compared separately, so a changed type fails even if Value's equality lets 2
        // and 2.0 match.
        EXPECT_EQ(backend.store().value("own").kind(), entry.value.kind());
        EXPECT_EQ(backend.store().value("own"), entry.value);
        Value inPlace;
        backend.store().readValue("own", [&](const Value& v) { inPlace = v; });
        EXPECT_EQ(inPlace, entry.value) << "read in place";

        backend.writeFromOutside("outside", entry.value);
        // The key holds the previous case's value until the outside write arrives, so the wait is
        // for the value itself.
        ASSERT_TRUE(backend.waitUntil([&] { return backend.store().value("outside") == entry.value; }));
        EXPECT_EQ(backend.store().value("outside").kind(), entry.value.kind());
    }
    backend.store().remove("own");
    // Starts false, so the check passes only if the callback runs for a removed key too.
    bool missing = false;
    backend.store().readValue("own", [&](const Value& v) { missing = v.isMissing(); });
    EXPECT_TRUE(missing) << "a removed value reads in place as missing";
}

TYPED_TEST_P(DefaultsConformance, OwnWritesAreAnnouncedOncePerBurst) {
    auto& backend = this->backend;
    int notices = 0;
    backend.store().onChange([&] { ++notices; });
    // Removing a key that is not there changes nothing and must not be announced.
    backend.store().remove("absent");
    backend.settle();
    EXPECT_EQ(notices, 0);

    backend.store().set("idleDelay", 30);
    backend.store().set("lightOnNews", true);
    backend.store().remove("idleDelay");
    EXPECT_EQ(notices, 0) << "notices come after the current event";
    backend.settle();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(backend.store().value("idleDelay").isMissing());
    EXPECT_EQ(backend.store().keys(), std::vector<std::string>{"lightOnNews"});
}

TYPED_TEST_P(DefaultsConformance, OutsideWritesAreNoticed) {
    auto& backend = this->backend;
    int notices = 0;
    backend.store().onChange([&] { ++notices; });
    backend.writeFromOutside("idleDelay", 45);
    // More than one notice is accepted, but once the first has come the new value must already be
    // readable.
    ASSERT_TRUE(backend.waitUntil([&] { return notices > 0; }));
    EXPECT_EQ(backend.store().value("idleDelay").asInteger(), 45);
}

TYPED_TEST_P(DefaultsConformance, UnsubscribedHandlersHearNothing) {
    auto& backend = this->backend;
    int kept = 0;
    int dropped = 0;
    // The control: without it, silence in the other handler could just mean that no notices went
    // out.
    backend.store().onChange([&] { ++kept; });
    const SubscriptionId id = backend.store().onChange([&] { ++dropped; });
    backend.store().unsubscribe(id);
    backend.store().set("idleDelay", 30);
    backend.writeFromOutside("idleDelay", 31);
    ASSERT_TRUE(backend.waitUntil([&] { return backend.store().value("idleDelay").asInteger() == 31; }));
    backend.settle();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(dropped, 0);
}

// A new test has to be added to this list too, or GoogleTest reports it as not registered.
REGISTER_TYPED_TEST_SUITE_P(DefaultsConformance, KeepsEachValueWithItsType, OwnWritesAreAnnouncedOncePerBurst,
                            OutsideWritesAreNoticed, UnsubscribedHandlersHearNothing);

} // namespace nokto::test
