/*
 * Feeds small JSON texts through FollowParse with handlers written for the tests, and compares
 * what the cursor reports with expected lines, depths and offsets. One handler turns the callbacks
 * into text lines, naming containers through the role it hands back on opening and meets again as
 * the parent of later values and on closing. The other handlers keep a depth and an offset, or
 * nothing, so that a test can watch where a parser stops. The first two tests send the same texts
 * through the iterative and the recursive flags; the last holds NestsDeeperThan against the
 * recursive parser's own answer.
 */
#include "drafts/PathCursor.h"

#include <gtest/gtest.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "drafts/JsonStream.h"

namespace vorlane {
namespace {

// Writes down what the cursor tells about each value: its path, whether it is the first member
// of its name (for the names asked about), its depth, and for a container where it starts; and
// for each closing, how many values and which names the container held.
class Recorder {
public:
    using Role = std::size_t; // index of the container's path in paths_
    // None answers for names not asked about: such a member gets no "first" and no digit in the
    // closing line, as "type" in the first case.
    enum class Member { None, Tracks, Segments, MaterialId, Id };
    using Place = JsonPlace<Role, Member>;
    using Closed = JsonClosed<Role, Member>;

    std::vector<std::string> lines;

    // The role is ignored, so the same four names are asked about in whatever object they appear.
    static Member MemberOf(Role, std::string_view name) {
        return name == "tracks"        ? Member::Tracks
               : name == "segments"    ? Member::Segments
               : name == "material_id" ? Member::MaterialId
               : name == "id"          ? Member::Id
                                       : Member::None;
    }
    // A key arrives before its value, so it is kept as a copy until Describe has written that
    // value's line.
    bool OnKey(std::string_view name) {
        key_ = name;
        return true;
    }
    bool OnScalar(const Place& at, const JsonScalar&) {
        lines.push_back(Describe(at));
        return true;
    }
    bool OnOpen(const Place& at, JsonType type, Role& role) {
        // The index the new path is about to get becomes the role. Values inside the container
        // bring it back as at.parent, and OnClose as closed.role. The path must be stored before
        // Describe runs, because Describe clears the key that PathOf reads.
        role = paths_.size();
        paths_.push_back(PathOf(at));
        lines.push_back(Describe(at) + (type == JsonType::Object ? " {@" : " [@") +
                        std::to_string(at.offset));
        return true;
    }
    bool OnClose(const Closed& closed) {
        std::string names;
        // The order here fixes the digits after "seen": tracks, segments, material_id, id. An
        // object that held just "material_id" gives seen0010.
        for (const Member m : {Member::Tracks, Member::Segments, Member::MaterialId, Member::Id}) {
            names += closed.Has(m) ? "1" : "0";
        }
        lines.push_back("end " + paths_[closed.role] + " n" + std::to_string(closed.elements) +
                        " seen" + names + " d" + std::to_string(closed.depth));
        return true;
    }

private:
    // Relies on key_ being empty for array elements and set for object members. The root is
    // answered first, as it has no container whose path could be looked up.
    std::string PathOf(const Place& at) const {
        if (at.root) {
            return "$";
        }
        const std::string& parent = paths_[at.parent];
        return key_.empty() ? parent + "[" + std::to_string(at.index) + "]" : parent + "." + key_;
    }
    std::string Describe(const Place& at) {
        std::string line = PathOf(at);
        // The key belongs to one value only. Left in place, the first element of the array under
        // "tracks" would be written as $.tracks.tracks instead of $.tracks[0].
        key_.clear();
        if (at.member != Member::None) {
            line += " first";
        }
        return line + " d" + std::to_string(at.depth);
    }

