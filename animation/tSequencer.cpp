/*
 * Turns sequencer scripts into tSequencer and tEventAnimation objects. TextDataParser owns the
 * text and steps through its tokens. The method for a block starts on the block's keyword, moves
 * to the opening brace, reads entries and returns on its own closing brace. Transitions keep the
 * other state's name as text until the sequencer closes; then the names are resolved and the
 * sub-parts are built from the target held in pendingTarget. Animations and event animations are
 * looked up while a state is read, so they must already be in the store.
 */
#include "tSequencer.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tDebug.h"
#include "tFile.h"

namespace {

tSequencerPrintHook s_PrintHook = nullptr;

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    char text[320];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the message at 319 characters, so a long token in a report cannot run past
    // the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (s_PrintHook) s_PrintHook(text);
    else std::fputs(text, stdout);
}

// The token as the conversions see it: its first 127 characters (none at the end of the text).
int CutLength(const TextDataParser* parser) {
    if (parser->AtEnd()) return 0;
    // The cut must match CopyToken's, so that the quick conversions and the library ones work on
    // the same characters.
    const int n = parser->TokenLength();
    return n < TextDataParser::TOKEN_BUFFER - 1 ? n : TextDataParser::TOKEN_BUFFER - 1;
}

// A whole token of a sign and up to 9 digits, whose value needs no library conversion.
bool ShortInt(const char* s, int n, int* value) {
    int i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (n > 0 && (s[0] == '-' || s[0] == '+')) ++i;
    // Nine digits reach at most 999999999, which fits an int, so the loop needs no overflow test.
    // An empty token or a lone sign is refused here as well.
    if (i == n || n - i > 9) return false;
    int v = 0;
    for (; i < n; ++i) {
        // The subtraction is unsigned, so characters below '0' wrap to large numbers and the
        // single test d > 9 refuses them too.
        const unsigned d = static_cast<unsigned char>(s[i]) - static_cast<unsigned>('0');
        if (d > 9) return false;
        v = v * 10 + static_cast<int>(d);
    }
    *value = negative ? -v : v;
    return true;
}

// A whole token of a sign, digits and a point with at most 10 digits after it, whose digits make
// a whole number below 2^24: both that number and the power of ten are exact floats, so their one
// quotient is the correctly rounded value strtof gives.
bool ShortDecimal(const char* s, int n, float* value) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    int i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (n > 0 && (s[0] == '-' || s[0] == '+')) ++i;
    uint32_t m = 0;
    int fraction = 0;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        const unsigned d = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
        if (d > 9) return false;
        // m is below 2^24 before this step, so the product stays far within 32 bits and the limit
        // can be tested afterwards.
        m = m * 10 + d;
        if (m >= (1u << 24)) return false;
        digits = true;
        // The table of powers ends at 1e10. A number such as 0.00000000001 has eleven digits after
        // the point and goes to strtof, although m is only 1.
        if (point && ++fraction > 10) return false;
    }
    if (!digits) return false;
    // For -12.5 the loop leaves m = 125 and fraction = 1; 125 / 10 gives 12.5, and the sign is put
    // on last.
    const float v = static_cast<float>(m) / kPowers[fraction];
    *value = negative ? -v : v;
    return true;
}

// The token as an integer as atoi reads it; numbers beyond the 32-bit range are held at its ends.
int ToInt(const TextDataParser* parser) {
    int fast;
    // A token such as 12abc fails the quick form and comes out of strtoll as 12; a token without
    // leading digits gives 0.
    if (ShortInt(parser->Token(), CutLength(parser), &fast)) return fast;
    char buffer[TextDataParser::TOKEN_BUFFER];
    parser->CopyToken(buffer);
    const long long value = std::strtoll(buffer, nullptr, 10);
    // strtoll itself stops at the ends of its 64-bit range, so these two tests also hold numbers
    // that are too long even for that.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float ToFloat(const TextDataParser* parser) {
    float fast;
    // Exponents, trailing letters and numbers with too many digits fall through to strtof, which
    // reads as much of the token as forms a number.
    if (ShortDecimal(parser->Token(), CutLength(parser), &fast)) return fast;
    char buffer[TextDataParser::TOKEN_BUFFER];
    parser->CopyToken(buffer);
    return std::strtof(buffer, nullptr);
}

// The token as an integer after the next Advance (the value of an entry).
int NextInt(TextDataParser* parser) {
    // The next token is taken as the value whatever it is. At the end of the text the token is
    // empty and the value is 0.
    parser->Advance();
    return ToInt(parser);
}
float NextFloat(TextDataParser* parser) {
    parser->Advance();
    return ToFloat(parser);
}

// The start of a block: from the keyword on, each token is compared with "{" until one matches.
// False at the end of the text.
bool FindOpenBrace(TextDataParser* parser) {
    while (!parser->Is("{"))
        if (!parser->Advance()) return false;
    return true;
}

