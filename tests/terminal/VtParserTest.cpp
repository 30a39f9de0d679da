/*
 * Checks that the terminal's byte parser makes the same handler calls however its input is cut
 * into feeds. A recording handler turns the calls into a list of strings, and two helpers fill
 * that list, one from a single feed and one from pieces. Table cases compare it with a written-out
 * log, whole and cut in several ways. Later tests mostly compare the whole reading with the
 * byte-by-byte one, because reading several bytes at once needs bytes at hand that one-byte feeds
 * never give. The last tests cover the parameter limit and the caps on string length.
 */
#include "TerminalTestSupport.h"
#include "core/Utf8Run.h"
#include "parser/VtParser.h"
#include "screen/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace terminal;

namespace VtParserTestCases {

// Turns code points back into UTF-8, so that text logs the same whether it came through printAscii
// as bytes or through print decoded.
std::string utf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

// Spells a sequence in the order marker, parameters, intermediates, final byte: ESC [ ? 2026 $ p
// becomes "?2026$p". Numbers are written from the parsed values, so clamping shows and leading
// zeros vanish.
std::string describe(const VtSequence &s)
{
    std::string out;
    if (s.privateMarker)
        out += s.privateMarker;
    for (int i = 0; i < s.params.count(); ++i) {
        if (i)
            out += ';';
        // An omitted parameter leaves its place empty, which keeps ";5H" distinct from "0;5H".
        // Writing 0 here would hide whether the parser noticed the gap.
        if (!s.params.isOmitted(i))
            out += std::to_string(s.params.value(i, 0));
        // Sub-parameters follow their own parameter: 38:2::10:20:30 is one parameter, 38, with
        // five of them, the second omitted and shown as nothing between two colons.
        for (int j = 0; j < s.params.subCount(i); ++j) {
            out += ':';
            if (!s.params.isSubOmitted(i, j))
                out += std::to_string(s.params.sub(i, j, 0));
        }
    }
    for (int i = 0; i < s.intermediateCount; ++i)
        out += s.intermediates[i];
    out += s.finalByte;
    // Handlers dispatch on the packed id: it must hold exactly this sequence's own bytes.
    const char first = s.intermediateCount > 0 ? s.intermediates[0] : 0;
    const char second = s.intermediateCount > 1 ? s.intermediates[1] : 0;
    // Absent intermediates count as 0 in the expected id, so a byte left over from an earlier
    // sequence makes the ids differ. The added text then breaks the match with the log a table
    // case expects.
    if (s.id() != sequenceId(s.finalByte, first, s.privateMarker, second))
        out += "(wrong id)";
    return out;
}

// Logs every handler call as text; consecutive prints merge so that how the input was cut
// cannot change the log.
class RecordingHandler : public VtHandler {
public:
    // Entries stand in call order, and each starts with a prefix for its kind. Merging looks at
    // the prefix of the last entry, so a new kind needs a prefix of its own.
    std::vector<std::string> calls;

