/* The installed header's version macros agree with each other and with the
 * version of the package that was found, and the library linked through the
 * package speaks the header's interface version. */
#include <stdio.h>
#include <string.h>

#include <quarn_engine.h>

#define QUARN_TEXT(x) #x
#define QUARN_EXPAND(x) QUARN_TEXT(x)

_Static_assert(QUARN_ENGINE_VERSION_MAJOR == EXPECTED_MAJOR, "major version differs from the package's");
_Static_assert(QUARN_ENGINE_VERSION_MINOR == EXPECTED_MINOR, "minor version differs from the package's");
_Static_assert(QUARN_ENGINE_VERSION_PATCH == EXPECTED_PATCH, "patch version differs from the package's");

int main(void) {
    const char *joined = QUARN_EXPAND(QUARN_ENGINE_VERSION_MAJOR) "." QUARN_EXPAND(
        QUARN_ENGINE_VERSION_MINOR) "." QUARN_EXPAND(QUARN_ENGINE_VERSION_PATCH);
    if (strcmp(joined, QUARN_ENGINE_VERSION_STRING) != 0 || strcmp(EXPECTED_STRING, QUARN_ENGINE_VERSION_STRING) != 0) {
        fprintf(stderr, "version string %s, numbers %s, package %s\n", QUARN_ENGINE_VERSION_STRING, joined,
                EXPECTED_STRING);
        return 1;
    }
    const engine_descriptor *engine = quarn_engine_v2();
    printf("quarn_engine %s, interface %llu\n", QUARN_ENGINE_VERSION_STRING,
           (unsigned long long)engine->interface_version);
    return engine->interface_version == QUARN_INTERFACE_VERSION ? 0 : 1;
}
