// Planted where a launcher must not look (as java.exe in the working folder,
// or on PATH when JAVA_HOME names the JDK): run, it leaves the file
// "planted-ran" in the working folder and fails.
#include <cstdio>

int main() {
    if (std::FILE* marker = std::fopen("planted-ran", "w")) std::fclose(marker);
    return 3;
}
