#pragma once
// A platform header that reaches up into the model: the layer check must refuse it.
#include "model/b.h"
