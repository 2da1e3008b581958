// Forced into the test sources of a sanitized build. Under instrumentation gcc reports the
// std::function members of std::regex's states as maybe uninitialized; the reports are false and
// lie in the library's headers, so they are silenced there alone.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <functional>
#include <regex>
#pragma GCC diagnostic pop
