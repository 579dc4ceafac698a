// How the stand-in's calls leave the library: C names, visible from a
// hidden-by-default build on Linux; on Windows the .def file names them.
#pragma once

#include "platform/driver.h"

#if ZYM_STANDIN_DEFAULT_VISIBILITY
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define STANDIN_EXPORT extern "C"
#endif
