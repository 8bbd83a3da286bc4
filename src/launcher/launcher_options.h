// Two launcher options of the data block: the configured working directory
// (expanded, then made current) and the prompt that names the log file.
#pragma once

void applyWorkingDirectory();
void showLogPrompt();