// The entries of the block at the parser's "{" named `word`, at the block's own level.
int CountEntries(TextDataParser* parser, const char* word) {
    const int counted = parser->CountAtDepth(word);
    if (counted >= 0) return counted;
    parser->BeginLookAhead();
    // The parser stands on the opening brace, which has already raised the depth. The block's own
    // words therefore have depth d, those of nested blocks more, and its closing brace d - 1,
    // which ends the walk.
    const int d = parser->Depth();
    int count = 0;
    while (parser->Depth() >= d && !parser->AtEnd()) {
        parser->Advance();
        if (parser->Depth() == d && parser->Is(word)) ++count;
    }
    parser->EndLookAhead();
    return count;
}

// The next token as the room a "string" entry takes in the text area.
size_t TextRoom(const TextDataParser* parser) {
    char buffer[TextDataParser::TOKEN_BUFFER];
    parser->CopyToken(buffer);
    // One byte for the terminator, then rounded up to a multiple of 4: "abc" takes 4 bytes and
    // "abcd" takes 8.
    return (std::strlen(buffer) + 1 + 3) & ~size_t{3};
}

// The format must take the line as %d first and the token as %s second.
void ReportToken(const char* format, const TextDataParser* parser) {
    char buffer[TextDataParser::TOKEN_BUFFER];
    parser->CopyToken(buffer);
    Print(format, parser->Line(), buffer);
}

template <class T>
void Replace(T*& held, T* value) {
    // The new reference is taken before the old one is given back, so replacing an object by
    // itself cannot drop its last reference.
    if (value) value->AddRef();
    if (held) held->Release();
    held = value;
}

}  // namespace

void SetSequencerPrintHook(tSequencerPrintHook hook) { s_PrintHook = hook; }

// ---- Objects ----

tSubPartState::~tSubPartState() {
    if (frameController) frameController->Release();
    if (eventController) eventController->Release();
}

// The animations are shared and only released; the transitions belong to this state alone and are
// deleted.
tSequencerState::~tSequencerState() {
    if (animation) animation->Release();
    if (eventAnimation) eventAnimation->Release();
    delete[] transitions;
    delete outTransition;
}

tSequencer::~tSequencer() {
    // An entry is null where ParseStates found no memory for the state.
    for (int i = 0; i < stateCount; ++i)
        if (states[i]) states[i]->Release();
    delete[] states;
    delete[] subParts;
    if (animTarget) animTarget->Release();
}

// ---- Tokens ----

TextDataParser::TextDataParser(char* bytes, int bytesSize) : text(bytes), size(bytes ? bytesSize : 0) {
    if (size < 0) size = 0;
    // When the last byte is a separator, the scan of a token meets a stop inside the text, which
    // lets NextToken leave out the bound test.
    endsInSeparator = size > 0 && IsSeperator(text[size - 1]);
    // Look-aheads read parts of the text again and again: the tokens are cut once. Without memory
    // for them, every read scans the text.
    if (text && !CutTokens()) {
        delete[] tokens;
        tokens = nullptr;
    }
    // A cut that ran out of memory can leave a count behind; without the array it has to be 0.
    if (!tokens) tokenCount = 0;
}

// The parser takes over the buffer it is given, so that buffer must come from new[] and the caller
// must not free it.
TextDataParser::~TextDataParser() {
    delete[] text;
    delete[] tokens;
}

namespace {

// 1 for the token characters: letters, digits and _+-./:\{}.
struct TokenCharacters {
    // The table starts as zeros, so every character not listed separates tokens. Quotes, commas
    // and equal signs are among them: name = "walk" reads as the two tokens name and walk.
    constexpr TokenCharacters() : is() {
        for (int c = 'a'; c <= 'z'; ++c) is[c] = 1;
        for (int c = 'A'; c <= 'Z'; ++c) is[c] = 1;
        for (int c = '0'; c <= '9'; ++c) is[c] = 1;
        for (const char* c = "_+-./:\\{}"; *c; ++c) is[static_cast<unsigned char>(*c)] = 1;
    }
    // One entry for each value of a byte, so a lookup by unsigned char needs no range test.
    unsigned char is[256];
};
constexpr TokenCharacters kTokenCharacters;

}  // namespace

// The cast keeps bytes above 127 from becoming negative indexes where char is signed; such bytes
// count as separators.
bool TextDataParser::IsSeperator(char c) { return !kTokenCharacters.is[static_cast<unsigned char>(c)]; }

bool TextDataParser::IsCurrentTokenComment() const {
    return position >= 0 && length >= 2 && text[position] == '/' && text[position + 1] == '/';
}

bool TextDataParser::AdvancePastEnd() {
    position = size;
    length = 0;
    // The position jumps to the end without scanning, so the line comes from where CutTokens
    // finished counting.
    line = endLine;
    atEnd = true;
    return false;
}

int TextDataParser::CountAtDepth(const char* word) {
    // -1 rather than 0, so that CountEntries can tell "no tokens cut" from "no such entry" and
    // walk the text itself.
    if (!tokens) return -1;
    const int32_t d = depth;
    const size_t n = std::strlen(word);
    int count = 0;
    // Each token of the block's own level is compared; the walk ends after the block's "}".
    for (int32_t i = index + 1; i < tokenCount; ++i) {
        const Cut& t = tokens[i];
        if (t.depth == d && Matches(t.position, t.length, word, n)) ++count;
        if (t.depth < d) break;
    }
    return count;
}