    // Grows with each container opened and is not cut back on closing, so a role stays a valid
    // index for the whole parse. A Recorder therefore serves one document.
    std::vector<std::string> paths_;
    std::string key_;
};

struct CursorCase {
    const char* name;
    const char* json;
    std::vector<std::string> expected;
};

// A line reads path, "first" if it applies, depth after "d", then bracket and offset for a
// container. In the second case the object under the repeated "id" starts at 13, after the 13
// bytes {"id":1,"id": and the outer object closes with n3, because both "id" members and "x" are
// counted.
const CursorCase kCursorCases[] = {
    {"a track's segments",
     R"({"tracks":[{"type":"text","segments":[{"material_id":"a"},{"material_id":"b"}]}]})",
     {"$ d0 {@0", "$.tracks first d1 [@10", "$.tracks[0] d2 {@11", "$.tracks[0].type d3",
      "$.tracks[0].segments first d3 [@37", "$.tracks[0].segments[0] d4 {@38",
      "$.tracks[0].segments[0].material_id first d5", "end $.tracks[0].segments[0] n1 seen0010 d4",
      "$.tracks[0].segments[1] d4 {@58", "$.tracks[0].segments[1].material_id first d5",
      "end $.tracks[0].segments[1] n1 seen0010 d4", "end $.tracks[0].segments n2 seen0000 d3",
      "end $.tracks[0] n2 seen0100 d2", "end $.tracks n1 seen0000 d1", "end $ n1 seen1000 d0"}},
    {"only the first member of a name counts, in each object on its own",
     R"({"id":1,"id":{"id":2,"id":3},"x":[{"id":4},{"id":5}]})",
     {"$ d0 {@0", "$.id first d1", "$.id d1 {@13", "$.id.id first d2", "$.id.id d2",
      "end $.id n2 seen0001 d1", "$.x d1 [@33", "$.x[0] d2 {@34", "$.x[0].id first d3",
      "end $.x[0] n1 seen0001 d2", "$.x[1] d2 {@43", "$.x[1].id first d3",
      "end $.x[1] n1 seen0001 d2", "end $.x n2 seen0000 d1", "end $ n3 seen0001 d0"}},
    {"offsets are of the brackets, whatever the blanks before them",
     " \n{ \"a\" :\t[ [ ] , { } ] }",
     {"$ d0 {@2", "$.a d1 [@10", "$.a[0] d2 [@12", "end $.a[0] n0 seen0000 d2", "$.a[1] d2 {@18",
      "end $.a[1] n0 seen0000 d2", "end $.a n2 seen0000 d1", "end $ n1 seen0000 d0"}},
    {"a scalar document", "\"tracks\"", {"$ d0"}},
    {"an array document",
     "[1,[2]]",
     {"$ d0 [@0", "$[0] d1", "$[1] d1 [@3", "$[1][0] d2", "end $[1] n1 seen0000 d1",
      "end $ n2 seen0000 d0"}},
};

// Every case through both parsers, from memory and from a file read three bytes at a time (so
// every bracket sits near a piece boundary): the cursor tells the same in every way.
TEST(PathCursor, TellsPathsFirstMembersDepthsAndOffsets) {
    constexpr unsigned kIterative = kDraftParseFlags;
    constexpr unsigned kRecursive = kQuickDraftParseFlags;
    test::TempDir dir;
    for (const CursorCase& c : kCursorCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.json;
        {
            Recorder recorder;
            rapidjson::MemoryStream stream(text.data(), text.size());
            EXPECT_TRUE(FollowParse<kIterative>(stream, recorder).parsed);
            EXPECT_EQ(recorder.lines, c.expected) << "iterative, in memory";
        }
        {
            Recorder recorder;
            // StringStream takes no length and reads up to the terminating null, hence c_str();
            // the MemoryStream above is bounded by the size instead.
            rapidjson::StringStream stream(text.c_str());
            EXPECT_TRUE(FollowParse<kRecursive>(stream, recorder).parsed);
            EXPECT_EQ(recorder.lines, c.expected) << "recursive, in memory";
        }
        const std::string path = dir / "doc.json";
        test::WriteAll(path, text);
        for (const bool iterative : {true, false}) {
            Recorder recorder;
            DraftFileStream stream;
            // ASSERT leaves the test when the file cannot be opened, since parsing the stream
            // afterwards would only add misleading failures.
            ASSERT_TRUE(stream.Open(path, 0, 3));
            // The flags are a template argument, so a choice made at run time needs both
            // instantiations spelled out.
            const FollowedParse parse = iterative ? FollowParse<kIterative>(stream, recorder)
                                                  : FollowParse<kRecursive>(stream, recorder);
            EXPECT_TRUE(parse.parsed);
            EXPECT_EQ(recorder.lines, c.expected)
                << (iterative ? "iterative" : "recursive") << ", from the file in pieces";
        }
    }
}

// The recursive parser is stopped past its depth and says so; the iterative one goes on.
TEST(PathCursor, StopsTheRecursiveParserPastItsDepth) {
    // nested(2) gives [[0]]: the number sits at depth 2 and the last opening bracket at offset 1.
    // In general the depth equals the levels and the offset is one less.
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + "0" + std::string(levels, ']');
    };
    // Each callback overwrites the last value. That yields the deepest one only because the nested
    // texts are a single chain, where every opening bracket lies inside the one before. The role
    // is left alone, as nothing here reads at.parent.
    struct Deepest {
        using Role = int;
        enum class Member { None };
        using Place = JsonPlace<Role, Member>;
        std::size_t depth = 0;
        std::size_t offset = 0;
        static Member MemberOf(Role, std::string_view) { return Member::None; }
        static bool OnKey(std::string_view) { return true; }
        bool OnScalar(const Place& at, const JsonScalar&) {
            depth = at.depth;
            return true;
        }
        bool OnOpen(const Place& at, JsonType, Role&) {
            offset = at.offset;
            return true;
        }
        static bool OnClose(const JsonClosed<Role, Member>&) { return true; }
    };
    struct DepthCase {
        std::size_t levels;
        bool quickParses;
        std::size_t deepestValue;
        std::size_t lastBracket;
    };
    // The two rows sit on either side of the limit: 200 levels still pass the recursive parser,
    // 201 do not. With 200 levels the opening brackets take offsets 0 to 199, so the last is at
    // 199.
    const DepthCase cases[] = {{200, true, 200, 199}, {201, false, 201, 200}};
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.levels);
        const std::string text = nested(c.levels);
        Deepest iterative;
        rapidjson::StringStream a(text.c_str());
        const FollowedParse all = FollowParse<kDraftParseFlags>(a, iterative);
        EXPECT_TRUE(all.parsed);
        EXPECT_FALSE(all.tooDeep);
        EXPECT_EQ(iterative.depth, c.deepestValue);
        EXPECT_EQ(iterative.offset, c.lastBracket);

