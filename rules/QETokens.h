// Tokens of the rule-script language, as the scanner (QELexer) hands them to the parser.
#pragma once

// Every keyword token, in the order of the keyword table. A multi-word keyword's words are joined
// by '_' ("Game Time" is Game_Time, distinct from the one-word GameTime); a dotted keyword's dot is
// '_' too (Mino_X). Synonyms share one token: "Lose" is Game_Lose, "Win" Game_Win, "PH" Phase,
// "PL" Player, "PF" Playfield, "ST0".."ST2" Statistics0..Statistics2. Garbage_EOL and
// Mixed_Garbage_EOL are "Garbage" and "Mixed Garbage" followed by blanks or tabs and a newline.
#define QE_KEYWORD_TOKENS(KW) \
    KW(AltChance) KW(AltMino) KW(Antigravity) KW(CompletionBeginScript) KW(CompletionEndScript) \
    KW(CompletionPhase) KW(CurrentWorldColonized) KW(CustomEvent) KW(DiagNESW) KW(DiagNWSE) \
    KW(DontCollapseEmptyLines) KW(dontkeep) KW(Duration) KW(EliminateBeginScript) \
    KW(EliminateEndScript) KW(EliminatePhase) KW(EventScripts) KW(FallingBeginScript) \
    KW(FallingEndScript) KW(FallingPhase) KW(FallSpeed) KW(FallStepScript) KW(FloodFill4D) \
    KW(FloodFill8D) KW(GameMode) KW(GameMode_KO) KW(GameMode_Race) KW(GameMode_Story) \
    KW(GameSecondScript) KW(GameStartScript) KW(GameTime) KW(GameType) KW(GarbageInfo) KW(GeneralInfo) \
    KW(GenerationBeginScript) KW(GenerationEndScript) KW(GenerationPhase) KW(GenerationTime) \
    KW(GravityBeginScript) KW(GravityEnabled) KW(GravityEndScript) KW(GravityPhase) \
    KW(GroupLandedScript) KW(HardDropSpeed) KW(HardDropStartScript) KW(HardDropStepScript) \
    KW(Horizontal) KW(Hotspot) KW(ID) KW(IterateBeginScript) KW(IterateEndScript) KW(IteratePhase) \
    KW(IteratorExpression) KW(IteratorTags) KW(LevelStartScript) KW(LevelEndScript) KW(Levels) \
    KW(LevelSecondScript) KW(LevelTime) KW(LevelTrash) KW(LineCollapsedScript) KW(LockBeginScript) \
    KW(LockdownScript) KW(LockEndScript) KW(LockPhase) KW(Manual) KW(Marathon) KW(MaxMovementsPerSecond) \
    KW(MaxRotationsPerSecond) KW(Method) KW(MinoIteratorScript) KW(MinoList) \
    KW(MinosPushedOffTopScript) KW(MinoSticky) KW(MoveFailedScript) KW(MovementRestartsClock) \
    KW(MoveSuccessfulScript) KW(MoveTolerance) KW(MutateMino) KW(Name) KW(NextPieceQueueSize) \
    KW(NormalCount) KW(NormalMino) KW(NotStickyBetweenPieces) KW(NumberInBag) KW(PatternBeginScript) \
    KW(PatternEndScript) KW(PatternMinoScript) KW(PatternPhase) KW(PatternPieceCount) \
    KW(PieceGenerationScript) KW(PiecesFallSmoothly) KW(PieceStartingLocation) KW(PlayfieldColumns) \
    KW(PlayfieldRows) KW(PrimaryIterator) KW(RemoveFromBagAfterUse) KW(RotateSuccessfulScript) \
    KW(RotateFailedScript) KW(Rot0CWOffsetList) KW(Rot90CWOffsetList) KW(Rot180CWOffsetList) \
    KW(Rot270CWOffsetList) KW(Script) KW(Search) KW(SearchCount) KW(SearchType) KW(SecondaryIterator) \
    KW(ShapeCoords) KW(ShapeName) KW(SoftDropSpeed) KW(SoftDropStartScript) KW(SoftDropStepScript) \
    KW(SolidifyBeginScript) KW(SolidifyEndScript) KW(SolidifyPhase) KW(SpecialCount) KW(SpecialMino) \
    KW(StartFallingScript) KW(Tags) KW(Tetramino) KW(TetraminoList) KW(TouchdownScript) KW(Triggered) \
    KW(TriggerType) KW(Vertical) KW(At) KW(Cascades) KW(D) KW(Dump_Grid) KW(Else) KW(End) KW(Event) KW(Exit) \
    KW(Gain) KW(Game_Lose) KW(Game_Time) KW(Game_Win) KW(Garbage) KW(Ghost) KW(Global) KW(Goal) KW(Height) \
    KW(High) KW(If) KW(Kill) KW(Level) KW(Level_Time) KW(Line_Color) KW(Line_Color_Clear) KW(Lines) \
    KW(Looping_Sound) KW(Low) KW(Medium) KW(Mino) KW(Mino_Intensity) KW(Mino_Mood) KW(Mix_Garbage) \
    KW(Mixed_Garbage) KW(Mutate_Mino) KW(Next_Level) KW(Pattern) KW(Phase) KW(Player) KW(Playfield) \
    KW(Preload_Sound) KW(Rank) KW(Reset_Bag) KW(Result) KW(Ribbon) KW(Rotate_Down) KW(Rotate_Left) \
    KW(Rotate_Right) KW(Rotate_Up) KW(Score) KW(Score_Reset) KW(Send) KW(Sequence) KW(Set) KW(Set_Bag) \
    KW(Set_Gravity_To_0) KW(Set_Gravity_To_1) KW(Set_Pattern_T0_0) KW(Set_Pattern_T0_1) KW(Shape) \
    KW(Shift_Down) KW(Shift_Left) KW(Shift_Right) KW(Shift_Up) KW(Shuffle) KW(Solidify) KW(Sound) KW(Spin) \
    KW(Statistics0) KW(Statistics1) KW(Statistics2) KW(Stop_All_Sounds) KW(Stop_Sound) KW(To) KW(Touch) \
    KW(Trash) KW(Unload_All_Sounds) KW(Unload_Sound) KW(Using) KW(Using_Sticky) KW(X) KW(Mino_X) \
    KW(Mino_Y) KW(Piece_X) KW(Piece_Y) KW(Piece_Dir) KW(Mino_ID) KW(Piece_ID) KW(IPattern) KW(TRACE) \
    KW(Garbage_EOL) KW(Mixed_Garbage_EOL)

