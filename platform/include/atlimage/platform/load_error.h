// The names loading code used before every failure became a gfx::Error (error.h);
// kept so that games written against them still build.
#pragma once

#include "atlimage/platform/error.h"

namespace gfx {

// The older name of Error.
using LoadError = Error;
// The older name of ErrorCode.
using LoadFailure = ErrorCode;

}  // namespace gfx
