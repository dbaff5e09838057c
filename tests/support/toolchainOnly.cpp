// Nothing: the shared library that the toolchain links from no code at all,
// against which the bridge's start-up code is compared.
