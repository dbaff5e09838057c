# The fakes the bridge's objects are linked against for tests at the JNI
# table: a fake JNIEnv, a fake argument heap, fake client libraries. Read
# by support/CMakeLists.txt and by the fuzz target's project of its own.
set(PELNAR_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PELNAR_FAKE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fakeJvm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeArgumentHeap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeClientLibraries.cpp)
# A wipe that does nothing: the negative control of every wipe check.
set(PELNAR_NO_WIPE ${CMAKE_CURRENT_LIST_DIR}/noWipe.cpp)
