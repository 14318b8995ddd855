#pragma once

#include <vector>

namespace vorlane {

// Unicode's simple (one character to one character) case mappings, from a table generated from
// the Unicode data (tools/unicode/gen_case_table.pl), so that every platform maps alike.

// The character's simple lower case; the character itself when it has none.
char32_t SimpleLower(char32_t c);

// The character's simple upper case; the character itself when it has none.
char32_t SimpleUpper(char32_t c);

// True when some other character has the same simple lower case, or the character has an upper
// case of its own: letters a pattern that ignores case must treat specially.
bool HasCaseVariants(char32_t c);

// Every character whose simple lower case is that of `c`, `c` among them, ascending: the
// characters a search that ignores letter case takes for `c`.
std::vector<char32_t> SameLowerCase(char32_t c);

} // namespace vorlane
