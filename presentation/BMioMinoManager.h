// The Mino characters that react to play. The rule-engine front hands each recorded input of an
// attract-mode demo to the Mino so that it reacts as it would to live input.
#pragma once

#include "guSingleton.h"

class BMsgUserInput;

class BMioMino {
public:
    virtual ~BMioMino() = default;

    // Plays the reaction to each input bit of one recorded demo input (left, right, soft drop,
    // both rotations, hard drop, hold, start). The message stays the caller's and is only read
    // during the call.
    virtual void DemoPercieve(BMsgUserInput* msg) { (void)msg; }
};

class BMioMinoManager : public guSingleton<BMioMinoManager> {
public:
    BMioMinoManager() = default;
    ~BMioMinoManager() override = default;

    // The Mino that reacts to the player's input; null while no character has been made.
    BMioMino* GetMino() const { return m_pMino; }
    // The character is the presentation's: the manager only points at it.
    void SetMino(BMioMino* mino) { m_pMino = mino; }

private:
    BMioMino* m_pMino = nullptr;
};
