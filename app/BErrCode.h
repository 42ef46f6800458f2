// The game's 32-bit error codes and their texts.
#pragma once
#include <cstdint>

class BErrCode {
public:
    // Codes the program raises.
    static constexpr uint32_t USER_DEFINED = 0x30000001;
    static constexpr uint32_t WRITE_BUFFER_BROKEN = 0x30010001;
    static constexpr uint32_t READ_BUFFER_BROKEN = 0x30010002;
    static constexpr uint32_t INVALID_OFFSET = 0x30010003;
    static constexpr uint32_t INVALID_BOID = 0x30010007;
    static constexpr uint32_t OUT_OF_MEMORY = 0x30020001;
    static constexpr uint32_t UNREGISTERED_MESSAGE = 0x30020002;

    BErrCode(uint32_t code = 0) : m_Code(code) {}
    uint32_t GetCode() const { return m_Code; }
    operator uint32_t() const { return m_Code; }

    // The code's text, a printf format whose %s takes the first extra argument. The code is
    // looked up masked by 0x300FFFFF; an unknown code gives "Unrecognized error value.".
    const char* GetDesc() const;
    // The platform's own table, which has no entries here.
    static const char* GetDirectX_ErrorDesc(unsigned int code);

private:
    uint32_t m_Code;
};
