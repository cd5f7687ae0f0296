#pragma once
// A model header that reaches the platform by a relative path: the layer check must refuse it.
#include "../platform/a.h"
