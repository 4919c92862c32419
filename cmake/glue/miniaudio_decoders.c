/* The one translation unit that compiles miniaudio's embedded dr_libs decoders. */
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>
