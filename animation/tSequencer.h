// Sequencers and event animations read from sequencer text files (extension seq).
//
// A sequencer is an animation state machine held as data: named states, each with an animation,
// a frame window, a loop mode, a speed and transitions to other states, and one pair of
// controllers (a clone of the sequencer's blend controller and an event controller) for each
// sub-part. The engine does not play sequencers; the loaded objects are data for whoever finds
// them in the store. Problems in a text are printed (through the sequencer print hook, standard
// output by default) and never stop the load.
#pragma once
#include <cstdint>
#include <cstring>

#include "tBlendFrameController.h"
#include "tEntity.h"
#include "tEvent.h"
#include "tFileHandler.h"

class tFile;
class tSequencerState;

// Where the loader's messages go: standard output unless a hook is set (null sets it back).
typedef void (*tSequencerPrintHook)(const char* text);
void SetSequencerPrintHook(tSequencerPrintHook hook);

struct tStateTransition {
    tStateTransition() = default;
    ~tStateTransition() { delete[] otherStateName; }
    tStateTransition(const tStateTransition&) = delete;
    tStateTransition& operator=(const tStateTransition&) = delete;

    int32_t command = 0;
    tSequencerState* otherState = nullptr;
    // The state name given with "from" or "dest" while the sequencer is being read.
    char* otherStateName = nullptr;
    float time = 0.0f;
    float outFrame = -1.0f;
    float outFrameRange = 0.0f;
    float startFrame = 0.0f;
    float startFrameRange = 0.0f;
};

struct tSubPartState {
    tSubPartState() = default;
    ~tSubPartState();
    tSubPartState(const tSubPartState&) = delete;
    tSubPartState& operator=(const tSubPartState&) = delete;

    tFrameController* frameController = nullptr;  // one reference
    tEventController* eventController = nullptr;  // one reference
};

class tEventOriginSequencer : public tEventOrigin {
public:
    int Origin() override { return 1; }
};

class tSequencerState : public tEntity {
public:
    tSequencerState() = default;
    ~tSequencerState() override;

    tAnimation* animation = nullptr;            // one reference
    tEventAnimation* eventAnimation = nullptr;  // one reference
    float minFrame = -1.0f;
    float maxFrame = -1.0f;
    tStateTransition defaultTransition;
    int32_t subPart = 0;
    int32_t transitionCount = 0;
    tStateTransition* transitions = nullptr;  // owned
    int32_t loopType = 0;
    int32_t loopCount = 0;
    tStateTransition* outTransition = nullptr;  // owned
    float speed = 1.0f;
};

class tSequencer : public tEntity {
public:
    // Sub-parts beyond this many are not built (a warning in the debug log).
    static constexpr int MAX_SUB_PARTS = 256;

    tSequencer() = default;
    ~tSequencer() override;

    int32_t stateCount = 0;
    tSequencerState** states = nullptr;  // each one reference
    int32_t subPartCount = 0;
    tSubPartState* subParts = nullptr;  // owned
    tFrameController* animTarget = nullptr;  // a tBlendFrameController, one reference
    float speed = 1.0f;
    tEventOriginSequencer eventOrigin;
};

// The tokens of a text: runs of token characters (letters, digits and _+-./:\{}), with comments
// from a token beginning "//" to the end of its line passed over. Never reads past the text.
class TextDataParser {
public:
    static constexpr int TOKEN_BUFFER = 128;

    // Takes the bytes (array new), which need no terminating zero.
    TextDataParser(char* text, int size);
    ~TextDataParser();
    TextDataParser(const TextDataParser&) = delete;
    TextDataParser& operator=(const TextDataParser&) = delete;

    // Moves to the next token; false at the end of the text (the token is then empty).
    bool Advance() {
        if (!tokens) return Scan();
        if (index < tokenCount) ++index;
        if (index >= tokenCount) return AdvancePastEnd();
        const Cut& token = tokens[index];
        position = token.position;
        length = token.length;
        line = token.line;
        depth = token.depth;
        return true;
    }
    static bool IsSeperator(char c);
    bool IsCurrentTokenComment() const;
    bool AtEnd() const { return atEnd; }

