// Shared set-up of the message bus tests: the registry filled once per process, errors cleared,
// and a fresh handler for each case.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "BErrHandler.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "ZHMessages.h"

class MessageBus : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            ZHMessages::RegisterMessages();
            registered = true;
        }
        BErrHandler::GetInstance()->ClearErrors();
    }
    void TearDown() override {
        if (BMsgHandler::sInstance) BMsgHandler::sInstance->Terminate();
    }

    static BMsgFactory* Factory() { return BMsgFactory::GetInstance(); }
    static BMsgHandler* Handler() { return BMsgHandler::GetInstance(); }
    static std::string LastError() { return BErrHandler::GetInstance()->GetMessage(); }
    static uint32_t LastErrorCode() { return BErrHandler::GetInstance()->GetSoftErrorCode(); }
};
