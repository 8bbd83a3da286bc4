// Whether this process runs with more rights than the user's other
// processes: an elevated token (an administrator in Admin Approval Mode) or
// an integrity level above medium. Such a process shares the user's HKCU,
// profile and environment with them, which they can write, so what comes
// from there must not choose the code it runs.
#pragma once

// The answer of the check in use, taken once and kept; also true when the
// environment says PLUMA_ASSUME_ELEVATED=yes (the test hook, which can only
// take sources away).
bool processElevated();
// The platform's answer: TokenElevation, or the mandatory label above medium.
bool tokenElevated();
// Replaces the check (tests); null restores the platform's. Clears the kept answer.
using ElevationCheck = bool (*)();
void setElevationCheck(ElevationCheck check);
// True, with the log line "elevated: skipping <source>", when the process is
// elevated: the per-user runtime sources call it before they look.
bool skipPerUserSource(const char* source);
