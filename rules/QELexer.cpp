// Scanner of the rule-script language.
#include "QELexer.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How letter case is matched in a keyword's written form.
enum class Case : uint8_t {
    Exact,         // every letter as written
    WordInitials,  // the first letter of each word in either case ("dump Grid")
    DotInitials,   // the first letter and the one after the dot ("piece.dir")
    DotID,         // the first letter and both letters of ID after the dot ("mino.Id")
    FirstTwo,      // the first two letters ("iPattern")
    AnyCase,       // every letter ("trace")
};

struct Spelling {
    const char* text;
    int token;
    Case rule;
};

// Every written form of a keyword. Multi-word forms have exactly one blank between words.
const Spelling kSpellings[] = {
    {"AltChance", TOK_AltChance, Case::Exact},
    {"AltMino", TOK_AltMino, Case::Exact},
    {"Antigravity", TOK_Antigravity, Case::Exact},
    {"CompletionBeginScript", TOK_CompletionBeginScript, Case::Exact},
    {"CompletionEndScript", TOK_CompletionEndScript, Case::Exact},
    {"CompletionPhase", TOK_CompletionPhase, Case::Exact},
    {"CurrentWorldColonized", TOK_CurrentWorldColonized, Case::Exact},
    {"CustomEvent", TOK_CustomEvent, Case::Exact},
    {"DiagNESW", TOK_DiagNESW, Case::Exact},
    {"DiagNWSE", TOK_DiagNWSE, Case::Exact},
    {"DontCollapseEmptyLines", TOK_DontCollapseEmptyLines, Case::Exact},
    {"dontkeep", TOK_dontkeep, Case::Exact},
    {"Duration", TOK_Duration, Case::Exact},
    {"EliminateBeginScript", TOK_EliminateBeginScript, Case::Exact},
    {"EliminateEndScript", TOK_EliminateEndScript, Case::Exact},
    {"EliminatePhase", TOK_EliminatePhase, Case::Exact},
    {"EventScripts", TOK_EventScripts, Case::Exact},
    {"FallingBeginScript", TOK_FallingBeginScript, Case::Exact},
    {"FallingEndScript", TOK_FallingEndScript, Case::Exact},
    {"FallingPhase", TOK_FallingPhase, Case::Exact},
    {"FallSpeed", TOK_FallSpeed, Case::Exact},
    {"FallStepScript", TOK_FallStepScript, Case::Exact},
    {"FloodFill4D", TOK_FloodFill4D, Case::Exact},
    {"FloodFill8D", TOK_FloodFill8D, Case::Exact},
    {"GameMode", TOK_GameMode, Case::Exact},
    {"GameMode_KO", TOK_GameMode_KO, Case::Exact},
    {"GameMode_Race", TOK_GameMode_Race, Case::Exact},
    {"GameMode_Story", TOK_GameMode_Story, Case::Exact},
    {"GameSecondScript", TOK_GameSecondScript, Case::Exact},
    {"GameStartScript", TOK_GameStartScript, Case::Exact},
    {"GameTime", TOK_GameTime, Case::Exact},
    {"GameType", TOK_GameType, Case::Exact},
    {"GarbageInfo", TOK_GarbageInfo, Case::Exact},
    {"GeneralInfo", TOK_GeneralInfo, Case::Exact},
    {"GenerationBeginScript", TOK_GenerationBeginScript, Case::Exact},
    {"GenerationEndScript", TOK_GenerationEndScript, Case::Exact},
    {"GenerationPhase", TOK_GenerationPhase, Case::Exact},
    {"GenerationTime", TOK_GenerationTime, Case::Exact},
    {"GravityBeginScript", TOK_GravityBeginScript, Case::Exact},
    {"GravityEnabled", TOK_GravityEnabled, Case::Exact},
    {"GravityEndScript", TOK_GravityEndScript, Case::Exact},
    {"GravityPhase", TOK_GravityPhase, Case::Exact},
    {"GroupLandedScript", TOK_GroupLandedScript, Case::Exact},
    {"HardDropSpeed", TOK_HardDropSpeed, Case::Exact},
    {"HardDropStartScript", TOK_HardDropStartScript, Case::Exact},
    {"HardDropStepScript", TOK_HardDropStepScript, Case::Exact},
    {"Horizontal", TOK_Horizontal, Case::Exact},
    {"Hotspot", TOK_Hotspot, Case::Exact},
    {"ID", TOK_ID, Case::Exact},
    {"IterateBeginScript", TOK_IterateBeginScript, Case::Exact},
    {"IterateEndScript", TOK_IterateEndScript, Case::Exact},
    {"IteratePhase", TOK_IteratePhase, Case::Exact},
    {"IteratorExpression", TOK_IteratorExpression, Case::Exact},
    {"IteratorTags", TOK_IteratorTags, Case::Exact},
    {"LevelStartScript", TOK_LevelStartScript, Case::Exact},
    {"LevelEndScript", TOK_LevelEndScript, Case::Exact},
    {"Levels", TOK_Levels, Case::Exact},
    {"LevelSecondScript", TOK_LevelSecondScript, Case::Exact},
    {"LevelTime", TOK_LevelTime, Case::Exact},
    {"LevelTrash", TOK_LevelTrash, Case::Exact},
    {"LineCollapsedScript", TOK_LineCollapsedScript, Case::Exact},
    {"LockBeginScript", TOK_LockBeginScript, Case::Exact},
    {"LockdownScript", TOK_LockdownScript, Case::Exact},
    {"LockEndScript", TOK_LockEndScript, Case::Exact},
    {"LockPhase", TOK_LockPhase, Case::Exact},
    {"Manual", TOK_Manual, Case::Exact},
    {"Marathon", TOK_Marathon, Case::Exact},
    {"MaxMovementsPerSecond", TOK_MaxMovementsPerSecond, Case::Exact},
    {"MaxRotationsPerSecond", TOK_MaxRotationsPerSecond, Case::Exact},
    {"Method", TOK_Method, Case::Exact},
    {"MinoIteratorScript", TOK_MinoIteratorScript, Case::Exact},
    {"MinoList", TOK_MinoList, Case::Exact},
    {"MinosPushedOffTopScript", TOK_MinosPushedOffTopScript, Case::Exact},
    {"MinoSticky", TOK_MinoSticky, Case::Exact},
    {"MoveFailedScript", TOK_MoveFailedScript, Case::Exact},
    {"MovementRestartsClock", TOK_MovementRestartsClock, Case::Exact},
    {"MoveSuccessfulScript", TOK_MoveSuccessfulScript, Case::Exact},
    {"MoveTolerance", TOK_MoveTolerance, Case::Exact},
    {"MutateMino", TOK_MutateMino, Case::Exact},
    {"Name", TOK_Name, Case::Exact},
    {"NextPieceQueueSize", TOK_NextPieceQueueSize, Case::Exact},
    {"NormalCount", TOK_NormalCount, Case::Exact},
    {"NormalMino", TOK_NormalMino, Case::Exact},
    {"NotStickyBetweenPieces", TOK_NotStickyBetweenPieces, Case::Exact},
    {"NumberInBag", TOK_NumberInBag, Case::Exact},
    {"PatternBeginScript", TOK_PatternBeginScript, Case::Exact},
    {"PatternEndScript", TOK_PatternEndScript, Case::Exact},
    {"PatternMinoScript", TOK_PatternMinoScript, Case::Exact},
    {"PatternPhase", TOK_PatternPhase, Case::Exact},
    {"PatternPieceCount", TOK_PatternPieceCount, Case::Exact},
    {"PieceGenerationScript", TOK_PieceGenerationScript, Case::Exact},
    {"PiecesFallSmoothly", TOK_PiecesFallSmoothly, Case::Exact},
    {"PieceStartingLocation", TOK_PieceStartingLocation, Case::Exact},
    {"PlayfieldColumns", TOK_PlayfieldColumns, Case::Exact},
    {"PlayfieldRows", TOK_PlayfieldRows, Case::Exact},
    {"PrimaryIterator", TOK_PrimaryIterator, Case::Exact},
    {"RemoveFromBagAfterUse", TOK_RemoveFromBagAfterUse, Case::Exact},
    {"RotateSuccessfulScript", TOK_RotateSuccessfulScript, Case::Exact},
    {"RotateFailedScript", TOK_RotateFailedScript, Case::Exact},
    {"Rot0CWOffsetList", TOK_Rot0CWOffsetList, Case::Exact},
    {"Rot90CWOffsetList", TOK_Rot90CWOffsetList, Case::Exact},
    {"Rot180CWOffsetList", TOK_Rot180CWOffsetList, Case::Exact},
    {"Rot270CWOffsetList", TOK_Rot270CWOffsetList, Case::Exact},
    {"Script", TOK_Script, Case::Exact},
    {"Search", TOK_Search, Case::Exact},
    {"SearchCount", TOK_SearchCount, Case::Exact},
    {"SearchType", TOK_SearchType, Case::Exact},
    {"SecondaryIterator", TOK_SecondaryIterator, Case::Exact},
    {"ShapeCoords", TOK_ShapeCoords, Case::Exact},
    {"ShapeName", TOK_ShapeName, Case::Exact},
    {"SoftDropSpeed", TOK_SoftDropSpeed, Case::Exact},
    {"SoftDropStartScript", TOK_SoftDropStartScript, Case::Exact},
    {"SoftDropStepScript", TOK_SoftDropStepScript, Case::Exact},
    {"SolidifyBeginScript", TOK_SolidifyBeginScript, Case::Exact},
    {"SolidifyEndScript", TOK_SolidifyEndScript, Case::Exact},
    {"SolidifyPhase", TOK_SolidifyPhase, Case::Exact},
    {"SpecialCount", TOK_SpecialCount, Case::Exact},
    {"SpecialMino", TOK_SpecialMino, Case::Exact},
    {"StartFallingScript", TOK_StartFallingScript, Case::Exact},
    {"Tags", TOK_Tags, Case::Exact},
    {"Tetramino", TOK_Tetramino, Case::Exact},
    {"TetraminoList", TOK_TetraminoList, Case::Exact},
    {"TouchdownScript", TOK_TouchdownScript, Case::Exact},
    {"Triggered", TOK_Triggered, Case::Exact},
    {"TriggerType", TOK_TriggerType, Case::Exact},
    {"Vertical", TOK_Vertical, Case::Exact},
    {"At", TOK_At, Case::WordInitials},
    {"Cascades", TOK_Cascades, Case::WordInitials},
    {"D", TOK_D, Case::WordInitials},
    {"Dump Grid", TOK_Dump_Grid, Case::WordInitials},
    {"Else", TOK_Else, Case::WordInitials},
    {"End", TOK_End, Case::WordInitials},
    {"Event", TOK_Event, Case::WordInitials},
    {"Exit", TOK_Exit, Case::WordInitials},
    {"Gain", TOK_Gain, Case::WordInitials},
    {"Game Lose", TOK_Game_Lose, Case::WordInitials},
    {"Game Time", TOK_Game_Time, Case::WordInitials},
    {"Game Win", TOK_Game_Win, Case::WordInitials},
    {"Garbage", TOK_Garbage, Case::WordInitials},
    {"Ghost", TOK_Ghost, Case::WordInitials},
    {"Global", TOK_Global, Case::WordInitials},
    {"Goal", TOK_Goal, Case::WordInitials},
    {"Height", TOK_Height, Case::WordInitials},
    {"High", TOK_High, Case::WordInitials},
    {"If", TOK_If, Case::WordInitials},
    {"Kill", TOK_Kill, Case::WordInitials},
    {"Level", TOK_Level, Case::WordInitials},
    {"Level Time", TOK_Level_Time, Case::WordInitials},
    {"Line Color", TOK_Line_Color, Case::WordInitials},
    {"Line Color Clear", TOK_Line_Color_Clear, Case::WordInitials},
    {"Lines", TOK_Lines, Case::WordInitials},
    {"Looping Sound", TOK_Looping_Sound, Case::WordInitials},
    {"Lose", TOK_Game_Lose, Case::WordInitials},
    {"Low", TOK_Low, Case::WordInitials},
    {"Medium", TOK_Medium, Case::WordInitials},
    {"Mino", TOK_Mino, Case::WordInitials},
    {"Mino Intensity", TOK_Mino_Intensity, Case::WordInitials},
    {"Mino Mood", TOK_Mino_Mood, Case::WordInitials},
    {"Mix Garbage", TOK_Mix_Garbage, Case::WordInitials},
    {"Mixed Garbage", TOK_Mixed_Garbage, Case::WordInitials},
    {"Mutate Mino", TOK_Mutate_Mino, Case::WordInitials},
    {"Next Level", TOK_Next_Level, Case::WordInitials},
    {"Pattern", TOK_Pattern, Case::WordInitials},
    {"Phase", TOK_Phase, Case::WordInitials},
    {"Player", TOK_Player, Case::WordInitials},
    {"Playfield", TOK_Playfield, Case::WordInitials},
    {"Preload Sound", TOK_Preload_Sound, Case::WordInitials},
    {"Rank", TOK_Rank, Case::WordInitials},
    {"Reset Bag", TOK_Reset_Bag, Case::WordInitials},
    {"Result", TOK_Result, Case::WordInitials},
    {"Ribbon", TOK_Ribbon, Case::WordInitials},
    {"Rotate Down", TOK_Rotate_Down, Case::WordInitials},
    {"Rotate Left", TOK_Rotate_Left, Case::WordInitials},
    {"Rotate Right", TOK_Rotate_Right, Case::WordInitials},
    {"Rotate Up", TOK_Rotate_Up, Case::WordInitials},
    {"Score", TOK_Score, Case::WordInitials},
    {"Score Reset", TOK_Score_Reset, Case::WordInitials},
    {"Send", TOK_Send, Case::WordInitials},
    {"Sequence", TOK_Sequence, Case::WordInitials},
    {"Set", TOK_Set, Case::WordInitials},
    {"Set Bag", TOK_Set_Bag, Case::WordInitials},
    {"Set Gravity To 0", TOK_Set_Gravity_To_0, Case::WordInitials},
    {"Set Gravity To 1", TOK_Set_Gravity_To_1, Case::WordInitials},
    {"Set Pattern T0 0", TOK_Set_Pattern_T0_0, Case::WordInitials},
    {"Set Pattern T0 1", TOK_Set_Pattern_T0_1, Case::WordInitials},
    {"Shape", TOK_Shape, Case::WordInitials},
    {"Shift Down", TOK_Shift_Down, Case::WordInitials},
    {"Shift Left", TOK_Shift_Left, Case::WordInitials},
    {"Shift Right", TOK_Shift_Right, Case::WordInitials},
    {"Shift Up", TOK_Shift_Up, Case::WordInitials},
    {"Shuffle", TOK_Shuffle, Case::WordInitials},
    {"Solidify", TOK_Solidify, Case::WordInitials},
    {"Sound", TOK_Sound, Case::WordInitials},
    {"Spin", TOK_Spin, Case::WordInitials},
    {"Statistics0", TOK_Statistics0, Case::WordInitials},
    {"Statistics1", TOK_Statistics1, Case::WordInitials},
    {"Statistics2", TOK_Statistics2, Case::WordInitials},
    {"Stop All Sounds", TOK_Stop_All_Sounds, Case::WordInitials},
    {"Stop Sound", TOK_Stop_Sound, Case::WordInitials},
    {"To", TOK_To, Case::WordInitials},
    {"Touch", TOK_Touch, Case::WordInitials},
    {"Trash", TOK_Trash, Case::WordInitials},
    {"Unload All Sounds", TOK_Unload_All_Sounds, Case::WordInitials},
    {"Unload Sound", TOK_Unload_Sound, Case::WordInitials},
    {"Using", TOK_Using, Case::WordInitials},
    {"Using Sticky", TOK_Using_Sticky, Case::WordInitials},
    {"Win", TOK_Game_Win, Case::WordInitials},
    {"X", TOK_X, Case::WordInitials},
    {"Mino.X", TOK_Mino_X, Case::DotInitials},
    {"Mino.Y", TOK_Mino_Y, Case::DotInitials},
    {"Piece.X", TOK_Piece_X, Case::DotInitials},
    {"Piece.Y", TOK_Piece_Y, Case::DotInitials},
    {"Piece.Dir", TOK_Piece_Dir, Case::DotInitials},
    {"Mino.ID", TOK_Mino_ID, Case::DotID},
    {"Piece.ID", TOK_Piece_ID, Case::DotID},
    {"IPattern", TOK_IPattern, Case::FirstTwo},
    {"TRACE", TOK_TRACE, Case::AnyCase},
    {"PH", TOK_Phase, Case::AnyCase},
    {"PL", TOK_Player, Case::AnyCase},
    {"PF", TOK_Playfield, Case::AnyCase},
    {"ST0", TOK_Statistics0, Case::AnyCase},
    {"ST1", TOK_Statistics1, Case::AnyCase},
    {"ST2", TOK_Statistics2, Case::AnyCase},
};

