// plmpack: writes the launcher data block (and the included files after it)
// into a launcher stub, and reads both back. This header gathers the layers'
// headers for the tests and the launcher's test tools; the packer's own
// sources include the layer they need (packer/README.md draws them).
#pragma once

#include "plmpack/block.h"
#include "plmpack/build.h"
#include "plmpack/image.h"
#include "plmpack/examine.h"
#include "plmpack/io.h"
#include "plmpack/toml.h"