    void printAscii(std::string_view text) override { addText(std::string(text)); }
    void print(std::u32string_view text) override { addText(utf8(text)); }
    void execute(std::uint8_t control) override
    {
        char buffer[8];
        // Two digits with a leading zero: a line feed reads "exec:0a".
        std::snprintf(buffer, sizeof buffer, "%02x", control);
        calls.push_back(std::string("exec:") + buffer);
    }
    void escDispatch(const VtSequence &s) override { calls.push_back("ESC:" + describe(s)); }
    void csiDispatch(const VtSequence &s) override { calls.push_back("CSI:" + describe(s)); }
    // An OSC that another ESC cuts off also arrives with bell false and reads "/ST", the same as
    // one closed by a real ST.
    void oscDispatch(std::string_view payload, bool bell) override
    {
        calls.push_back("OSC:" + std::string(payload) + (bell ? "/BEL" : "/ST"));
    }
    void dcsDispatch(const VtSequence &s, std::string_view payload) override
    {
        // The bar parts sequence from payload, even when the final byte is a bar too: ESC P > | x
        // gives "DCS:>||x".
        calls.push_back("DCS:" + describe(s) + "|" + std::string(payload));
    }
    // Sixel strings (final 'q', no intermediates) are taken as a stream; their pieces merge
    // like text.
    bool dcsStart(const VtSequence &s) override
    {
        // After false the parser collects the payload and hands it over once through dcsDispatch;
        // after true it sends dcsData pieces and then dcsEnd. ESC P $ q has an intermediate, so it
        // is collected in spite of its final q.
        if (s.finalByte != 'q' || s.intermediateCount != 0)
            return false;
        calls.push_back("DCS>:" + describe(s));
        return true;
    }
    void dcsData(std::string_view data) override
    {
        // Where a piece ends depends on the feeds, so it joins the data entry before it. rfind
        // with position 0 is a test for a prefix.
        if (!calls.empty() && calls.back().rfind("data:", 0) == 0)
            calls.back() += data;
        else
            calls.push_back("data:" + std::string(data));
    }
    // An ST or another ESC completes the string, while CAN cuts it. The cut is logged ahead of the
    // control itself: "DCS<:cut", then "exec:18".
    void dcsEnd(bool complete) override { calls.push_back(complete ? "DCS<:end" : "DCS<:cut"); }
    void apcDispatch(std::string_view payload) override { calls.push_back("APC:" + std::string(payload)); }
    // OSC strings that start "big;" may grow to 3 MiB.
    std::size_t oscCapacity(std::string_view head) const override
    {
        // Zero leaves limits::maxOscBytes in force, as the "small;" string in a later test shows.
        return head.starts_with("big;") ? 3u * 1024 * 1024 : 0;
    }

private:
    // Without the merge, "ab" fed as two bytes would log two entries and could not match the
    // single entry of the whole reading.
    void addText(const std::string &text)
    {
        if (!calls.empty() && calls.back().rfind("print:", 0) == 0)
            calls.back() += text;
        else
            calls.push_back("print:" + text);
    }
};

std::vector<std::string> parseWhole(std::string_view input)
{
    RecordingHandler handler;
    VtParser parser(handler);
    parser.feed(input);
    return handler.calls;
}

// Cuts are offsets into the input, in ascending order and no larger than its size. With "abcd" and
// cuts 1 and 3 the feeds are "a", "bc" and "d". A repeated cut gives an empty feed; a descending
// one would make cut - from wrap around and feed bytes twice.
std::vector<std::string> parseInPieces(std::string_view input, const std::vector<std::size_t> &cuts)
{
    RecordingHandler handler;
    VtParser parser(handler);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        parser.feed(input.substr(from, cut - from));
        from = cut;
    }
    parser.feed(input.substr(from));
    return handler.calls;
}

struct ParserCase {
    // Ends up in the test's name with everything but letters and digits turned into underscores,
    // so two names must differ in more than punctuation: GoogleTest does not accept duplicates.
    const char *name;
    std::string input;
    std::vector<std::string> expected;
};

// GoogleTest picks this overload for the parameter, so a failure shows the case's name rather than
// a dump of the struct.
void PrintTo(const ParserCase &c, std::ostream *out) { *out << c.name; }

// U+FFFD in UTF-8, printed for malformed input. A valid beginning that is cut short gives one, as
// E2 82 before x does. In ED A0 80 the second byte may not follow the first, so each of the three
// bytes gives its own.
const std::string fffd = "\xEF\xBF\xBD";