constexpr int kSpellingCount = int(sizeof(kSpellings) / sizeof(kSpellings[0]));

struct Keyword {
    const char* text;
    uint8_t length;
    int token;
    uint32_t fold;  // bit i: character i matches in either case
    // The bytes as words of eight: input words ORed with `folds` and masked with `masks` equal
    // `values` where they match (a letter that folds is compared in lower case).
    uint64_t folds[3];
    uint64_t masks[3];
    uint64_t values[3];
};

// Keywords are compared a word of eight bytes at a time, up to this many bytes.
constexpr size_t kKeywordBytes = 24;

// Keywords by their first two bytes: the lower-case form of the first letter and the second
// byte as it may be written (both cases where the keyword folds it). Each bucket lists its
// keywords longest first, in table order among equal lengths, so the first that matches is the
// longest. Keywords of one letter are kept per first letter.
struct KeywordIndex {
    Keyword keywords[kSpellingCount];
    uint16_t bucket[26][257];  // keywords of (letter, byte b) are order[bucket[l][b] .. bucket[l][b + 1])
    uint16_t order[2 * kSpellingCount];
    uint16_t singles[kSpellingCount];  // the one-letter keywords of letter l: [singleFirst[l], singleFirst[l + 1])
    uint16_t singleFirst[27];
    uint8_t longest[26];  // length of the longest keyword of each letter
    const char* names[TOK_COUNT];
};

