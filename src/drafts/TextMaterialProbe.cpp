#include "drafts/TextMaterialProbe.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <optional>

#include "drafts/JsonStream.h"
#include "drafts/PathCursor.h"
#include "support/Encoding.h"
#include "support/FileBuffer.h"

namespace vorlane {
namespace {

// Where the parse stands relative to materials.texts: only the first "materials" member of the
// root and its first "texts" member are followed.
class ProbeHandler {
public:
    enum class Role { Other, Root, Materials, Texts };
    enum class Member { None, Materials, Texts };
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    bool answered = false;
    bool found = false;

    static Member MemberOf(Role container, std::string_view name) {
        if (container == Role::Root && name == "materials") {
            return Member::Materials;
        }
        if (container == Role::Materials && name == "texts") {
            return Member::Texts;
        }
        return Member::None;
    }
    static bool OnKey(std::string_view) { return true; }

    bool OnScalar(const Place& at, const JsonScalar&) {
        if (at.root) {
            return Answer(false); // a root that is not an object
        }
        if (at.parent == Role::Texts) {
            return Answer(true); // the first element of the text array
        }
        // A "materials" or "texts" that is no object or array ends the search: the first member
        // of that name counts.
        if (at.member != Member::None) {
            return Answer(false);
        }
        return true;
    }
    bool OnOpen(const Place& at, JsonType type, Role& role) {
        if (at.root) {
            if (type == JsonType::Array) {
                return Answer(false); // a root array holds no materials
            }
            role = Role::Root;
        } else if (at.parent == Role::Texts) {
            return Answer(true);
        } else if (at.member == Member::Materials && type == JsonType::Object) {
            role = Role::Materials;
        } else if (at.member == Member::Texts && type == JsonType::Array) {
            role = Role::Texts;
        }
        return true;
    }
    bool OnClose(const Closed& closed) {
        // The root or the materials ended without a text material, or the text array is empty.
        if (closed.role != Role::Other) {
            return Answer(false);
        }
        return true;
    }

private:
    bool Answer(bool value) {
        answered = true;
        found = value;
        return false; // stops the parse
    }
};

constexpr unsigned kProbeFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseStopWhenDoneFlag;

// The file is read a small piece at a time, so only what the probe reaches is read from disk.
constexpr std::size_t kProbePiece = 64 * 1024;

// Runs the probe over a stream; nothing when it ended before an answer.
template <typename Stream> std::optional<bool> Probe(Stream& stream) {
    ProbeHandler handler;
    FollowParse<kProbeFlags>(stream, handler);
    if (!handler.answered) {
        return std::nullopt;
    }
    return handler.found;
}

} // namespace

bool TextHasTextMaterials(std::string_view text) {
    rapidjson::MemoryStream bytes(text.data(), text.size());
    return Probe(bytes).value_or(false);
}

bool HasTextMaterials(std::string_view documentPath) {
    {
        DraftFileStream stream;
        if (!stream.Open(documentPath, 0, kProbePiece)) {
            return false;
        }
        if (const auto found = Probe(stream)) {
            return *found;
        }
        // A read that failed says nothing; a document that is not clean UTF-8 is judged from
        // its decoded text, as the reader reads it.
        if (stream.Failed() || stream.Clean()) {
            return false;
        }
    }
    const auto buffer = FileBuffer::Read(documentPath);
    return buffer && TextHasTextMaterials(Utf8ToText(buffer->view()));
}

} // namespace vorlane
