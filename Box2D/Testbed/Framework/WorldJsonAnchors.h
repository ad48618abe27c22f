// The remembered joint anchors and axes are declared with the rest of what the library
// remembers of a world, in WorldJsonMemory.h; this header stays only for the reader's include.

#ifndef WORLD_JSON_ANCHORS_H
#define WORLD_JSON_ANCHORS_H

#include "WorldJsonMemory.h"

#endif
