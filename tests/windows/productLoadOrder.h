// The product's DLLs in the order the pinned Java side loads them from
// their folder: PELNAR_PRODUCT_ORDER (comma-separated file names, as the
// host JVM computes the closure of the product's imports), else the two
// the bridge imports.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> productLoadOrder() {
    const char* order = std::getenv("PELNAR_PRODUCT_ORDER");
    if (order == nullptr || *order == '\0') return {"kemloSess90x64.dll", "kemloAcl90x64.dll"};
    std::vector<std::string> names;
    std::string rest(order);
    for (std::string::size_type comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
        names.push_back(rest.substr(0, comma));
    }
    names.push_back(rest);
    return names;
}
