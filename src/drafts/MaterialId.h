#pragma once

#include <string>

namespace vorlane {

// A new id of JianYing's form: groups of 8, 4, 4, 4 and 12 characters joined by "-", each
// character drawn uniformly from the 62 digits and letters of both cases. Thread-safe.
std::string NewMaterialId();

} // namespace vorlane
