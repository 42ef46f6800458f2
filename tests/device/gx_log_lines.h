// The host graphics processor's call log as lines of text without their index, each address
// cut down to "@", so a test can hold a sequence of calls against the one it expects.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "gx_control.h"

inline std::vector<std::string> GxLogLines(int first, int count = -1) {
    std::vector<std::string> lines;
    std::istringstream text(hostGxControlLogText(first, count));
    std::string line;
    while (std::getline(text, line)) {
        line.erase(0, line.find(' ') + 1);
        for (size_t p = line.find('@'); p != std::string::npos; p = line.find('@', p + 1)) {
            size_t e = p + 1;
            while (e < line.size() && line[e] != ',' && line[e] != ')') ++e;
            line.erase(p + 1, e - p - 1);
        }
        lines.push_back(line);
    }
    return lines;
}

// Only the names of the calls.
inline std::vector<std::string> GxLogNames(int first, int count = -1) {
    std::vector<std::string> names = GxLogLines(first, count);
    for (std::string& n : names) n = n.substr(0, n.find('('));
    return names;
}
