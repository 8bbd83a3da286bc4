// The codes the internal-error message (message_ids.h: internal_error) shows
// in its "{0}": each names the one place that gave up, so a user's report
// tells which step failed.
#pragma once

// X(name, code)
#define INTERNAL_ERRORS(X)              \
    X(temp_dir_not_created, "7")        \
    X(included_file_not_created, "11")  \
    X(first_run_class_missing, "14")    \
    X(first_run_method_missing, "15")   \
    X(extraction_failed, "16")          \
    X(unpacker_not_started, "20")

namespace InternalError {
#define INTERNAL_ERROR_CONSTANT(name, code) constexpr wchar_t name[] = L##code;
INTERNAL_ERRORS(INTERNAL_ERROR_CONSTANT)
#undef INTERNAL_ERROR_CONSTANT
}  // namespace InternalError