uint32_t FoldMask(const char* text, Case rule) {
    uint32_t mask = 0;
    size_t n = strlen(text);
    const char* dot = strchr(text, '.');
    switch (rule) {
    case Case::Exact: break;
    case Case::AnyCase: mask = ~0u; break;
    case Case::FirstTwo: mask = 3; break;
    case Case::WordInitials:
        mask = 1;
        for (size_t i = 1; i < n; ++i)
            if (text[i - 1] == ' ') mask |= 1u << i;
        break;
    case Case::DotInitials: mask = 1u | (1u << (dot - text + 1)); break;
    case Case::DotID: mask = 1u | (3u << (dot - text + 1)); break;
    }
    return mask;
}

int LowerLetter(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

const KeywordIndex& Index() {
    static const KeywordIndex index = [] {
        KeywordIndex k{};
        for (int i = 0; i < kSpellingCount; ++i) {
            const Spelling& s = kSpellings[i];
            Keyword& kw = k.keywords[i];
            kw = {s.text, uint8_t(strlen(s.text)), s.token, FoldMask(s.text, s.rule), {}, {}, {}};
            unsigned char fold[kKeywordBytes] = {}, mask[kKeywordBytes] = {}, value[kKeywordBytes] = {};
            for (size_t b = 0; b < kw.length && b < kKeywordBytes; ++b) {
                const int w = static_cast<unsigned char>(kw.text[b]);
                const bool folds = (kw.fold >> b & 1) && IsLetter(w);
                fold[b] = folds ? 0x20 : 0;
                mask[b] = 0xFF;
                value[b] = static_cast<unsigned char>(folds ? (w | 0x20) : w);
            }
            memcpy(kw.folds, fold, sizeof fold);
            memcpy(kw.masks, mask, sizeof mask);
            memcpy(kw.values, value, sizeof value);
        }
        for (int i = 0; i < kSpellingCount; ++i) {
            const Keyword& kw = k.keywords[i];
            const int letter = LowerLetter(kw.text[0]) - 'a';
            if (kw.length > k.longest[letter]) k.longest[letter] = kw.length;
        }
        // The keywords of two bytes and more, longest first and in table order among equal
        // lengths; then the bytes each one's second character may be written as.
        int sorted[kSpellingCount];
        int sortedCount = 0;
        for (int length = 255; length >= 2; --length)
            for (int i = 0; i < kSpellingCount; ++i)
                if (k.keywords[i].length == length) sorted[sortedCount++] = i;
        auto seconds = [](const Keyword& kw, int* bytes) {
            const int w = static_cast<unsigned char>(kw.text[1]);
            int n = 0;
            bytes[n++] = w;
            if ((kw.fold >> 1 & 1) && IsLetter(w)) bytes[n++] = w ^ 0x20;
            return n;
        };
        // Counted, then laid out bucket after bucket.
        static uint16_t count[26][256];
        for (auto& row : count)
            for (uint16_t& c : row) c = 0;
        for (int s = 0; s < sortedCount; ++s) {
            const Keyword& kw = k.keywords[sorted[s]];
            int bytes[2];
            const int n = seconds(kw, bytes);
            for (int j = 0; j < n; ++j) ++count[LowerLetter(kw.text[0]) - 'a'][bytes[j]];
        }
        uint16_t start = 0;
        for (int letter = 0; letter < 26; ++letter)
            for (int byte = 0; byte < 256; ++byte) {
                k.bucket[letter][byte] = start;
                start = uint16_t(start + count[letter][byte]);
                count[letter][byte] = k.bucket[letter][byte];  // now the next free place
            }
        for (int letter = 0; letter < 26; ++letter) k.bucket[letter][256] = letter + 1 < 26 ? k.bucket[letter + 1][0] : start;
        for (int s = 0; s < sortedCount; ++s) {
            const Keyword& kw = k.keywords[sorted[s]];
            int bytes[2];
            const int n = seconds(kw, bytes);
            for (int j = 0; j < n; ++j) k.order[count[LowerLetter(kw.text[0]) - 'a'][bytes[j]]++] = uint16_t(sorted[s]);
        }
        // One-letter keywords in table order.
        for (int letter = 0; letter <= 26; ++letter) k.singleFirst[letter] = 0;
        int singles = 0;
        for (int letter = 0; letter < 26; ++letter) {
            k.singleFirst[letter] = uint16_t(singles);
            for (int i = 0; i < kSpellingCount; ++i)
                if (k.keywords[i].length == 1 && LowerLetter(k.keywords[i].text[0]) - 'a' == letter)
                    k.singles[singles++] = uint16_t(i);
        }
        k.singleFirst[26] = uint16_t(singles);
        for (int i = kSpellingCount - 1; i >= 0; --i) k.names[kSpellings[i].token] = kSpellings[i].text;
        k.names[TOK_Garbage_EOL] = "Garbage<newline>";
        k.names[TOK_Mixed_Garbage_EOL] = "Mixed Garbage<newline>";
        static const char* const kOther[] = {
            "end of input", "scanner error", "INT", "REAL", "STRING", "{", "}", ":", ",", "(", ")", "?",
            ".", "-", "!", "#", "@", "*", "/", "\\", "%", "^", "+", "<", ">", "<=", ">=", "=", "!=", "&", "|"};
        static_assert(sizeof(kOther) / sizeof(kOther[0]) == TOK_FIRST_KEYWORD);
        for (int t = 0; t < TOK_FIRST_KEYWORD; ++t) k.names[t] = kOther[t];
        return k;
    }();
    return index;
}

// The keyword's bytes at in, letters folded where the keyword allows; words holds the first
// kKeywordBytes bytes of in (zero past the input).
inline bool Matches(const Keyword& kw, const char* in, const uint64_t* words) {
    if (((words[0] | kw.folds[0]) & kw.masks[0]) != kw.values[0]) return false;
    if (kw.length <= 8) return true;
    if (((words[1] | kw.folds[1]) & kw.masks[1]) != kw.values[1]) return false;
    if (kw.length <= 16) return true;
    if (((words[2] | kw.folds[2]) & kw.masks[2]) != kw.values[2]) return false;
    for (size_t i = kKeywordBytes; i < kw.length; ++i) {
        int c = static_cast<unsigned char>(in[i]);
        int w = static_cast<unsigned char>(kw.text[i]);
        if (c == w) continue;
        if ((kw.fold >> i & 1) && IsLetter(w) && LowerLetter(c) == LowerLetter(w)) continue;
        return false;
    }
    return true;
}

// Operators of one character, by byte; 0 where none.
constexpr int SingleOperator(int c) {
    switch (c) {
    case '{': return TOK_LBRACE;
    case '}': return TOK_RBRACE;
    case ':': return TOK_COLON;
    case ',': return TOK_COMMA;
    case '(': return TOK_LPAREN;
    case ')': return TOK_RPAREN;
    case '?': return TOK_QUESTION;
    case '.': return TOK_DOT;
    case '-': return TOK_MINUS;
    case '!': return TOK_BANG;
    case '#': return TOK_HASH;
    case '@': return TOK_ATSIGN;
    case '*': return TOK_STAR;
    case '/': return TOK_SLASH;
    case '\\': return TOK_BACKSLASH;
    case '%': return TOK_PERCENT;
    case '^': return TOK_CARET;
    case '+': return TOK_PLUS;
    case '<': return TOK_LT;
    case '>': return TOK_GT;
    case '=': return TOK_EQ;
    case '&': return TOK_AMP;
    case '|': return TOK_BAR;
    default: return 0;
    }
}

}  // namespace

