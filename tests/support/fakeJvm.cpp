#include "fakeJvm.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fake {
namespace {

FakeJvm* currentJvm = nullptr;

FakeString& stringOf(jobject object) { return *reinterpret_cast<FakeString*>(object); }

}  // namespace

namespace table {

// The table: each slot forwards to the current FakeJvm.
void JNICALL exceptionClear(JNIEnv*) {
    FakeJvm& jvm = FakeJvm::current();
    jvm.record("ExceptionClear");
    jvm.pendingException.clear();
}

jboolean JNICALL exceptionCheck(JNIEnv*) {
    return FakeJvm::current().pendingException.empty() ? JNI_FALSE : JNI_TRUE;
}

jclass JNICALL getObjectClass(JNIEnv*, jobject object) {
    FakeJvm& jvm = FakeJvm::current();
    jvm.requireNoPendingException("GetObjectClass");
    jvm.record("GetObjectClass");
    if (object != jvm.receiver()) jvm.violations.push_back("GetObjectClass of another object");
    return jvm.receiverClass();
}

const char* JNICALL getStringUTFChars(JNIEnv*, jstring string, jboolean* isCopy) {
    if (isCopy != nullptr) FakeJvm::current().violations.push_back("isCopy requested");
    return FakeJvm::current().getStringUTFChars(string);
}

void JNICALL releaseStringUTFChars(JNIEnv*, jstring string, const char* chars) {
    FakeJvm::current().releaseStringUTFChars(string, chars);
}

jstring JNICALL newStringUTF(JNIEnv*, const char* text) { return FakeJvm::current().newStringUTF(text); }

jmethodID JNICALL getMethodID(JNIEnv*, jclass cls, const char* name, const char* signature) {
    FakeJvm& jvm = FakeJvm::current();
    if (cls != jvm.receiverClass()) jvm.violations.push_back("GetMethodID on another class");
    return jvm.getMethodID(name, signature);
}

void JNICALL callVoidMethodV(JNIEnv*, jobject object, jmethodID method, va_list args) {
    FakeJvm& jvm = FakeJvm::current();
    if (object != jvm.receiver()) jvm.violations.push_back("CallVoidMethod on another object");
    jvm.callVoidMethod(method, args);
}

void JNICALL callVoidMethod(JNIEnv* env, jobject object, jmethodID method, ...) {
    va_list args;
    va_start(args, method);
    callVoidMethodV(env, object, method, args);
    va_end(args);
}

}  // namespace table

FakeJvm::FakeJvm() {
    if (currentJvm != nullptr) throw std::logic_error("one FakeJvm at a time");
    currentJvm = this;
    table_.ExceptionClear = table::exceptionClear;
    table_.ExceptionCheck = table::exceptionCheck;
    table_.GetObjectClass = table::getObjectClass;
    table_.GetStringUTFChars = table::getStringUTFChars;
    table_.ReleaseStringUTFChars = table::releaseStringUTFChars;
    table_.NewStringUTF = table::newStringUTF;
    table_.GetMethodID = table::getMethodID;
    table_.CallVoidMethod = table::callVoidMethod;
    table_.CallVoidMethodV = table::callVoidMethodV;
    env_.functions = &table_;
}

FakeJvm::~FakeJvm() {
    for (auto& [chars, label] : charsOut_) {
        if (!handedOutAsGiven(chars)) std::free(const_cast<char*>(chars));
    }
    currentJvm = nullptr;
}

FakeJvm& FakeJvm::current() {
    if (currentJvm == nullptr) std::abort();
    return *currentJvm;
}

jstring FakeJvm::string(const std::string& label, const std::string& bytes) {
    strings_.push_back(FakeString{label, bytes});
    return reinterpret_cast<jstring>(&strings_.back());
}

jstring FakeJvm::stringOver(const std::string& label, const char* chars) {
    strings_.push_back(FakeString{label, "", chars});
    return reinterpret_cast<jstring>(&strings_.back());
}

bool FakeJvm::handedOutAsGiven(const char* chars) const {
    for (const FakeString& string : strings_) {
        if (string.chars == chars) return true;
    }
    return false;
}

