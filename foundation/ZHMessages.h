// Registration of every message class of the game with its category, id and fixed pool.
#pragma once

class ZHMessages {
public:
    // Registers the 32 message classes under their names and id pairs and sets up their pools;
    // called once by the application's initialisation before any message exists. A class whose
    // registrar cannot be allocated is skipped. Calling it again re-registers the same functions
    // and keeps the pools and the messages alive in them.
    static void RegisterMessages();
};