namespace {

// From `at` on, the next token's first byte and the byte past it, comments passed over, with the
// newlines passed counted into `line`; false at the end of the text, `start` then where the
// search stopped. With `guarded` (the text ends in a separator) a token's own bytes are scanned
// without a bound test.
inline bool NextToken(const unsigned char* bytes, int32_t size, bool guarded, int32_t at, int32_t& line,
                      int32_t& start, int32_t& end) {
    const unsigned char* const is = kTokenCharacters.is;
    for (;;) {
        // Newlines are separators, so they are counted here, in PastToken or after a comment, each
        // in just one of the three places.
        while (at < size && !is[bytes[at]]) {
            line += bytes[at] == '\n';
            ++at;
        }
        if (at >= size) {
            start = at;
            return false;
        }
        end = at + 1;
        if (guarded)
            while (is[bytes[end]]) ++end;
        else
            while (end < size && is[bytes[end]]) ++end;
        // A comment counts only where // begins a token. The slash is a token character, so a//b
        // is one ordinary token.
        if (bytes[at] != '/' || end - at < 2 || bytes[at + 1] != '/') {
            start = at;
            return true;
        }
        // A comment runs to its line's end; the search goes on past the newline.
        const void* newline = std::memchr(bytes + end, '\n', static_cast<size_t>(size - end));
        // A comment on a last line without a newline runs to the end of the text, and no line is
        // added for it.
        if (!newline) {
            start = size;
            return false;
        }
        at = static_cast<int32_t>(static_cast<const unsigned char*>(newline) - bytes) + 1;
        ++line;
    }
}

// Past a token ending at `end` and the byte after it (a token is never followed by a token
// character).
inline int32_t PastToken(const unsigned char* bytes, int32_t size, int32_t end, int32_t& line) {
    // The byte after a token is a separator, so it can be passed without a look at the table, but
    // a newline there must still be counted.
    if (end < size) {
        line += bytes[end] == '\n';
        ++end;
    }
    return end;
}

// Braces are token characters too, so only a brace standing alone changes the depth. In "state{"
// the brace is part of a longer token and opens nothing.
inline int32_t DepthChange(const unsigned char* bytes, int32_t start, int32_t length) {
    return length == 1 ? (bytes[start] == '{') - (bytes[start] == '}') : 0;
}

}  // namespace

bool TextDataParser::Scan() {
    if (!text) {
        atEnd = true;
        length = 0;
        return false;
    }
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    int32_t ln = line;
    // A negative position means that no token has been read yet. At the end of the text position
    // is size and length 0, so a further call stays there.
    const int32_t from = position >= 0 ? PastToken(bytes, size, position + length, ln) : 0;
    int32_t start = 0, end = 0;
    const bool found = NextToken(bytes, size, endsInSeparator, from, ln, start, end);
    position = start;
    line = ln;
    if (!found) {
        length = 0;
        atEnd = true;
        return false;
    }
    length = end - start;
    // The change is added as the brace itself is read: an opening brace already has the depth of
    // its contents, a closing brace that of the level outside.
    depth += DepthChange(bytes, start, length);
    return true;
}

// Scan's walk over the whole text, each token kept with its line and depth.
bool TextDataParser::CutTokens() {
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    int32_t capacity = 0;
    // Lines count from 1 and depth from 0. The depth is stored after the token's own change, as
    // Scan does it, since CountEntries relies on the same depths either way.
    int32_t at = 0, ln = 1, dp = 0, start = 0, end = 0;
    while (NextToken(bytes, size, endsInSeparator, at, ln, start, end)) {
        const int32_t n = end - start;
        dp += DepthChange(bytes, start, n);
        if (tokenCount == capacity) {
            // A token and the separator after it take two bytes at least; most take five or more.
            capacity = capacity ? capacity * 2 : size / 4 + 64;
            Cut* grown = new (std::nothrow) Cut[static_cast<size_t>(capacity)];
            // The old array stays in tokens, and the constructor deletes it when it sees the
            // failure.
            if (!grown) return false;
            if (tokenCount) std::memcpy(grown, tokens, sizeof(Cut) * static_cast<size_t>(tokenCount));
            delete[] tokens;
            tokens = grown;
        }
        tokens[tokenCount++] = {start, n, ln, dp};
        at = PastToken(bytes, size, end, ln);
    }
    // Kept for AdvancePastEnd, so that messages at the end of the text name its last line.
    endLine = ln;
    return true;
}

// There is one saved place only, so look-aheads must not nest: a second call before EndLookAhead
// would overwrite the first place.
void TextDataParser::BeginLookAhead() {
    savedIndex = index;
    savedPosition = position;
    savedLength = length;
    savedLine = line;
    savedDepth = depth;
    savedAtEnd = atEnd;
    lookAhead = true;
}

void TextDataParser::EndLookAhead() {
    // Both the token index and the byte position go back, so reading resumes at the same place
    // whether the tokens were cut or are scanned.
    index = savedIndex;
    position = savedPosition;
    length = savedLength;
    line = savedLine;
    depth = savedDepth;
    atEnd = savedAtEnd;
    lookAhead = false;
}