        Deepest recursive;
        rapidjson::StringStream b(text.c_str());
        const FollowedParse quick = FollowParse<kQuickDraftParseFlags>(b, recursive);
        EXPECT_EQ(quick.parsed, c.quickParses);
        // A refusal must come with tooDeep set, which tells it apart from a syntax error; a parse
        // that succeeds must leave it unset.
        EXPECT_EQ(quick.tooDeep, !c.quickParses);
    }
}

// A text held whole is measured for the parser it needs: brackets in strings (also after an
// escaped quote or backslash) do not count, and the measure says deeper exactly where the
// recursive parser stops.
TEST(NestsDeeperThan, CountsOnlyTheBracketsThatNest) {
    const auto nested = [](std::size_t levels, const std::string& inner) {
        return std::string(levels, '[') + inner + std::string(levels, ']');
    };
    struct Case {
        const char* name;
        std::string text;
        bool deeper;
    };
    // If these 300 brackets were counted, 200 real levels around them would look like 500.
    const std::string brackets = "\"" + std::string(300, '[') + "\"";
    // The escape cases tell a careless scan from a right one. Ending the string at the escaped
    // quote would count two more brackets and give 202. Taking the second backslash as escaping
    // the closing quote would hide the [0] behind it, so 200 levels plus that one would pass as
    // 200 instead of 201. In the last case 301 brackets open in all, but at most 151 are open at
    // once.
    const Case cases[] = {
        {"as deep as the parser takes", nested(200, "0"), false},
        {"one level more", nested(201, "0"), true},
        {"objects count too", nested(200, "{\"a\":0}"), true},
        {"brackets in a string", nested(200, brackets), false},
        {"after an escaped quote", nested(200, R"("\"[[")"), false},
        {"after an escaped backslash", nested(199, R"("\\",[0])"), false},
        {"after an escaped backslash, one more", nested(200, R"("\\",[0])"), true},
        {"closed before going deeper", "[" + nested(150, "0") + "," + nested(150, "0") + "]",
         false},
    };
    // Each callback says to go on, so a parse that fails was stopped by the parser and not by the
    // handler.
    struct Nothing {
        using Role = int;
        enum class Member { None };
        using Place = JsonPlace<Role, Member>;
        static Member MemberOf(Role, std::string_view) { return Member::None; }
        static bool OnKey(std::string_view) { return true; }
        static bool OnScalar(const Place&, const JsonScalar&) { return true; }
        static bool OnOpen(const Place&, JsonType, Role&) { return true; }
        static bool OnClose(const JsonClosed<Role, Member>&) { return true; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are written for a limit of 200, so changing kQuickParseDepth means changing
        // their level counts too.
        EXPECT_EQ(NestsDeeperThan(c.text, kQuickParseDepth), c.deeper);
        Nothing nothing;
        rapidjson::StringStream stream(c.text.c_str());
        const FollowedParse quick = FollowParse<kQuickDraftParseFlags>(stream, nothing);
        // The same flag is expected from the parser itself, which ties the measure to its real
        // limit. The texts are well-formed JSON, so depth is the one reason for a parse to fail.
        EXPECT_EQ(quick.tooDeep, c.deeper);
        EXPECT_EQ(quick.parsed, !c.deeper);
    }
}

} // namespace
} // namespace vorlane
