#include "drafts/TextMaterialProbe.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <optional>

#include "drafts/JsonStream.h"
#include "support/Encoding.h"
#include "support/FileBuffer.h"

namespace vorlane {
namespace {

using rapidjson::SizeType;

// Where the parse stands relative to materials.texts. Only the path to the first "materials"
// member of the root and its first "texts" member is followed; everything else is skipped by
// depth.
class ProbeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ProbeHandler> {
public:
    bool answered = false;
    bool found = false;

    bool Default() { return Value(); }
    bool RawNumber(const char*, SizeType, bool) { return Value(); }
    bool String(const char*, SizeType, bool) { return Value(); }

    bool StartObject() {
        if (!BeginValue()) {
            return false;
        }
        ++depth_;
        if (depth_ == 1) {
            rootSeen_ = true;
            inRoot_ = true;
        } else if (depth_ == 2 && nextIsMaterials_) {
            inMaterials_ = true;
        }
        nextIsMaterials_ = false;
        nextIsTexts_ = false;
        return true;
    }
    bool Key(const char* name, SizeType length, bool) {
        const std::string_view key(name, length);
        if (depth_ == 1 && inRoot_ && !materialsSeen_ && key == "materials") {
            materialsSeen_ = true;
            nextIsMaterials_ = true;
        } else if (depth_ == 2 && inMaterials_ && !textsSeen_ && key == "texts") {
            textsSeen_ = true;
            nextIsTexts_ = true;
        }
        return true;
    }
    bool EndObject(SizeType) {
        if (depth_ == 2 && inMaterials_) {
            return Answer(false); // the materials ended without a text array
        }
        --depth_;
        if (depth_ == 0) {
            return Answer(false);
        }
        return true;
    }
    bool StartArray() {
        if (!BeginValue()) {
            return false;
        }
        ++depth_;
        if (depth_ == 1) {
            return Answer(false); // a root array holds no materials
        }
        if (depth_ == 3 && nextIsTexts_) {
            inTexts_ = true;
        }
        nextIsMaterials_ = false;
        nextIsTexts_ = false;
        return true;
    }
    bool EndArray(SizeType) {
        if (depth_ == 3 && inTexts_) {
            return Answer(false); // an empty text array
        }
        --depth_;
        return true;
    }

private:
    // A value begins: the first element of the text array answers the question.
    bool BeginValue() {
        if (depth_ == 3 && inTexts_) {
            return Answer(true);
        }
        return true;
    }
    bool Value() {
        if (!BeginValue()) {
            return false;
        }
        if (depth_ == 0) {
            return Answer(false); // a root that is not an object
        }
        // A "materials" or "texts" that is not an object or array ends the search: the first
        // member of that name counts.
        if (nextIsMaterials_ || nextIsTexts_) {
            return Answer(false);
        }
        return true;
    }
    bool Answer(bool value) {
        answered = true;
        found = value;
        return false; // stops the parse
    }

    int depth_ = 0;
    bool rootSeen_ = false;
    bool inRoot_ = false;
    bool materialsSeen_ = false;
    bool nextIsMaterials_ = false;
    bool inMaterials_ = false;
    bool textsSeen_ = false;
    bool nextIsTexts_ = false;
    bool inTexts_ = false;
};

constexpr unsigned kProbeFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseStopWhenDoneFlag;

// The file is read a small piece at a time, so only what the probe reaches is read from disk.
constexpr std::size_t kProbePiece = 64 * 1024;

// Runs the probe over a stream; nothing when it ended before an answer.
template <typename Stream> std::optional<bool> Probe(Stream& stream) {
    ProbeHandler handler;
    rapidjson::Reader reader;
    reader.Parse<kProbeFlags>(stream, handler);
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
