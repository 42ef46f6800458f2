/*
 * Supplies sequencer texts as strings in two ways. SequencerSamples returns three fixed texts, and
 * GenerateSequencerText repeats a numbered pair of blocks until a size is reached. Neither keeps
 * state, so the same call gives the same text again.
 */
#include "sequencer_texts.h"

namespace zvtools {

std::vector<NamedText> SequencerSamples() {
    // The first text includes negative numbers for speed and subpart. The second puts stray words
    // such as junk, bad and odd inside nested blocks. The last ends within a comment, with no
    // newline and three braces still open.
    return {
        {"states.seq",
         "// A walking figure.\n"
         "eventanim {\n"
         "  name steps framerate 30 length 24 cyclic 1\n"
         "  event { name left address feet param 1 time 0 data { int 7 float 0.5 string abcde } }\n"
         "  event { name right address feet param 2 time 12 data { string thud } }\n"
         "}\n"
         "sequencer {\n"
         "  name walker animtarget blend speed 1.5\n"
         "  states {\n"
         "    state { name idle anim walk event steps minframe 0 maxframe 23 subpart 0 loop loopforever\n"
         "            loopcount 0 speed 1\n"
         "            outtransition { dest run command crossfade time 0.25 outframe 3 startframe 0 }\n"
         "            transitions {\n"
         "              transition { from run command blendin outframerange 10 20 startframerange 2 6 }\n"
         "              default { from idle command usedefault time 0.1 }\n"
         "            }\n"
         "    }\n"
         "    state { name run subpart 2 loop loopnhold loopcount 3 speed -2 }\n"
         "    state { name stop subpart -1 loop playkill }\n"
         "  }\n"
         "}\n"},
        {"errors.seq",
         "sequencer junk { bad states { state { loop sideways transitions { transition { command jump\n"
         "from nowhere dest x } } } odd { state { } } } }\n"
         "eventanim { event { data { int 1 }\ndata { float 2 } } odd { event { } } y }\n"
         "stray eventanim{ }\n"},
        {"unfinished.seq", "sequencer {\n states {\n  state {\n   name a // no end"},
    };
}

std::string GenerateSequencerText(size_t bytes) {
    std::string text;
    // Extra room for the last pair, which may run past the requested size. It is only a hint, as
    // the string grows when needed.
    text.reserve(bytes + 1024);
    // The size is tested between pairs only, so the text always ends on a closed block; 0 bytes
    // gives an empty text.
    for (int n = 0; text.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        text += "eventanim {\n  name events" + id + " framerate 30 length 60 cyclic 1\n";
        // The events fall at times 0, 15, 30 and 45, all within the length of 60.
        for (int e = 0; e < 4; ++e)
            text += "  event { name hit" + std::to_string(e) + " address target param " + std::to_string(e) +
                    " time " + std::to_string(e * 15) + " data { int " + id + " float 0.25 string note" +
                    std::to_string(e) + " } }\n";
        text += "}\nsequencer {\n  name sequencer" + id + " speed 1\n  states {\n";
        // Every state names the event animation of the same number, and its transition comes from
        // the next state in a ring: 0 from 1, 1 from 2, 2 from 0. All names therefore resolve
        // within the pair.
        for (int s = 0; s < 3; ++s)
            text += "    state { name state" + std::to_string(s) + " event events" + id +
                    " minframe 0 maxframe 59 subpart " + std::to_string(s) +
                    " loop loopnout loopcount 2\n"
                    "      transitions { transition { from state" + std::to_string((s + 1) % 3) +
                    " command crossfade time 0.5 outframerange 10 20 } default { command start } } }\n";
        text += "  }\n}\n";
    }
    return text;
}

}  // namespace zvtools
