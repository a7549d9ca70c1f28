/*
 * Checks a dynamic value whose typed reads give nothing on a mismatch instead of converting, and
 * whose lookups can be chained through absent members without a check at each step.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <limits>

namespace nokto {
namespace {
namespace value_test {

TEST(ValueTest, TypedReadsNeverCrossTypes) {
    EXPECT_FALSE(Value(true).asInteger());
    EXPECT_FALSE(Value(true).asDouble());
    EXPECT_FALSE(Value(1).asBool());
    EXPECT_FALSE(Value("1").asInteger());
    EXPECT_FALSE(Value().asString());
    // Numbers are the exception: an integer reads as a double, and a double as an integer when it
    // is whole and finite.
    EXPECT_EQ(Value(3).asDouble(), 3.0);
    EXPECT_EQ(Value(3.0).asInteger(), 3);
    EXPECT_FALSE(Value(3.5).asInteger());
    EXPECT_FALSE(Value(std::numeric_limits<double>::infinity()).asInteger());
}

TEST(ValueTest, MembersOfMissingOrWrongTypeReadAsMissing) {
    const Value record = Value::Object{{"bounds", Value::Object{{"x", 1}}}, {"list", Value::Array{1, 2}}};
    EXPECT_EQ(record["bounds"]["x"].asInteger(), 1);
    EXPECT_TRUE(record["bounds"]["y"].isMissing());
    // A key looked up in an array, an index past its end and a key on a number all give a missing
    // value.
    EXPECT_TRUE(record["list"]["x"].isMissing());
    EXPECT_TRUE(record["list"].at(5).isMissing());
    EXPECT_TRUE(Value(5)["anything"].isMissing());
    EXPECT_EQ(record["list"].at(1).asInteger(), 2);
}

TEST(ValueTest, EqualityComparesContents) {
    EXPECT_EQ(Value(Value::Array{1, "a"}), Value(Value::Array{1, "a"}));
    EXPECT_NE(Value(1), Value(1.5));
    // Missing and null are different values.
    EXPECT_NE(Value(), Value::null());
}

} // namespace
} // anonymous namespace
} // namespace nokto