void TextDataParser::CopyToken(char (&buffer)[TOKEN_BUFFER]) const {
    // Before the first token and at the end of the text the copy is an empty string; a longer
    // token is cut to leave room for the terminator.
    const int n = atEnd || position < 0 ? 0 : (length < TOKEN_BUFFER - 1 ? length : TOKEN_BUFFER - 1);
    if (n > 0) std::memcpy(buffer, text + position, static_cast<size_t>(n));
    buffer[n] = 0;
}


// ---- The loader ----

tSequencerLoader::~tSequencerLoader() {
    // A target is still held here if the last sequencer ended without BuildSubParts taking it
    // over.
    if (pendingTarget) pendingTarget->Release();
}

tLoadStatus tSequencerLoader::Load(tFile* file, tEntityStore* target) {
    if (!file) return LOAD_ERROR;
    const int size = file->GetSize();
    // At least one byte is requested, so an empty file still gets a buffer and is read as an empty
    // script.
    char* bytes = new (std::nothrow) char[size > 0 ? static_cast<size_t>(size) : 1];
    if (!bytes) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tSequencerLoader: no memory for the text");
        return LOAD_ERROR;
    }
    if (size > 0) file->GetData(bytes, static_cast<unsigned int>(size), tFile::BYTE);
    // The store is borrowed for this one parse only, and the pointer is cleared again below.
    store = target;
    {
        // The inner block ends the parser's life, and with it the text, before the store pointer
        // is cleared.
        TextDataParser parser(bytes, size);
        ParseScript(&parser);
    }
    store = nullptr;
    // Errors in the script are only printed. The load still succeeds with whatever objects could
    // be completed.
    return LOAD_OK;
}

void tSequencerLoader::ParseScript(TextDataParser* parser) {
    while (!parser->AtEnd()) {
        if (!parser->Advance()) continue;
        if (parser->Is("sequencer")) {
            tSequencer* sequencer = ParseSequencer(parser);
            // Without a store there is nowhere to keep the finished object, so it is released
            // instead.
            if (sequencer && store) store->Store(sequencer);
            else if (sequencer) sequencer->Release();
        } else if (parser->Is("eventanim")) {
            tEventAnimation* animation = ParseEventAnim(parser);
            if (animation && store) store->Store(animation);
            else if (animation) animation->Release();
        } else {
            ReportToken("Script Unrecognised token on line %d: %s\n", parser);
        }
    }
}

