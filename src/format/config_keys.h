// Every configuration key of the launcher data block, declared once.
// X(name, id, type): the name is what the packer's configuration file uses,
// the type tells the packer how to check a value. The launcher reads keys
// through the ConfigKey constants generated below.
#pragma once

enum class ConfigType { Int, Bool, Text };

#define LAUNCHER_CONFIG_KEYS(X)                                   \
    X(app_name, 101, Text)                                        \
    X(error_log_enabled, 102, Bool)                               \
    X(error_log_file, 103, Text)                                  \
    X(output_log_enabled, 104, Bool)                              \
    X(output_log_file, 105, Text)                                 \
    X(launcher_flag, 106, Bool)                                   \
    X(app_type, 107, Int)                                         \
    X(splash, 108, Bool)                                          \
    X(class_path, 121, Text)                                      \
    X(main_class, 122, Text)                                      \
    X(vm_options, 123, Text)                                      \
    X(main_arguments, 124, Text)                                  \
    X(accept_j_options, 125, Bool)                                \
    X(min_java_version, 126, Text)                                \
    X(max_java_version, 127, Text)                                \
    X(jvm_search_sequence, 128, Text)                             \
    X(allow_prerelease, 130, Bool)                                \
    X(jdk_required, 131, Bool)                                    \
    X(working_directory, 146, Text)                               \
    X(preferred_vm_type, 152, Text)                               \
    X(restrict_dll_search, 154, Bool)                             \
    X(accept_console_option, 156, Bool)                           \
    X(global_instance, 158, Bool)                                 \
    X(app_id, 160, Text)                                          \
    X(splash_second_flag, 163, Bool)                              \
    X(bundled_jres_only, 165, Bool)                               \
    X(read_vmoptions_file, 166, Bool)                             \
    X(download_url, 170, Text)                                    \
    X(product_kind, 2001, Text)                                   \
    X(included_file_count, 2002, Int)                             \
    X(included_file_names, 2003, Text)                            \
    X(install_dir, 10003, Text)                                   \
    X(native_library_dirs, 10004, Text)                           \
    X(single_instance, 10005, Bool)                               \
    X(activate_running_instance, 10007, Bool)                     \
    X(splash_line1_x, 10109, Int)                                 \
    X(splash_line1_y, 10110, Int)                                 \
    X(splash_line1_text, 10111, Text)                             \
    X(splash_line1_font, 10112, Text)                             \
    X(splash_line1_size, 10113, Int)                              \
    X(splash_line1_color, 10114, Text)                            \
    X(splash_line1_weight, 10115, Int)                            \
    X(splash_line2_x, 10116, Int)                                 \
    X(splash_line2_y, 10117, Int)                                 \
    X(splash_line2_text, 10118, Text)                             \
    X(splash_line2_font, 10119, Text)                             \
    X(splash_line2_size, 10120, Int)                              \
    X(splash_line2_color, 10121, Text)                            \
    X(splash_line2_weight, 10122, Int)                            \
    X(splash_native, 10123, Bool)                                 \
    X(version_option_count, 10200, Int)                           \
    /* launch features: heap shares, environment, taskbar identity, restarts */ \
    X(max_heap_percent, 3200, Int)                                \
    X(initial_heap_percent, 3201, Int)                            \
    X(max_heap_min_mb, 3202, Int)                                 \
    X(max_heap_max_mb, 3203, Int)                                 \
    X(environment, 3204, Text)                                    \
    X(app_user_model_id, 3205, Text)                              \
    X(restart_exit_codes, 3206, Text)                             \
    X(restart_on_crash, 3207, Bool)                               \
    X(max_restarts, 3208, Int)                                    \
    /* one-file applications: where the included files go */     \
    X(extraction, 3300, Int)                                      \
    X(included_files_hash, 3301, Text)                            \
    /* the startup cache: 0 auto, 1 off, 2 aot */                 \
    X(startup_cache, 3310, Int)                                   \
    /* the texts' encoding: every text of the block is UTF-8 */   \
    X(utf8_texts, 3500, Bool)                                     \
    /* a Windows service: the [service] table */                  \
    X(service, 3100, Bool)                                        \
    X(service_name, 3101, Text)                                   \
    X(service_display_name, 3102, Text)                           \
    X(service_description, 3103, Text)                            \
    X(service_start, 3104, Int)                                   \
    X(service_account, 3105, Text)                                \
    X(service_stop_method, 3106, Text)                            \
    X(service_stop_timeout, 3107, Int)                            \
    X(service_dependencies, 3108, Text)                           \
    X(service_restart_delay, 3109, Int)                           \
    X(service_restart_count, 3110, Int)                           \
    X(service_restart_reset, 3111, Int)                           \
    X(service_require_protected_folder, 3112, Bool)

namespace ConfigKey {
#define LAUNCHER_CONFIG_KEY_CONSTANT(name, id, type) constexpr int name = id;
LAUNCHER_CONFIG_KEYS(LAUNCHER_CONFIG_KEY_CONSTANT)
#undef LAUNCHER_CONFIG_KEY_CONSTANT
// Version-specific option lines: prefix at 10201 + 2i, options at 10202 + 2i.
constexpr int version_option_prefix_base = 10201;
constexpr int version_option_line_base = 10202;
}  // namespace ConfigKey

// Values of key 3300: a launcher temporary directory per run, or the per-user extraction cache.
namespace Extraction {
constexpr int per_run = 0;
constexpr int cache = 1;
}  // namespace Extraction
