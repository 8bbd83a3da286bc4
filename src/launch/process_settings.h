// What the launcher sets in its own process before the JVM is created, so
// that the application and its child processes see it: the configured
// environment variables and the taskbar identity (AppUserModelID).
#pragma once

// Each configured value expanded (the launcher's variables, then %NAME% of
// the environment) and set; "PATH=%PATH%;..." extends the old value.
void applyConfiguredEnvironment();
// Sets the configured identity; before the first window of the process.
void applyAppUserModelId();
