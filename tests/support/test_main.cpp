// main() of every test program: the fixture and build paths reach the tests through the
// environment (a caller may set them first), then GoogleTest runs.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("VORNET_FIXTURES", VORNET_FIXTURES_DIR, 0);
    setenv("VORNET_SOURCE_DIR", VORNET_SOURCE_DIR, 0);
    setenv("VORNET_BIN_DIR", VORNET_BIN_DIR, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