const char* QETokenName(int token) {
    if (token < 0 || token >= TOK_COUNT) return "?";
    return Index().names[token];
}

// ---------------------------------------------------------------------------------------------

void QEMemoryInput::Set(const char* data, size_t size, int chunk) {
    m_Data = data;
    m_Size = data ? size : 0;
    m_Pos = 0;
    m_Chunk = chunk;
}

int QEMemoryInput::Read(char* dst, int max) {
    if (max <= 0) return 0;
    size_t n = m_Size - m_Pos;
    if (n > size_t(max)) n = size_t(max);
    if (m_Chunk > 0 && n > size_t(m_Chunk)) n = size_t(m_Chunk);
    if (n) memcpy(dst, m_Data + m_Pos, n);
    m_Pos += n;
    return int(n);
}

// ---------------------------------------------------------------------------------------------

namespace {
const SQEWordIndex& WordIndex();
}  // namespace

QELexer::~QELexer() { FreeBuffer(); }

void QELexer::FreeBuffer() {
    delete[] m_Buffer;
    m_Buffer = nullptr;
    m_Capacity = m_Keep = m_Pos = m_End = m_FastEnd = 0;
}

void QELexer::Reset() {
    FreeBuffer();
    m_Input = nullptr;
    m_Eof = true;
    m_AtLineStart = true;
    m_Line = 1;
    m_Status = m_Failed = EQEStatus::Ok;
    m_Skipped = 0;
    m_FirstSkippedLine = 0;
}

void QELexer::Begin(QEInput* input) {
    Reset();
    m_Words = &WordIndex();
    m_Input = input;
    m_Eof = input == nullptr;
}

void QELexer::BeginBuffer(const char* data, size_t size) {
    m_Memory.Set(data, size);
    Begin(&m_Memory);
}

const char* QELexer::StatusText(EQEStatus status) {
    switch (status) {
    case EQEStatus::Ok: return "ok";
    case EQEStatus::ReadFailed: return "script could not be read";
    case EQEStatus::TooLong: return "token too long";
    case EQEStatus::OutOfMemory: return "out of memory for the script buffer";
    }
    return "?";
}

// Reads one more block of input behind what is buffered. False at the end of input or when
// the scanner had to stop; a read that failed while reading ahead stops the scan here, where
// the scan needs the bytes.
bool QELexer::Fill() {
    if (m_Eof || m_Status != EQEStatus::Ok) return false;
    if (m_Failed == EQEStatus::Ok && ReadBlock()) return true;
    if (m_Failed != EQEStatus::Ok) m_Status = m_Failed;
    return false;
}

// Reads one block behind what is buffered: true when it got bytes; false at the end of input
// (then kFastAhead zero bytes follow the last byte read) or when reading failed (kept in
// m_Failed).
bool QELexer::ReadBlock() {
    if (m_Capacity - m_End < size_t(kReadSize)) {
        // Drop what no token needs any more, then grow when that is not room enough.
        if (m_Keep > 0) {
            memmove(m_Buffer, m_Buffer + m_Keep, m_End - m_Keep);
            m_Pos -= m_Keep;
            m_End -= m_Keep;
            m_Keep = 0;
            m_FastEnd = m_End >= kFastAhead ? m_End - kFastAhead + 1 : 0;
        }
        if (m_Capacity - m_End < size_t(kReadSize)) {
            size_t grown = m_Capacity ? m_Capacity * 2 : size_t(kReadSize) * 2;
            if (grown < m_End + size_t(kReadSize)) grown = m_End + size_t(kReadSize);
            char* bigger = new (std::nothrow) char[grown];
            if (!bigger) {
                m_Failed = EQEStatus::OutOfMemory;
                return false;
            }
            if (m_End) memcpy(bigger, m_Buffer, m_End);
            delete[] m_Buffer;
            m_Buffer = bigger;
            m_Capacity = grown;
        }
    }
    int got = m_Input->Read(m_Buffer + m_End, kReadSize);
    if (got < 0 || got > kReadSize) {
        m_Failed = EQEStatus::ReadFailed;
        return false;
    }
    if (got == 0) {
        // The room for a block is there; the zeros read as bytes that start and continue no
        // token, so the fast scans go on to the last byte.
        static_assert(kReadSize >= int(kFastAhead));
        memset(m_Buffer + m_End, 0, kFastAhead);
        m_FastEnd = m_End;
        m_Eof = true;
        return false;
    }
    m_End += size_t(got);
    m_FastEnd = m_End >= kFastAhead ? m_End - kFastAhead + 1 : 0;
    return true;
}

// Reads on while fewer than kFastAhead bytes are read past the scan position, so the fast scans
// go on. True when they can; false at the end of input or when a read failed, which the next
// Fill reports (the careful scan reads only when it needs a byte, so it stops on the token that
// needs the bytes, as though nothing had been read ahead).
bool QELexer::ReadAhead() {
    m_Keep = m_Pos;
    while (m_Pos >= m_FastEnd) {
        if (m_Eof || m_Status != EQEStatus::Ok || m_Failed != EQEStatus::Ok || !ReadBlock()) return m_Pos < m_FastEnd;
    }
    return true;
}

// Byte i ahead of the scan position, or -1 past the end of input. A look-ahead that would make
// the token longer than the limit stops the scan; it is decided by the text alone, whether the
// byte was buffered already or not, so it does not depend on how the input is split.
inline int QELexer::Peek(size_t i) {
    while (m_Pos + i >= m_End)
        if (!Fill()) return -1;
    if (m_Pos + i - m_Keep >= m_Limit) {
        m_Status = EQEStatus::TooLong;
        return -1;
    }
    return static_cast<unsigned char>(m_Buffer[m_Pos + i]);
}

// Passes over n bytes already looked at; the caller counts any newline among them.
inline void QELexer::Skip(size_t n) {
    m_Pos += n;
    m_AtLineStart = m_Buffer[m_Pos - 1] == '\n';
    m_Keep = m_Pos;
}

// Passes over a comment up to (not including) its newline, block by block.
void QELexer::SkipToLineEnd() {
    for (;;) {
        const void* nl = memchr(m_Buffer + m_Pos, '\n', m_End - m_Pos);
        if (nl) {
            m_Pos = size_t(static_cast<const char*>(nl) - m_Buffer);
            break;
        }
        m_Pos = m_End;
        m_Keep = m_Pos;
        if (!Fill()) break;
    }
    m_Keep = m_Pos;
    m_AtLineStart = false;
}

// Passes over one character that starts no token.
void QELexer::SkipUnknown() {
    if (m_Skipped++ == 0) m_FirstSkippedLine = m_Line;
    if (m_Skipped == 0) m_Skipped = UINT32_MAX;
    Skip(1);
}

namespace {

// The longest keyword at in (0: none) and its token, for a letter at in[0] with `available`
// bytes there to match (as many as the letter's longest keyword when there are) and the next
// bytes as words (zero past the input).
__attribute__((always_inline)) inline size_t LongestKeyword(const KeywordIndex& index, const char* in, size_t available,
                                                           const uint64_t* words, int* token) {
    const int letter = LowerLetter(static_cast<unsigned char>(in[0])) - 'a';
    if (available >= 2) {
        const int second = static_cast<unsigned char>(in[1]);
        for (int k = index.bucket[letter][second]; k < index.bucket[letter][second + 1]; ++k) {
            const Keyword& kw = index.keywords[index.order[k]];
            if (kw.length > available || !Matches(kw, in, words)) continue;
            *token = kw.token;
            return kw.length;
        }
    }
    for (int k = index.singleFirst[letter]; k < index.singleFirst[letter + 1]; ++k)
        if (Matches(index.keywords[index.singles[k]], in, words)) {
            *token = index.keywords[index.singles[k]].token;
            return 1;
        }
    return 0;
}

}  // namespace

