// Writes the packer tests' launcher-like stub to a file, for the tests that
// drive the command line and a signing tool from a script.
#include <cstdio>

#include "test_support.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: packer_test_stub OUTPUT\n");
        return 2;
    }
    std::string error;
    if (!plmpack::writeFile(argv[1], testsupport::launcherLikeStub(), error)) {
        std::fprintf(stderr, "packer_test_stub: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
