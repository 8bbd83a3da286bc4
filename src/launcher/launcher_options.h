// The launcher options that initLauncher handles after the data block is
// read: the configured working directory and the log prompt.
#pragma once

void applyWorkingDirectory();
void showLogPrompt();