// Length of the longest keyword at the scan position (0: none) and its token.
size_t QELexer::MatchKeyword(int* token) {
    static const KeywordIndex& index = Index();
    const int letter = LowerLetter(Peek(0)) - 'a';
    // As much input as the letter's longest keyword needs is read first (so the input is read as
    // far, and fails as early, as a trial of every keyword would read it); a keyword that runs
    // past the end of the input is not tried.
    const size_t longest = index.longest[letter];
    size_t available = longest;
    if (longest > 1 && Peek(longest - 1) < 0) available = m_End > m_Pos ? m_End - m_Pos : 0;
    const char* in = m_Buffer + m_Pos;
    // The next bytes read, as words; past the end of what is read, zero.
    uint64_t words[kKeywordBytes / 8] = {};
    const size_t have = m_End - m_Pos;
    if (have >= kKeywordBytes)
        memcpy(words, in, kKeywordBytes);
    else
        memcpy(words, in, have);
    size_t best = LongestKeyword(index, in, available, words, token);
    // "Garbage" and "Mixed Garbage" closed by blanks or tabs and a newline are keywords of their own.
    if (best && (*token == TOK_Garbage || *token == TOK_Mixed_Garbage)) {
        size_t i = best;
        int c;
        while ((c = Peek(i)) == ' ' || c == '\t') ++i;
        if (c == '\n') {
            *token = *token == TOK_Garbage ? TOK_Garbage_EOL : TOK_Mixed_Garbage_EOL;
            best = i + 1;
        }
    }
    return best;
}

int QELexer::Stop(SQEToken& token, EQEStatus status) {
    if (m_Status == EQEStatus::Ok) m_Status = status;
    FreeBuffer();
    m_Eof = true;
    token = SQEToken{};
    token.type = TOK_ERROR;
    token.line = m_Line;
    return TOK_ERROR;
}

// Fills in a matched token of `length` bytes whose text is [textFrom, textFrom + textLength)
// of it, and passes over it.
int QELexer::Finish(SQEToken& token, int type, size_t length, size_t textFrom, size_t textLength) {
    token.type = type;
    token.line = m_Line;
    token.intValue = 0;
    token.realValue = 0;
    token.length = textLength > UINT32_MAX ? UINT32_MAX : uint32_t(textLength);
    size_t n = textLength > SQEToken::kMaxText ? SQEToken::kMaxText : textLength;
    const char* from = m_Buffer + m_Pos + textFrom;
    // Short texts with room read behind them go as two words.
    if (n <= 16 && m_End - (m_Pos + textFrom) >= 16)
        memcpy(token.text, from, 16);
    else
        memcpy(token.text, from, n);
    token.text[n] = '\0';
    Skip(length);
    return type;
}

namespace {

// What the fast scan does with a byte, and the operator a byte is by itself, by the byte.
enum ByteKind : uint8_t { kOther, kBlank, kNewline, kStar, kSlash, kOperator, kComparison, kLetter, kDigit, kDot, kQuote };

struct ByteKinds {
    uint8_t of[256];
    uint8_t op[256];
    constexpr ByteKinds() : of(), op() {
        static_assert(TOK_FIRST_KEYWORD <= 256);
        for (int c = 0; c < 256; ++c) {
            uint8_t k = kOther;
            if (c == ' ' || c == '\t') k = kBlank;
            else if (c == '\n') k = kNewline;
            else if (c == '*') k = kStar;
            else if (c == '/') k = kSlash;
            else if (c == '<' || c == '>' || c == '!') k = kComparison;
            else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) k = kLetter;
            else if (c >= '0' && c <= '9') k = kDigit;
            else if (c == '.') k = kDot;
            else if (c == '"') k = kQuote;
            else if (SingleOperator(c)) k = kOperator;
            of[c] = k;
            op[c] = uint8_t(SingleOperator(c));
        }
    }
};
constexpr ByteKinds kByteKinds;

// Leading blanks and tabs of the 16 bytes at p: 0 to 16.
inline unsigned BlankRun(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    return unsigned(__builtin_ctz(~unsigned(_mm_movemask_epi8(blank))));
#else
    unsigned n = 0;
    while (n < 16 && (p[n] == ' ' || p[n] == '\t')) ++n;
    return n;
#endif
}

// Past the blanks and tabs that start a line at p (16 bytes readable); the usual indentations
// by a branch, which keeps the next position off the path of the bytes (see Lex).
inline const char* PastIndentation(const char* p) {
    const unsigned blanks = BlankRun(p);
    switch (blanks) {
    case 0: return p;
    case 4: return p + 4;
    case 8: return p + 8;
    case 12: return p + 12;
    default: return p + blanks;
    }
}

#if defined(__SSE2__)
// Bytes of v within [low, low + count), as a comparison mask.
inline __m128i InRange(__m128i v, char low, int count) {
    const __m128i offset = _mm_add_epi8(_mm_sub_epi8(v, _mm_set1_epi8(low)), _mm_set1_epi8(char(0x80)));
    return _mm_cmplt_epi8(offset, _mm_set1_epi8(char(count - 128)));
}
inline unsigned WordMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i word = _mm_or_si128(_mm_or_si128(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26), InRange(v, '0', 10)),
                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    return unsigned(_mm_movemask_epi8(word));
}
#endif

// Leading decimal digits of the 16 bytes at p: 0 to 16.
inline unsigned DigitRun(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(__builtin_ctz(~unsigned(_mm_movemask_epi8(InRange(v, '0', 10)))));
#else
    unsigned n = 0;
    while (n < 16 && IsDigit(static_cast<unsigned char>(p[n]))) ++n;
    return n;
#endif
}

// Leading letters, digits and underscores of the 32 bytes at p (the bytes a keyword's word is
// made of): 0 to 32.
inline unsigned WordRun(const char* p) {
#if defined(__SSE2__)
    const unsigned mask = WordMask(p);
    if (mask != 0xFFFF) return unsigned(__builtin_ctz(~mask));
    return 16 + unsigned(__builtin_ctz(~WordMask(p + 16)));
#else
    unsigned n = 0;
    while (n < 32 && (IsLetter(static_cast<unsigned char>(p[n])) || IsDigit(static_cast<unsigned char>(p[n])) || p[n] == '_'))
        ++n;
    return n;
#endif
}

// Leading letters of the 32 bytes at p: 0 to 32.
inline unsigned LetterRun(const char* p) {
#if defined(__SSE2__)
    const auto mask = [](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return unsigned(_mm_movemask_epi8(InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26)));
    };
    const unsigned first = mask(p);
    if (first != 0xFFFF) return unsigned(__builtin_ctz(~first));
    return 16 + unsigned(__builtin_ctz(~mask(p + 16)));
#else
    unsigned n = 0;
    while (n < 32 && IsLetter(static_cast<unsigned char>(p[n]))) ++n;
    return n;
#endif
}

// The value of 1 to 8 decimal digits at p, with 8 bytes readable there.
inline uint32_t DigitsValue(const char* p, unsigned n) {
    uint64_t v;
    memcpy(&v, p, 8);
    v -= 0x3030303030303030ull;  // no borrow leaves a digit; the bytes after the digits go
    v <<= 8 * (8 - n);           // the digits to the top bytes, zeros before them
    v = v * 10 + (v >> 8);       // pairs of digits
    v = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
         ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >> 32;
    return uint32_t(v);
}

// Keywords by their word: a run of letters, digits and underscores looked up whole in a
// collision-free hash of its bytes in lower case. A word that is no keyword, or one that a
// longer keyword may continue (after a blank or a dot, with a digit or an underscore, or the
// blanks and newline of the line-end "Garbage"), is left to the longest-match search.
// One cache line each, with what a word of up to 16 bytes is matched with.
struct alignas(64) WordKeyword {
    uint64_t folds[2];  // as Keyword: input words ORed with folds and masked equal values on a match
    uint64_t masks[2];
    uint64_t values[2];
    int token;        // 0: the word is only the start of longer keywords (or has two spellings)
    uint8_t length;
    uint8_t handOver;  // kFollow bits of the byte after the word that leave it to the search
    // The first two bytes of what longer keywords continue this word with after a blank ([0])
    // and after a dot ([1]), as PairBit bits (all of them for a continuation of one byte).
    uint32_t continued[2];
};

// Bytes 16 to 23 of a longer keyword's word, matched as the first 16 are.
struct WordTail {
    uint64_t fold, mask, value;
};