tSequencer* tSequencerLoader::ParseSequencer(TextDataParser* parser) {
    if (!parser->Is("sequencer")) return nullptr;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("Sequencer definition on line %d missing open brace.\n", start);
        return nullptr;
    }
    tSequencer* sequencer = new (std::nothrow) tSequencer();
    if (!sequencer) return nullptr;
    // A target left by an earlier sequencer that failed must not pass to this one.
    Replace<tBlendFrameController>(pendingTarget, nullptr);
    sequencerDiscarded = false;
    while (!parser->AtEnd()) {
        parser->Advance();
        if (parser->Is("name")) {
            parser->Advance();
            char name[TextDataParser::TOKEN_BUFFER];
            parser->CopyToken(name);
            sequencer->SetName(name);
        } else if (parser->Is("animtarget")) {
            parser->Advance();
            char name[TextDataParser::TOKEN_BUFFER];
            parser->CopyToken(name);
            tSafeEntityCaster<tBlendFrameController> caster;
            tEntity* found = store ? store->Find(caster, tEntity::MakeUID(name)) : nullptr;
            // A name that is not found leaves the target chosen by an earlier animtarget entry in
            // place.
            if (found) Replace(pendingTarget, caster.As(found));
        } else if (parser->Is("speed")) {
            const float speed = NextFloat(parser);
            // Zero and negative speeds are ignored, and the sequencer keeps the speed it had.
            if (speed > 0.0f) sequencer->speed = speed;
        } else if (parser->Is("states")) {
            // If the text ends inside the states block, ParseStates has already released the
            // sequencer and set sequencerDiscarded. The pointer must not be used after that, so
            // the loop is left at once.
            ParseStates(parser, sequencer);
            // The states block discarded the sequencer at the end of the text.
            if (sequencerDiscarded) break;
        } else if (parser->Is("}")) {
            // Done only at the closing brace, when every state is known, so a transition may name
            // a state that is defined further down.
            FixupTransitions(sequencer);
            BuildSubParts(sequencer);
            return sequencer;
        } else {
            ReportToken("Sequencer Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing sequener defined on line %d  No end brace!\n", start);
    // The flag prevents a second release of a sequencer that ParseStates gave up.
    if (!sequencerDiscarded) sequencer->Release();
    sequencerDiscarded = false;
    return nullptr;
}

bool tSequencerLoader::ParseStates(TextDataParser* parser, tSequencer* sequencer) {
    if (!parser->Is("states")) return false;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("States definition on line %d missing open brace.\n", start);
        return false;
    }
    // A second states block replaces the first.
    for (int i = 0; i < sequencer->stateCount; ++i)
        if (sequencer->states[i]) sequencer->states[i]->Release();
    delete[] sequencer->states;
    sequencer->states = nullptr;
    sequencer->stateCount = 0;
    // The states are counted first, so the array gets its size in one step; the count leaves the
    // parser on the opening brace for the loop below.
    const int count = CountEntries(parser, "state");
    if (count > 0) {
        sequencer->states = new (std::nothrow) tSequencerState*[count]();
        // stateCount stays 0 if there is no array, so the loops over the states have nothing to
        // touch.
        if (sequencer->states) {
            sequencer->stateCount = count;
            for (int i = 0; i < count; ++i) {
                sequencer->states[i] = new (std::nothrow) tSequencerState();
                // This reference is the array's own; the sequencer's destructor or a second states
                // block gives it back.
                if (sequencer->states[i]) sequencer->states[i]->AddRef();
            }
        }
    }
    int index = 0;
    while (!parser->AtEnd()) {
        parser->Advance();
        if (parser->Is("state")) {
            if (index < sequencer->stateCount) {
                tSequencerState* state = sequencer->states[index];
                if (state ? ParseState(parser, state) : false) ++index;
            } else {
                Print("Error parsing states line %d, more states have been defined thet the count specifies.\n",
                      parser->Line());
            }
        } else if (parser->Is("}")) {
            return true;
        } else {
            ReportToken("States Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing states defined on line %d  No end brace!\n", start);
    // Released here and not by the caller, which learns of it through sequencerDiscarded.
    sequencer->Release();
    sequencerDiscarded = true;
    return false;
}

bool tSequencerLoader::ParseState(TextDataParser* parser, tSequencerState* state) {
    if (!parser->Is("state")) return false;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("State definition on line %d missing open brace.\n", start);
        return false;
    }
    while (!parser->AtEnd()) {
        parser->Advance();
        char name[TextDataParser::TOKEN_BUFFER];
        if (parser->Is("name")) {
            parser->Advance();
            parser->CopyToken(name);
            state->SetName(name);
        } else if (parser->Is("anim")) {
            parser->Advance();
            parser->CopyToken(name);
            tSafeEntityCaster<tAnimation> caster;
            tEntity* found = store ? store->Find(caster, tEntity::MakeUID(name)) : nullptr;
            // An unknown animation name leaves the state's earlier animation as it was.
            if (found) Replace(state->animation, caster.As(found));
        } else if (parser->Is("event")) {
            parser->Advance();
            parser->CopyToken(name);
            tSafeEntityCaster<tEventAnimation> caster;
            tEntity* found = store ? store->Find(caster, tEntity::MakeUID(name)) : nullptr;
            // Unlike anim, a name that is not found clears the event animation the state already
            // had.
            Replace(state->eventAnimation, found ? caster.As(found) : nullptr);
        } else if (parser->Is("minframe")) {
            state->minFrame = NextFloat(parser);
        } else if (parser->Is("maxframe")) {
            state->maxFrame = NextFloat(parser);
        } else if (parser->Is("subpart")) {
            state->subPart = NextInt(parser);
        } else if (parser->Is("loop")) {
            // The words map to the codes 0 to 3 in this order; an unknown word is reported and
            // taken as loopforever.
            parser->Advance();
            if (parser->Is("loopforever")) state->loopType = 0;
            else if (parser->Is("loopnhold")) state->loopType = 1;
            else if (parser->Is("loopnout")) state->loopType = 2;
            else if (parser->Is("playkill")) state->loopType = 3;
            else {
                state->loopType = 0;
                Print("Error parsing State, Bad loop type on line %d\n", parser->Line());
            }
        } else if (parser->Is("loopcount")) {
            state->loopCount = NextInt(parser);
        } else if (parser->Is("speed")) {
            state->speed = NextFloat(parser);
        } else if (parser->Is("outtransition")) {
            // A second outtransition entry replaces the first, so the earlier object is deleted
            // before a new one is made.
            delete state->outTransition;
            state->outTransition = new (std::nothrow) tStateTransition();
            if (state->outTransition) ParseTransition(parser, state->outTransition);
        } else if (parser->Is("transitions")) {
            ParseTransitions(parser, state);
        } else if (parser->Is("}")) {
            return true;
        } else {
            ReportToken("State Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing state defined on line %d.  No end brace!\n", start);
    return false;
}

bool tSequencerLoader::ParseTransitions(TextDataParser* parser, tSequencerState* state) {
    if (!parser->Is("transitions")) return false;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("Transitions definition on line %d missing open brace.\n", start);
        return false;
    }
    // As with states, a second transitions block replaces the list of the first.
    delete[] state->transitions;
    state->transitions = nullptr;
    state->transitionCount = 0;
    const int count = CountEntries(parser, "transition");
    if (count > 0) {
        state->transitions = new (std::nothrow) tStateTransition[count];
        if (state->transitions) state->transitionCount = count;
    }
    int index = 0;
    while (!parser->AtEnd()) {
        parser->Advance();
        if (parser->Is("transition")) {
            if (index < state->transitionCount) {
                // The index moves on only after a complete transition, so the next one goes into
                // the next free place.
                if (ParseTransition(parser, &state->transitions[index])) ++index;
            } else {
                // No place in the list: read and dropped.
                ReportToken("Transitions unrecognised token on line %d: %s\n", parser);
                tStateTransition dropped;
                // The entry has to be read although it is dropped: otherwise its closing brace
                // would be taken for the end of the list.
                ParseTransition(parser, &dropped);
            }
        } else if (parser->Is("default")) {
            // The default entry has its own place in the state and takes none in the list.
            ParseTransition(parser, &state->defaultTransition);
        } else if (parser->Is("}")) {
            return true;
        } else {
            ReportToken("Transitions unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing transitions defined on line %d.  No end brace!\n", start);
    return false;
}

bool tSequencerLoader::ParseTransition(TextDataParser* parser, tStateTransition* transition) {
    // One method serves three keywords. An outtransition names its other state with dest, the
    // other two name theirs with from, and the wrong word is reported as unrecognised.
    const bool out = parser->Is("outtransition");
    if (!out && !parser->Is("transition") && !parser->Is("default")) return false;
    char keyword[TextDataParser::TOKEN_BUFFER];
    // Copied now because FindOpenBrace moves past the keyword, which the message below still
    // needs.
    parser->CopyToken(keyword);
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("%s definition on line %d missing open brace.\n", keyword, start);
        return false;
    }
    while (!parser->AtEnd()) {
        parser->Advance();
        if ((!out && parser->Is("from")) || (out && parser->Is("dest"))) {
            parser->Advance();
            // The name is kept whole.
            delete[] transition->otherStateName;
            transition->otherStateName = nullptr;
            const int n = parser->AtEnd() ? 0 : parser->TokenLength();
            if (n > 0) {
                transition->otherStateName = new (std::nothrow) char[static_cast<size_t>(n) + 1];
                if (transition->otherStateName) {
                    std::memcpy(transition->otherStateName, parser->Token(), static_cast<size_t>(n));
                    transition->otherStateName[n] = 0;
                }
            }
        } else if (parser->Is("time")) {
            transition->time = NextFloat(parser);
        } else if (parser->Is("outframe")) {
            transition->outFrame = NextFloat(parser);
            transition->outFrameRange = 1.0f;
        } else if (parser->Is("outframerange")) {
            // Two separate statements fix the order in which the numbers are read; as arguments of
            // one call the order would be open.
            const float a = NextFloat(parser);
            const float b = NextFloat(parser);
            transition->outFrame = a;
            // The range counts both ends: 10 and 20 give outFrame 10 and a range of 11, while 10
            // and 10 give 1, the same as a plain outframe.
            transition->outFrameRange = 1.0f + (b - a);
        } else if (parser->Is("startframe")) {
            transition->startFrame = NextFloat(parser);
            transition->startFrameRange = 0.0f;
        } else if (parser->Is("startframerange")) {
            transition->startFrame = NextFloat(parser);
            // The second number is stored as the range itself, not as an end frame: 5 and 3 give a
            // start of 5 and a range of 3. This differs from outframerange.
            transition->startFrameRange = NextFloat(parser);
        } else if (parser->Is("command")) {
            // A word's place in this table is the code stored in the transition, so a change of
            // order changes the meaning of scripts.
            static const char* const commands[] = {"invalid",  "start",    "replace",   "kill",
                                                   "blendin",  "blendout", "crossfade", "usedefault"};
            parser->Advance();
            int code = -1;
            for (int i = 0; i < 8 && code < 0; ++i)
                if (parser->Is(commands[i])) code = i;
            if (code < 0) {
                // 2 is the place of "replace", which stands in for an unknown word; reading then
                // goes on with the next entry.
                code = 2;
                Print("Error parsing Transition, Bad command on line %d\n", parser->Line());
            }
            transition->command = code;
        } else if (parser->Is("}")) {
            return true;
        } else {
            ReportToken("Transition Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing transition defined on line %d.  No end brace!\n", start);
    return false;
}

tEventAnimation* tSequencerLoader::ParseEventAnim(TextDataParser* parser) {
    if (!parser->Is("eventanim")) return nullptr;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("EventAnim definition on line %d missing open brace.\n", start);
        return nullptr;
    }
    // The number of events is fixed at construction, so they are counted ahead; the parser is
    // still on the opening brace afterwards.
    tEventAnimation* animation = new (std::nothrow) tEventAnimation(CountEntries(parser, "event"));
    if (!animation) return nullptr;
    int taken = 0;
    while (!parser->AtEnd()) {
        parser->Advance();
        char name[TextDataParser::TOKEN_BUFFER];
        if (parser->Is("name")) {
            parser->Advance();
            parser->CopyToken(name);
            animation->SetName(name);
        } else if (parser->Is("framerate")) {
            animation->SetFrameRate(NextFloat(parser));
        } else if (parser->Is("length")) {
            animation->SetNumFrames(NextInt(parser));
        } else if (parser->Is("cyclic")) {
            // Every value other than 0 counts as cyclic and is stored as 1.
            animation->SetCyclic(NextInt(parser) != 0 ? 1 : 0);
        } else if (parser->Is("event")) {
            if (taken < animation->GetNumEvents()) {
                // ParseEvent fills the time through its reference; an event without a time entry
                // stays at 0.
                float time = 0.0f;
                tGenericEvent* event = ParseEvent(parser, time);
                // taken moves on only for an event that was really made, so the filled places have
                // no gaps.
                if (event) animation->SetEvent(taken++, event, time);
            } else {
                Print("ParseEventAnim error: more events in an event animation then specified, line %d\n",
                      parser->Line());
                while (parser->Advance() && !parser->Is("}")) {
                }
            }
        } else if (parser->Is("}")) {
            return animation;
        } else {
            ReportToken("ParseEventAnim Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing event anim defined on line %d  No end brace!\n", start);
    animation->Release();
    return nullptr;
}

tGenericEvent* tSequencerLoader::ParseEvent(TextDataParser* parser, float& time) {
    if (!parser->Is("event")) return nullptr;
    const int start = parser->Line();
    if (!FindOpenBrace(parser)) {
        Print("Event definition on line %d missing open brace.\n", start);
        return nullptr;
    }
    tGenericEvent* event = new (std::nothrow) tGenericEvent();
    if (!event) return nullptr;
    while (!parser->AtEnd()) {
        parser->Advance();
        char name[TextDataParser::TOKEN_BUFFER];
        if (parser->Is("name")) {
            parser->Advance();
            parser->CopyToken(name);
            event->SetName(name);
        } else if (parser->Is("address")) {
            parser->Advance();
            parser->CopyToken(name);
            event->SetAddressName(name);
        } else if (parser->Is("param")) {
            // The number is read as signed and then cast: -1 becomes 4294967295, but 4294967295
            // written out is first held at 2147483647 by ToInt.
            event->SetParameter(static_cast<unsigned>(NextInt(parser)));
        } else if (parser->Is("time")) {
            time = NextFloat(parser);
        } else if (parser->Is("data")) {
            ParseEventData(parser, event);
        } else if (parser->Is("}")) {
            return event;
        } else {
            ReportToken("ParseEvent Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing event defined on line %d  No end brace!\n", start);
    event->Release();
    // The caller's time is reset, so a failed event leaves no half-read value behind.
    time = 0.0f;
    return nullptr;
}

bool tSequencerLoader::ParseEventData(TextDataParser* parser, tGenericEvent* event) {
    if (!parser->Is("data")) return false;
    const int start = parser->Line();
    if (event->GetDataLength() != 0) {
        Print("ParesEventData error: Data already defined for event. error on line %d\n", start);
        return false;
    }
    if (!FindOpenBrace(parser)) {
        Print("EventData definition on line %d missing open brace.\n", start);
        return false;
    }
    // First pass: the size of the slots and of the text area.
    parser->BeginLookAhead();
    size_t slots = 0;
    size_t textArea = 0;
    while (!parser->AtEnd()) {
        parser->Advance();
        if (parser->Is("int") || parser->Is("float")) {
            ++slots;
            parser->Advance();
        } else if (parser->Is("string")) {
            ++slots;
            parser->Advance();
            textArea += TextRoom(parser);
        } else if (parser->Is("}")) {
            break;
        } else {
            ReportToken("ParseEventData Unrecognised token on line %d: %s\n", parser);
        }
    }
    // The block is one 4-byte slot per entry, followed by the texts. For an int, the string abc
    // and a float there are 3 slots, 12 bytes; the text takes 4 more, so total is 16 and the
    // string's slot holds the offset 12.
    const size_t total = slots * 4 + textArea;
    // Text offsets and the data length are stored in 32 bits, so a larger total is refused. The
    // block is zeroed, which clears the padding after each text, and has at least one byte even
    // for empty data.
    unsigned char* block = total <= UINT32_MAX ? new (std::nothrow) unsigned char[total ? total : 1]() : nullptr;
    // Back to the opening brace, so that the second pass reads the same entries. This must happen
    // on the failure path too, which is why it stands before the test.
    parser->EndLookAhead();
    if (!block) {
        tDebug::Message(tDebug::DEBUG_WARNING, "tSequencerLoader: no memory for event data");
        return false;
    }
    event->SetData(block, true);
    event->SetDataLength(static_cast<unsigned>(total));
    // Second pass: the values. The same tokens are read, so everything fits as counted.
    size_t slot = 0;
    // Texts start right behind the last slot, and text moves on by the same rounded room that the
    // first pass added up.
    size_t text = slots * 4;
    while (!parser->AtEnd()) {
        parser->Advance();
        if (parser->Is("int")) {
            const int32_t value = NextInt(parser);
            if (slot < slots) std::memcpy(block + 4 * slot++, &value, 4);
        } else if (parser->Is("float")) {
            const float value = NextFloat(parser);
            if (slot < slots) std::memcpy(block + 4 * slot++, &value, 4);
        } else if (parser->Is("string")) {
            parser->Advance();
            char value[TextDataParser::TOKEN_BUFFER];
            parser->CopyToken(value);
            // Taken while the parser still stands on the string's token, since TextRoom measures
            // the current token.
            const size_t room = TextRoom(parser);
            if (slot < slots && text + room <= total) {
                // The slot holds an offset from the start of the block, not a pointer; a reader
                // has to add the block's address.
                const uint32_t offset = static_cast<uint32_t>(text);
                std::memcpy(block + 4 * slot++, &offset, 4);
                std::memcpy(block + text, value, std::strlen(value) + 1);
                text += room;
            }
        } else if (parser->Is("}")) {
            return true;
        } else {
            ReportToken("ParseEventData Unrecognised token on line %d: %s\n", parser);
        }
    }
    Print("Error parsing event data defined on line %d  No end brace!\n", start);
    return false;
}

tSequencerState* tSequencerLoader::FindState(tSequencer* sequencer, const char* name) {
    const uint64_t uid = tEntity::MakeUID(name);
    // Names are compared through their UIDs. If two states share a name the first one wins, and
    // with no match the result is null.
    for (int i = 0; i < sequencer->stateCount; ++i)
        if (sequencer->states[i] && sequencer->states[i]->GetUID() == uid) return sequencer->states[i];
    return nullptr;
}

bool tSequencerLoader::FixupTransitions(tSequencer* sequencer) {
    auto fix = [sequencer](tStateTransition& transition) {
        transition.otherState = FindState(sequencer, transition.otherStateName);
        // The text is needed only for this lookup. Clearing the pointer keeps the freed name from
        // being deleted again.
        delete[] transition.otherStateName;
        transition.otherStateName = nullptr;
    };
    for (int i = 0; i < sequencer->stateCount; ++i) {
        tSequencerState* state = sequencer->states[i];
        if (!state) continue;
        if (state->outTransition) fix(*state->outTransition);
        for (int t = 0; t < state->transitionCount; ++t) fix(state->transitions[t]);
        fix(state->defaultTransition);
    }
    return true;
}

bool tSequencerLoader::BuildSubParts(tSequencer* sequencer) {
    // Starts at 0, so a sequencer without states still gets one sub-part and negative indexes have
    // no effect on the count.
    int largest = 0;
    for (int i = 0; i < sequencer->stateCount; ++i)
        if (sequencer->states[i] && sequencer->states[i]->subPart > largest) largest = sequencer->states[i]->subPart;
    // The largest index decides the count: 2 gives 3 sub-parts, and an index at or above
    // MAX_SUB_PARTS gives exactly MAX_SUB_PARTS.
    int count = largest < tSequencer::MAX_SUB_PARTS ? largest + 1 : tSequencer::MAX_SUB_PARTS;
    if (largest >= tSequencer::MAX_SUB_PARTS)
        tDebug::Message(tDebug::DEBUG_WARNING, "tSequencerLoader: sub-part index beyond 255, sub-parts cut to 256");
    sequencer->subParts = new (std::nothrow) tSubPartState[count];
    // The count is 0 if the array could not be made, so the loop below is skipped.
    sequencer->subPartCount = sequencer->subParts ? count : 0;
    // The sequencer takes the target over from the loader.
    sequencer->animTarget = pendingTarget;
    // The reference moves without AddRef or Release; clearing the pointer keeps the loader from
    // releasing what the sequencer now holds.
    pendingTarget = nullptr;
    // Without a target the cast gives null, and the sub-parts then get an event controller but no
    // frame controller.
    auto* blend = dynamic_cast<tBlendFrameController*>(sequencer->animTarget);
    for (int i = 0; i < sequencer->subPartCount; ++i) {
        tSubPartState& part = sequencer->subParts[i];
        if (blend) {
            // Each sub-part gets its own clone, so the parts do not share one playing position.
            part.frameController = blend->Clone();
            if (part.frameController) part.frameController->AddRef();
        }
        part.eventController = new (std::nothrow) tEventController();
        if (part.eventController) {
            part.eventController->AddRef();
            // The controllers get the address of a member of the sequencer. Its destructor deletes
            // the sub-parts, and so releases their controllers, while that member still exists.
            part.eventController->SetOrigin(&sequencer->eventOrigin);
        }
    }
    return true;
}

// ---- The file handler ----

tSEQFileHandler::tSEQFileHandler() : loader(new (std::nothrow) tSequencerLoader()) {
    // The loader is null when memory ran out; Load then answers with LOAD_ERROR.
    if (loader) loader->AddRef();
}

tSEQFileHandler::~tSEQFileHandler() {
    if (loader) loader->Release();
}

bool tSEQFileHandler::CheckExtension(const char* name) {
    if (!name) return false;
    const size_t n = std::strlen(name);
    // The last four characters are compared, so a shorter name is refused before the pointer could
    // move in front of its start.
    if (n < 4) return false;
    const char* end = name + n - 4;
    // Setting bit 0x20 turns an ASCII capital into its small letter, as S (0x53) into s (0x73), so
    // .SEQ and .Seq are accepted too.
    return end[0] == '.' && (end[1] | 0x20) == 's' && (end[2] | 0x20) == 'e' && (end[3] | 0x20) == 'q';
}

tLoadStatus tSEQFileHandler::Load(tFile* file, tEntityStore* target) {
    return loader ? loader->Load(file, target) : LOAD_ERROR;
}
