// A task for platform tests: each turn appends "<name><turn>" to a log and lends the engine mutex
// back with CycleTasks; it ends after its turns.
#pragma once
#include <string>
#include <vector>

#include "tPlatform.h"

struct LoggingTask : tTask {
    LoggingTask(std::vector<std::string>* log, const char* name, int turns, int* destroyed = nullptr)
        : log(log), name(name), turns(turns), destroyed(destroyed) {}
    ~LoggingTask() override {
        if (destroyed) ++*destroyed;
    }
    void Run() override {
        for (int i = 0; i < turns; ++i) {
            log->push_back(name + std::to_string(i));
            tPlatform::GetPlatform()->CycleTasks();
        }
    }

    std::vector<std::string>* log;
    std::string name;
    int turns;
    int* destroyed;
};