// Bit of two bytes in a set of pairs, the same for letters in either case (a set that lacks the
// bit of two bytes holds no pair they match).
inline unsigned PairBit(int first, int second) { return unsigned(((first | 0x20) * 5 + (second | 0x20)) & 31); }

// Bits of the byte after a word.
struct FollowBits {
    uint8_t of[256];
    static constexpr uint8_t kAny = 0x80, kBlank = 1, kTab = 2, kNewline = 4, kDot = 8, kDigit = 16;
    constexpr FollowBits() : of() {
        for (int c = 0; c < 256; ++c)
            of[c] = uint8_t(kAny | (c == ' ' ? kBlank : 0) | (c == '\t' ? kTab : 0) | (c == '\n' ? kNewline : 0) |
                            (c == '.' ? kDot : 0) | ((c >= '0' && c <= '9') || c == '_' ? kDigit : 0));
    }
};
constexpr FollowBits kFollow;

constexpr unsigned kWordHashBits = 13;
constexpr unsigned kLongestWord = 24;  // words up to this many bytes are looked up

inline uint64_t Word(const char* p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

inline unsigned WordHash(uint64_t first, uint64_t last, unsigned length, uint64_t multiplier) {
    const uint64_t key = first + ((last << 29) | (last >> 35)) + length;
    return unsigned((key * multiplier) >> (64 - kWordHashBits));
}

}  // namespace

struct SQEWordIndex {
    uint64_t multiplier;
    uint8_t slot[1u << kWordHashBits];  // 1 + the entry of a hash, 0: none
    WordKeyword entries[255];
    WordTail tails[255];
};

namespace {

using WordKeywords = SQEWordIndex;

// The hash key of a word of `length` bytes at p (at least 8 readable): its first and last eight
// bytes with every byte ORed with 0x20, the first cut to the word.
inline void WordKey(const char* p, unsigned length, uint64_t* first, uint64_t* last) {
    const uint64_t cut = length >= 8 ? ~0ull : (1ull << (8 * length)) - 1;
    *first = (Word(p) | 0x2020202020202020ull) & cut;
    *last = (Word(p + (length >= 8 ? length - 8 : 0)) | 0x2020202020202020ull) & cut;
}

const WordKeywords& WordIndex() {
    static const WordKeywords table = [] {
        WordKeywords t{};
        static const KeywordIndex& index = Index();
        int count = 0;
        struct Key {
            char bytes[kLongestWord + 8];
            unsigned length;
        };
        static Key keys[255];
        for (int i = 0; i < kSpellingCount; ++i) {
            const Keyword& kw = index.keywords[i];
            const unsigned length = unsigned(strcspn(kw.text, " ."));
            const bool whole = length == kw.length;
            Key key{};
            for (unsigned b = 0; b < length; ++b) key.bytes[b] = char(kw.text[b] | 0x20);
            key.length = length;
            int e = 0;
            while (e < count && !(keys[e].length == length && memcmp(keys[e].bytes, key.bytes, length) == 0)) ++e;
            WordKeyword& entry = t.entries[e];
            if (e == count) {
                keys[count++] = key;
                entry = {};
                entry.length = uint8_t(length);
            }
            if (!whole) {
                entry.handOver |= FollowBits::kBlank | FollowBits::kDot;
                const int first = static_cast<unsigned char>(kw.text[length + 1]);
                const int second = static_cast<unsigned char>(kw.text[length + 2]);
                entry.continued[kw.text[length] == '.'] |= second == 0 ? ~0u : 1u << PairBit(first, second);
                continue;
            }
            if (entry.token != 0 || (entry.handOver & FollowBits::kAny)) {
                entry.token = 0;  // two keywords with one word in lower case: the search decides
                entry.handOver |= FollowBits::kAny;
                continue;
            }
            entry.token = kw.token;
            for (int w = 0; w < 2; ++w) {
                entry.folds[w] = kw.folds[w];
                entry.masks[w] = kw.masks[w];
                entry.values[w] = kw.values[w];
            }
            t.tails[e] = {kw.folds[2], kw.masks[2], kw.values[2]};
            if (kw.token == TOK_Garbage) entry.handOver |= FollowBits::kBlank | FollowBits::kTab | FollowBits::kNewline;
        }
        for (int e = 0; e < count; ++e)
            if (t.entries[e].token == 0) t.entries[e].handOver |= FollowBits::kAny;
        // A word that longer keywords continue with a digit or an underscore ("GameMode" in
        // "GameMode_KO") leaves its letters to the search when one follows them.
        for (int i = 0; i < kSpellingCount; ++i) {
            const char* text = index.keywords[i].text;
            for (unsigned at = 1; text[at] != '\0' && text[at] != ' ' && text[at] != '.'; ++at) {
                if (!(IsDigit(static_cast<unsigned char>(text[at])) || text[at] == '_')) continue;
                for (int e = 0; e < count; ++e) {
                    bool same = keys[e].length == at;
                    for (unsigned b = 0; same && b < at; ++b) same = keys[e].bytes[b] == char(text[b] | 0x20);
                    if (same) t.entries[e].handOver |= FollowBits::kDigit;
                }
            }
        }
        // The first multiplier that gives every word a slot of its own.
        for (uint64_t m = 0x9E3779B97F4A7C15ull;; m += 0x5851F42D4C957F2Aull) {
            memset(t.slot, 0, sizeof t.slot);
            bool unique = true;
            for (int e = 0; e < count && unique; ++e) {
                uint64_t first, last;
                WordKey(keys[e].bytes, keys[e].length, &first, &last);
                uint8_t& s = t.slot[WordHash(first, last, keys[e].length, m | 1)];
                unique = s == 0;
                s = uint8_t(e + 1);
            }
            if (unique) {
                t.multiplier = m | 1;
                break;
            }
        }
        return t;
    }();
    return table;
}

// Decimal conversion of a real number's text, rounded to float and saturated at FLT_MAX.
float RealValue(const char* first, size_t length, bool nonZeroWhole) {
    double d = 0;
    std::from_chars_result r = std::from_chars(first, first + length, d, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) d = nonZeroWhole ? double(FLT_MAX) : 0.0;
    return d > double(FLT_MAX) ? FLT_MAX : float(d);
}

}  // namespace

namespace {

// The keyword that is the word of n bytes at p as a whole, or null; 24 bytes are read at p.
inline const WordKeyword* WholeWord(const WordKeywords& words, const char* p, unsigned n) {
    if (n >= kLongestWord) return nullptr;
    uint64_t first, last;
    WordKey(p, n, &first, &last);
    const unsigned slot = words.slot[WordHash(first, last, n, words.multiplier)];
    if (!slot) return nullptr;
    const WordKeyword& kw = words.entries[slot - 1];
    if (kw.length != n || ((Word(p) | kw.folds[0]) & kw.masks[0]) != kw.values[0] ||
        ((Word(p + 8) | kw.folds[1]) & kw.masks[1]) != kw.values[1])
        return nullptr;
    if (n > 16) {
        const WordTail& tail = words.tails[slot - 1];
        if (((Word(p + 16) | tail.fold) & tail.mask) != tail.value) return nullptr;
    }
    return &kw;
}

// The keyword's token when the word kw of n bytes at p is the longest keyword there; 0 when
// longer keywords may continue it. A word followed by a blank or a dot is the longest still
// when no longer keyword continues it with the two bytes after that.
inline int WordToken(const WordKeyword& kw, const char* p, unsigned n) {
    const int next = static_cast<unsigned char>(p[n]);
    if (!(kFollow.of[next] & kw.handOver)) return kw.token;
    if (kw.token == 0 || kw.token == TOK_Garbage || !(next == ' ' || next == '.')) return 0;
    const unsigned pair = PairBit(static_cast<unsigned char>(p[n + 1]), static_cast<unsigned char>(p[n + 2]));
    return (kw.continued[next == '.'] >> pair & 1) ? 0 : kw.token;
}

// The keyword that is the letters before a digit or an underscore in the word of n bytes at p
// ("D" in "D1") when it is the longest there: its length (0: none) and token.
inline unsigned LettersKeyword(const WordKeywords& words, const char* p, unsigned n, int* token) {
    unsigned letters = 1;
    while (letters < n && IsLetter(static_cast<unsigned char>(p[letters]))) ++letters;
    if (letters == n) return 0;
    const WordKeyword* kw = WholeWord(words, p, letters);
    if (!kw || kw->token == 0 || (kFollow.of[static_cast<unsigned char>(p[letters])] & kw->handOver)) return 0;
    *token = kw->token;
    return letters;
}

// The longest keyword at p (0: none) and its token, where the word of n bytes at p is not
// plainly a keyword by itself, with the fast scan's look-ahead read at p.
__attribute__((noinline)) size_t SearchKeyword(const char* p, unsigned n, int* token) {
    if (const unsigned letters = LettersKeyword(WordIndex(), p, n, token)) return letters;
    const KeywordIndex& index = Index();
    uint64_t in[kKeywordBytes / 8];
    memcpy(in, p, kKeywordBytes);
    return LongestKeyword(index, p, index.longest[LowerLetter(static_cast<unsigned char>(*p)) - 'a'], in, token);
}

// A REAL at p after its `whole` digits (at most 8) when a point and a digit follow: its length
// and value; 0 when none follows; -1 when more than 15 digits follow the point.
__attribute__((noinline)) long RealAt(const char* p, unsigned whole, float* value) {
    if (!(p[whole] == '.' && IsDigit(static_cast<unsigned char>(p[whole + 1])))) return 0;
    const unsigned fraction = DigitRun(p + whole + 1);
    if (fraction == 16) return -1;
    bool nonZeroWhole = false;
    for (unsigned i = 0; i < whole; ++i) nonZeroWhole |= p[i] != '0';
    const size_t length = whole + 1 + fraction;
    *value = RealValue(p, length, nonZeroWhole);
    return long(length);
}

}  // namespace