std::vector<ParserCase> parserCases()
{
    // A hex escape swallows all hex digits after it, so a literal is split where the next
    // character is a digit or a letter from a to f: "\x1B" "7" is ESC and 7, while "\x1B7" would
    // be a single escape.
    return {
        {"ascii", "hello", {"print:hello"}},
        {"utf8 of every length", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", {"print:a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"}},
        {"long non-ascii run", std::string(1500 * 3, 'x').replace(0, 4500, [] {
             // The three-byte character 1500 times fills all 4500 bytes, so none of the x filler
             // remains. One print entry is expected however many calls the parser needs for it.
             std::string s;
             for (int i = 0; i < 1500; ++i)
                 s += "\xE4\xB8\xAD";
             return s;
         }()),
         {"print:" + [] {
             std::string s;
             for (int i = 0; i < 1500; ++i)
                 s += "\xE4\xB8\xAD";
             return s;
         }()}},
        {"bad lead then ascii", "\xC3(", {"print:" + fffd + "("}},
        {"truncated three-byte", "\xE2\x82x", {"print:" + fffd + "x"}},
        {"lone continuation", "\x80", {"print:" + fffd}},
        {"overlong two-byte", "\xC0\xAF", {"print:" + fffd + fffd}},
        {"surrogate", "\xED\xA0\x80", {"print:" + fffd + fffd + fffd}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {"print:" + fffd + fffd + fffd + fffd}},
        {"truncated four-byte before escape", "\xF0\x9F\x98\x1B[m", {"print:" + fffd, "CSI:m"}},
        {"DEL is ignored", "a\x7F" "b", {"print:ab"}},
        {"C0 controls", "a\r\nb\x07", {"print:a", "exec:0d", "exec:0a", "print:b", "exec:07"}},
        {"CSI with two params", "\x1B[12;34H", {"CSI:12;34H"}},
        {"CSI omitted first param", "\x1B[;5H", {"CSI:;5H"}},
        {"CSI trailing omitted param", "\x1B[5;H", {"CSI:5;H"}},
        {"CSI without params", "\x1B[m", {"CSI:m"}},
        {"CSI private mode", "\x1B[?1049h", {"CSI:?1049h"}},
        {"CSI colon sub-params", "\x1B[38:2::10:20:30m", {"CSI:38:2::10:20:30m"}},
        {"CSI mixed sub-params", "\x1B[1;4:3;58:5:9m", {"CSI:1;4:3;58:5:9m"}},
        {"CSI intermediate", "\x1B[2 q\x1B[!p\x1B[?2026$p", {"CSI:2 q", "CSI:!p", "CSI:?2026$p"}},
        {"CSI secondary DA", "\x1B[>c", {"CSI:>c"}},
        {"sequences after ones with intermediates have none", "\x1B[1 q\x1B[5;1H\x1B[!p\x1B[K\x1B(B\x1B" "7\x1B[2$~\x1BPq\x1B\\",
         {"CSI:1 q", "CSI:5;1H", "CSI:!p", "CSI:K", "ESC:(B", "ESC:7", "CSI:2$~", "DCS>:q", "DCS<:end"}},
        {"C0 inside CSI executes", "\x1B[1\n;2H", {"exec:0a", "CSI:1;2H"}},
        {"marker after params is ignored", "\x1B[1?2hx", {"print:x"}},
        {"parameter value is clamped", "\x1B[99999999A", {"CSI:65535A"}},
        {"CAN aborts a sequence", "\x1B[1;2\x18x", {"exec:18", "print:x"}},
        {"SUB aborts a sequence", "\x1B]0;t\x1Ax", {"exec:1a", "print:x"}},
        {"ESC restarts a sequence", "\x1B[1\x1B[2J", {"CSI:2J"}},
        {"ESC dispatch", "\x1B" "7\x1B(0\x1B#8", {"ESC:7", "ESC:(0", "ESC:#8"}},
        {"ESC with two intermediates", "\x1B(%6", {"ESC:(%6"}},
        {"lone ST does nothing", "\x1B\\x", {"print:x"}},
        {"OSC ended by BEL", "\x1B]0;title\x07", {"OSC:0;title/BEL"}},
        {"OSC ended by ST", "\x1B]2;t\x1B\\", {"OSC:2;t/ST"}},
        {"OSC keeps UTF-8 with 0x9C bytes", "\x1B]2;\xE2\x80\x9Cq\xE2\x80\x9D\x07", {"OSC:2;\xE2\x80\x9Cq\xE2\x80\x9D/BEL"}},
        {"OSC keeps U+00A9", "\x1B]2;\xC2\xA9\x07", {"OSC:2;\xC2\xA9/BEL"}},
        {"UTF-8 encoded ST does not end an OSC", "\x1B]2;x\xC2\x9Cy\x07", {"OSC:2;x\xC2\x9Cy/BEL"}},
        {"OSC drops C0 controls", "\x1B]2;a\nb\x07", {"OSC:2;ab/BEL"}},
        {"ESC inside OSC ends it", "\x1B]0;a\x1B[1m", {"OSC:0;a/ST", "CSI:1m"}},
        // Controls are bytes: a C1 control decoded from UTF-8 is dropped, as xterm does.
        {"UTF-8 encoded CSI is no control", "\xC2\x9B" "1m", {"print:1m"}},
        {"UTF-8 encoded OSC is no control", "\xC2\x9D" "0;t\x07", {"print:0;t", "exec:07"}},
        {"UTF-8 encoded C1 controls are dropped", "a\xC2\x85" "b\xC2\x90" "c", {"print:abc"}},
        {"UTF-8 encoded C1 inside a CSI is dropped", "\x1B[1\xC2\x9B" "2m", {"CSI:12m"}},
        {"APC is collected and never prints", "\x1B_Gf=100;AAAA\x1B\\x", {"APC:Gf=100;AAAA", "print:x"}},
        {"APC cut by CAN", "\x1B_Ga=q\x18x", {"exec:18", "print:x"}},
        {"APC cut by another ESC is dropped", "\x1B_Ga=c,i=7,r=1\x1B]0;t\x07$ ", {"OSC:0;t/BEL", "print:$ "}},
        {"streamed DCS", "\x1BPq#1~~\x1B\\x", {"DCS>:q", "data:#1~~", "DCS<:end", "print:x"}},
        {"streamed DCS drops controls", "\x1BP0;1q~\r\n~\x1B\\", {"DCS>:0;1q", "data:~~", "DCS<:end"}},
        {"streamed DCS cut by CAN", "\x1BPq~~\x18y", {"DCS>:q", "data:~~", "DCS<:cut", "exec:18", "print:y"}},
        {"streamed DCS ended by another ESC", "\x1BPq~\x1B[1m", {"DCS>:q", "data:~", "DCS<:end", "CSI:1m"}},
        {"PM and SOS never print", "\x1B^secret\x1B\\\x1BXmore\xC2\x9C\x1B\\z", {"print:z"}},
        {"DCS with intermediate", "\x1BP$qm\x1B\\", {"DCS:$q|m"}},
        {"DCS with params", "\x1BP1$r0;1m\x1B\\", {"DCS:1$r|0;1m"}},
        {"DCS private marker", "\x1BP>|x\x1B\\", {"DCS:>||x"}},
        {"DCS bad byte ignored to ST", "\x1BP1<q\x1B\\ok", {"print:ok"}},
    };
}

class ParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserTable, WholeInput)
{
    EXPECT_EQ(parseWhole(GetParam().input), GetParam().expected);
}

