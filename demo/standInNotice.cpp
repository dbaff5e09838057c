// Whoever finds the stand-in libraries loaded learns at once what they are:
// the demo's and the tests' alike.
#include <cstdio>

namespace {

const struct StandInNotice {
    StandInNotice() {
        std::fputs("kemloStandInScript: a stand-in for the product's client libraries, not the product "
                   "(tests and demo only)\n", stderr);
    }
} standInNotice;

}  // namespace