    void BeginLookAhead();
    void EndLookAhead();
    // The tokens `word` after the current one at its depth, up to the end of its block (the
    // look-ahead CountEntries makes); -1 when the tokens were not cut in advance.
    int CountAtDepth(const char* word);

    // The token, cut to 127 characters, zero-terminated.
    void CopyToken(char (&buffer)[TOKEN_BUFFER]) const;
    // The token compared on its first 127 characters.
    bool Is(const char* word) const {
        if (atEnd || position < 0) return word[0] == 0;
        const size_t n = static_cast<size_t>(length < TOKEN_BUFFER - 1 ? length : TOKEN_BUFFER - 1);
        // Most comparisons fail on the first character.
        if (n == 0 || text[position] != word[0]) return n == 0 && word[0] == 0;
        return std::strlen(word) == n && std::memcmp(text + position, word, n) == 0;
    }
    // The token at that place compared on its first 127 characters with a word of n characters.
    bool Matches(int32_t at, int32_t tokenLength, const char* word, size_t n) const {
        const size_t cut = static_cast<size_t>(tokenLength < TOKEN_BUFFER - 1 ? tokenLength : TOKEN_BUFFER - 1);
        if (cut == 0) return n == 0;
        return cut == n && text[at] == word[0] && std::memcmp(text + at, word, n) == 0;
    }
    const char* Token() const { return text + (position < 0 ? 0 : position); }
    int TokenLength() const { return length; }
    int Line() const { return line; }
    int Depth() const { return depth; }

private:
    struct Cut {
        int32_t position, length, line, depth;
    };
    // The next token straight from the text.
    bool Scan();
    // The end of the cut tokens reached.
    bool AdvancePastEnd();
    // Cuts the whole text into tokens; false when there is no memory for them.
    bool CutTokens();

    char* text;
    int32_t size;
    int32_t position = -1;
    int32_t length = 0;
    int32_t line = 1;
    int32_t depth = 0;
    bool lookAhead = false;
    bool atEnd = false;
    bool endsInSeparator = false;
    int32_t savedPosition = 0, savedLength = 0, savedLine = 0, savedDepth = 0;
    bool savedAtEnd = false;
    // The tokens cut in advance (null when there was no memory for them), with the line at the
    // end of the text; index is that of the current token (-1 before the first).
    Cut* tokens = nullptr;
    int32_t tokenCount = 0;
    int32_t index = -1;
    int32_t savedIndex = -1;
    int32_t endLine = 1;
};

class tSequencerLoader : public tChunkHandler {
public:
    tSequencerLoader() = default;
    ~tSequencerLoader() override;

    // LOAD_ERROR for a null file (or no memory for its text); otherwise LOAD_OK whatever the
    // text held.
    tLoadStatus Load(tFile* file, tEntityStore* store);
    tLoadStatus Load(tChunkFile*, tEntityStore*) override { return LOAD_OK; }
    bool CheckChunkID(unsigned int) override { return true; }

    void ParseScript(TextDataParser* parser);
    tSequencer* ParseSequencer(TextDataParser* parser);
    bool ParseStates(TextDataParser* parser, tSequencer* sequencer);
    bool ParseState(TextDataParser* parser, tSequencerState* state);
    bool ParseTransitions(TextDataParser* parser, tSequencerState* state);
    bool ParseTransition(TextDataParser* parser, tStateTransition* transition);
    tEventAnimation* ParseEventAnim(TextDataParser* parser);
    tGenericEvent* ParseEvent(TextDataParser* parser, float& time);
    bool ParseEventData(TextDataParser* parser, tGenericEvent* event);
    bool FixupTransitions(tSequencer* sequencer);
    bool BuildSubParts(tSequencer* sequencer);
    static tSequencerState* FindState(tSequencer* sequencer, const char* name);

private:
    tEntityStore* store = nullptr;               // no reference; set during a load
    tBlendFrameController* pendingTarget = nullptr;  // one reference
    bool sequencerDiscarded = false;
};

class tSEQFileHandler : public tFileHandler {
public:
    tSEQFileHandler();
    ~tSEQFileHandler() override;

    // At least 4 characters ending in ".seq", in any case.
    bool CheckExtension(const char* name) override;
    tLoadStatus Load(tFile* file, tEntityStore* store) override;

private:
    tSequencerLoader* loader;
};
