// Message ids of the launcher data block with the English texts that the
// packer stores when a build does not give its own.
// X(name, id, default text)
#pragma once

#define LAUNCHER_MESSAGES(X)                                                                       \
    X(error_title, 1000, L"Error")                                                                 \
    X(no_jvm, 1001,                                                                                \
      L"No JVM could be found on your system.\nPlease define PLUMA_JAVA_HOME to point to an "      \
      L"installed JDK or JRE or download a JRE from www.java.com.")                                \
    X(path_jvm_damaged, 1002,                                                                      \
      L"The JVM found in your path is damaged.\nPlease reinstall or define PLUMA_JAVA_HOME\nto "   \
      L"point to an installed JDK or JRE.")                                                        \
    X(env_jvm_invalid, 1003, L"The {0} environment variable does not\npoint to a working JDK or JRE.") \
    X(jvm_damaged, 1004,                                                                           \
      L"The JVM found at {0} is damaged.\nPlease reinstall or define PLUMA_JAVA_HOME\nto point to " \
      L"an installed JDK or JRE.")                                                                 \
    X(jvm_not_started, 1005,                                                                       \
      L"The JVM could not be started. The maximum heap size (-Xmx) might be too large or an "      \
      L"antivirus or firewall tool could block the execution.")                                    \
    X(class_path_entry_missing, 1006, L"File or directory {0} not found or empty\n")               \
    X(wrong_parameter_usage, 1007, L"Wrong Parameter Usage")                                       \
    X(class_path_variable_missing, 1008, L"The environment variable {0} has to be defined")        \
    X(internal_error, 1009, L"An internal error occurred (error code: {0})")                       \
    X(main_class_missing, 1010, L"Couldn't load main class.")                                      \
    X(main_method_missing, 1011, L"Main method not found.")                                        \
    X(error, 1012, L"Error")                                                                       \
    X(ok, 1013, L"Ok")                                                                             \
    X(startup_error, 1014, L"An error occurred while starting up {0}:")                            \
    X(no_temp_dir, 1015, L"You must be at least Poweruser to run this program.")                   \
    X(no_jvm_bitness, 1016,                                                                        \
      L"No JVM could be found on your system.\nPlease define PLUMA_JAVA_HOME to point to an "      \
      L"installed {0}-bit JDK or JRE or download a JRE from www.java.com.")                        \
    X(env_jvm_invalid_32, 1017,                                                                    \
      L"The {0} environment variable does not\npoint to a working 32-bit JDK or JRE.")             \
    X(env_jvm_invalid_64, 1018,                                                                    \
      L"The {0} environment variable does not\npoint to a working 64-bit JDK or JRE.")             \
    X(jvm_damaged_32, 1019,                                                                        \
      L"The JVM found at {0} is damaged.\nPlease reinstall or define PLUMA_JAVA_HOME\nto point to " \
      L"an installed 32-bit JDK or JRE.")                                                          \
    X(jvm_damaged_64, 1020,                                                                        \
      L"The JVM found at {0} is damaged.\nPlease reinstall or define PLUMA_JAVA_HOME\nto point to " \
      L"an installed 64-bit JDK or JRE.")                                                          \
    X(download_question, 1021, L"Do you want to open the download page now?")                     \
    /* new-user messages */                                                                        \
    X(application_error, 1022, L"{0} stopped because of an error: {1}")                            \
    /* a Windows service: installing and removing it */                                            \
    X(service_installed, 1025, L"Service {0} installed.")                                          \
    X(service_removed, 1026, L"Service {0} removed.")                                              \
    X(service_failed, 1027, L"The service could not be installed or removed: {0}")                 \
    X(service_needs_admin, 1028,                                                                   \
      L"Installing or removing the service {0} needs administrator rights: run it from an "        \
      L"elevated command prompt.")                                                                 \
    X(service_password, 1029, L"Password of {0}: ")                                              \
    X(service_not_this_program, 1030,                                                              \
      L"The service {0} runs {1}, not this program ({2}): it was left as it is.")                  \
    X(service_files_changeable, 1031,                                                              \
      L"Warning: users who are not administrators can change what the service {0} runs as its "    \
      L"account:\n{1}\nInstall it in a folder that only administrators can change, such as "       \
      L"C:\\Program Files.")                                                                       \
    X(service_files_refused, 1032,                                                                 \
      L"The service {0} was not installed: users who are not administrators can change what it "  \
      L"runs:\n{1}\nInstall it in a folder that only administrators can change, such as "          \
      L"C:\\Program Files.")                                                                       \
    /* a launcher path without an exact narrow form */                                            \
    X(launcher_path_not_narrow, 1040,                                                              \
      L"This program cannot run from {0}: the folder's name holds characters that the system's "   \
      L"code page cannot represent, and it has no short name.\nPlease move the program to "        \
      L"another folder.")                                                                      \
    /* an elevated launcher that found no Java runtime */                                        \
    X(elevated_sources_skipped, 1041,                                                              \
      L"This application runs as administrator, so it did not use: {0}.")

namespace MessageId {
#define LAUNCHER_MESSAGE_CONSTANT(name, id, text) constexpr int name = id;
LAUNCHER_MESSAGES(LAUNCHER_MESSAGE_CONSTANT)
#undef LAUNCHER_MESSAGE_CONSTANT
}  // namespace MessageId
