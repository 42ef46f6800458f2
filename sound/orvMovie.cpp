/*
 * Creates the movie player and passes service calls to the current one; a player that comes out
 * incomplete is released and the caller gets null.
 */
#include "orvMovie.h"

#include "MoviePlayer.h"

void orvMovieCreateScreenPlayer(IOrvMovieScreenPlayer** out, int allocator, int width, int height, bool pal) {
    if (!out) return;
    *out = nullptr;
    auto* player = new (allocator) MoviePlayer(width, height, pal);
    if (!player) return;
    if (!player->IsComplete()) {
        player->Release();
        return;
    }
    *out = player;
}

void orvMovieService() {
    if (MoviePlayer::s_pCurrent) MoviePlayer::s_pCurrent->DoWork();
}