// The common tokens while at least kFastAhead bytes are read past the scan position: blanks,
// newlines, comments, keywords, numbers, strings and operators, scanned from the buffer with no
// look-ahead calls and one dispatch on the byte. The quick form takes what needs no call (no
// comments, no keyword search, no reals) and hands the rest to the full form; the full form
// goes on the careful way near the end of what is read and for what is rare (unknown
// characters, "Garbage" keywords, long numbers and strings), with the state as far as it got.
template <bool kQuick>
__attribute__((always_inline)) inline int QELexer::LexFast(SQEToken& token) {
    const WordKeywords* const words = m_Words;  // set by Begin, before anything is read
    const char* const base = m_Buffer;
    const char* const end = base + m_End;
    const char* const fastEnd = base + m_FastEnd;
    const char* p = base + m_Pos;
    int line = m_Line;
    bool lineStart = m_AtLineStart;
    bool atLineStart = lineStart;
    // The token of `length` bytes at p with the text [textFrom, textFrom + textLength) of it, as
    // Finish writes it, then passed over; `newline`: the token ends with its line.
    const auto emit = [&](int type, size_t length, size_t textFrom, size_t textLength, bool newline, int intValue,
                          float realValue) __attribute__((always_inline)) {
        token.type = type;
        token.line = line;
        token.intValue = intValue;
        token.realValue = realValue;
        token.length = uint32_t(textLength);
        const char* text = p + textFrom;
        if (textLength < 32) {
            memcpy(token.text, text, 32);
            token.text[textLength] = '\0';
        } else {
            const size_t n = textLength < SQEToken::kMaxText ? textLength : SQEToken::kMaxText;
            memcpy(token.text, text, n);
            token.text[n] = '\0';
        }
        m_Pos = size_t(p + length - base);
        m_AtLineStart = newline;
        m_Line = line + newline;
        return type;
    };
    // A token other than a string: its text is all of it.
    int type = 0;
    int intValue = 0;
    float realValue = 0;
    size_t length = 0;
    for (;;) {
        if (p >= fastEnd) goto readAhead;
        int c = static_cast<unsigned char>(*p);
        // One blank alone before a token is the common case; tabs and longer runs come round.
        if (c == ' ') c = static_cast<unsigned char>(*++p);
        atLineStart = lineStart;
        lineStart = false;
        switch (kByteKinds.of[c]) {
        case kBlank:
            p += BlankRun(p);
            lineStart = atLineStart;
            continue;
        case kNewline: {
            // With the indentation of the next line.
            ++p;
            ++line;
            lineStart = true;
            p = PastIndentation(p);
            continue;
        }
        case kStar: {
            if (!atLineStart) {
                type = TOK_STAR;
                length = 1;
                break;
            }
            if constexpr (kQuick) goto handOver;
            const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                lineStart = true;
                goto careful;
            }
            p = nl;
            continue;
        }
        case kSlash:
            if (p[1] == '/') {
                if constexpr (kQuick) goto handOver;
                const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
                if (!nl) goto careful;
                p = nl;
                continue;
            }
            type = TOK_SLASH;
            length = 1;
            break;
        case kOperator:
            type = kByteKinds.op[c];
            length = 1;
            break;
        case kComparison:
            if (p[1] == '=') {
                type = c == '<' ? TOK_LE : c == '>' ? TOK_GE : TOK_NE;
                length = 2;
            } else {
                type = kByteKinds.op[c];
                length = 1;
            }
            break;
        case kLetter: {
            if constexpr (kQuick) return LexWord(token, p, line);
            const unsigned n = WordRun(p);
            if (const WordKeyword* kw = WholeWord(*words, p, n))
                if (const int found = WordToken(*kw, p, n)) {
                    type = found;
                    length = n;
                    break;
                }
            // Not plainly a keyword as a whole word: the longest keyword that starts here.
            int found = 0;
            const size_t k = SearchKeyword(p, n, &found);
            if (k == 0 || found == TOK_Garbage || found == TOK_Mixed_Garbage) goto careful;
            type = found;
            length = k;
            break;
        }
        case kDigit: {
            unsigned n;
            if (!IsDigit(static_cast<unsigned char>(p[1]))) {
                n = 1;
                intValue = c - '0';
            } else {
                n = DigitRun(p);
                if (n > 8) goto careful;
                intValue = int(DigitsValue(p, n));
            }
            type = TOK_INT;
            length = n;
            if (p[n] == '.' && IsDigit(static_cast<unsigned char>(p[n + 1]))) {
                if constexpr (kQuick) goto handOver;
                const long real = RealAt(p, n, &realValue);
                if (real < 0) goto careful;
                type = TOK_REAL;
                intValue = 0;
                length = size_t(real);
            }
            break;
        }
        case kDot: {
            if (!IsDigit(static_cast<unsigned char>(p[1]))) {
                type = TOK_DOT;
                length = 1;
                break;
            }
            if constexpr (kQuick) goto handOver;
            const long real = RealAt(p, 0, &realValue);
            if (real < 0) goto careful;
            type = TOK_REAL;
            length = size_t(real);
            break;
        }
        case kQuote: {
            // Closed by a quote or the end of its line, within what is read and the limit.
            const size_t room = size_t(end - p) < m_Limit ? size_t(end - p) : m_Limit;
            size_t i = 1;
#if defined(__SSE2__)
            for (; i + 16 <= room; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const unsigned stop = unsigned(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
                if (stop) {
                    i += unsigned(__builtin_ctz(stop));
                    goto closed;
                }
            }
#endif
            while (i < room && p[i] != '"' && p[i] != '\n') ++i;
            if (i == room) goto careful;
#if defined(__SSE2__)
        closed:
#endif
            if constexpr (kQuick)
                if (i > 32) goto handOver;  // its text is copied with a call
            return emit(TOK_STRING, i + 1, 1, i - 1, p[i] == '\n', 0, 0);
        }
        case kOther:
            goto careful;
        default:
            __builtin_unreachable();
        }
        break;
    }
    return emit(type, length, 0, length, false, intValue, realValue);
handOver:
    __attribute__((unused));  // the full form hands nothing over
    // The token at p goes to the full form, from the state before it.
    m_Pos = size_t(p - base);
    m_Line = line;
    m_AtLineStart = atLineStart;
    return LexFull(token);
readAhead:
    // The full form reads on and comes back, or goes on the careful way.
    m_Pos = size_t(p - base);
    m_Line = line;
    m_AtLineStart = lineStart;
    if constexpr (kQuick) return LexFull(token);
    return kReadOn;
careful:
    m_Pos = size_t(p - base);
    m_Keep = m_Pos;
    m_Line = line;
    m_AtLineStart = lineStart;
    return LexCareful(token);
}

