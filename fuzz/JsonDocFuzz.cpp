// Feeds arbitrary bytes to JsonDoc: the first line is an accessor path, the rest a document.
// Checks that nothing crashes and that every serialisation reads back to itself.
#include "core/JsonDoc.h"
#include "support/Encoding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A failed check names its line, then aborts (libFuzzer keeps the input).
void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "check failed at JsonDocFuzz.cpp:%d\n", line);
        std::abort();
    }
}

// A serialisation parses back to the same document, written the same way.
void CheckStable(const std::string& json) {
    vorlane::JsonDoc again;
    again.Parse(json);
    Check(again.Serialize() == json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = vorlane::Utf8ToText({reinterpret_cast<const char*>(data), size});
    const std::size_t newline = input.find('\n');
    const std::string_view path = newline == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(input).substr(0, newline);
    const std::string_view text = newline == std::string::npos
                                      ? std::string_view(input)
                                      : std::string_view(input).substr(newline + 1);

    vorlane::JsonDoc doc;
    const bool parsed = doc.Parse(text);
    const std::string json = doc.Serialize();
    CheckStable(json);
    Check(parsed == doc.HasValue());

    vorlane::JsonDoc owned;
    Check(owned.ParseOwned(std::string(text)) == parsed);
    Check(owned.Serialize() == json);

    for (std::string_view p : {path, std::string_view(""), std::string_view("a[0].b"),
                               std::string_view("['a'][\"b\"][1]")}) {
        (void)doc.GetText(p);
        (void)doc.GetCount(p);
        (void)doc.GetNumber(p);
        (void)doc.IsString(p);
        (void)doc.IsObject(p);
        const std::string value = doc.GetText(p, true);
        Check(doc.Exists(p) != value.empty());
        if (!value.empty()) {
            CheckStable(value);
        }
    }

    // Writes of every kind keep the document valid JSON. SetText is given a text without
    // backslashes: those reach the output bare on purpose.
    std::string plain(text.substr(0, 64));
    for (char& c : plain) {
        if (c == '\\') {
            c = '/';
        }
    }
    owned.SetText(path, plain);
    owned.SetNumber("['n']", static_cast<double>(size) / 7.0);
    owned.Append(path, text);
    owned.SetValue("a[0]", text);
    owned.Remove(path);
    CheckStable(owned.Serialize());
    return 0;
}
