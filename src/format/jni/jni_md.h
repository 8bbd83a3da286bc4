/* Machine-dependent JNI types for 64-bit Windows. Placed in front of the
 * JDK's include folder, so that the JDK's jni.h picks it up instead of the
 * jni_md.h of the platform the JDK was built for: a Windows jvm.dll passes
 * jint as a 32-bit long and exports its entry points undecorated. */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#if defined(_WIN32)

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;

#else

/* Host builds (unit tests of code that only needs the types): the sizes
 * stay those of the JNI, whatever the host's long is. */
#define JNIEXPORT __attribute__((visibility("default")))
#define JNIIMPORT __attribute__((visibility("default")))
#define JNICALL

typedef int jint;
typedef long long jlong;

#endif

typedef signed char jbyte;

#endif /* !_JAVASOFT_JNI_MD_H_ */
