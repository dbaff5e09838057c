// The far end of the RPATH chain fixture: found for the middle library's
// need through the RPATH of the library that needed the middle one. Tests
// only; never installed. Exported: the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) int pelnarChainEnd() { return 1; }
