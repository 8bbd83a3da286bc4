// Small process functions of the start-up sequence.
#pragma once

// Attaches to the parent's console or allocates one; false when that failed.
bool attachParentConsole();
void restrictDllSearchPath();
void rebootSystem();
