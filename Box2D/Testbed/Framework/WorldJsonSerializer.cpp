#include "WorldJsonSerializer.h"