TEST_P(ParserTable, ByteByByte)
{
    const std::string &input = GetParam().input;
    std::vector<std::size_t> cuts;
    // Cuts at 1 to size - 1 leave one byte per feed. A one-byte input gets no cuts and is fed
    // whole.
    for (std::size_t i = 1; i < input.size(); ++i)
        cuts.push_back(i);
    EXPECT_EQ(parseInPieces(input, cuts), GetParam().expected);
}

// A feed may end anywhere: at every single cut the input reads as it does whole.
TEST_P(ParserTable, CutInTwoAnywhere)
{
    const std::string &input = GetParam().input;
    for (std::size_t cut = 1; cut < input.size(); ++cut)
        EXPECT_EQ(parseInPieces(input, {cut}), GetParam().expected) << "cut at " << cut;
}

TEST_P(ParserTable, RandomSplits)
{
    const std::string &input = GetParam().input;
    // The constant seed repeats the same cuts on each run with a given standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        std::vector<std::size_t> cuts;
        // An input of one byte has no inner position, and the range from 1 to 0 would be invalid
        // for the distribution.
        if (input.size() > 1) {
            std::uniform_int_distribution<std::size_t> pick(1, input.size() - 1);
            const int count = 1 + int(random() % 4);
            for (int i = 0; i < count; ++i)
                cuts.push_back(pick(random));
            // parseInPieces needs ascending cuts. Equal ones may stay, as they test an empty feed.
            std::sort(cuts.begin(), cuts.end());
        }
        EXPECT_EQ(parseInPieces(input, cuts), GetParam().expected) << "round " << round;
    }
}

