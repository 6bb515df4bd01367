/* Compiles the public headers as C11: their layout checks run here too. */
#include "quarn_analysis.h"
#include "quarn_engine.h"
#include "quarn_storyboard.h"

int quarn_header_check_size(void) { return (int)sizeof(beatmap); }