void FakeJvm::requireNoPendingException(const char* function) {
    if (!pendingException.empty()) violations.push_back(std::string(function) + " with exception pending");
}

const char* FakeJvm::getStringUTFChars(jstring string) {
    requireNoPendingException("GetStringUTFChars");
    if (string == nullptr) {
        violations.push_back("GetStringUTFChars of null");
        return nullptr;
    }
    const FakeString& fakeString = stringOf(string);
    record("GetStringUTFChars " + fakeString.label);
    lastCharsLabel = fakeString.label;
    if (charsUnavailable.count(fakeString.label) != 0) {
        pendingException = "OutOfMemoryError";
        return nullptr;
    }
    if (fakeString.chars != nullptr) {
        charsOut_[fakeString.chars] = fakeString.label;
        return fakeString.chars;
    }
    // A heap block of exactly the bytes and their NUL, so that a read past
    // it shows under AddressSanitizer.
    char* chars = static_cast<char*>(std::malloc(fakeString.bytes.size() + 1));
    std::memcpy(chars, fakeString.bytes.c_str(), fakeString.bytes.size() + 1);
    charsOut_[chars] = fakeString.label;
    return chars;
}

void FakeJvm::releaseStringUTFChars(jstring string, const char* chars) {
    const FakeString& fakeString = stringOf(string);
    record("ReleaseStringUTFChars " + fakeString.label);
    auto held = charsOut_.find(chars);
    if (held == charsOut_.end() || held->second != fakeString.label) {
        violations.push_back("ReleaseStringUTFChars of characters not held by " + fakeString.label);
        return;
    }
    charsOut_.erase(held);
    if (fakeString.chars == nullptr) std::free(const_cast<char*>(chars));
}

jstring FakeJvm::newStringUTF(const char* text) {
    requireNoPendingException("NewStringUTF");
    if (text == nullptr) {
        violations.push_back("NewStringUTF of null");
        return nullptr;
    }
    record(std::string("NewStringUTF ") + text);
    if (newStringFails) {
        pendingException = "OutOfMemoryError";
        return nullptr;
    }
    strings_.push_back(FakeString{"new", text});
    return reinterpret_cast<jstring>(&strings_.back());
}

jmethodID FakeJvm::getMethodID(const char* name, const char* signature) {
    requireNoPendingException("GetMethodID");
    record(std::string("GetMethodID ") + name + " " + signature);
    if (missingMethods.count(name) != 0) {
        pendingException = "NoSuchMethodError";
        return nullptr;
    }
    methods_.push_back(Method{name, signature});
    return reinterpret_cast<jmethodID>(&methods_.back());
}

void FakeJvm::callVoidMethod(jmethodID methodId, va_list args) {
    requireNoPendingException("CallVoidMethod");
    const Method& method = *reinterpret_cast<Method*>(methodId);
    if (method.signature == "(I)V") {
        record("CallVoidMethod " + method.name + " " + std::to_string(va_arg(args, jint)));
    } else if (method.signature == "(Ljava/lang/String;)V") {
        jobject text = va_arg(args, jobject);
        record("CallVoidMethod " + method.name + " " + stringOf(text).bytes);
    } else {
        violations.push_back("CallVoidMethod of unexpected signature " + method.signature);
    }
    if (throwingMethods.count(method.name) != 0) pendingException = "RuntimeException";
}

const DeliveryFailure deliveryFailures[3] = {
    {"no Java string", [](FakeJvm& jvm, const std::string&) { jvm.newStringFails = true; }, "OutOfMemoryError"},
    {"no setter", [](FakeJvm& jvm, const std::string& setter) { jvm.missingMethods = {setter}; },
     "NoSuchMethodError"},
    {"setter throws", [](FakeJvm& jvm, const std::string& setter) { jvm.throwingMethods = {setter}; },
     "RuntimeException"},
};

const NothingToDeliver nothingToDeliver[4] = {
    {"refused", 9, false},
    {"refused, negative status", -1, false},
    {"refused, with a stray pointer", -3, true},
    {"status 0 without a result", 0, false},
};

}  // namespace fake
