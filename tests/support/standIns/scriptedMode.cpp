#include "scriptedMode.h"

#include <atomic>

namespace standIn::demo {
namespace {

std::atomic<Mode> currentMode{Mode::Uninitialised};
std::atomic<bool> scriptingAllowed{false};

}  // namespace

Mode mode() { return currentMode.load(); }

bool namesProductFile(const char* initParam) { return productFileNamed(initParam) != nullptr; }

Status initSessions(const char* initParam) {
    currentMode = Mode::Product;
    return product().initSessions(productFileNamed(initParam));
}

Status initAccessControl(const char* initParam) {
    currentMode = Mode::Product;
    return product().initAccessControl(productFileNamed(initParam));
}

Status initScripted() {
    product().clear();
    if (!scriptingAllowed.load()) {
        currentMode = Mode::Uninitialised;
        return InitStringRefused;
    }
    currentMode = Mode::Scripted;
    return Ok;
}

void enterScriptedMode() {
    scriptingAllowed = true;
    currentMode = Mode::Scripted;
    product().clear();
}

}  // namespace standIn::demo
