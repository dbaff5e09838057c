#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scenario.h"

#include <cctype>

namespace scenarios {

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << reliability::entryPoints[static_cast<int>(scenario.method)].name << " " << scenario.name;
}

std::string named(const testing::TestParamInfo<Scenario>& info) { return info.param.name; }

namespace {

// Letters and digits only, for a test's name.
std::string titled(const char* words) {
    std::string name;
    bool upper = true;
    for (const char* c = words; *c != '\0'; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

}  // namespace

std::vector<Scenario> failedDeliveries(const Scenario& base, const std::string& setter,
                                       const std::vector<std::string>& ending) {
    // Staged as fake::deliveryFailures stages them, in its order.
    std::vector<Scenario> rows(3, base);
    rows[0].jvm.newStringFails = true;
    rows[1].jvm.missingMethods = {setter};
    rows[2].jvm.throwingMethods = {setter};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].name += titled(fake::deliveryFailures[i].name);
        rows[i].events = ending;
        rows[i].eventsAreTail = true;
        rows[i].pendingAfter = fake::deliveryFailures[i].exception;
    }
    return rows;
}

std::vector<Scenario> nothingDelivered(const Scenario& base, std::int32_t LibraryScript::*status,
                                       std::optional<std::string> LibraryScript::*text) {
    std::vector<Scenario> rows;
    for (const fake::NothingToDeliver& nothing : fake::nothingToDeliver) {
        Scenario s = base;
        s.name += titled(nothing.name);
        s.library.*status = nothing.status;
        if (nothing.status == 0) (s.library.*text).reset();
        s.library.strayOnRefusal = nothing.strayPointer;
        // A refusal passes through; a success that delivered nothing is the
        // bridge's failure.
        s.status = nothing.status == 0 ? 255 : nothing.status;
        rows.push_back(s);
    }
    return rows;
}

namespace {

void stage(fake::FakeJvm& jvm, const JvmStage& s) {
    jvm.pendingException = s.pendingBefore;
    jvm.charsUnavailable = s.charsUnavailable;
    jvm.allocationFails = s.allocationFails;
    jvm.newStringFails = s.newStringFails;
    jvm.missingMethods = s.missingMethods;
    jvm.throwingMethods = s.throwingMethods;
}

}  // namespace

void run(const Scenario& scenario) {
    const std::unique_ptr<Harness> harness = makeHarness();
    fake::FakeJvm& jvm = harness->jvm();
    const reliability::EntryPoint& entry = reliability::entryPoints[static_cast<int>(scenario.method)];
    ASSERT_EQ(static_cast<int>(scenario.arguments.size()), entry.stringCount) << "a row of the table is wrong";
    harness->script(scenario.library);
    jstring strings[3] = {};
    for (std::size_t i = 0; i < scenario.arguments.size(); ++i) {
        const Argument& argument = scenario.arguments[i];
        if (argument.bytes) strings[i] = jvm.string(argument.label, *argument.bytes);
    }
    stage(jvm, scenario.jvm);

    EXPECT_EQ(entry.call(harness->entryPoints(), jvm.env(), jvm.receiver(), strings), scenario.status);
    std::vector<std::string> trace = harness->trace();
    if (scenario.eventsAreTail && trace.size() >= scenario.events.size()) {
        trace.erase(trace.begin(), trace.end() - static_cast<long>(scenario.events.size()));
    }
    EXPECT_THAT(trace, testing::ElementsAreArray(scenario.events));
    EXPECT_EQ(jvm.pendingException, scenario.pendingAfter);
    EXPECT_EQ(jvm.charsOutstanding(), 0);
    EXPECT_THAT(jvm.violations, testing::IsEmpty());
    harness->expectEverythingGivenBack();
}

}  // namespace scenarios
