# The JDK of the build machine: its tools build and inspect the product's Java
# runtime, and its jni.h serves the Windows code with this project's jni_md.h
# in front (the JDK here is a Linux one, its own jni_md.h describes Linux).
set(PLUMA_JDK_HOME /usr/lib/jvm/java-17-openjdk-amd64 CACHE PATH "JDK that builds the Java runtime")
set(PLUMA_JNI_INCLUDE_DIR ${PLUMA_JDK_HOME}/include)
if(NOT EXISTS ${PLUMA_JNI_INCLUDE_DIR}/jni.h)
    message(FATAL_ERROR "jni.h not found in ${PLUMA_JNI_INCLUDE_DIR} (tools/install-deps.sh installs the JDK)")
endif()
foreach(tool java javac jar javap)
    string(TOUPPER ${tool} name)
    set(PLUMA_${name} ${PLUMA_JDK_HOME}/bin/${tool})
endforeach()

add_library(jni_headers INTERFACE)
# Order matters: jni.h includes "jni_md.h", which must resolve to ours.
target_include_directories(jni_headers INTERFACE ${PROJECT_SOURCE_DIR}/src/format/jni)
target_include_directories(jni_headers SYSTEM INTERFACE ${PLUMA_JNI_INCLUDE_DIR})

# The declarations the launcher shares with the packer, the runtime's native
# library and the test runtime. Those see this one folder through a link of
# its own, never the launcher's other headers.
set(LAUNCHER_FORMAT_INCLUDE ${CMAKE_BINARY_DIR}/launcher_format/include)
file(MAKE_DIRECTORY ${LAUNCHER_FORMAT_INCLUDE})
if(NOT EXISTS ${LAUNCHER_FORMAT_INCLUDE}/format)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/format ${LAUNCHER_FORMAT_INCLUDE}/format SYMBOLIC)
endif()
add_library(launcher_format INTERFACE)
target_include_directories(launcher_format INTERFACE ${LAUNCHER_FORMAT_INCLUDE})
