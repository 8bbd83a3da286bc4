// How a service's Java program is asked to end: its configured static stop
// method, or System.exit(0) when it has none. JNI only.
#pragma once
#include <jni.h>

#include <string>

// Calls the stop method ("com.acme.Main.stop", taking nothing or a String[],
// which gets an empty array) on the calling thread, which must be attached to
// the JVM; with no stop method, System.exit(0), which does not return
// (the caller's stop timeout covers a JVM that cannot exit). A stop
// method that cannot be found or throws is an error: logged, and the program
// ends with System.exit(1), so that the service's exit code shows it.
void callStopMethod(JNIEnv* env, const std::string& stopMethod);

// "com.acme.Main.stop" as the JNI class name "com/acme/Main" and the method
// "stop"; false when a part is missing.
bool splitStopMethod(const std::string& stopMethod, std::string& className, std::string& methodName);