// The newline, its next line's indentation, and a word or a token of one byte there (as in Lex);
// what else starts the line goes to the quick scan, from the start of the line as its own
// newline case leaves it.
int QELexer::LexLine(SQEToken& token, const char* p, int line) {
    p = PastIndentation(p + 1);
    ++line;
    if (p < m_Buffer + m_FastEnd) {
        const unsigned char c = static_cast<unsigned char>(p[0]);
        const unsigned char next = static_cast<unsigned char>(p[1]);
        if (!(kOneByteToken.stop[c] & (kOneByteToken.ends[next] | 0xFC))) {
            const int type = OneByteToken(token, c, line);
            m_Pos = size_t(p + 1 - m_Buffer);
            m_AtLineStart = false;
            m_Line = line;
            return type;
        }
        if (kOneByteToken.stop[c] == kWordStart) return LexWord(token, p, line);
    }
    m_Pos = size_t(p - m_Buffer);
    m_Line = line;
    m_AtLineStart = true;
    return LexQuick(token);
}

// The token of a keyword of `length` bytes at p (shorter than kLongestWord) on `line`, passed over.
inline int QELexer::EmitWord(SQEToken& token, int type, const char* p, unsigned length, int line) {
    token.type = type;
    token.line = line;
    token.intValue = 0;
    token.realValue = 0;
    token.length = length;
    memcpy(token.text, p, 32);
    token.text[length] = '\0';
    m_Pos = size_t(p + length - m_Buffer);
    m_AtLineStart = false;
    m_Line = line;
    return type;
}

// Most words are letters only: their letters are looked up first, and a word that goes on with a
// digit or an underscore is looked up whole unless its letters are the longest keyword there.
int QELexer::LexWord(SQEToken& token, const char* p, int line) {
    const unsigned letters = LetterRun(p);
    if (const WordKeyword* kw = WholeWord(*m_Words, p, letters)) {
        // Most keywords are followed by a byte that no longer keyword continues them with.
        if (!(kFollow.of[static_cast<unsigned char>(p[letters])] & kw->handOver)) return EmitWord(token, kw->token, p, letters, line);
        return LexWordFollowed(token, p, line, unsigned(kw - m_Words->entries), letters);
    }
    return LexWordOther(token, p, line, letters);
}

// The letters of a word at p are the keyword of that entry, and the byte after them may continue it.
int QELexer::LexWordFollowed(SQEToken& token, const char* p, int line, unsigned keyword, unsigned letters) {
    if (const int type = WordToken(m_Words->entries[keyword], p, letters)) return EmitWord(token, type, p, letters, line);
    return LexWordOther(token, p, line, letters);
}

// The letters of a word at p are no keyword that is the longest there.
int QELexer::LexWordOther(SQEToken& token, const char* p, int line, unsigned letters) {
    if (kFollow.of[static_cast<unsigned char>(p[letters])] & FollowBits::kDigit) return LexWordWhole(token, p, line);
    return LexWordFull(token, p, line);
}

// A word with digits or underscores whose letters are not the longest keyword at p.
int QELexer::LexWordWhole(SQEToken& token, const char* p, int line) {
    const WordKeywords& words = *m_Words;
    unsigned length = WordRun(p);
    int type = 0;
    if (const WordKeyword* kw = WholeWord(words, p, length)) type = WordToken(*kw, p, length);
    if (type == 0 && (length = LettersKeyword(words, p, length, &type)) == 0) return LexWordFull(token, p, line);
    return EmitWord(token, type, p, length, line);
}

// A word that is not plainly a keyword: the full form scans it from its first letter (the line
// start does not matter to it).
int QELexer::LexWordFull(SQEToken& token, const char* p, int line) {
    m_Pos = size_t(p - m_Buffer);
    m_Line = line;
    m_AtLineStart = false;
    return LexFull(token);
}

int QELexer::LexFull(SQEToken& token) {
    for (;;) {
        const int type = LexFast<false>(token);
        if (type != kReadOn) return type;
        if (!ReadAhead()) return LexCareful(token);
    }
}

int QELexer::LexQuick(SQEToken& token) { return LexFast<true>(token); }

constinit const QELexer::OneByteTokens QELexer::kOneByteToken = [] {
    OneByteTokens t{};
    for (int c = 0; c < 256; ++c) {
        const uint8_t kind = kByteKinds.of[c];
        t.type[c] = kind == kOperator ? kByteKinds.op[c] : kind == kDigit ? uint8_t(TOK_INT) : kind == kDot ? uint8_t(TOK_DOT) : 0;
        t.value[c] = kind == kDigit ? uint8_t(c - '0') : 0;
        t.stop[c] = kind == kOperator ? 0
                    : kind == kDigit  ? 1
                    : kind == kDot    ? 2
                    : kind == kLetter ? kWordStart
                    : kind == kNewline ? kLineEnd
                                       : 0xFF;
        t.ends[c] = kind == kDigit ? 3 : kind == kDot ? 1 : 0;
    }
    return t;
}();

int QELexer::LexCareful(SQEToken& token) {
    for (;;) {
        m_Keep = m_Pos;
        int c = Peek(0);
        if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
        if (c < 0) {
            FreeBuffer();
            token = SQEToken{};
            token.line = m_Line;
            return TOK_END;
        }

        // At the beginning of a line, blanks and tabs followed by '*' start a comment.
        // The blanks are passed over either way, so they are not held for the look-ahead.
        if (m_AtLineStart && (c == ' ' || c == '\t' || c == '*')) {
            while (c == ' ' || c == '\t') {
                // The blanks read already, then the next byte.
                size_t p = m_Pos + 1;
                while (p < m_End && (m_Buffer[p] == ' ' || m_Buffer[p] == '\t')) ++p;
                m_Keep = m_Pos = p;
                c = Peek(0);
            }
            if (c == '*') {
                SkipToLineEnd();
                continue;
            }
            m_AtLineStart = false;
            continue;
        }

        if (c == ' ' || c == '\t') {
            // The run of blanks read already; one that reaches the end of what is read goes on
            // at the next byte read.
            size_t p = m_Pos + 1;
            while (p < m_End && (m_Buffer[p] == ' ' || m_Buffer[p] == '\t')) ++p;
            Skip(p - m_Pos);
            continue;
        }
        if (c == '\n') {
            Skip(1);
            ++m_Line;
            continue;
        }
        if (c == '/' && Peek(1) == '/') {
            SkipToLineEnd();
            continue;
        }

        if (IsLetter(c)) {
            int type = 0;
            size_t length = MatchKeyword(&type);
            if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
            if (length == 0) {
                SkipUnknown();
                continue;
            }
            Finish(token, type, length, 0, length);
            if (type == TOK_Garbage_EOL || type == TOK_Mixed_Garbage_EOL) ++m_Line;
            return type;
        }

        if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
            size_t i = 0;
            int64_t value = 0;
            bool nonZeroWhole = false;
            while (IsDigit(Peek(i))) {
                int digit = m_Buffer[m_Pos + i] - '0';
                nonZeroWhole |= digit != 0;
                if (value <= INT32_MAX) value = value * 10 + digit;
                ++i;
            }
            if (Peek(i) == '.' && IsDigit(Peek(i + 1))) {
                i += 2;
                while (IsDigit(Peek(i))) ++i;
                if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
                const float f = RealValue(m_Buffer + m_Pos, i, nonZeroWhole);
                Finish(token, TOK_REAL, i, 0, i);
                token.realValue = f;
                return TOK_REAL;
            }
            if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
            Finish(token, TOK_INT, i, 0, i);
            token.intValue = value > INT32_MAX ? INT32_MAX : int(value);
            return TOK_INT;
        }

        if (c == '"') {
            // Closed by a quote or by the end of its line; a quote never closed starts no token.
            size_t i = 1;
            // What is read already and within the limit is searched at once.
            const size_t stop = m_End < m_Keep + m_Limit ? m_End : m_Keep + m_Limit;
            while (m_Pos + i < stop && m_Buffer[m_Pos + i] != '"' && m_Buffer[m_Pos + i] != '\n') ++i;
            int d;
            while ((d = Peek(i)) >= 0 && d != '"' && d != '\n') ++i;
            if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
            if (d < 0) {
                SkipUnknown();
                continue;
            }
            Finish(token, TOK_STRING, i + 1, 1, i - 1);
            if (d == '\n') ++m_Line;
            return TOK_STRING;
        }

        if (int op = SingleOperator(c)) {
            if ((c == '<' || c == '>' || c == '!') && Peek(1) == '=') {
                op = c == '<' ? TOK_LE : c == '>' ? TOK_GE : TOK_NE;
                return Finish(token, op, 2, 0, 2);
            }
            if (m_Status != EQEStatus::Ok) return Stop(token, m_Status);
            return Finish(token, op, 1, 0, 1);
        }

        SkipUnknown();
    }
}
