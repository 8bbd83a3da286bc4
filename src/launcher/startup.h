// The first start-up step after the command line is tokenized: reading the
// data block and what it decides before anything else. The test probes that
// are packed like the launcher run this same step.
#pragma once
#include "base/command_line.h"

// Tells the log where to write, clears launcherTempDir, takes the log option,
// reads the data block (configuration, locale, message texts), sets
// productKind and productName, applies the working directory (not in a
// language restart) and shows the log prompt when the log option asked for it.
void initLauncher(TokenList& arguments);
