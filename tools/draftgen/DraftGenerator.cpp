/*
 * Generates made-up draft folders: a document and a meta file for each draft, optional covers and
 * subfolders, and catalogs of all drafts, along with the subtitle rows a reader should find.
 * MakePlan turns a spec into the times, texts and content forms of the text segments; BuildDraft
 * writes a plan as JSON, and ExpectedTracks applies the reading rule to an equal plan, so the two
 * agree because the choices are made in MakePlan. GenerateDraftRoot does this for each draft with
 * a seed of its own and writes the catalogs last. The JSON is joined as text, so each helper has
 * its own duty about commas and quotes.
 */
#include "draftgen/DraftGenerator.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "core/TimeText.h"
#include "draftgen/CoverJpeg.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane::gen {
namespace {

namespace fs = std::filesystem;

// ---- Deterministic randomness ----
// splitmix64: the same numbers on every platform and standard library, which the standard
// distributions do not promise. Its finaliser is a bijection, so ids made from distinct
// counters never collide.

std::uint64_t Finalize(std::uint64_t z) {
    // An xor with the value's own right shift and a multiplication by an odd number can both be
    // undone modulo 2^64, which is what makes the whole a bijection.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t NextRandom(std::uint64_t& state) {
    // The state moves by a fixed step and the mixing works on a copy, so a number depends on the
    // seed and on how many were drawn before it. One more or one fewer draw changes everything
    // that follows.
    state += 0x9E3779B97F4A7C15ull;
    return Finalize(state);
}

// A number from lo to hi, both included.
int Pick(std::uint64_t& state, int lo, int hi) {
    // Takes one draw for each call. hi must not be below lo, as the divisor would be 0 for hi = lo
    // - 1. For 18 to 120 the remainder by 103 is added to 18.
    return lo + static_cast<int>(NextRandom(state) % static_cast<std::uint64_t>(hi - lo + 1));
}

bool Chance(std::uint64_t& state, int percent) {
    // The values 0 to percent - 1 are hits, so 0 percent never hits and 100 always does. A number
    // is drawn in either case.
    return Pick(state, 0, 99) < percent;
}

template <typename T, std::size_t N> const T& PickFrom(std::uint64_t& state, const T (&items)[N]) {
    return items[static_cast<std::size_t>(Pick(state, 0, static_cast<int>(N) - 1))];
}

// What each id names; part of the id's input so that ids of different kinds differ too.
enum IdKind : std::uint64_t {
    // The value goes into the ids: a kind added at the end leaves existing ids alone, while one
    // put in between changes those of the kinds after it.
    kIdDraft = 1,
    kIdTrack,
    kIdSegment,
    kIdTextMaterial,
    kIdAnimation,
    kIdOtherMaterial,
    kIdMetaDraft,
    kIdMetaMaterial,
    kIdDevice,
};

// A GUID in JianYing's form, 8-4-4-4-12 upper-case hexadecimal digits.
std::string MakeId(std::uint64_t salt, IdKind kind, std::uint64_t index) {
    // The kind sits above the low 40 bits, so for one salt the keys of two kinds cannot meet while
    // the index stays below 2^40. Segment 5 adds 3 * 2^40 + 5, text material 5 adds 4 * 2^40 + 5.
    const std::uint64_t key = salt + (static_cast<std::uint64_t>(kind) << 40) + index;
    const std::uint64_t high = Finalize(key);
    // The second word is mixed from a changed key, so that the last 16 digits are not a copy of
    // the first 16.
    const std::uint64_t low = Finalize(key ^ 0x5DEECE66Dull);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string id;
    id.reserve(36);
    for (int i = 0; i < 32; ++i) {
        // Positions count digits without dashes. The 32 digits and 4 dashes fill the 36 characters
        // reserved above.
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            id.push_back('-');
        }
        const std::uint64_t word = i < 16 ? high : low;
        // Digits are taken from the top of each word: digit 0 is bits 60 to 63 of high, digit 17
        // is bits 56 to 59 of low.
        id.push_back(kHex[(word >> (60 - 4 * (i % 16))) & 0xF]);
    }
    return id;
}

