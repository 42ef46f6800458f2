// Malformed and hostile rule scripts for the parser and well-builder tests: each either fails to
// load with the message and token given, or loads (message "") with the reports given.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "qe_script_parts.h"

namespace qe_test {

// One script and its expected outcome. A script that loads has both message and token empty;
// reports are separate from a load failure, and several are joined in order with " | ".
struct BadCase {
    const char* name;
    std::string text;
    const char* message;  // "" when the script loads
    const char* token;    // the token at the failure
    const char* reports;
};

// The pointer to member picks the one section to replace; the others keep their ScriptParts
// defaults, so a failure can be put down to the replaced text.
inline ScriptParts With(std::string ScriptParts::*section, const std::string& text) {
    ScriptParts parts;
    parts.*section = text;
    return parts;
}

// Nested(2, "(", ")") gives "((1))". An empty close ends the second loop at once, so Nested(3,
// "-", "") gives "---1" for prefix operators.
inline std::string Nested(int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth && *close; ++i) s += close;
    return s;
}

// Counts terms, not plus signs: Chain(3) gives "1+1+1", and 1 or less gives "1".
inline std::string Chain(int terms) {
    std::string s = "1";
    for (int i = 1; i < terms; ++i) s += "+1";
    return s;
}

// Expects plain "\n" line ends; a text that already has "\r\n" would come out with "\r\r\n".
inline std::string Crlf(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A snprintf format: bag count, mino x, mino y, then text placed after the fourth offset list.
// Some cases search the result for exact pieces of this text, so its spacing must stay as it is.
inline const char kPiece[] =
    "Tetramino { Name \"T\" NumberInBag %d ID 0 MinoList { \"A\" (%d, %d) }\n"
    "  Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) Rot270CWOffsetList (0, 0)%s }\n";

// The result is cut at 511 characters, so extraOffset has to stay short.
inline std::string Piece(int bag, int x, int y, const char* extraOffset = "") {
    char buf[512];
    snprintf(buf, sizeof buf, kPiece, bag, x, y, extraOffset);
    return buf;
}

// The queue size is passed as text and written unchanged, while columns and rows are not limited
// here, so values too big for a byte reach the parser.
inline std::string General(int columns, int rows, const char* queue = "6") {
    return "GeneralInfo { PlayfieldColumns " + std::to_string(columns) + " PlayfieldRows " + std::to_string(rows) +
           " MaxMovementsPerSecond 10 MaxRotationsPerSecond 10 GameType Marathon NextPieceQueueSize " + queue +
           " }\n";
}

// Builds the whole list anew on each call, including scripts of a megabyte and more. Only the
// script text is owned by a case; the other members point at string literals.
inline std::vector<BadCase> BadCases() {
    std::vector<BadCase> cases;
    ScriptParts p;
    // Structure.
    p = ScriptParts();
    // With a section missing, the expected token is the first one of whatever follows. The event
    // scripts come last in the text, so here that is the end of input.
    p.events.clear();
    cases.push_back({"missing_event_scripts", p.Text(), "syntax error", "end of input", ""});
    p = ScriptParts();
    p.patterns.clear();
    cases.push_back({"missing_pattern", p.Text(), "syntax error", "GenerationPhase", ""});
    p = ScriptParts();
    p.general.clear();
    cases.push_back({"missing_general_info", p.Text(), "syntax error", "MinoSticky", ""});
    p = ScriptParts();
    // Swaps the two sections by putting the pattern text in the shapes slot and a shape in the
    // patterns slot.
    p.shapes = p.patterns;
    p.patterns = "Shape { Name \"S\" Hotspot (0, 0) ShapeCoords (0, 0) }\n";
    cases.push_back({"shape_after_pattern", p.Text(), "syntax error", "Shape", ""});
    p = ScriptParts();
    p.events += "EventScripts { }\n";
    cases.push_back({"second_event_scripts", p.Text(), "syntax error", "EventScripts", ""});
    // The expected token is a fragment of the misspelt word: "at" is the keyword found inside
    // "Generation". The next case likewise stops at the "D" of "Durration".
    cases.push_back({"misspelt_section", With(&ScriptParts::generation, "GenerationPhse { GenerationTime 1 }\n").Text(),
                     "syntax error", "at", ""});
    cases.push_back({"misspelt_entry", With(&ScriptParts::lock, "LockPhase { Durration 0.5 }\n").Text(),
                     "syntax error", "D", ""});
    // The flag is refused once a tag pair has been read, so the failure falls on the flag and not
    // on the pair.
    cases.push_back({"sticky_flag_after_pair",
                     With(&ScriptParts::sticky, "MinoSticky { 0 : 0 NotStickyBetweenPieces }\n").Text(),
                     "syntax error", "NotStickyBetweenPieces", ""});
    cases.push_back({"mino_without_tags", With(&ScriptParts::minos, "Mino { Name \"A\" }\n").Text(), "syntax error",
                     "}", ""});
    cases.push_back({"iterator_without_script",
                     With(&ScriptParts::iterate, "IteratePhase { PrimaryIterator { IteratorTags 1 } }\n").Text(),
                     "syntax error", "}", ""});
    // The missing brace shows only when the next section's keyword turns up inside the still open
    // phase.
    cases.push_back({"unbalanced_brace", With(&ScriptParts::completion, "CompletionPhase { \n").Text(), "syntax error",
                     "EventScripts", ""});
    cases.push_back({"set_global", WithStartScript("Set Global.D1 To 1"), "syntax error", "Global", ""});
    // The text ends straight after the unknown word, with no line end and with both braces still
    // open.
    cases.push_back({"garbage_last_token", ScriptParts().Text() + "CustomEvent { Name \"E\" TriggerType Manual Script { Garbage",
                     "syntax error", "end of input", ""});
    // This case and the next two differ in what follows the unknown word: a comment, a carriage
    // return or a bare line feed. Only the bare line feed is expected to load.
    cases.push_back({"garbage_then_comment", WithStartScript("Garbage // two\nEnd"), "syntax error", "End", ""});
    cases.push_back({"crlf_garbage", Crlf(WithStartScript("Garbage\nEnd")), "syntax error", "End", ""});
    cases.push_back({"lf_garbage", WithStartScript("Garbage\nEnd"), "", "", ""});
    // Strings.
    cases.push_back({"string_closed_by_line_end", With(&ScriptParts::minos, "Mino { Name \"A\n Tags 0 }\n").Text(), "",
                     "", ""});
    {
        // Unlike the case above, no line end follows the open quote, so nothing closes the string
        // before the input ends.
        std::string text = ScriptParts().Text();
        text += "CustomEvent { Name \"qqq";
        cases.push_back({"unclosed_string_at_end", text, "syntax error", "end of input", ""});
    }
    // Load checks.
    cases.push_back({"zero_columns", With(&ScriptParts::general, General(0, 20)).Text(),
                     "the playfield has no columns or no rows", "GameType", ""});
    // Dimensions are cut to 8 bits, so 256 becomes 0 and gives the same message as a true zero.
    cases.push_back({"256_rows_cut_to_0", With(&ScriptParts::general, General(10, 256)).Text(),
                     "the playfield has no columns or no rows", "GameType", ""});
    // 16 x 16 is 256 cells, one over the limit; 15 x 17 below is exactly 255 and loads.
    cases.push_back({"16_by_16", With(&ScriptParts::general, General(16, 16)).Text(),
                     "the playfield has more than 255 cells", "GameType", ""});
    cases.push_back({"15_by_17", With(&ScriptParts::general, General(15, 17)).Text(), "", "", ""});
    cases.push_back({"queue_of_255", With(&ScriptParts::general, General(10, 20, "255")).Text(), "", "", ""});
    // 256 is the first size over the limit, and the last is the largest 32-bit signed integer. The
    // size is the last entry in General, so the failure falls on the closing brace.
    for (const char* size : {"256", "100000", "2147483647"})
        cases.push_back({"queue_of_many", With(&ScriptParts::general, General(10, 20, size)).Text(),
                         "NextPieceQueueSize is more than 255", "}", ""});
    // The bags can be summed up only after the last piece, so the token is the start of the next
    // section.
    cases.push_back({"all_bags_0", With(&ScriptParts::pieces, Piece(0, 0, 0)).Text(), "every NumberInBag is 0",
                     "Pattern", ""});
    // The keyword alone is enough, since the parser should stop there before it wants any
    // coordinates.
    cases.push_back({"fifth_offset_list", With(&ScriptParts::pieces, Piece(1, 0, 0, " Rot270CWOffsetList")).Text(),
                     "syntax error", "Rot270CWOffsetList", ""});
    {
        std::string piece = Piece(1, 0, 0);
        // 24 is the length of the text searched for. The second list then holds two offsets and
        // the other three hold one each.
        piece.replace(piece.find("Rot90CWOffsetList (0, 0)"), 24, "Rot90CWOffsetList (0, 0), (1, 0)");
        cases.push_back({"unequal_offsets", With(&ScriptParts::pieces, piece).Text(),
                         "the four offset lists of a piece differ in length", "Pattern", ""});
    }
    cases.push_back({"start_outside", With(&ScriptParts::generation,
                                           "GenerationPhase { GenerationTime 1 PieceStartingLocation (10, 0) }\n")
                                          .Text(),
                     "the piece start lies outside the playfield", "FallingPhase", ""});
    cases.push_back({"start_below_bottom", With(&ScriptParts::generation,
                                                "GenerationPhase { GenerationTime 1 PieceStartingLocation (0, 20) }\n")
                                               .Text(),
                     "the piece start lies outside the playfield", "FallingPhase", ""});
    cases.push_back({"spawn_outside_left", With(&ScriptParts::pieces, Piece(1, -1, 0)).Text(),
                     "piece \"T\" starts outside the playfield", "FallingPhase", ""});
    {
        // Rows at or above the top are free: a piece may start with minos there.
        std::string tall = Piece(1, 0, 0);
        // The last offset list ends in the same 8 characters, but find returns the first match,
        // which is the mino list.
        tall.replace(tall.find("(0, 0) }"), 8, "(0, 0) \"A\" (0, 1) }");
        ScriptParts q = With(&ScriptParts::pieces, tall);
        q.generation = "GenerationPhase { GenerationTime 1 PieceStartingLocation (9, 0) }\n";
        cases.push_back({"spawn_above_top", q.Text(), "", "", ""});
        // Script rows count down from the top while a mino's y counts up: start row 1 with mino y
        // 1 lands in row 0, the top row.
        q = With(&ScriptParts::pieces, Piece(1, 0, 1));
        q.generation = "GenerationPhase { GenerationTime 1 PieceStartingLocation (9, 1) }\n";
        cases.push_back({"spawn_in_top_row", q.Text(), "", "", ""});
        // Start row 19 with mino y -1 lands in row 20, below the bottom. The start itself is
        // inside, so the message names the piece instead.
        q = With(&ScriptParts::pieces, Piece(1, 0, -1));
        q.generation = "GenerationPhase { GenerationTime 1 PieceStartingLocation (9, 19) }\n";
        cases.push_back({"spawn_below_bottom", q.Text(), "piece \"T\" starts outside the playfield", "FallingPhase", ""});
    }
    // Hostile values that load and stay harmless in the well.
    cases.push_back({"tag_40", With(&ScriptParts::minos, "Mino { Name \"A\" Tags 40 }\n").Text(), "", "", ""});
    cases.push_back({"sticky_40", With(&ScriptParts::sticky, "MinoSticky { 40 : 0, -3 }\n").Text(), "", "", ""});
    // Slot 12 loads without a report here, whereas slot 69 in the cases below is reported.
    cases.push_back({"data_slot_12", With(&ScriptParts::minos, "Mino { Name \"A\" Tags 0 D 12 1 }\n").Text(), "", "",
                     ""});
    cases.push_back({"trash_200_1",
                     With(&ScriptParts::trash, "Trash { Name \"t\" Height 255 MinoList { \"A\" (200, 1) } }\n").Text(), "",
                     "", ""});
    cases.push_back({"self_calling_event",
                     ScriptParts().Text() + "CustomEvent { Name \"E\" TriggerType Manual Script { Event \"e\" } }\n", "",
                     "", ""});
    // The mino script names "P" while "P" is still being defined, so a pattern reference cannot be
    // required to be complete at that point.
    cases.push_back({"pattern_searching_itself",
                     With(&ScriptParts::patterns,
                          "Pattern { Name \"P\" Method Search SearchType Horizontal SearchCount 1\n"
                          "  PatternMinoScript { IPattern \"P\" At Mino.X, Mino.Y } }\n")
                         .Text(),
                     "", "", ""});
    cases.push_back({"d_69", WithStartScript("Score D 69"), "", "", "Invalid property value"});
    cases.push_back({"set_d_69", WithStartScript("Set D 69 To 1"), "", "", "Invalid property value"});
    // Both unknown names must be reported, normal before special; the first does not end the load.
    cases.push_back({"unknown_garbage_mino",
                     With(&ScriptParts::garbage, "GarbageInfo { NormalMino \"Q\" NormalCount 1 SpecialMino \"R\" SpecialCount 2 }\n")
                         .Text(),
                     "", "", "Invalid mino type in normal garbage! | Invalid mino type in special garbage!"});
    // Depth.
    cases.push_back({"100000_parentheses", WithExpression(Nested(100000, "(", ")")), "yacc stack overflow", "(", ""});
    // Prefix operators and open parentheses wait on the parser stack for their operand, so depth
    // is what counts: 255 levels fit, while the cases of 300 overflow at the repeated operator.
    cases.push_back({"255_parentheses", WithExpression(Nested(255, "(", ")")), "", "", ""});
    cases.push_back({"300_negations", WithExpression(Nested(300, "-", "")), "yacc stack overflow", "-", ""});
    cases.push_back({"300_nots", WithExpression(Nested(300, "!", "")), "yacc stack overflow", "!", ""});
    // A sum has no brackets, yet its terms also pile up on the parser stack: 256 terms fit and 300
    // do not.
    cases.push_back({"300_term_sum", WithExpression(Chain(300)), "yacc stack overflow", "+", ""});
    cases.push_back({"256_term_sum", WithExpression(Chain(256)), "", "", ""});
    cases.push_back({"deep_conditionals", WithExpression(Nested(300, "1 ? ", " : 1")), "yacc stack overflow", "1", ""});
    // Long tokens.
    cases.push_back({"1_mib_name", With(&ScriptParts::minos, "Mino { Name \"" + std::string(1 << 20, 'n') + "\" Tags 0 }\n").Text(),
                     "", "", "Invalid mino name"});
    // About a million digits, far beyond the range of a float, yet neither a failure nor a report
    // is expected.
    cases.push_back({"1_mib_number", WithExpression(std::string(1 << 20, '9')), "", "", ""});
    return cases;
}

}  // namespace qe_test
