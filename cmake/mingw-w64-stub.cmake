# The shipped launcher stub: the win32 thread model of mingw-w64, which links
# no pthread emulation (the launcher needs no std::thread).
set(PLUMA_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
