# How the test and benchmark programs are built. They are built to run, rarely to step through, and they are
# most of what the test command compiles and links:
# - their own sources carry line tables only (-g1): a failure's backtrace, a sanitizer's report and a crash
#   under gdb still name file and line, at a fraction of the compile time, link time and disk of full debug
#   information. The libraries they link (the program's own objects) keep theirs.
# - they compile in batches (a unity build): each batch is one translation unit of up to
#   NOKTO_TEST_BATCH_SIZE files, so the headers they share (the core's, gtest's, Qt's) are parsed once per batch
#   instead of once per file, about a third of the compile time. The files of a batch share one anonymous
#   namespace, so each file keeps its helpers and tests in a namespace named after it, inside the anonymous one
#   (`namespace nokto { namespace { namespace video_crops_test {`), and writes nothing at file scope that another
#   file could name too (a macro, a `using namespace` outside a function). It is the default of every build, so
#   a clash fails everyone's build, not only the test command's.
# - they link with lld where it is installed: a test program links the whole core with its debug information
#   (over 500 MB), which lld does about four times faster than the default linker. The program keeps the default
#   linker, which packs its relocations (LinuxBackend.cmake).
# Called at the top of a folder's CMakeLists.txt, it applies to every target that folder adds.
include_guard(GLOBAL)
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" NOKTO_LINKER_LLD)
set(NOKTO_TEST_BATCH_SIZE 16 CACHE STRING "Test and benchmark sources compiled together as one unit (0: all of a program's)")

macro(nokto_build_as_test_programs)
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  if(NOKTO_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${NOKTO_TEST_BATCH_SIZE})
endmacro()
