// The main of every test program: the tests run in a private home of their own.
#include "support/main/PrivateHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const nokto::test::PrivateHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