std::string LowerCase(std::string text) {
    // Only A to Z change, whatever the locale, and the bytes of longer UTF-8 characters pass
    // untouched.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// ---- JSON text ----

void AppendJsonString(std::string& out, std::string_view text) {
    // Appends the text together with its quotes. A content that is JSON itself comes through here
    // twice, first its inner text and then the whole as a string of the document, so a line break
    // ends up there as two backslashes and an n.
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and count as control characters. As it is they pass unchanged, while a byte such as
            // 0x1B is written as a backslash and u001b.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(kHex[(c >> 4) & 0xF]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// ---- Subtitle texts ----

constexpr const char* kPhrases[] = {
    "今天我们来聊一聊", "这个问题",      "其实很简单",     "大家可以看到",   "首先打开软件",
    "然后点击这里",     "我们需要注意",  "最重要的一点",   "如果你也遇到过", "欢迎在评论区留言",
    "接下来",           "一起来看看吧",  "时间过得真快",   "我觉得",         "特别好用",
    "这一步非常关键",   "记得点赞关注",  "下期再见",       "非常感谢大家",   "剪辑的时候",
    "字幕要对齐",       "画面和声音",    "慢慢来不着急",   "第一次做视频",   "效果还不错",
    "看起来很自然",     "我们继续",      "这里有个小技巧", "选中这段素材",   "调整一下速度",
    "导出的时候",       "分辨率选1080P", "用手机拍的",     "光线有点暗",     "背景音乐",
    "换一个字体",       "Vlog的开头",    "周末去了海边",   "天气特别好",     "晚饭吃的火锅",
    "这家店",           "味道真的绝了"};

constexpr const char* kFillers[] = {"嗯", "啊", "那个", "就是", "然后", "呃", "这个"};

// Characters GBK cannot encode: an emoji (a surrogate pair in UTF-16) and Hangul.
constexpr const char* kOutsideGbk[] = {"😀", "한국", "🎬", "안녕", "👍"};

std::size_t CharCount(std::string_view text) {
    // Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx.
    // "Vlog的开头" has 13 bytes and 7 characters.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The first `chars` characters of the text.
std::string_view CharPrefix(std::string_view text, std::size_t chars) {
    // Cuts at the first byte of the character after the wanted ones, so never inside one. For
    // "你好a" and 2 characters the first bytes are at 0, 3 and 6, and the cut is at 6. A shorter
    // text comes back whole. The result points into the argument, which must stay alive as long as
    // it is used.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars) {
            return text.substr(0, i);
        }
    }
    return text;
}

// One line of about `target` characters made of phrases, with the odd filler word.
std::string MakeLine(std::uint64_t& state, const DraftSpec& shape, std::size_t target) {
    std::string line;
    // Whole phrases are added until the target is reached, so the last one can carry the line past
    // it; the cut at 25 characters below sets the upper bound. With a target of 8 the phrase
    // "今天我们来聊一聊" is enough on its own.
    while (CharCount(line) < target) {
        if (!line.empty()) {
            line += Chance(state, 70) ? "，" : " ";
        }
        // With filler words switched off no number is drawn here, so the switch also changes the
        // later texts and times of the plan.
        if (shape.fillerWords && Chance(state, 25)) {
            line += PickFrom(state, kFillers);
            if (Chance(state, 50)) {
                line += "，";
            }
        }
        line += PickFrom(state, kPhrases);
    }
    return std::string(CharPrefix(line, 25));
}

// The text of the segment with the given number in reading order. Empty and bracket-only
// texts, line breaks and characters outside GBK come at fixed places so that even a small
// draft holds each of them.
std::string MakeText(std::uint64_t& state, const DraftSpec& shape, int index) {
    // The two fixed texts go before the other rules and draw nothing. Positions 7, 30 and 53 are
    // empty, 19 and 42 hold only brackets. Position 76 would be due a line break, as 76 % 6 = 4,
    // but is empty, as 76 % 23 = 7.
    if (index % 23 == 7) {
        return "";
    }
    if (index % 23 == 19) {
        return "[]";
    }
    std::string text;
    if (shape.lineBreaks && index % 6 == 4) {
        text = MakeLine(state, shape, static_cast<std::size_t>(Pick(state, 4, 11)));
        text += '\n';
        text += MakeLine(state, shape, static_cast<std::size_t>(Pick(state, 4, 11)));
    } else {
        text = MakeLine(state, shape, static_cast<std::size_t>(Pick(state, 8, 22)));
    }
    // Positions 2, 11, 20 and so on. None of them is also a line-break position: those leave 1
    // when divided by 3, these leave 2.
    if (shape.nonGbk && index % 9 == 2) {
        text += PickFrom(state, kOutsideGbk);
    }
    return text;
}

// ---- The plan: times, texts and content forms of every text segment ----

struct PlannedSegment {
    std::int64_t start = 0;                  // microseconds
    std::int64_t duration = 0;               // microseconds
    std::string text;                        // as the user typed it, with real line breaks
    ContentStyle form = ContentStyle::Plain; // never Mixed
    // From 0 to 2. Markup has a wrapper for each value, the JSON forms only tell 2 from the
    // others, and plain contents ignore it.
    int variant = 0;                         // which markup wrapper / style layout
};

using Plan = std::vector<std::vector<PlannedSegment>>;

// JianYing snaps cuts to frames, so times are whole frames at 30 fps converted to
// microseconds and truncated (977 frames give 32566666).
std::int64_t FrameTime(std::int64_t frames) {
    // Multiplying before dividing keeps the fraction until the end: 1 frame gives 33333, and 3
    // frames give exactly 100000.
    return frames * 1000000 / 30;
}

Plan MakePlan(const DraftSpec& shape) {
    // The plan depends on the spec alone, so BuildDraft and ExpectedTracks can work from separate
    // calls and still agree. The draws come in a fixed order; a new one in the middle changes all
    // that follow.
    std::uint64_t state = Finalize(shape.seed);
    // Negative counts are taken as none, since they would become huge sizes in the casts below.
    const int tracks = std::max(0, shape.textTracks);
    const int segments = std::max(0, shape.segmentsPerTrack);
    Plan plan(static_cast<std::size_t>(tracks));
    // Counts on across tracks, so the fixed places in MakeText go on from one track to the next
    // and do not start again.
    int index = 0;
    for (auto& track : plan) {
        track.reserve(static_cast<std::size_t>(segments));
        // Each track has its own clock, starting 0 to 45 frames in, which is at most 1.5 seconds.
        std::int64_t frame = Pick(state, 0, 45);
        for (int j = 0; j < segments; ++j, ++index) {
            PlannedSegment segment;
            const int length = Pick(state, 18, 120);
            segment.start = FrameTime(frame);
            // The duration is the distance between two rounded edges, so start plus duration is
            // exactly the rounded end. For 20 frames from frame 2 it is 733333 - 66666 = 666667,
            // while 20 frames converted alone would give 666666.
            segment.duration = FrameTime(frame + length) - segment.start;
            // The gap is 0 to 15 frames, so segments of one track can touch but do not overlap.
            frame += length + Pick(state, 0, 15);
            // The cast relies on the concrete forms having the values 0 to 3. A spec with a single
            // form draws nothing here.
            segment.form = shape.content == ContentStyle::Mixed
                               ? static_cast<ContentStyle>(Pick(state, 0, 3))
                               : shape.content;
            segment.variant = Pick(state, 0, 2);
            segment.text = MakeText(state, shape, index);
            // In markup an empty or bracket-only text keeps its wrapping brackets ("[]",
            // "[[]]" is what a reader shows), so a mixed draft writes these two as plain
            // contents, which read back as they are.
            if ((segment.text.empty() || segment.text == "[]") &&
                shape.content == ContentStyle::Mixed) {
                // The form was drawn before this override, so the numbers for the following
                // segments stay the same.
                segment.form = ContentStyle::Plain;
            }
            track.push_back(std::move(segment));
        }
    }
    return plan;
}

std::int64_t PlanDuration(const Plan& plan) {
    // Looks at every segment of every track, as the last track need not be the one that ends last.
    // A plan without segments gives 0.
    std::int64_t end = 0;
    for (const auto& track : plan) {
        for (const auto& segment : track) {
            end = std::max(end, segment.start + segment.duration);
        }
    }
    return end;
}

// ---- Contents ----

constexpr std::string_view kMarkupFont =
    "C:/Program Files/JianyingPro/4.3.1.9398/Resources/Font/SourceHanSansCN-Regular.ttf";
constexpr std::string_view kStylesFirstFont =
    "C:/Users/Admin/AppData/Local/JianyingPro/Apps/5.4.5.10964/Resources/Font/SystemFont/"
    "zh-hans.ttf";
constexpr std::string_view kTextFirstFont = "C:/Windows/Fonts/msyh.ttc";

// Serves both the styles and the font_path of the full material, so the two name the same font.
// Plain contents carry no font of their own and get the markup one for font_path.
std::string_view FontOf(ContentStyle form) {
    switch (form) {
    case ContentStyle::JsonStylesFirst:
        return kStylesFirstFont;
    case ContentStyle::JsonTextFirst:
        return kTextFirstFont;
    default:
        return kMarkupFont;
    }
}

// The three wrappers JianYing 4.x and early CapCut put around "[text]".
std::string MarkupContent(const PlannedSegment& segment) {
    // The text goes in without escaping. The generated texts hold no angle brackets, so RemoveTags
    // later takes off the wrapper and nothing else: for "接下来" it leaves "[接下来]".
    const std::string font = "<font id=\"\" path=\"" + std::string(kMarkupFont) + "\">";
    const std::string inner = "[" + segment.text + "]";
    switch (segment.variant) {
    // Here the font tag is the outermost one; in the other two wrappers it sits directly around
    // the text.
    case 0:
        return font + "<color=(1.000000, 1.000000, 1.000000, 1.000000)><size=8.000000>" + inner +
               "</size></color></font>";
    case 1:
        return "<outline color=(0.27451,0.61569,0.95294,1) width=0.08><size=15>"
               "<color=(0.75294,0.9451,0.96078,1)>" +
               font + inner + "</font></color></size></outline>";
    default:
        return "<useLetterColor><size=15><color=(0,0,0,1)>" + font + inner +
               "</font></color></size></useLetterColor>";
    }
}

// One entry of "styles" covering UTF-16 units [from, to).
void AppendStyle(std::string& out, const PlannedSegment& segment, std::size_t from, std::size_t to,
                 bool highlighted) {
    // Ranges are half open, so the end of one style is the start of the next.
    const std::string range = "\"range\":[" + std::to_string(from) + "," + std::to_string(to) + "]";
    const char* color = highlighted ? "[1,0.870588,0]" : "[1,1,1]";
    const std::string font =
        "\"font\":{\"path\":" + JsonString(FontOf(segment.form)) + ",\"id\":\"\"}";
    // The two JSON forms differ in the order of the members and in the font size as well, so each
    // is spelled out in full.
    if (segment.form == ContentStyle::JsonTextFirst) {
        out += "{\"fill\":{\"content\":{\"render_type\":\"solid\",\"solid\":{\"color\":";
        out += color;
        out += "}}}," + font + ",\"size\":5,\"bold\":false,\"useLetterColor\":true," + range + "}";
    } else {
        out += "{\"fill\":{\"content\":{\"solid\":{\"color\":";
        out += color;
        out += "}}}," + range + ",\"useLetterColor\":true,\"size\":8," + font + "}";
    }
}

// The "styles" array: one style over the whole text, or (variant 2, JianYing's two-colour
// look) a second one from a character boundary on. Ranges count UTF-16 units.
std::string StylesOf(const PlannedSegment& segment) {
    // Units and characters part ways once a character needs a surrogate pair: "你好😀a" has 4
    // characters but 5 units. In variant 2 it is split after 2 characters, which gives the ranges
    // [0,2] and [2,5].
    const std::size_t units = Utf16Length(segment.text);
    const std::size_t chars = CharCount(segment.text);
    std::string styles = "[";
    // With fewer than two characters the first half would be empty. An empty text takes the other
    // branch and gets one style over [0,0].
    if (segment.variant == 2 && chars >= 2) {
        const std::size_t split = Utf16Length(CharPrefix(segment.text, chars / 2));
        AppendStyle(styles, segment, 0, split, false);
        styles += ',';
        AppendStyle(styles, segment, split, units, true);
    } else {
        AppendStyle(styles, segment, 0, units, false);
    }
    return styles + "]";
}

std::string ContentOf(const PlannedSegment& segment) {
    // Returns the value of "content" before it is escaped for the document; AppendTextMaterial
    // does that. Mixed does not arrive here, because MakePlan has already given each segment a
    // concrete form.
    switch (segment.form) {
    case ContentStyle::Markup:
        return MarkupContent(segment);
    case ContentStyle::JsonStylesFirst:
        return "{\"styles\":" + StylesOf(segment) + ",\"text\":" + JsonString(segment.text) + "}";
    case ContentStyle::JsonTextFirst:
        return "{\"text\":" + JsonString(segment.text) + ",\"styles\":" + StylesOf(segment) + "}";
    default:
        return segment.text;
    }
}

// ---- The reading rule, for ExpectedTracks ----

bool IsAsciiSpace(char c) {
    // The blank is missing from this list because RemoveTags lets it stand inside a tag, as the
    // colour tags of the markup need.
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Removes every "<…>" whose inside holds no white space but blanks (the tag pattern
// (<[ \S]*?>)); the generated texts hold no other white space than line breaks.
std::string RemoveTags(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            // Looks for the closing bracket and gives up at a line break. A size tag before and
            // after "[a]" leaves just "[a]". An opening bracket without its partner is kept as
            // text, and the scan goes on with the next character.
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '>' && !IsAsciiSpace(text[j])) {
                ++j;
            }
            if (j < text.size() && text[j] == '>') {
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// The bracketed parts "[x]" (x not empty, without brackets) joined; the text itself when it
// has none.
std::string JoinBracketed(const std::string& text) {
    std::string joined;
    bool found = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '[') {
            continue;
        }
        // Stops at a bracket of either kind, so only an innermost pair counts: "[[x]]" gives "x".
        // In "[[]]" the first bracket meets another one and the second encloses nothing, so no
        // part is found.
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '[' && text[j] != ']') {
            ++j;
        }
        if (j < text.size() && text[j] == ']' && j > i + 1) {
            joined.append(text, i + 1, j - i - 1);
            found = true;
            // Goes on after the closing bracket, which the loop's own step then passes.
            i = j;
        }
    }
    // Once a pair was found, everything outside brackets is dropped: "a[b]c[d]" gives "bd".
    // Without one, "[[]]" and "[]" come back unchanged.
    return found ? joined : text;
}

std::string WithLineMarkers(std::string_view text) {
    std::string out;
    // Comparing bytes is enough, since a line feed does not occur within a longer UTF-8 character.
    // The two lines "a" and "b" become "a（hh）b".
    for (const char c : text) {
        if (c == '\n') {
            out += "（hh）";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string VisibleText(const PlannedSegment& segment) {
    const bool json = segment.form == ContentStyle::JsonStylesFirst ||
                      segment.form == ContentStyle::JsonTextFirst;
    // Decoding a JSON content gives back the text itself, so that is the starting point there;
    // plain and markup contents are taken as they are written. A markup segment with an empty text
    // has "[]" between its tags and so shows as "[]".
    const std::string source = json ? segment.text : ContentOf(segment);
    return WithLineMarkers(JoinBracketed(RemoveTags(source)));
}

// ---- The draft document ----

// Members shared by every text material of the full form, split around "content" and "id".
constexpr std::string_view kFullMaterialHead =
    "{\"add_type\":1,\"alignment\":1,\"background_alpha\":1.0,\"background_color\":\"\","
    "\"background_height\":0.14,\"background_horizontal_offset\":0.0,"
    "\"background_round_radius\":0.0,\"background_style\":0,\"background_vertical_offset\":0.0,"
    "\"background_width\":0.14,\"bold_width\":0.0,\"border_color\":\"\","
    "\"border_width\":0.08,\"check_flag\":7,\"content\":";
// This piece and the next begin with the comma after the value before them and end with the colon
// of the next member, so AppendTextMaterial only has to put quoted strings between the pieces.
constexpr std::string_view kFullMaterialMiddle =
    ",\"font_category_id\":\"\","
    "\"font_category_name\":\"\",\"font_id\":\"\",\"font_name\":\"\",\"font_path\":";
constexpr std::string_view kFullMaterialBeforeId =
    ",\"font_resource_id\":\"\",\"font_size\":8.0,"
    "\"font_title\":\"none\",\"font_url\":\"\",\"fonts\":[],"
    "\"global_alpha\":1.0,\"group_id\":\"\","
    "\"has_shadow\":false,\"id\":";
// Closes the object. The comma between two materials is left to BuildDraft.
constexpr std::string_view kFullMaterialTail =
    ",\"initial_scale\":1.0,\"is_rich_text\":false,\"italic_degree\":0,\"ktv_color\":\"\","
    "\"layer_weight\":1,\"letter_spacing\":0.0,"
    "\"line_spacing\":0.02,\"name\":\"\","
    "\"recognize_type\":0,\"shadow_alpha\":0.9,\"shadow_angle\":-45.0,\"shadow_color\":\"\","
    "\"shadow_distance\":5.0,\"shadow_point\":{\"x\":0.6363961030678928,"
    "\"y\":-0.6363961030678927},\"shadow_smoothing\":0.45,\"shape_clip_x\":false,"
    "\"shape_clip_y\":false,\"style_name\":\"\",\"sub_type\":0,\"text_alpha\":1.0,"
    "\"text_color\":\"#FFFFFF\",\"text_size\":30,\"text_to_audio_ids\":[],"
    "\"tts_auto_update\":false,\"type\":\"subtitle\",\"typesetting\":0,\"underline\":false,"
    "\"underline_offset\":0.22,\"underline_width\":0.05,\"use_effect_default_color\":true,"
    "\"words\":{\"end_time\":[],\"start_time\":[],\"text\":[]}}";

void AppendTextMaterial(std::string& out, const DraftSpec& shape, const PlannedSegment& segment,
                        const std::string& id) {
    // Both forms carry the content, the id and the type; the short one leaves out the styling
    // members. In both the content becomes a JSON string, even when it is a JSON object itself.
    if (shape.fullStyles) {
        out += kFullMaterialHead;
        AppendJsonString(out, ContentOf(segment));
        out += kFullMaterialMiddle;
        AppendJsonString(out, FontOf(segment.form));
        out += kFullMaterialBeforeId;
        AppendJsonString(out, id);
        out += kFullMaterialTail;
    } else {
        out += "{\"check_flag\":7,\"content\":";
        AppendJsonString(out, ContentOf(segment));
        out += ",\"id\":";
        AppendJsonString(out, id);
        out += ",\"type\":\"subtitle\"}";
    }
}

// A segment as JianYing 5.x writes it; `refs` is the inside of extra_material_refs, `clip`
// and `source` the JSON of clip and source_timerange.
struct SegmentFields {
    // The two ids go in bare, as AppendSegment puts the quotes around them. refs needs its own
    // quotes and commas. clip, source, hdr, uniformScale and volume are pasted as JSON values, so
    // an absent one has to be the word null and not an empty string.
    std::string id;
    std::string materialId;
    std::string refs;
    std::string clip;
    std::string source;
    std::string hdr = "null";
    std::string uniformScale = "{\"on\":true,\"value\":1.0}";
    std::int64_t start = 0;
    std::int64_t duration = 0;
    int renderIndex = 0;
    int trackRenderIndex = 0;
    bool adjust = false;
    std::string volume = "1.0";
};

void AppendSegment(std::string& out, const SegmentFields& s) {
    // One flag drives both enable_adjust and enable_lut.
    const std::string adjust = s.adjust ? "true" : "false";
    out += "{\"cartoon\":false,\"clip\":" + s.clip +
           ",\"common_keyframes\":[],\"enable_adjust\":" + adjust +
           ",\"enable_color_curves\":true,\"enable_color_match_adjust\":false,"
           "\"enable_color_wheels\":true,\"enable_lut\":" +
           adjust + ",\"enable_smart_color_adjust\":false,\"extra_material_refs\":[" + s.refs +
           "],\"group_id\":\"\",\"hdr_settings\":" + s.hdr + ",\"id\":\"" + s.id +
           "\",\"intensifies_audio\":false,\"is_placeholder\":false,\"is_tone_modify\":false,"
           "\"keyframe_refs\":[],\"last_nonzero_volume\":1.0,\"material_id\":\"" +
           s.materialId + "\",\"render_index\":" + std::to_string(s.renderIndex) +
           ",\"responsive_layout\":{\"enable\":false,\"horizontal_pos_layout\":0,"
           "\"size_layout\":0,\"target_follow\":\"\",\"vertical_pos_layout\":0},"
           "\"reverse\":false,\"source_timerange\":" +
           s.source +
           ",\"speed\":1.0,\"target_timerange\":{\"duration\":" + std::to_string(s.duration) +
           ",\"start\":" + std::to_string(s.start) +
           "},\"template_id\":\"\",\"template_scene\":\"default\",\"track_attribute\":0,"
           "\"track_render_index\":" +
           std::to_string(s.trackRenderIndex) + ",\"uniform_scale\":" + s.uniformScale +
           ",\"visible\":true,\"volume\":" + s.volume + "}";
}

void AppendTrack(std::string& out, const std::string& id, std::string_view type,
                 const std::string& segments) {
    // The segments are finished objects already joined by commas, and there may be none. The comma
    // between tracks is the caller's task.
    out += "{\"attribute\":0,\"flag\":0,\"id\":\"" + id +
           "\",\"is_default_name\":true,\"name\":\"\",\"segments\":[" + segments + "],\"type\":\"" +
           std::string(type) + "\"}";
}

std::string Quoted(const std::string& id) {
    // Nothing is escaped, which the digits and dashes of an id do not need.
    return "\"" + id + "\"";
}

// The media behind the video and audio tracks, also listed in draft_meta_info.json.
constexpr std::string_view kVideoName = "clip1.mp4";
// The paths only appear in the JSON; the generator creates no media files there.
constexpr std::string_view kVideoPath = "C:/Users/Admin/Videos/clip1.mp4";
constexpr std::string_view kAudioName = "背景音乐.mp3";
constexpr std::string_view kAudioPath = "C:/Users/Admin/Music/背景音乐.mp3";

// Ids of the materials behind the video and audio tracks.
struct MediaIds {
    std::string video, audio, videoSpeed, audioSpeed, canvas, videoChannels, audioChannels;
};

MediaIds MakeMediaIds(std::uint64_t salt) {
    MediaIds ids;
    // The place in this list is the index that goes into the id, so the others keep their ids only
    // if a new entry is added at the end.
    std::string* all[] = {&ids.video,  &ids.audio,         &ids.videoSpeed,   &ids.audioSpeed,
                          &ids.canvas, &ids.videoChannels, &ids.audioChannels};
    std::uint64_t index = 0;
    for (std::string* id : all) {
        *id = MakeId(salt, kIdOtherMaterial, index++);
    }
    return ids;
}

std::string CanvasRatio(int width, int height) {
    struct Ratio {
        int w, h;
        const char* name;
    };
    static constexpr Ratio kRatios[] = {
        {16, 9, "16:9"}, {9, 16, "9:16"}, {1, 1, "1:1"}, {4, 3, "4:3"}, {3, 4, "3:4"}};
    for (const auto& r : kRatios) {
        // Cross multiplication avoids rounding: 1920 by 1080 matches 16:9 because 1920 * 9 and
        // 1080 * 16 are both 17280. The 64-bit casts keep large sizes from overflowing. Only exact
        // ratios match, so 1366 by 768 gives "custom".
        if (static_cast<std::int64_t>(width) * r.h == static_cast<std::int64_t>(height) * r.w) {
            return r.name;
        }
    }
    return "custom";
}

// Who wrote the document, matched to the content form as the real apps write them.
std::string PlatformOf(const DraftSpec& shape, std::uint64_t salt) {
    // Plain, mixed and styles-first documents keep this value; the other two forms replace it
    // below.
    std::string app = "\"app_id\":3704,\"app_source\":\"lv\",\"app_version\":\"5.4.5\"";
    if (shape.content == ContentStyle::Markup) {
        app = "\"app_id\":3704,\"app_source\":\"lv\",\"app_version\":\"4.3.1\"";
    } else if (shape.content == ContentStyle::JsonTextFirst) {
        app = "\"app_id\":359289,\"app_source\":\"cc\",\"app_version\":\"6.2.0\"";
    }
    // Turns an id into 32 lower-case digits without dashes. The result depends on salt and index
    // alone, so the two platform blocks that BuildDraft writes name the same device.
    const auto hex32 = [&](std::uint64_t index) {
        std::string id = LowerCase(MakeId(salt, kIdDevice, index));
        id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
        return id;
    };
    return "{" + app + ",\"device_id\":\"" + hex32(0) + "\",\"hard_disk_id\":\"" + hex32(1) +
           "\",\"mac_address\":\"" + hex32(2) +
           "\",\"os\":\"windows\",\"os_version\":\"10.0.19045\"}";
}

std::string NewVersionOf(const DraftSpec& shape) {
    // Groups the content forms in the same way as PlatformOf, so a change to the grouping belongs
    // in both.
    switch (shape.content) {
    case ContentStyle::Markup:
        return "75.0.0";
    case ContentStyle::JsonTextFirst:
        return "135.0.0";
    default:
        return "102.0.0";
    }
}

// The materials of the video and audio tracks, keyed by the member they belong to.
struct MediaMaterials {
    // Each string is the inside of a JSON array, with its objects already joined by commas. Left
    // empty, it gives an empty array.
    std::string audios, canvases, soundChannelMappings, speeds, videos;
};

MediaMaterials MakeMediaMaterials(const MediaIds& ids, const DraftSpec& shape,
                                  std::int64_t duration) {
    MediaMaterials m;
    const std::string length = std::to_string(duration);
    // The video gets the size of the canvas and, like the audio, the length of the whole draft.
    m.videos =
        "{\"audio_fade\":null,\"cartoon_path\":\"\",\"category_id\":\"\",\"category_name\":\"\","
        "\"check_flag\":63487,\"crop\":{\"lower_left_x\":0.0,\"lower_left_y\":1.0,"
        "\"lower_right_x\":1.0,\"lower_right_y\":1.0,\"upper_left_x\":0.0,\"upper_left_y\":0.0,"
        "\"upper_right_x\":1.0,\"upper_right_y\":0.0},\"crop_ratio\":\"free\","
        "\"crop_scale\":1.0,\"duration\":" +
        length +
        ",\"extra_type_option\":0,\"formula_id\":\"\",\"freeze\":null,\"gameplay\":null,"
        "\"has_audio\":true,\"height\":" +
        std::to_string(shape.canvasHeight) + ",\"id\":\"" + ids.video +
        "\",\"intensifies_audio_path\":\"\",\"intensifies_path\":\"\","
        "\"is_ai_generate_content\":false,\"is_unified_beauty_mode\":false,\"local_id\":\"\","
        "\"local_material_id\":\"\",\"material_id\":\"\",\"material_name\":" +
        JsonString(kVideoName) +
        ",\"material_url\":\"\",\"media_path\":\"\",\"path\":" + JsonString(kVideoPath) +
        ",\"picture_from\":\"none\",\"request_id\":\"\",\"reverse_intensifies_path\":\"\","
        "\"reverse_path\":\"\",\"smart_motion\":null,\"source\":0,\"source_platform\":0,"
        "\"team_id\":\"\",\"type\":\"video\",\"width\":" +
        std::to_string(shape.canvasWidth) + "}";
    m.audios = "{\"app_id\":0,\"category_id\":\"\",\"category_name\":\"local\",\"check_flag\":1,"
               "\"duration\":" +
               length + ",\"effect_id\":\"\",\"formula_id\":\"\",\"id\":\"" + ids.audio +
               "\",\"intensifies_path\":\"\",\"local_material_id\":\"\",\"music_id\":\"\","
               "\"name\":" +
               JsonString(kAudioName) + ",\"path\":" + JsonString(kAudioPath) +
               ",\"request_id\":\"\",\"resource_id\":\"\",\"source_platform\":0,"
               "\"team_id\":\"\",\"text_id\":\"\",\"type\":\"extract_music\",\"video_id\":\"\","
               "\"wave_points\":[]}";
    m.canvases = "{\"album_image\":\"\",\"blur\":0.0,\"color\":\"\",\"id\":\"" + ids.canvas +
                 "\",\"image\":\"\",\"image_id\":\"\",\"image_name\":\"\","
                 "\"source_platform\":0,\"team_id\":\"\",\"type\":\"canvas_color\"}";
    const auto speed = [](const std::string& id) {
        return "{\"curve_speed\":null,\"id\":\"" + id +
               "\",\"mode\":0,\"speed\":1.0,\"type\":\"speed\"}";
    };
    // Video and audio each have a speed and a channel mapping of their own, which their segments
    // name in extra_material_refs. The canvas belongs to the video alone.
    m.speeds = speed(ids.videoSpeed) + "," + speed(ids.audioSpeed);
    const auto channels = [](const std::string& id) {
        return "{\"audio_channel_mapping\":0,\"id\":\"" + id +
               "\",\"is_config_open\":false,\"type\":\"none\"}";
    };
    m.soundChannelMappings = channels(ids.videoChannels) + "," + channels(ids.audioChannels);
    return m;
}

std::string BuildDraft(const DraftSpec& shape, const Plan& plan) {
    // The salt comes from the seed alone, so two specs with the same seed share their ids even
    // when their texts differ.
    const std::uint64_t salt = Finalize(0xD7AF7000ull + shape.seed);
    const std::int64_t duration = PlanDuration(plan);
    std::size_t segmentCount = 0;
    for (const auto& track : plan) {
        segmentCount += track.size();
    }
    std::string out;
    // An estimate that saves reallocations as the text grows; a longer document is still written
    // in full.
    out.reserve(8192 + segmentCount * (shape.fullStyles ? 2800 : 1500));

    out += "{\"canvas_config\":{\"height\":" + std::to_string(shape.canvasHeight) +
           ",\"ratio\":\"" + CanvasRatio(shape.canvasWidth, shape.canvasHeight) +
           "\",\"width\":" + std::to_string(shape.canvasWidth) +
           "},\"color_space\":0,\"config\":{\"adjust_max_index\":1,\"attachment_info\":[],"
           "\"combination_max_index\":1,\"export_range\":null,\"extract_audio_last_index\":1,"
           "\"lyrics_recognition_id\":\"\",\"lyrics_sync\":true,\"lyrics_taskinfo\":[],"
           "\"maintrack_adsorb\":true,\"material_save_mode\":0,"
           "\"original_sound_last_index\":1,\"record_audio_last_index\":1,"
           "\"sticker_max_index\":1,\"subtitle_recognition_id\":\"\",\"subtitle_sync\":true,"
           "\"subtitle_taskinfo\":[],\"system_font_list\":[],\"video_mute\":false,"
           "\"zoom_info_params\":null},\"cover\":null,\"create_time\":0,\"duration\":" +
           std::to_string(duration) +
           ",\"extra_info\":null,\"fps\":30.0,\"free_render_index_mode_on\":false,"
           "\"group_container\":null,\"id\":\"" +
           MakeId(salt, kIdDraft, 0) +
           "\",\"keyframe_graph_list\":[],\"keyframes\":{\"adjusts\":[],\"audios\":[],"
           "\"effects\":[],\"filters\":[],\"handwrites\":[],\"stickers\":[],\"texts\":[],"
           "\"videos\":[]},\"last_modified_platform\":" +
           PlatformOf(shape, salt) + ",\"materials\":{";

    // Made even when there are no extra tracks. Ids take nothing from a random state, so this does
    // not affect the rest of the document.
    const MediaIds media = MakeMediaIds(salt);
    MediaMaterials extras;
    if (shape.extraTracks) {
        extras = MakeMediaMaterials(media, shape, duration);
    }
    // Every member JianYing 5.x writes under "materials", alphabetical; the text-related
    // ones and the media ones are filled below, the rest stay empty.
    const auto list = [&out](std::string_view name, const std::string& items) {
        // Every list ends with a comma, which is why vocal_separations, the last member of the
        // materials, is written by hand further down.
        out += "\"" + std::string(name) + "\":[" + items + "],";
    };
    for (const char* name :
         {"audio_balances", "audio_effects", "audio_fades", "audio_track_indexes"}) {
        list(name, "");
    }
    list("audios", extras.audios);
    list("beats", "");
    list("canvases", extras.canvases);
    for (const char* name : {"chromas", "color_curves", "digital_humans", "drafts", "effects",
                             "flowers", "green_screens", "handwrites", "hsl", "images",
                             "log_color_wheels", "loudnesses", "manual_deformations", "masks"}) {
        list(name, "");
    }
    out += "\"material_animations\":[";
    // Writes one empty animation for each text segment. g numbers the segments track by track,
    // here as well as in the texts and the tracks below, and that number is the link: segment g
    // refers to material g and animation g.
    for (std::size_t g = 0; g < segmentCount; ++g) {
        out += g == 0 ? "" : ",";
        out += "{\"animations\":[],\"id\":\"" + MakeId(salt, kIdAnimation, g) +
               "\",\"type\":\"sticker_animation\"}";
    }
    out += "],";
    for (const char* name :
         {"material_colors", "placeholders", "plugin_effects", "primary_color_wheels",
          "realtime_denoises", "shapes", "smart_crops", "smart_relights"}) {
        list(name, "");
    }
    list("sound_channel_mappings", extras.soundChannelMappings);
    list("speeds", extras.speeds);
    for (const char* name : {"stickers", "tail_leaders", "text_templates"}) {
        list(name, "");
    }
    out += "\"texts\":[";
    std::size_t g = 0;
    // Must walk the plan in the same order as the loop that writes the tracks, or the segments
    // would point at the texts of others.
    for (const auto& track : plan) {
        for (const auto& segment : track) {
            out += g == 0 ? "" : ",";
            AppendTextMaterial(out, shape, segment, MakeId(salt, kIdTextMaterial, g));
            ++g;
        }
    }
    out += "],";
    for (const char* name : {"transitions", "video_effects", "video_trackings"}) {
        list(name, "");
    }
    list("videos", extras.videos);
    list("vocal_beautifys", "");
    out += "\"vocal_separations\":[]},\"mutable_config\":null,\"name\":\"\",\"new_version\":\"" +
           NewVersionOf(shape) + "\",\"platform\":" + PlatformOf(shape, salt) +
           ",\"relationships\":[],\"render_index_track_mode_on\":true,\"retouch_cover\":null,"
           "\"source\":\"default\",\"static_cover_image_path\":\"\",\"tracks\":[";

    // Tracks: the video track first, then the text tracks with the audio track after the
    // first of them, so that readers meet non-text tracks between text tracks.
    std::uint64_t trackIndex = 0;
    bool firstTrack = true;
    // Puts a comma before every track except the first, whichever kind that is. It has to run once
    // right before each AppendTrack.
    const auto separate = [&] {
        out += firstTrack ? "" : ",";
        firstTrack = false;
    };
    // Video and audio use their media from 0 over the full length of the draft, which is 0 for a
    // plan without segments.
    const std::string whole = "{\"duration\":" + std::to_string(duration) + ",\"start\":0}";
    if (shape.extraTracks) {
        SegmentFields video;
        // Text segments take the numbers 0 to segmentCount - 1, the video the next one and the
        // audio the one after. With 10 text segments these are 10 and 11.
        video.id = MakeId(salt, kIdSegment, segmentCount);
        video.materialId = media.video;
        video.refs = Quoted(media.videoSpeed) + "," + Quoted(media.canvas) + "," +
                     Quoted(media.videoChannels);
        video.clip = "{\"alpha\":1.0,\"flip\":{\"horizontal\":false,\"vertical\":false},"
                     "\"rotation\":0.0,\"scale\":{\"x\":1.0,\"y\":1.0},"
                     "\"transform\":{\"x\":0.0,\"y\":0.0}}";
        video.source = whole;
        video.hdr = "{\"intensity\":1.0,\"mode\":1,\"nits\":1000}";
        video.duration = duration;
        video.adjust = true;
        std::string segments;
        AppendSegment(segments, video);
        separate();
        AppendTrack(out, MakeId(salt, kIdTrack, trackIndex++), "video", segments);
    }
    // Starts again from 0, so that the numbers meet those used for the animations and texts.
    g = 0;
    int textTrack = 0;
    for (const auto& track : plan) {
        std::string segments;
        segments.reserve(track.size() * 1100);
        for (std::size_t j = 0; j < track.size(); ++j, ++g) {
            SegmentFields text;
            text.id = MakeId(salt, kIdSegment, g);
            text.materialId = MakeId(salt, kIdTextMaterial, g);
            text.refs = Quoted(MakeId(salt, kIdAnimation, g));
            text.clip = "{\"alpha\":1.0,\"flip\":{\"horizontal\":false,\"vertical\":false},"
                        "\"rotation\":0.0,\"scale\":{\"x\":1.0,\"y\":1.0},"
                        "\"transform\":{\"x\":0.0,\"y\":-0.73}}";
            // A text segment has no media to take a range from; its place in time comes from start
            // and duration alone.
            text.source = "null";
            text.start = track[j].start;
            text.duration = track[j].duration;
            // Counts over all text tracks, so each text segment has its own value. The track value
            // starts at 1 for text, while video and audio keep the default 0.
            text.renderIndex = 14000 + static_cast<int>(g);
            text.trackRenderIndex = textTrack + 1;
            if (j > 0) {
                segments += ',';
            }
            AppendSegment(segments, text);
        }
        separate();
        AppendTrack(out, MakeId(salt, kIdTrack, trackIndex++), "text", segments);
        // Runs once, after the first text track, even when that track has no segments.
        if (shape.extraTracks && textTrack == 0) {
            SegmentFields audio;
            audio.id = MakeId(salt, kIdSegment, segmentCount + 1);
            audio.materialId = media.audio;
            audio.refs = Quoted(media.audioSpeed) + "," + Quoted(media.audioChannels);
            audio.clip = "null";
            audio.source = whole;
            audio.uniformScale = "null";
            audio.duration = duration;
            audio.volume = "0.6";
            std::string audioSegments;
            AppendSegment(audioSegments, audio);
            separate();
            AppendTrack(out, MakeId(salt, kIdTrack, trackIndex++), "audio", audioSegments);
        }
        ++textTrack;
    }
    // Without text tracks the loop above has no turn in which to add the audio track, so it is
    // written here, without a segment.
    if (shape.extraTracks && plan.empty()) {
        separate();
        AppendTrack(out, MakeId(salt, kIdTrack, trackIndex++), "audio", "");
    }
    out += "],\"update_time\":0,\"version\":360000}";
    return out;
}

// ---- Draft roots ----

// Folder names of the drafts: JianYing's default date name, an English default with a space,
// and names users type; later drafts are numbered.
constexpr const char* kDraftNames[] = {"5月12日", "Draft 2", "毕业旅行vlog", "产品介绍 第3版",
                                       "0612"};

std::string DraftName(int index) {
    constexpr int kNamed = static_cast<int>(std::size(kDraftNames));
    // Numbers 0 to 4 take the names above, and 5 gives "Draft 6", so a numbered name cannot meet
    // the fixed "Draft 2".
    return index < kNamed ? kDraftNames[index] : "Draft " + std::to_string(index + 1);
}

fs::path PathOf(const std::string& utf8) {
    // Passing through u8string makes the bytes count as UTF-8. On Windows a plain std::string
    // would be read in the active code page, which can garble the Chinese names.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The folder as an absolute path with forward slashes, as JianYing's documents hold it.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path path = fs::absolute(PathOf(folder), ec);
    // An error only means that the path stays as it was given; whether the folder can be used is
    // decided in GenerateDraftRoot.
    if (ec) {
        path = PathOf(folder);
    }
    const std::u8string generic = path.lexically_normal().generic_u8string();
    std::string text(generic.begin(), generic.end());
    // Names are later added with a slash in front, so one left at the end would be doubled. A path
    // of a single slash is kept.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool MakeFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(PathOf(folder), ec);
    // create_directories returns false for a folder that is already there, so the check afterwards
    // decides, and an existing folder counts as success.
    return IsFolder(folder);
}

// What the meta file and the catalog entries say about one draft.
struct DraftRecord {
    // The shape in here holds the draft's own seed, not the one given for the root, and its
    // modified stamp is the time of the last save.
    GeneratedDraft draft;
    std::string id;
    std::string cover; // "draft_cover.jpg", or empty when the draft has no cover
    // In microseconds since 1970, like the modified stamp; MetaMaterial divides it down to
    // seconds.
    std::int64_t created = 0;
    std::int64_t duration = 0;
    // The length of the document's JSON in bytes, so the document has to be built before the meta
    // file and the catalog.
    std::size_t documentSize = 0;
    bool media = false; // the draft uses the video and audio files
};

void AppendMember(std::string& out, std::string_view name, std::string_view text) {
    // Only the value is escaped; the name goes in as it is. The comma at the end means that
    // another member must follow, which is why both objects end with AppendStamps.
    out += "\"" + std::string(name) + "\":";
    AppendJsonString(out, text);
    out += ",";
}

void AppendNumberMember(std::string& out, std::string_view name, std::int64_t value) {
    out += "\"" + std::string(name) + "\":" + std::to_string(value) + ",";
}

// The last members of both the meta file and a catalog entry, closing the object.
void AppendStamps(std::string& out, const DraftRecord& r) {
    out += "\"tm_draft_cloud_completed\":\"\",\"tm_draft_cloud_modified\":0,";
    AppendNumberMember(out, "tm_draft_create", r.created);
    AppendNumberMember(out, "tm_draft_modified", r.draft.modified);
    out += "\"tm_duration\":" + std::to_string(r.duration) + "}";
}

// One imported file as draft_meta_info.json lists it under "draft_materials" type 0.
std::string MetaMaterial(const DraftRecord& r, std::uint64_t index, std::string_view name,
                         std::string_view path, std::string_view kind, int width, int height) {
    // These two times are in whole seconds, while the duration beside them stays in microseconds.
    const std::string seconds = std::to_string(r.created / 1000000);
    const std::string duration = std::to_string(r.duration);
    // The id uses a salt of its own and is not the id of the material in the document; what the
    // two entries have in common is the name and the path.
    std::string out = "{\"create_time\":" + seconds + ",\"duration\":" + duration +
                      ",\"extra_info\":" + JsonString(name) + ",\"file_Path\":" + JsonString(path) +
                      ",\"height\":" + std::to_string(height) + ",\"id\":\"" +
                      LowerCase(MakeId(Finalize(r.draft.shape.seed), kIdMetaMaterial, index)) +
                      "\",\"import_time\":" + seconds +
                      ",\"md5\":\"\",\"metetype\":" + JsonString(kind) +
                      ",\"roughcut_time_range\":{\"duration\":" + duration +
                      ",\"start\":0},\"type\":0,\"width\":" + std::to_string(width) + "}";
    return out;
}

std::string MetaJson(const DraftRecord& r, const std::string& root) {
    const DraftSpec& shape = r.draft.shape;
    std::string out =
        "{\"draft_cloud_last_action_download\":false,\"draft_cloud_purchase_info\":\"\","
        "\"draft_cloud_template_id\":\"\",\"draft_cloud_tutorial_info\":\"\","
        "\"draft_cloud_videocut_purchase_info\":\"\",";
    // A bare file name here, while the catalog entry holds the full path.
    AppendMember(out, "draft_cover", r.cover);
    out += "\"draft_deeplink_url\":\"\",\"draft_enterprise_info\":{\"draft_enterprise_extra\":\"\","
           "\"draft_enterprise_id\":\"\",\"draft_enterprise_name\":\"\"},";
    AppendMember(out, "draft_fold_path", r.draft.folder);
    AppendMember(out, "draft_id", r.id);
    out += "\"draft_is_article_video_draft\":false,\"draft_is_from_deeplink\":\"false\","
           "\"draft_materials\":[{\"type\":0,\"value\":[";
    // The numbers 0 and 1 give the two files different ids. The audio has no picture size, so it
    // gets 0 by 0.
    if (r.media) {
        out += MetaMaterial(r, 0, kVideoName, kVideoPath, "video", shape.canvasWidth,
                            shape.canvasHeight) +
               "," + MetaMaterial(r, 1, kAudioName, kAudioPath, "music", 0, 0);
    }
    out += "]}";
    for (const char* type : {"1", "2", "3", "6", "7", "8"}) {
        out += ",{\"type\":" + std::string(type) + ",\"value\":[]}";
    }
    out += "],\"draft_materials_copied_info\":[],";
    AppendMember(out, "draft_name", r.draft.name);
    out += "\"draft_new_version\":\"\",\"draft_removable_storage_device\":\"\",";
    AppendMember(out, "draft_root_path", root);
    out += "\"draft_segment_extra_info\":[],";
    // The name ends with an underscore here and without one in the catalog entry.
    AppendNumberMember(out, "draft_timeline_materials_size_",
                       static_cast<std::int64_t>(r.documentSize));
    AppendStamps(out, r);
    return out;
}

// The catalog: one entry per draft with the members of JianYing's entry template.
std::string CatalogJson(const std::vector<DraftRecord>& records, const std::string& root) {
    std::string out = "{\"all_draft_store\":[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DraftRecord& r = records[i];
        // Opens the entry, which AppendStamps closes at the end of the loop.
        out += i == 0 ? "{" : ",{";
        out += "\"draft_cloud_last_action_download\":false,\"draft_cloud_purchase_info\":\"\","
               "\"draft_cloud_tutorial_info\":\"\",";
        // Without a cover the member is an empty string and not a folder path with a slash at its
        // end.
        AppendMember(out, "draft_cover", r.cover.empty() ? "" : r.draft.folder + "/" + r.cover);
        AppendMember(out, "draft_fold_path", r.draft.folder);
        AppendMember(out, "draft_id", r.id);
        AppendMember(out, "draft_json_file", r.draft.document);
        AppendMember(out, "draft_name", r.draft.name);
        AppendMember(out, "draft_root_path", root);
        AppendNumberMember(out, "draft_timeline_materials_size",
                           static_cast<std::int64_t>(r.documentSize));
        AppendStamps(out, r);
    }
    // draft_ids is the number of entries, not a list: three drafts give 3.
    out += "],\"draft_ids\":" + std::to_string(records.size()) + ",\"root_path\":";
    AppendJsonString(out, root);
    return out + "}";
}

bool WriteDraftFolder(const DraftRecord& r, const std::string& document, const std::string& meta,
                      const RootSpec& shape) {
    const std::string& folder = r.draft.folder;
    // A picture of its own for each draft, so the covers of a root tell the drafts apart.
    const std::string cover = CoverJpeg(r.draft.shape.seed);
    // Each step runs only when the one before it succeeded, so the folder is there before its
    // files. After a failure, what was already written stays on the disk.
    bool ok = MakeFolder(folder) && WriteFileAtomic(r.draft.document, document) &&
              WriteFileAtomic(folder + "/draft_meta_info.json", meta);
    if (ok && shape.covers) {
        // The record's cover name is set under the same switch, so it is not empty here.
        ok = WriteFileAtomic(folder + "/" + r.cover, cover);
    }
    if (ok && shape.subfolders) {
        // The backup file is named after the modified stamp and holds the meta text, not the
        // document.
        ok =
            MakeFolder(folder + "/Resources") && MakeFolder(folder + "/.backup") &&
            MakeFolder(folder + "/adjust_mask") &&
            WriteFileAtomic(folder + "/Resources/cover_frame.jpg", cover) &&
            WriteFileAtomic(folder + "/.backup/" + std::to_string(r.draft.modified) + ".bak", meta);
    }
    return ok;
}

} // namespace

std::string GenerateDraftJson(const DraftSpec& shape) {
    // Equal specs give the same text byte for byte. To check what a reader makes of it, pass the
    // same spec to ExpectedTracks.
    return BuildDraft(shape, MakePlan(shape));
}

std::vector<std::vector<SubtitleRow>> ExpectedTracks(const DraftSpec& shape) {
    std::vector<std::vector<SubtitleRow>> tracks;
    // Plans again and does not parse the document. The result has one list for each text track, in
    // document order; a track without segments gives an empty list, and the video and audio tracks
    // do not appear.
    for (const auto& track : MakePlan(shape)) {
        std::vector<SubtitleRow> rows;
        rows.reserve(track.size());
        for (const auto& segment : track) {
            // The end is added up in microseconds before it is formatted, so it is the same
            // rounded frame edge that the document implies.
            rows.push_back(SubtitleRow::Make(FormatTimeText(segment.start),
                                             FormatTimeText(segment.start + segment.duration),
                                             VisibleText(segment)));
        }
        tracks.push_back(std::move(rows));
    }
    return tracks;
}

std::vector<GeneratedDraft> GenerateDraftRoot(const std::string& rootFolder,
                                              const RootSpec& shape) {
    const std::string root = AbsoluteFolder(rootFolder);
    // Never write over a folder that already holds something: pointed at a real JianYing
    // root by mistake, the generator would replace the user's catalog and drafts.
    std::error_code ec;
    // is_empty is asked only about a folder that exists, and an error there refuses the run as
    // well. An empty folder is accepted, a missing one is created, and a path taken by a file
    // fails in MakeFolder.
    if ((IsFolder(root) && !fs::is_empty(PathOf(root), ec)) || ec || !MakeFolder(root)) {
        return {};
    }
    const std::string documentName =
        shape.documentName_info ? "draft_info.json" : "draft_content.json";
    std::uint64_t state = Finalize(0x5EED0000ull + shape.seed);
    // 16-digit microsecond stamps from 12 May 2024 on, each draft saved later than the one
    // before, so the last one is the newest.
    std::int64_t stamp = 1715472000000000 + std::int64_t{Pick(state, 0, 86399)} * 1000000;
    std::vector<DraftRecord> records;
    for (int i = 0; i < shape.drafts; ++i) {
        DraftRecord r;
        r.draft.name = DraftName(i);
        r.draft.folder = root + "/" + r.draft.name;
        r.draft.document = r.draft.folder + "/" + documentName;
        r.draft.shape = shape.draft;
        // Both seeds are mixed once and the draft's number is added, so the drafts of one root get
        // different seeds and with them their own texts, ids and covers. The seed is kept in the
        // returned shape, so ExpectedTracks called with that shape gives the rows of just this
        // draft.
        r.draft.shape.seed = static_cast<std::uint32_t>(
            Finalize((std::uint64_t{shape.seed} << 32) ^ shape.draft.seed) +
            static_cast<unsigned>(i));
        // The step is from half an hour to 25 hours plus part of a second, so it is above zero and
        // the stamps strictly rise.
        stamp += std::int64_t{Pick(state, 1800, 90000)} * 1000000 + Pick(state, 1, 999999);
        r.draft.modified = stamp;
        // Created between ten minutes and seven days before the save, so created is always the
        // earlier of the two.
        r.created =
            stamp - std::int64_t{Pick(state, 600, 604800)} * 1000000 - Pick(state, 0, 999999);
        // Built from the root's seed and the draft's number, and written to both the meta file and
        // the catalog, so the two name the draft alike.
        r.id = MakeId(Finalize(shape.seed), kIdMetaDraft, static_cast<std::uint64_t>(i));
        r.cover = shape.covers ? "draft_cover.jpg" : "";
        r.media = r.draft.shape.extraTracks;
        // One plan serves the duration and the document, so the length in the meta file is that of
        // the document.
        const Plan plan = MakePlan(r.draft.shape);
        r.duration = PlanDuration(plan);
        const std::string document = BuildDraft(r.draft.shape, plan);
        r.documentSize = document.size();
        // The first failure ends the run with an empty result. Drafts written before it stay in
        // the folder, with no catalog to list them.
        if (!WriteDraftFolder(r, document, MetaJson(r, root), shape)) {
            return {};
        }
        records.push_back(std::move(r));
    }
    // Comes after the loop because it needs the size and the stamps of every draft. Both catalog
    // files get the same text; only their names differ.
    const std::string catalog = CatalogJson(records, root);
    if ((shape.newCatalog && !WriteFileAtomic(root + "/root_meta_info.json", catalog)) ||
        (shape.oldCatalog && !WriteFileAtomic(root + "/root_draft_meta_info.json", catalog))) {
        return {};
    }
    std::vector<GeneratedDraft> drafts;
    for (auto& r : records) {
        // The catalog is written by now, so the records can give up their drafts. The order stays
        // that of creation, with the newest last.
        drafts.push_back(std::move(r.draft));
    }
    return drafts;
}

} // namespace vorlane::gen
