// The companion library's identity: the interface version hosts check after
// loading it.
#include "quarn_analysis.h"

extern "C" uint32_t quarn_analysis_interface_version(void) { return QUARN_ANALYSIS_INTERFACE_VERSION; }
