#pragma once

#include <functional>
#include <string>

namespace vorlane {

// A new id of JianYing's form: groups of 8, 4, 4, 4 and 12 characters joined by "-", each
// character drawn uniformly from the 62 digits and letters of both cases. Thread-safe.
std::string NewMaterialId();

// Makes NewMaterialId return what `source` gives, on the calling thread only, until it is called
// again; an empty source brings back the random ids. Lets tests compare whole documents.
void SetMaterialIdSource(std::function<std::string()> source);

// The calling thread's source, for a thread drawing ids on its behalf (which sets it with
// SetMaterialIdSource): draws from it advance the same source, so they must not overlap draws
// on the calling thread. Empty when the calling thread draws random ids.
std::function<std::string()> MaterialIdSourceOfThisThread();

} // namespace vorlane
