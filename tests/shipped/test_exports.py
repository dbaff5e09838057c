"""The bridge exports exactly the native methods of the jar's classes, as
javac's JNI headers declare them: nothing more (a JVM or a caller could reach
it), nothing less (an UnsatisfiedLinkError at the first call)."""

import pytest

from build import BRIDGES


def export_faults(binary, expected):
    exported = binary.exports()
    faults = [f"missing export {name}" for name in sorted(expected - exported)]
    faults += [f"unexpected export {name}" for name in sorted(exported - expected)]
    count = getattr(binary, "export_count", None)
    if count and count() != len(exported):
        faults.append(f"{count()} export entries for {len(exported)} names")
    return faults


@pytest.mark.parametrize("name", BRIDGES)
def test_exports_are_the_native_methods(binary, jni_methods, name):
    assert export_faults(binary(name), jni_methods) == []


# The controls: the check sees a file that exports none of them, and an
# export the headers do not declare (the bridge held against one method less).
def test_sees_missing_exports(binary, jni_methods):
    faults = export_faults(binary("toolchainOnly"), jni_methods)
    assert faults == [f"missing export {name}" for name in sorted(jni_methods)]


def test_sees_an_unexpected_export(binary, jni_methods):
    planted = sorted(jni_methods)[0]
    assert export_faults(binary("bridge"), jni_methods - {planted}) == [f"unexpected export {planted}"]
