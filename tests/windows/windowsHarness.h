// pelnarZorvaAuth.dll itself, loaded by name as a JVM loads it, its
// load-time imports resolved to the stand-in DLLs beside it, and driven
// through the fake JNIEnv: the harness of the shared scenario tables
// (support/scenarios/) on Windows, and of the tests only Windows has. The
// trace interleaves the JNI calls the bridge makes, the client-library
// calls the stand-ins log and the blocks the DLL takes from and gives back
// to the global-memory heap, in the order they happened. Every block the
// DLL frees is checked to be all zero bytes: argument copies are wiped
// before they go back to the heap.
#ifndef PELNARZORVAAUTH_WINDOWS_HARNESS_H
#define PELNARZORVAAUTH_WINDOWS_HARNESS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "freedBlockWatch.h"
#include "scenario.h"
#include "standInScript.h"

class WindowsHarness : public scenarios::Harness {
public:
    WindowsHarness();
    ~WindowsHarness() override;

    fake::FakeJvm& jvm() override { return jvm_; }
    const bridge::EntryPoints& entryPoints() override;
    void script(const scenarios::LibraryScript& library) override;
    std::vector<std::string> trace() override;
    void expectEverythingGivenBack() override;

    // The blocks the DLL has freed since the harness was made.
    const std::vector<freedBlockWatch::FreedBlock>& freed();

private:
    void takeLibraryCalls();
    void record(const std::string& event) { merged_.push_back(event); }

    fake::FakeJvm jvm_;
    std::vector<std::string> merged_;
    std::size_t seen_ = 0;
    std::map<std::uintptr_t, std::string> liveCopies_;  // by address, their labels
    std::vector<freedBlockWatch::FreedBlock> freedSoFar_;
};

// The stand-ins' log entry at index; throws (failing the test) if absent.
standIn::Call loggedCall(std::size_t index);

#endif
