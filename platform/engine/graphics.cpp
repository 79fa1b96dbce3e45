// Graphics components are plain data; this unit keeps their vtables in one place.
#include "platform/engine/graphics.h"