enum EQEToken : int {
    TOK_END = 0,  // end of input
    TOK_ERROR,    // the scanner had to stop (QELexer::GetStatus says why); the parse fails
    TOK_INT,      // decimal digits, no sign
    TOK_REAL,     // [digits] '.' digits, no sign, no exponent
    TOK_STRING,   // "text" closed by a quote or by the end of its line

    TOK_LBRACE,     // {
    TOK_RBRACE,     // }
    TOK_COLON,      // :
    TOK_COMMA,      // ,
    TOK_LPAREN,     // (
    TOK_RPAREN,     // )
    TOK_QUESTION,   // ?
    TOK_DOT,        // .
    TOK_MINUS,      // -
    TOK_BANG,       // !
    TOK_HASH,       // #
    TOK_ATSIGN,     // @
    TOK_STAR,       // *
    TOK_SLASH,      // /
    TOK_BACKSLASH,  // \ (backslash)
    TOK_PERCENT,    // %
    TOK_CARET,      // ^
    TOK_PLUS,       // +
    TOK_LT,         // <
    TOK_GT,         // >
    TOK_LE,         // <=
    TOK_GE,         // >=
    TOK_EQ,         // =
    TOK_NE,         // !=
    TOK_AMP,        // &
    TOK_BAR,        // |

#define QE_TOKEN_ENUM(name) TOK_##name,
    QE_KEYWORD_TOKENS(QE_TOKEN_ENUM)
#undef QE_TOKEN_ENUM
    TOK_COUNT,
    TOK_FIRST_KEYWORD = TOK_AltChance
};

// Printable name of a token for diagnostics: the keyword's written form ("Game Time",
// "Garbage<newline>"), the operator ("<="), or the class ("INT", "STRING", "end of input").
// Never null; "?" for a number that is no token.
const char* QETokenName(int token);

inline bool QEIsKeyword(int token) { return token >= TOK_FIRST_KEYWORD && token < TOK_COUNT; }
