// "No Java found" with the configured download page: the user is asked
// whether to open it, and the shell opens it on Yes.
#pragma once

// Shows the no-JVM message; with a download page configured (key 170, an
// http or https address) as a Yes/No question whether to open it.
void reportNoJvmFound();
