// Stands for java.exe in the launcher checks: prints each argument it was
// given, bracketed, one a line, as the C runtime split the command line.
#include <cstdio>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
}