// A new row in the table runs through all four ParserTable tests without further code.
INSTANTIATE_TEST_SUITE_P(Cases, ParserTable, ::testing::ValuesIn(parserCases()),
                         terminaltest::CaseName());

// Text is scanned several bytes at a time: a byte that is not printable ASCII must end the
// run wherever it falls, exactly as when the bytes come one by one.
TEST(VtParser, AnyNonPrintableByteEndsATextRunWhereverItFalls)
{
    // The tilde and the space are the last and first printable ASCII characters, so a range check
    // that is off by one at either end shows up here.
    const std::string text = "abcdefghijklmnopqrstu~ ";
    // The NUL is built by count because the literal "\0" would convert to an empty string.
    const std::vector<std::string> breakers = {std::string(1, '\0'), "\x07", "\x1F", "\x7F", "\x80", "\xC3\xA9",
                                               "\xE4\xB8\xAD", "\xFF", "\x1B[m", "\x1B" "c"};
    for (const std::string &breaker : breakers) {
        // The bound is inclusive, which also puts the breaker after the last character. Moving it
        // one byte at a time brings it to every place within a block read at once.
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const std::string input = text.substr(0, at) + breaker + text.substr(at);
            std::vector<std::size_t> cuts;
            for (std::size_t i = 1; i < input.size(); ++i)
                cuts.push_back(i);
            EXPECT_EQ(parseWhole(input), parseInPieces(input, cuts)) << "byte " << int(std::uint8_t(breaker[0]))
                                                                     << " at " << at;
        }
    }
}

