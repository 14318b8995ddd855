#pragma once

#include <string>
#include <string_view>

namespace vorlane {

// Whether a timeline document has at least one text material (an element in the array at
// materials.texts, the first "materials" and "texts" counting), answered while the file is
// streamed: the read stops as soon as the answer is known, which in JianYing's member order is
// long before the text materials and tracks that make up most of a large draft. A missing,
// unreadable or non-JSON file (a byte order mark included, as for the reader), or a root that
// is not an object, has none. A file cut off after its first text material still counts as
// having one. A file that is not clean UTF-8 is judged from its decoded text, as the reader
// reads it.
bool HasTextMaterials(std::string_view documentPath);

// The same over a document's text.
bool TextHasTextMaterials(std::string_view text);

} // namespace vorlane
