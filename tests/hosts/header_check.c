/* Compiles the public header as C11: its layout checks run here too. */
#include "quarn_engine.h"

int quarn_header_check_size(void) { return (int)sizeof(beatmap); }