// Characters are told apart from malformed UTF-8 four bytes at a time when the buffer holds
// enough: every form, good or bad, between any neighbours, reads as it does byte by byte.
TEST(VtParser, EveryUtf8FormReadsAlikeInLongText)
{
    const std::vector<std::string> forms = {
        "\xC3\xA9", "\xDF\xBF", "\xC2\xA0", "\xC2\x9F", "\xC2\x85",                    // two bytes, C1 controls
        "\xE4\xB8\xAD", "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80",  // three bytes
        "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",                    // four bytes
        "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",                     // overlong
        "\xED\xA0\x80", "\xED\xBF\xBF",                                                 // surrogates
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80", "\xFF", // beyond
        "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\x80", "\xBF\xBF",                          // cut or stray
        "\xE4\x38\xAD", "\xF0\x9F\x28\x80", "\xC3\x28", "\xE4\xB8\xC3\xA9"};           // a bad continuation
    // ASCII, wide and accented text, an escape sequence and a control: a malformed form must not
    // swallow the start of what follows it, nor be joined to what came before.
    const std::vector<std::string> neighbours = {"a", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\xA9", "\x1B[m", "\r"};
    for (const std::string &form : forms) {
        for (const std::string &before : neighbours) {
            for (const std::string &after : neighbours) {
                // The tail keeps enough bytes behind the form for the whole reading to look four
                // bytes ahead.
                const std::string input = "\xE6\x97\xA5" + before + form + after + "\xE6\x9C\xAC and more";
                std::vector<std::size_t> cuts;
                for (std::size_t i = 1; i < input.size(); ++i)
                    cuts.push_back(i);
                std::string shown;
                // Malformed bytes would not be readable in a failure message, so they are shown in
                // decimal: C3 A9 appears as "195 169". The unsigned type keeps them from turning
                // negative.
                for (unsigned char c : form)
                    shown += std::to_string(int(c)) + ' ';
                EXPECT_EQ(parseWhole(input), parseInPieces(input, cuts)) << shown << "between " << before.size()
                                                                         << " and " << after.size() << " bytes";
            }
        }
    }
}

// A handler may print any leading part of UTF-8 text straight from its bytes; the parser
// hands on the rest as before, so the log reads as if the handler took none, however the
// input is cut.
TEST(VtParser, TextTheHandlerTakesInAnyAmountReadsAlike)
{
    class TakingHandler : public RecordingHandler {
    public:
        // The limit counts characters, not bytes, so with a limit of 1 a three-byte character is
        // still taken whole.
        explicit TakingHandler(std::size_t most) : m_most(most) {}
        std::size_t bytesTaken = 0;

        std::size_t printUtf8(std::string_view text) override
        {
            const auto *begin = reinterpret_cast<const std::uint8_t *>(text.data());
            Utf8Run run(begin, begin + text.size());
            std::u32string taken;
            char32_t c;
            // The limit is tested first, so no character is fetched that would then be left
            // untaken. The loop also ends where the run yields no further character, and the rest
            // goes back to the parser.
            while (taken.size() < m_most && run.next(c)) {
                taken += c;
                run.take();
            }
            // An empty print would add a bare "print:" entry that the expected log lacks.
            if (!taken.empty())
                print(taken);
            bytesTaken += std::size_t(run.position() - begin);
            // The parser needs the number of bytes, not of characters: taking only E6 97 A5
            // returns 3.
            return std::size_t(run.position() - begin);
        }

    private:
        std::size_t m_most;
    };
    auto parse = [](std::size_t most, std::string_view input, std::size_t cut) {
        TakingHandler handler(most);
        VtParser parser(handler);
        parser.feed(input.substr(0, cut));
        parser.feed(input.substr(cut));
        return std::pair(handler.calls, handler.bytesTaken);
    };
    const std::vector<std::string> forms = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC2\x85",
                                            "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\xFF",
                                            "\x1B[1m", "\r\n", "ab", std::string(20, 'x')};
    std::size_t taken = 0;
    for (const std::string &first : forms) {
        for (const std::string &second : forms) {
            const std::string input = "\xE6\x97\xA5" + first + "\xE6\x9C\xAC" + second + "\xC3\xA9 and more";
            const auto expected = parseWhole(input);
            // A text has no more characters than bytes, so input.size() stands for no limit at
            // all.
            for (std::size_t most : {std::size_t(1), std::size_t(2), std::size_t(5), input.size()}) {
                // Cut 0 makes the first feed empty and the second the whole input.
                for (std::size_t cut = 0; cut < input.size(); ++cut) {
                    const auto [calls, bytes] = parse(most, input, cut);
                    EXPECT_EQ(calls, expected) << "taking " << most << " at most, cut at " << cut << ": "
                                               << first.size() << " and " << second.size() << " bytes";
                    taken += bytes;
                }
            }
        }
    }
    // The logs would also agree if printUtf8 never took anything, so this proves that the path was
    // used.
    EXPECT_GT(taken, 0u);
}

// Parameters are read several bytes at a time when the buffer holds enough: numbers of any
// length, followed by any byte, must read as they do byte by byte.
TEST(VtParser, ParametersOfEveryLengthReadAlikeWhateverFollows)
{
    // Prefixes of 0 to 10 digits are tried. From the fifth digit, 90817, the value passes the
    // clamp of 65535, and all ten digits no longer fit in 32 bits.
    const std::string digits = "9081726354";
    // These end the number, go on with another, break off the sequence or put a control inside it.
    // The slash is the character just below 0 in ASCII.
    const std::vector<std::string> followers = {";7H", ":2m", "H", " q", "?h", "\x1B[m", "\x18", "\n;1H", "\xC3\xA9m", "/"};
    for (std::size_t length = 0; length <= digits.size(); ++length) {
        for (const std::string &follower : followers) {
            const std::string input = "\x1B[" + digits.substr(0, length) + follower + "text after it";
            std::vector<std::size_t> cuts;
            for (std::size_t i = 1; i < input.size(); ++i)
                cuts.push_back(i);
            EXPECT_EQ(parseWhole(input), parseInPieces(input, cuts)) << length << " digits, then " << follower;
        }
    }
    // Equal readings could both be wrong, so three results are spelled out: two plain numbers,
    // leading zeros with a clamped value, and omitted parameters beside a written 0.
    EXPECT_EQ(parseWhole("\x1B[12;345H and more text")[0], "CSI:12;345H");
    EXPECT_EQ(parseWhole("\x1B[0001;1234567Hmore text")[0], "CSI:1;65535H");
    EXPECT_EQ(parseWhole("\x1B[;;7;0mmore text here")[0], "CSI:;;7;0m");
}

// A cursor position and an erase to the end of the line are read on a path of their own
// when the buffer holds enough after them; two numbers of any length, whatever ends them,
// read as they do byte by byte, and only the plain forms skip the general path.
TEST(VtParser, TwoParametersReadAheadReadAlikeWhateverFollows)
{
    class CountingHandler : public RecordingHandler {
    public:
        int shortcuts = 0;
        void cursorPosition(int row, int column) override
        {
            // Counts the call, then lets the base class handle it. This class does not log it
            // itself, yet the expected log shows an ordinary CSI entry, so the shortcut must look
            // the same as the general path.
            ++shortcuts;
            RecordingHandler::cursorPosition(row, column);
        }
        void eraseToEndOfLine() override
        {
            ++shortcuts;
            RecordingHandler::eraseToEndOfLine();
        }
    };
    const std::string digits = "90817263";
    const std::vector<std::string> followers = {"H",   "f",  "m",      ";7H", ":2H", " H", "?H", "K",
                                                "\x1B[m", "\x18", "\n", "\xC3\xA9H", "/"};
    for (std::size_t first = 0; first <= digits.size(); ++first) {
        for (std::size_t second = 0; second <= digits.size(); ++second) {
            for (const std::string &follower : followers) {
                // The first number takes digits from the front, the second from the back: 2 and 3
                // give "90;263". The 8 is the length of digits and must change with it, or the
                // subtraction can wrap around.
                const std::string input =
                    "\x1B[" + digits.substr(0, first) + ";" + digits.substr(8 - second) + follower + "and text after it";
                std::vector<std::size_t> cuts;
                for (std::size_t i = 1; i < input.size(); ++i)
                    cuts.push_back(i);
                EXPECT_EQ(parseWhole(input), parseInPieces(input, cuts))
                    << first << " and " << second << " digits, then " << follower;
            }
        }
    }
    CountingHandler handler;
    VtParser parser(handler);
    parser.feed("\x1B[12;34Hx\x1B[;5Hy\x1B[7;Hz\x1B[;Hw\x1B[1;2;3Hv\x1B[?1;2Hu\x1B[1;2 Ht\x1B[Ks\x1B[0Kr\x1B[?Kq"
                "\x1B[ Kp\x1B[;Ko and the rest");
    // The four H forms with just two places, given or omitted, and the bare K. A third parameter,
    // a marker or an intermediate cannot pass through these calls, and "0K" would lose its 0.
    EXPECT_EQ(handler.shortcuts, 5);
    EXPECT_EQ(handler.calls,
              (std::vector<std::string> {"CSI:12;34H", "print:x", "CSI:;5H", "print:y", "CSI:7;H", "print:z", "CSI:;H",
                                         "print:w", "CSI:1;2;3H", "print:v", "CSI:?1;2H", "print:u", "CSI:1;2 H",
                                         "print:t", "CSI:K", "print:s", "CSI:0K", "print:r", "CSI:?K", "print:q",
                                         "CSI: K", "print:p", "CSI:;K", "print:o and the rest"}));
}

TEST(VtParser, KeepsAtMostTheParameterLimit)
{
    std::string input = "\x1B[";
    // Forty numbers and an omitted last one. Should limits::maxParameters rise above 40, this loop
    // must grow too, since the expected text would name numbers that were not sent.
    for (int i = 0; i < 40; ++i)
        input += std::to_string(i) + ";";
    input += "m";
    RecordingHandler handler;
    VtParser parser(handler);
    parser.feed(input);
    ASSERT_EQ(handler.calls.size(), 1u);
    std::string expected = "CSI:";
    // The surplus is dropped from the end, and the sequence is still dispatched with the first
    // parameters intact.
    for (int i = 0; i < limits::maxParameters; ++i)
        expected += (i ? ";" : "") + std::to_string(i);
    EXPECT_EQ(handler.calls[0], expected + "m");
}

// An oversized string is dropped whole (never dispatched truncated) and the parser goes on.
TEST(VtParser, DropsOversizedStringsAndRecovers)
{
    struct Cap {
        std::string introducer;
        std::size_t limit;
    };
    // The DCS carries an intermediate so that it is collected and falls under the cap; a plain q
    // would be streamed to the handler.
    for (const Cap &cap : {Cap {"\x1B]52;c;", limits::maxOscBytes}, Cap {"\x1BP$q", limits::maxDcsBytes}}) {
        RecordingHandler handler;
        VtParser parser(handler);
        parser.feed(cap.introducer);
        const std::string chunk(4096, 'A');
        // With <= the A's alone exceed the limit by at least one byte, whether or not the limit is
        // a multiple of 4096.
        for (std::size_t fed = 0; fed <= cap.limit; fed += chunk.size())
            parser.feed(chunk);
        parser.feed("\x1B\\after");
        EXPECT_EQ(handler.calls, std::vector<std::string> {"print:after"}) << cap.introducer;
    }
}

TEST(VtParser, AnOscTheHandlerAllowsMoreGrowsPastTheUsualCap)
{
    RecordingHandler handler;
    // Both strings go through one parser, the larger first, so an allowance that outlived its own
    // string would let the second one through.
    VtParser parser(handler);
    const std::string chunk(4096, 'A');
    for (const char *head : {"big;", "small;"}) {
        handler.calls.clear();
        parser.feed(std::string("\x1B]") + head);
        // Twice the usual cap plus the head must stay within the 3 MiB that oscCapacity grants, so
        // a higher limits::maxOscBytes may need a higher grant.
        for (std::size_t fed = 0; fed < 2 * limits::maxOscBytes; fed += chunk.size())
            parser.feed(chunk);
        parser.feed("\x07");
        // No entry at all for the small one: the BEL still closes the dropped string and is not
        // executed as a control.
        EXPECT_EQ(handler.calls.size(), head == std::string_view("big;") ? 1u : 0u) << head;
    }
}

TEST(VtParser, StringJustUnderTheCapIsDispatched)
{
    RecordingHandler handler;
    VtParser parser(handler);
    // Exactly as long as the cap, which therefore counts as allowed.
    const std::string payload(limits::maxOscBytes, 'x');
    parser.feed("\x1B]" + payload + "\x07");
    ASSERT_EQ(handler.calls.size(), 1u);
    // The two fours are the lengths of "OSC:" and "/BEL", so the payload arrived complete.
    EXPECT_EQ(handler.calls[0].size(), payload.size() + 4 + 4);
}

}  // namespace VtParserTestCases
