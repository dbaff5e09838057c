// The middle of the RPATH chain fixture: it has no run path of its own, so
// the loader finds what it needs through its needer's RPATH. Tests only;
// never installed. Exported: the build hides symbols by default.
extern "C" int pelnarChainEnd();
extern "C" __attribute__((visibility("default"))) int pelnarChainMiddle() { return pelnarChainEnd() + 1; }
